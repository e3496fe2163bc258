#pragma once
// Device settings: where the printers, serial ports, dialler, letter
// program and drive letters of the stored configuration lead on this
// machine. They belong to the station, not to the data folder that several
// stations share: each has its own printer and modem, and a shared folder
// that anyone can write must not decide what command every station runs.
// So ORVADEV.DAT is read from the user's configuration folder
// ($XDG_CONFIG_HOME/orvantis/, default ~/.config/orvantis/) when it is
// there, else from the current directory (the data folder); ORVA_DEVICES
// names a file that wins over both. Lines NAME=VALUE; unknown names are
// kept, lines without "=" and lines starting with "#" are ignored.
//
// The commands of a device file (command: printers, DIALER=, QUILLO=) run
// as the user on every station that reads it. As ssh treats its own
// files, they are run only when the file belongs to the user (or root)
// and no one else may write it (no group or other write permission);
// otherwise the commands are refused with a message that names the file
// and says how to put it right. The other settings are used either way.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::string_view kDeviceFileName = "ORVADEV.DAT";

class DeviceSettings {
 public:
  // The settings of the file FileToLoad names; defaults only when it
  // cannot be read.
  static DeviceSettings Load();
  // ORVA_DEVICES when set; else the station's own file when it is there;
  // else ORVADEV.DAT in the current directory.
  static std::string FileToLoad();
  // The station's own device file: $XDG_CONFIG_HOME/orvantis/ORVADEV.DAT
  // when XDG_CONFIG_HOME is an absolute path, else
  // $HOME/.config/orvantis/ORVADEV.DAT (the home folder of the user's
  // account when HOME is not set). Empty when no home folder is known.
  static std::string StationFile();
  // The settings of the file `path`, with its commands refused when the
  // file may be changed by another user; defaults when it cannot be read.
  static DeviceSettings LoadFile(const std::string& path);
  static DeviceSettings FromText(const std::string& text);

  // The value of NAME (names compare without regard to case), or nullopt.
  std::optional<std::string> Get(const std::string& name) const;

  // LPT1..LPT3: "spool:FOLDER" or "command:CMD"; default spool:PRINT,
  // spool:PRINT2, spool:PRINT3.
  std::string Printer(int number) const;
  // COM1..COM3: a device path; default /dev/ttyS0 .. /dev/ttyS2.
  std::string SerialPort(int number) const;
  // DIALER: the command that dials for the resident dialling method, its
  // words as configured ("command:" before it is allowed); nullopt when
  // none is configured, or, with `*refused` set to CommandsRefused(), when
  // the commands of these settings are refused.
  std::optional<std::string> Dialler(std::string* refused = nullptr) const;
  // The folder behind drive letter `drive` ("C"), or nullopt when none is
  // configured.
  std::optional<std::string> DriveFolder(char drive) const;
  // "rollback" when record-manager files are to use the rollback journal
  // (files on network drives), else "wal".
  std::string JournalMode() const;
  // DATABASE: where the record-manager files live. Empty (no setting, or
  // a blank one) for files in the data folder; else a PostgreSQL
  // connection string, either keyword=value pairs ("host=srv
  // dbname=orvantis") or a URI ("postgresql://srv/orvantis"), read by
  // libpq's own parser. A password never stands in this file: it comes
  // from the PostgreSQL password file or the environment. nullopt with
  // `error` set for a value that libpq does not read as a connection
  // string or that yields a keyword libpq keeps secret (password,
  // sslpassword), however it is spelt ("pass%77ord=" in a URI).
  std::optional<std::string> Database(std::string* error) const;

  void Set(const std::string& name, const std::string& value);

  // Why the commands of these settings (command: printers, DIALER,
  // QUILLO) are not run, naming the file and what to do; empty when they
  // may be run (also for settings not read from a file).
  const std::string& CommandsRefused() const { return commands_refused_; }
  // Whether the settings name a command: a command: printer, DIALER or
  // QUILLO.
  bool HasCommands() const;
  // The refusal for a device file `path` of user `owner` with permission
  // bits `mode`, as LoadFile decides it: empty when the file belongs to
  // this user (the effective one) or to root and neither group nor others
  // may write it.
  static std::string CommandRefusal(const std::string& path, unsigned owner, unsigned mode);

 private:
  std::map<std::string, std::string> values_;  // upper-cased names
  std::string commands_refused_;
};

// The host folder of a configured directory: an optional drive ("C:")
// and a path that may use "\" or "/", may be relative, and is empty for
// the current directory. The result is empty (the current directory) or
// ends with "/", so a file name can simply be appended. A drive letter
// with a configured folder maps to it; a drive letter without one is read
// as the current directory's root.
std::string HostDirectory(const std::string& drive, const std::string& path,
                          const DeviceSettings& devices);

}  // namespace orv
