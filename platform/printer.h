#pragma once
// The printers behind LPT1 to LPT3.
//
// A `PrinterDevice` is what a parallel printer is to the programs: a byte
// sink with a line width and a status byte. Its destination comes from the
// device settings (platform/devices.h):
//
//   spool:FOLDER   every print job becomes one file in FOLDER (relative to
//                  the current directory at open), named
//                  LPTn-YYYYMMDD-HHMMSS-NNNN.PRN after the local time the
//                  job began and a sequence number, so that the names sort
//                  in job order. A job is written under a hidden temporary
//                  name and appears under its own name in one step when it
//                  ends; an existing file is never overwritten. The folder
//                  is created when it is missing.
//   pdf:FOLDER     as spool:, but every job file is the PDF of the pages
//                  the job prints (platform/pdfjob.h), named
//                  LPTn-YYYYMMDD-HHMMSS-NNNN.PDF; it is written and synced
//                  to disk under the temporary name before it appears.
//   command:CMD    every print job starts CMD through /bin/sh -c and feeds
//                  it the job's bytes on its standard input; the job ends
//                  when CMD has read everything and exited. Its output goes
//                  to /dev/null (it must not scribble over the screen).
//                  CMD comes from the administrator's device file, never
//                  from client data.
//
// A job starts with the first byte written after the device was opened or
// after the previous job ended, and ends with EndJob() or when the device
// is destroyed. A job without any byte leaves nothing behind.
//
// Status bytes (the BIOS printer status: 80h not busy, 40h acknowledge,
// 20h out of paper, 10h selected, 08h I/O error, 01h time-out):
//
//   144 (90h)  ready: not busy and selected
//     8 (08h)  unavailable: no such destination (folder missing and not
//              creatable, a path through a plain file, command not found,
//              a destination that is none of spool:, pdf: and command:)
//   152 (98h)  refused: the spool folder is there but cannot be written
//              (permissions, read-only file system)
//   176 (B0h)  out of paper: the spool folder's file system is full
//   153 (99h)  faulted: the running job has failed; cleared by EndJob()
//
// Write and EndJob failures, as the error numbers of the programs' printer
// error trap:
//
//   24  device time-out     a command that takes no data, or does not end
//                           after its input was closed, for the time-out
//                           (30 seconds unless set otherwise); it is killed
//   25  device fault        spool folder not writable; a command that
//                           exits with a status other than 0 or is killed
//                           by a signal, or stops reading before the end
//   27  out of paper        no space left (or quota exceeded) for the spool
//   57  device I/O error    any other failed write, close or rename
//   68  device unavailable  destination missing, folder not creatable,
//                           command not found or not executable (shell
//                           status 127 or 126)
//
// After a failure the job is broken: further writes of the same job fail
// with the same code without doing anything, and EndJob() cleans up. A
// spool job that failed, at a write or at its end, leaves no job file: a
// half print-out never looks like a finished one.
//
// LPTnSTATUS=NNN in the device settings (n 1 to 3, NNN 0 to 255) makes
// the status byte of LPTn that number whatever the destination says, so
// that a station can try out what its programs do with a printer that is
// busy, out of paper or off line; the bytes still go to the destination.
// A value that is not such a number is ignored.
//
// The line width is applied by the device, as a printer does: after
// `width` printable characters without a line end, the next printable
// character is preceded by CR LF, so a line of exactly `width` characters
// followed by its own line end is not broken. Width 0 or 255 means no
// limit; a new device has width 80. CR, LF and FF end a line; backspace
// moves one column back; tab moves to the next multiple of 8; other
// control bytes and DEL take no column, nor does the byte right after an
// escape (the command letter of a printer escape sequence); every other
// byte from 32 up takes one. The width stays when a job ends; the column
// goes back to 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/devices.h"

