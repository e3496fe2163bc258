#pragma once
// The system menu's way to the client file: every record-manager call of
// its functions goes through ClientCalls::Call, which prepares the key
// buffer, makes the call, notes the call site for the error handler and
// deals with the status:
//
//   0, 22      success (22, a short data buffer, counts as 0)
//   3, 4, 5    nothing shown; the caller decides
//   9          "File Boundary " and a beep; the caller decides
//   2          "Hardware Problem ", a beep, a key; the caller decides
//   20         "File Manager is Missing...", a key, back to the main menu
//              (throws BackToMenu)
//   any other  "File Error (" call site, operation, status, key number,
//              file number ")---", a key: Esc ends the program (throws
//              ProgramEnd), any other key returns the status to the caller
//
// Messages that wait end with "Press [any key] to continue".

#include <optional>
#include <string>

#include "store/recordfile.h"
#include "sysmenu/context.h"

namespace orv {

// The call sites of the system menu's client-file calls, shown in
// "File Error (" and "General Error (". Where a call does what a call of
// the contact manager does, it has that call's number.
namespace menusite {
inline constexpr int kOpenClientFile = 1;
inline constexpr int kCountClients = 5;
inline constexpr int kLoadInsert = 9;
inline constexpr int kCloseClientFile = 25;
inline constexpr int kCreateClientFile = 40;
inline constexpr int kExportStep = 41;
inline constexpr int kLoadKeyTest = 42;  // is a replacement key in use
inline constexpr int kLoadBatch = 43;    // a batch's transaction begun or ended
}  // namespace menusite

// The file number of the client file in the system menu's messages.
inline constexpr int kClientFileNumber = 1;

// "Press [any key] to continue" after what the message line holds, a key,
// the line cleared; returns the key.
Key PressAnyKeyToContinue(SystemMenuContext& ctx);

// The client file of one function of the system menu, as a record-file
// handle whose every call goes through the table above. A file still open
// when this ends (a function left by an exception) is closed without a
// message.
class ClientCalls {
 public:
  // `site_of` gives the call site of the function's reads and writes; Open,
  // Close, Count and Create have their own.
  explicit ClientCalls(SystemMenuContext& ctx, int (*site_of)(int op) = nullptr);
  ClientCalls(const ClientCalls&) = delete;
  ClientCalls& operator=(const ClientCalls&) = delete;

  // "Opening Client data file", then Open of `path` (key number 0, or -2
  // read-only). Returns the status.
  int Open(const std::string& path, bool read_only);
  // "Closing Client data file" and Close, when the file is open.
  void Close();
  // The record count (Stat), 0 when Stat fails.
  long long Count();
  // Create of the client file `path` with the client file definition.
  // When a file of that name is there, the new file is made under another
  // name and put in its place only when no station has the old one open
  // (otherwise status 85 is reported and the old file stays).
  int Create(const std::string& path);

  // Reports `status` of an operation made outside the table as the table
  // would.
  int Report(int call_site, int op, int status, int key_number);

  // The client file Open opened; its statuses are those the table returns.
  RecordFile& file() { return *file_; }
  bool IsOpen() const { return file_ && file_->IsOpen(); }

 private:
  // One call: prepares the key buffer (blank-padded to 50 characters when
  // shorter; for key 5 cut or padded to 17), calls the record manager and
  // deals with the status.
  int Call(int call_site, int op, PositionBlock& block, std::string& data, uint16_t& length,
           std::string& key, int key_number);
  int SiteOf(int op) const;

  SystemMenuContext& ctx_;
  int (*site_of_)(int op);
  std::optional<RecordFile> file_;  // none without a record manager
};

}  // namespace orv
