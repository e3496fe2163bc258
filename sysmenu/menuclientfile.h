#pragma once
// The current client file as the system menu's print-outs read it: a
// ReportClients over the system menu's client-file routine (ClientCalls),
// so every call shows the routine's messages ("Opening Client data file",
// "File Boundary ", "File Error (" ...) and deals with its statuses.

#include "print/reportwalk.h"
#include "sysmenu/clientcalls.h"
#include "sysmenu/context.h"

namespace orv {

// Call sites of the print-outs' reads: those of the contact manager's
// first and next client.
namespace menusite {
inline constexpr int kFirstClient = 17;
inline constexpr int kNextClient = 14;
}  // namespace menusite

class MenuClientFile final : public ReportClients {
 public:
  explicit MenuClientFile(SystemMenuContext& ctx);

  // Opens the client file of control line 5 in files-table entry 10
  // read-only, then takes the record count with Stat.
  bool Open() override;
  long long Count() const override { return count_; }
  RecordFile& file() override { return calls_.file(); }
  // "Closing Client data file" and Close, when it is open.
  void Close() override { calls_.Close(); }

 private:
  SystemMenuContext& ctx_;
  ClientCalls calls_;
  long long count_ = 0;
};

}  // namespace orv