namespace orv {

// Status bytes.
inline constexpr uint8_t kPrinterReady = 0x90;        // 144
inline constexpr uint8_t kPrinterUnavailable = 0x08;  // 8
inline constexpr uint8_t kPrinterRefused = 0x98;      // 152
inline constexpr uint8_t kPrinterOutOfPaper = 0xB0;   // 176
inline constexpr uint8_t kPrinterFaulted = 0x99;      // 153

// Printer error numbers.
inline constexpr int kErrDeviceTimeout = 24;
inline constexpr int kErrDeviceFault = 25;
inline constexpr int kErrOutOfPaper = 27;
inline constexpr int kErrDeviceIo = 57;
inline constexpr int kErrDeviceUnavailable = 68;

// The printer error number for a failed system call's errno (spool
// files): ENOSPC, EDQUOT -> 27; EACCES, EPERM, EROFS -> 25; ENOENT,
// ENOTDIR -> 68; anything else -> 57.
int PrinterErrorForErrno(int error);

// Whether ESC `command` is followed by a parameter byte that is part of
// the code, not a character on the paper: ESC - n (underline), ESC ! n
// (print mode), ESC W n (double width).
constexpr bool EscapeTakesParameter(unsigned char command) {
  return command == '-' || command == '!' || command == 'W';
}

// Keeps the printer's column and inserts CR LF where a printer of the
// given width would break the line (rules above).
class LineWidthFilter {
 public:
  static constexpr int kDefaultWidth = 80;

  // 0 or 255: no limit. Negative widths count as no limit too.
  void SetWidth(int width) { width_ = (width <= 0 || width == 255) ? 0 : width; }
  int width() const { return width_; }  // 0 for no limit
  int column() const { return column_; }
  // Column back to 0 (a new job).
  void Reset() {
    column_ = 0;
    escape_ = Escape::kNone;
  }

  // `bytes` as the printer puts them on paper, with the inserted line ends.
  std::string Apply(std::string_view bytes);
  // The same, appended to `out` (a job's buffer).
  void AppendTo(std::string_view bytes, std::string& out);

 private:
  int width_ = kDefaultWidth;
  int column_ = 0;
  // Where the filter is in an escape code: the command letter or its
  // parameter byte comes next.
  enum class Escape { kNone, kCommand, kParameter };
  Escape escape_ = Escape::kNone;
};

// Where a finished print job went: the job file of a spool folder (the
// folder as the device settings name it, "/", the job's name) or the
// command that took its bytes.
struct PrintedJob {
  bool to_command = false;
  std::string where;
};

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;

  // Sends `bytes` as part of the current job (starting one when none is
  // running). 0 on success, else a printer error number (table above).
  virtual int Write(std::string_view bytes) = 0;
  // The printer line width; 0 or 255 for no limit.
  virtual void SetWidth(int width) = 0;
  virtual int width() const = 0;
  // The status byte; 144 means ready. Looks at the destination each time
  // (a missing spool folder is created here).
  virtual uint8_t Status() = 0;
  // Ends the current job: the spool file appears, the command gets the end
  // of its input and is waited for. 0 when there was no job, when the job
  // ended well, or when its failure was already returned by Write; else
  // the printer error number of the failure found at the end.
  virtual int EndJob() = 0;
  // The job the last EndJob ended well: where it went. Empty `where` when
  // that EndJob ended no job, or a job that failed.
  virtual PrintedJob LastJob() const { return {}; }
};

// The printer behind LPT`lpt_number` (1 to 3) as the device settings
// name it. Another number, or a destination that is none of spool:, pdf:
// and command:, gives a device that is always unavailable. Never null.
std::unique_ptr<PrinterDevice> OpenPrinter(int lpt_number, const DeviceSettings& devices);

// A spool-folder printer. `now` gives the local time for job names (the
// system's local time when empty); a time earlier than one already used
// is replaced by that one, so names keep sorting in job order.
std::unique_ptr<PrinterDevice> OpenSpoolPrinter(int lpt_number, const std::string& folder,
                                                std::function<DateTime()> now = {});

// A PDF folder printer; `now` as for OpenSpoolPrinter.
std::unique_ptr<PrinterDevice> OpenPdfPrinter(int lpt_number, const std::string& folder,
                                              std::function<DateTime()> now = {});

// A command printer; `timeout_ms` is how long a command may take no data,
// or take to end after its input was closed, before it is killed (24).
std::unique_ptr<PrinterDevice> OpenCommandPrinter(const std::string& command,
                                                  int timeout_ms = 30000);

}  // namespace orv
