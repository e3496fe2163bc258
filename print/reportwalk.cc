#include "print/reportwalk.h"

#include "store/recordmanager.h"

namespace orv {

WalkEnd WalkClients(ReportClients& clients, int key,
                    const std::function<bool(const std::string& record, long long n)>& each) {
  long long n = 0;
  for (int st = clients.First(key);; st = clients.Next()) {
    if (st != rm::kOk) {
      if (n > 0) return WalkEnd::kEndOfFile;
      return st == rm::kEndOfFile ? WalkEnd::kEmpty : WalkEnd::kFailed;
    }
    if (!each(clients.record(), ++n)) return WalkEnd::kHalted;
  }
}

}  // namespace orv
