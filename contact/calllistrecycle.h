#pragma once
// List recycling (orvautil recycle LIST): the entries of a call list that
// were called without reaching the client, or were skipped for their call
// limits, go back to calling once their retry delay has run out and their
// limits allow a call. Never a client on the do-not-call list, one with a
// final result or one whose every number is marked bad. The plan is made
// first and the same plan is applied, so a dry run shows exactly what the
// real run does.

#include <string>
#include <vector>

#include "contact/calllistfile.h"
#include "platform/clock.h"
#include "store/recordmanager.h"

namespace orv {

struct RecycledEntry {
  int entry = 0;  // 1-based
  std::string account;
  std::string name;  // client field 1, trailing blanks removed
};

// The entries of `list` that go back to calling at `now`: marked "Called"
// with a call date (not "Deleted", "DoNotCall", "Final" or "BadNumber"),
// whose client in the client file at `client_file_path` was last called
// with a no-contact result or was skipped for its limits ("Limit"), and
// whose do-not-call check and call limits allow a call now. A client or
// file that cannot be read leaves its entry as it is; `problems` (when
// not null) gets why.
std::vector<RecycledEntry> PlanRecycle(RecordManager& rm, const std::string& client_file_path,
                                       const CallList& list, const DateTime& now,
                                       std::vector<std::string>* problems = nullptr);

// Puts the planned entries back: status six blanks (the date column
// stays: the latest call's date, or "Limit" for one skipped before).
void ApplyRecycle(CallList& list, const std::vector<RecycledEntry>& plan);

}  // namespace orv
