/*
 * Picks the called entries of a call list that may be called again and puts them back. PlanRecycle
 * reads the client file and the call limits and leaves the list as it is; ApplyRecycle then
 * changes statuses by entry number alone, so the list must keep its order between the two.
 */
#include "contact/calllistrecycle.h"

#include "calling/attempts.h"
#include "calling/dialcheck.h"
#include "client/clientrecord.h"
#include "contact/calllists.h"
#include "formats/text.h"
#include "store/recordfile.h"

namespace orv {
namespace {

// An entry that may go back: called, and not for good.
bool CalledForNow(const CallListEntry& e) {
  if (e.status != kStatusCalled) return false;
  for (std::string_view d : {kDateDeleted, kDateDoNotCall, kDateFinal, kDateBadNumbers}) {
    // The column may carry trailing blanks, so it is trimmed before the comparison.
    if (TrimRight(e.date_column) == d) return false;
  }
  return true;
}

}  // namespace

std::vector<RecycledEntry> PlanRecycle(RecordManager& rm, const std::string& client_file_path,
                                       const CallList& list, const DateTime& now,
                                       std::vector<std::string>* problems) {
  std::vector<RecycledEntry> plan;
  const auto problem = [&](const std::string& p) {
    if (problems) problems->push_back(p);
  };
  RecordFile clients(rm);
  if (const int st = clients.Open(client_file_path, OpenMode::kReadOnly).code(); st != rm::kOk) {
    problem("cannot open " + client_file_path + ": status " + std::to_string(st));
    return plan;
  }
  calling::CallingLimits limits(rm, client_file_path);
  // Without its limits no client can be judged, so the plan stays empty and the reason goes to
  // `problems`.
  if (!limits.open_refusal().empty()) {
    problem(limits.open_refusal());
    return plan;
  }
  for (int k = 1; k <= list.count(); ++k) {
    const CallListEntry& e = list.entry(k);
    if (!CalledForNow(e)) continue;
    const std::string account = TrimRight(e.account_key);
    if (!clients.Equal(1, account).ok()) {
      problem("entry " + std::to_string(k) + ": no client " + account);
      continue;
    }
    const std::string client = clients.record();
    const calling::CallingRecord r = limits.Current(client);
    const bool skipped = TrimRight(e.date_column) == kDateLimit;
    // A "Limit" entry was passed over, not called, so its client's last result does not count
    // here; any other entry needs a no-contact result.
    if (!skipped && r.last_meaning != calling::ResultMeaning::kNoContact) continue;
    if (!limits.Check(client, now).ok()) continue;
    if (!calling::ClientRefusal(rm, client_file_path, client).empty()) continue;
    plan.push_back({k, account, TrimRight(GetField(client, field::kName))});
  }
  return plan;
}

void ApplyRecycle(CallList& list, const std::vector<RecycledEntry>& plan) {
  for (const RecycledEntry& p : plan) {
    // Numbers outside the list are passed over, since entry() is 1-based and the plan is handed in
    // separately.
    if (p.entry < 1 || p.entry > list.count()) continue;
    CallListEntry& e = list.entry(p.entry);
    e.status = std::string(kStatusUnmarked);
  }
}

}  // namespace orv
