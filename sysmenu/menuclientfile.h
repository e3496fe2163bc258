#pragma once
// The current client file read by a print-out of the system menu, through
// the record manager with the system menu's status handling: "Opening
// Client data file" and "Closing Client data file" on the message line,
// "File Boundary " with a beep at the end of the file, "Hardware Problem ",
// "File Manager is Missing..." (back to the main menu) and "File Error ("
// with the call site, operation, status, key and file number (Esc ends
// the program).

#include <string>

#include "sysmenu/context.h"
#include "sysmenu/reportclients.h"

namespace orv {

// Call sites of the print-outs' record-manager calls, shown in "File
// Error (" and "General Error (".
namespace report_site {
inline constexpr int kOpen = 40;
inline constexpr int kStat = 41;
inline constexpr int kFirst = 42;
inline constexpr int kNext = 43;
inline constexpr int kClose = 44;
}  // namespace report_site

class MenuClientFile final : public ReportClients {
 public:
  explicit MenuClientFile(SystemMenuContext& ctx) : ctx_(ctx) {}
  ~MenuClientFile() override;

  // Opens the client file of control line 5 in files-table entry 10
  // read-only, then takes the record count with Stat.
  bool Open() override;
  long long Count() const override { return count_; }
  int First(int key) override;
  int Next() override;
  const std::string& record() const override { return record_; }
  void Close() override;

 private:
  int Call(int op, int key, int site);

  SystemMenuContext& ctx_;
  PositionBlock block_;
  std::string record_;
  std::string path_;
  long long count_ = 0;
  int key_ = 0;
  bool open_ = false;
};

}  // namespace orv
