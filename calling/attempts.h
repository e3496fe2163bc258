#pragma once
// How often a client may be called, and what a call's results leave for
// the next call: the limits of CALLING.DAT (per client and per number:
// lifetime, per calendar day, in any 24 hours, the least gap between two
// calls), the retry delay of a no-contact result, the numbers a call
// found bad and the final result that ends calling.
//
// The counters live in the client's side record (X.CAL, callingrecord),
// shared by every station. A call counts when it begins: `ClaimAttempt`
// checks the limits and counts the call in one write against the version
// it read (the record manager refuses a write over a newer copy, and the
// claim is made again from that copy), so two stations calling the same
// client at once never take more calls than the limits allow. The
// results of the call are written when the call is recorded
// (`RecordCallResults`).

#include <string>
#include <string_view>
#include <vector>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::calling {

// What the limits say of a call at a given moment.
struct AttemptCheck {
  enum class Reason { kNone, kFinal, kBadNumbers, kRetryDelay, kLimit };
  // Why no call may begin now ("Day limit (3) -- callable Sun 00:00", the
  // moment as the calling hours' messages say it); "" when it may.
  std::string refusal;
  // When refused: the first moment (YYYYMMDDHHMMSS) the limits allow a
  // call; "" when none ever will (a final result, every number bad, the
  // lifetime limit).
  std::string callable_at;
  // The phone (0 to 2) to call: the first valid number not marked bad
  // whose own limits allow a call; -1 when none does or none is on file.
  int phone = -1;
  // What keeps the call back (the latest of the waits found; kFinal and
  // kBadNumbers end calling).
  Reason reason = Reason::kNone;
  bool ok() const { return refusal.empty(); }
};

// The phone argument of a call to a number typed in, not one of the
// client's: the client's own limits alone apply, and it counts for the
// client only.
inline constexpr int kNumberNotOnFile = -2;

// YYYYMMDDHHMMSS and back (an unreadable stamp is the start of 1970).
DateTime StampTime(std::string_view stamp);

// Whether the record `r` allows a call at `now` under `s`: on the phone
// `phone` (0 to 2) when it is given, else on the first phone that may be
// called; kNumberNotOnFile for a number typed in. A client without
// numbers on file is limited by its own counts only.
AttemptCheck CheckAttempt(const CallingRecord& r, const CallingSettings& s, const DateTime& now,
                          int phone = -1);

// Counts a call at `now` on `phone` (0 to 2; below 0 a number not on file):
// the client's and the number's counts, the day, the latest attempts.
void CountAttempt(CallingRecord& r, const DateTime& now, int phone);

// What the result codes `results` of a call on `phone` (0 to 2; -1: the
// phone of the call counted last) mean for the next one: a bad-number
// result marks that number bad (it is
// never called again until the client's number changes), a final result
// ends calling, a no-contact result with a retry delay keeps the client
// from being called before the delay has run out (the longest delay of
// the call's results). The strongest meaning is kept as the latest. The
// results of a call older than the latest counted one never shorten the
// retry delay the later call set.
void ApplyResults(CallingRecord& r, const CallingSettings& s,
                  const std::vector<std::string>& results, const DateTime& now, int phone = -1);

// The phone (0 to 2) of `r` that the number `written` is, in any written
// form; -1 for none.
int PhoneOfNumber(const CallingRecord& r, std::string_view written, std::string_view region);

// The side records and settings beside a client file, open: the checks
// of one station. Each check reads the client's record afresh, brought in
// step with the client record given (a number changed since the side
// record was written starts again with no calls and no bad mark), and
// CALLING.DAT again when it changed, so one kept open from client to
// client (the contact manager's fill and Call List Control) sees what
// every station wrote.
class CallingLimits {
 public:
  CallingLimits(RecordManager& rm, const std::string& client_file_path);
  const std::string& client_file_path() const { return client_file_path_; }
  const RecordManager& manager() const { return rm_; }
  // Why the side records cannot be used ("" when they can): every check
  // then refuses, so no call is made uncounted.
  const std::string& open_refusal() const { return open_refusal_; }
  const CallingSettings& settings() {
    Reload();
    return settings_;
  }

  // The check alone, counting nothing.
  AttemptCheck Check(std::string_view client, const DateTime& now, int phone = -1);
  // The check and, when it allows the call, the call counted: one write.
  AttemptCheck Claim(std::string_view client, const DateTime& now, int phone = -1);
  // The results of the call on `phone` (as its claim gave it; -1 when
  // not known) written (see ApplyResults); `count_now` counts the call
  // first, for a call that was not counted when it began (a cold call's
  // client has its account key only once it is stored).
  int Record(std::string_view client, const std::vector<std::string>& results, const DateTime& now,
             bool count_now, int phone = -1);
  // The client's side record as the checks see it (in step with `client`).
  CallingRecord Current(std::string_view client, int* status = nullptr);

 private:
  // CALLING.DAT read again when it changed since it was read.
  void Reload();

  RecordManager& rm_;
  std::string client_file_path_;
  std::string settings_path_;
  FileVersion settings_version_;
  CallingSettings settings_;
  CallingFile file_;
  std::string open_refusal_;
};

// The checks at each step, opening the files beside `client_file_path`
// for the one question (see CallingLimits).
AttemptCheck AttemptRefusal(RecordManager& rm, const std::string& client_file_path,
                            std::string_view client, const DateTime& now);
AttemptCheck ClaimAttempt(RecordManager& rm, const std::string& client_file_path,
                          std::string_view client, const DateTime& now, int phone = -1);
// The claim for the number `written` that the autodialer dials: the
// phone on file it is, or the client alone for a number typed in.
AttemptCheck ClaimDialledAttempt(RecordManager& rm, const std::string& client_file_path,
                                 std::string_view client, std::string_view written,
                                 const DateTime& now);
int RecordCallResults(RecordManager& rm, const std::string& client_file_path,
                      std::string_view client, const std::vector<std::string>& results,
                      const DateTime& now, bool count_now, int phone = -1);

}  // namespace orv::calling
