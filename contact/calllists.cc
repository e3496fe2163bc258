/*
 * Keeps the active call list and the master list in ctx.calls in step with their files, and sets
 * the marks that steer calling. Start-up loads the master, then the list it names; adding a client
 * takes the record last read through the do-not-call check, the call limits and the calling hours
 * before or just after it is appended. Changes to entries stay in memory until a save, and a file
 * that fails ends the operation with a RunError.
 */
#include "contact/calllists.h"

#include "calling/callinghours.h"
#include "calling/dialcheck.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/errors.h"
#include "formats/text.h"

namespace orv {
namespace {

// Statement numbers reported when a call-list file fails.
constexpr int kStatementLoadMaster = 2401;
constexpr int kStatementLoadList = 2402;
constexpr int kStatementSaveList = 2403;
constexpr int kStatementSaveMaster = 2404;
constexpr int kFileAccessError = 75;

// PrintNumber brings its own blank on each side, so a limit of 99 reads "Limit of:  99  names".
const std::string kLimitMessage =
    "Limit of: " + PrintNumber(kCallListLimit) + " names in Call List has been reached--";

}  // namespace

// --- Files of the state -------------------------------------------------------

void UpdateShownCount(CallListState& calls) {
  // The index is 0 when no list is left, and then there is no count to update.
  if (calls.master.current_index >= 1 && calls.master.current_index <= kMaxCallLists) {
    calls.master.count(calls.master.current_index) = ShownCount(calls.active.count());
  }
}

void LoadActiveList(ContactContext& ctx, const std::string& name) {
  CallListState& calls = ctx.calls;
  // "none" stands for no list at all, so it is answered with an empty list and no file is looked
  // for.
  if (name == kNoCallList) {
    calls.active = CallList{};
    return;
  }
  if (!LoadCallList(calls.directory, name, calls.active)) {
    throw RunError(kStatementLoadList, kFileAccessError,
                   "cannot read " + CallListPath(calls.directory, name));
  }
  // The master's count was stored separately from the list, so it is set again from the entries
  // just read.
  UpdateShownCount(calls);
}

void SaveActiveList(ContactContext& ctx, bool clear) {
  CallListState& calls = ctx.calls;
  if (!SaveCallList(calls.directory, calls.active)) {
    throw RunError(kStatementSaveList, kFileAccessError,
                   "cannot write " + CallListPath(calls.directory, calls.active.name));
  }
  // Emptied only after the write succeeded: a failed write throws above and the entries are still
  // in memory.
  if (clear) calls.active.Clear();
}

void SaveMaster(ContactContext& ctx) {
  if (!SaveMasterList(ctx.calls.master_path, ctx.calls.master)) {
    throw RunError(kStatementSaveMaster, kFileAccessError, "cannot write " + ctx.calls.master_path);
  }
}

void LoadMaster(ContactContext& ctx) {
  if (!LoadMasterList(ctx.calls.master_path, ctx.calls.master)) {
    throw RunError(kStatementLoadMaster, kFileAccessError, "cannot read " + ctx.calls.master_path);
  }
}

bool ValidEntry(const ContactContext& ctx, int entry) {
  return entry >= 1 && entry <= ctx.calls.active.count();
}

// --- Loading and saving ---------------------------------------------------------

void LoadCallListsAtStartUp(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  calls.directory = ctx.config.files.Directory(FilesTable::kCallLists);
  calls.master_path = ctx.config.master_list_path;
  // The master must come first, because its current_name says which list to load; both need the
  // paths set above.
  LoadMaster(ctx);
  LoadActiveList(ctx, calls.master.current_name);
}

void SaveCallLists(ContactContext& ctx, bool clear) {
  // If the list cannot be written, the exception leaves before the master is touched.
  SaveActiveList(ctx, clear);
  SaveMaster(ctx);
}

// --- Entries ------------------------------------------------------------------------

std::string DoNotCallRefusal(ContactContext& ctx) {
  if (!ctx.rm) return "Can't call -- no client file open";
  // The check is kept from one client to the next and built anew only when the record manager or
  // the client file path is a different one, as it is bound to both.
  if (!ctx.do_not_call || &ctx.do_not_call->manager() != ctx.rm.get() ||
      ctx.do_not_call->client_file_path() != ctx.config.client_file_path) {
    ctx.do_not_call =
        std::make_unique<calling::DoNotCallCheck>(*ctx.rm, ctx.config.client_file_path);
  }
  return ctx.do_not_call->ClientRefusal(ctx.file->record());
}

std::string HoursRefusal(ContactContext& ctx, std::optional<DateTime>* callable) {
  // Unlike the other checks this one refuses nothing without a record manager, and `callable`
  // keeps its value. AddClientToList never gets here in that state, since DoNotCallRefusal has
  // already refused.
  if (!ctx.rm) return "";
  return calling::HoursRefusal(*ctx.rm, ctx.config.client_file_path, ctx.file->record(),
                               ctx.clock.Now(), callable);
}

std::string CallableWhen(ContactContext& ctx, const std::optional<DateTime>& callable) {
  return calling::CallableText(ctx.clock.Now(), callable);
}

namespace {

bool SameDay(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The first five characters, HH:MM on a 24-hour clock with leading zeros, so that two such texts
// compare in time order.
std::string HHMMOf(const DateTime& t) { return SystemTimeText(t).substr(0, 5); }

// The status of a client added from a search on the recall date: "C" and
// the time of day the recall comes due at the station (the client's own
// time, when the folder sets calling hours), else the recall time as
// written.
void SetRecallMark(ContactContext& ctx, int entry) {
  const std::string& rec = ctx.file->record();
  const std::optional<DateTime> due =
      ctx.rm ? calling::RecallDue(*ctx.rm, ctx.config.client_file_path, rec) : std::nullopt;
  ctx.calls.active.entry(entry).status =
      due ? "C" + HHMMOf(*due)
          : RecallStatus(GetField(rec, field::kRecallTime), GetField(rec, field::kRecallAmPm));
}

}  // namespace

calling::AttemptCheck CheckCallLimits(ContactContext& ctx) {
  if (!ctx.rm) return {.refusal = "Can't call -- no client file open"};
  return calling::AttemptRefusal(*ctx.rm, ctx.config.client_file_path, ctx.file->record(),
                                 ctx.clock.Now());
}

int RecordCallLimits(ContactContext& ctx, const std::vector<std::string>& results, bool count_now,
                     int phone) {
  if (!ctx.rm) return rm::kNotOpen;
  return calling::RecordCallResults(*ctx.rm, ctx.config.client_file_path, ctx.file->record(),
                                    results, ctx.clock.Now(), count_now, phone);
}

std::string ClaimCall(ContactContext& ctx) {
  if (!ctx.rm) return "Can't call -- no client file open";
  const calling::AttemptCheck claim = calling::ClaimAttempt(*ctx.rm, ctx.config.client_file_path,
                                                            ctx.file->record(), ctx.clock.Now());
  // Stored for a refused claim too, so the phone of an earlier call does not linger.
  ctx.call.attempt_phone = claim.phone;
  return claim.refusal;
}

// The checks run from cheap to costly ones, and nothing is appended until all that can refuse have
// passed. Calling hours do not refuse: they only change the mark of the entry already added.
std::string AddClientToList(ContactContext& ctx, bool from_recall_search, bool* over_limits) {
  // Cleared before any return, so true can only mean that the limits refused.
  if (over_limits) *over_limits = false;
  CallListState& calls = ctx.calls;
  const std::string& rec = ctx.file->record();
  if (rec.size() < static_cast<size_t>(kClientRecordLength)) return "";  // no client read
  if (!calls.active.active()) {
    ctx.line.Notice("No Call List is active--");
    return "";
  }
  if (calls.active.full) {
    ctx.line.Notice(kLimitMessage);
    return "";
  }
  if (std::string refused = DoNotCallRefusal(ctx); !refused.empty()) return refused;
  if (calling::AttemptCheck limits = CheckCallLimits(ctx); !limits.ok()) {
    if (over_limits) *over_limits = true;
    return limits.refusal;
  }
  CallListEntry e;
  e.client_name = GetField(rec, field::kName);
  const int calls_made = HistoryCountValue(rec);
  if (calls_made == 0) {
    e.date_column = ctx.today_display + "n";
  } else {
    // History lines fill consecutive fields, so with two calls the latest is one field after the
    // first. Its first eight characters are the date; the blank fills the place that "n" takes
    // above.
    e.date_column = GetField(rec, kFirstHistoryField + calls_made - 1).substr(0, 8) + " ";
  }
  e.status = std::string(kStatusUnmarked);
  e.account_key = GetField(rec, field::kAccountKey);
  AppendEntry(calls.active, std::move(e));
  UpdateShownCount(calls);
  const int entry = calls.active.count();
  // Must come before the hours check, which compares the recall mark with the opening time.
  if (from_recall_search) SetRecallMark(ctx, entry);
  std::optional<DateTime> callable;
  if (const std::string outside = HoursRefusal(ctx, &callable); !outside.empty()) {
    // A call-back mark later than the client's opening stays as it is.
    const std::string& status = calls.active.entry(entry).status;
    // With an opening at 16:00 today, "C20:00" stays and "C14:00" is moved to "C16:00". The search
    // for ':' comes first, so a blank status is never cut up as a time.
    const bool later_call_back = status.find(':') != std::string::npos && callable &&
                                 SameDay(*callable, ctx.clock.Now()) &&
                                 status.substr(1, 5) >= HHMMOf(*callable);
    if (!later_call_back && status != kStatusClosed) MarkNotBefore(ctx, entry, callable);
    ctx.line.ShowMessage(outside + " -- callable " + CallableWhen(ctx, callable));
  }
  return "";
}

std::optional<int> FindNextToCall(ContactContext& ctx) {
  const std::string now = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  std::optional<int> next = NextToCall(ctx.calls.active, now);
  if (!next) ctx.line.ClearMessageLine();
  return next;
}

void MarkCalled(ContactContext& ctx, int entry) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  e.status = std::string(kStatusCalled);
  e.date_column = ctx.today_display;
}

void MarkCallBack(ContactContext& ctx, int entry, std::string_view time) {
  if (!ValidEntry(ctx, entry)) return;
  ctx.calls.active.entry(entry).status = "C" + std::string(time);
}

void MarkNotBefore(ContactContext& ctx, int entry, const std::optional<DateTime>& callable) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  const DateTime now = ctx.clock.Now();
  // A call-back mark holds only a time of day, so it can serve only for today; the date column is
  // then left alone.
  if (callable && SameDay(*callable, now)) {
    e.status = "C" + HHMMOf(*callable);
    return;
  }
  e.status = std::string(kStatusClosed);
  if (!callable) {
    e.date_column = std::string(kDateNoHours);
  } else if (ToEpochSeconds(*callable) - ToEpochSeconds(now) < 6 * 86400) {
    e.date_column = calling::CallableText(now, callable);
  } else {
    e.date_column = DisplayDate(*callable) + " ";
  }
}

void ReopenClosedEntries(ContactContext& ctx) {
  for (CallListEntry& e : ctx.calls.active.entries) {
    // Call-back and "Called" marks stay, and so does the date column of a reopened entry.
    if (e.status == kStatusClosed) e.status = std::string(kStatusUnmarked);
  }
}

void MarkClientMissing(ContactContext& ctx, int entry) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  e.status = std::string(kStatusCalled);
  // PlanRecycle goes by this text to keep the entry out for good, as it does for the do-not-call
  // mark below.
  e.date_column = std::string(kDateDeleted);
}

void MarkDoNotCall(ContactContext& ctx, int entry) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  e.status = std::string(kStatusCalled);
  e.date_column = std::string(kDateDoNotCall);
}

void MarkOverLimits(ContactContext& ctx, int entry, const calling::AttemptCheck& check) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  const std::string today = calling::Stamp(ctx.clock.Now()).substr(0, 8);
  // Stamps start with eight characters for the day, then two for the hour and two for the minute,
  // so one of today ending in 1405 gives "C14:05". An empty stamp means no such moment and falls
  // through to "Called".
  if (!check.callable_at.empty() && check.callable_at.substr(0, 8) == today) {
    e.status = "C" + check.callable_at.substr(8, 2) + ":" + check.callable_at.substr(10, 2);
    return;
  }
  e.status = std::string(kStatusCalled);
  using Reason = calling::AttemptCheck::Reason;
  // Every reason other than a final result or bad numbers becomes "Limit", the one of the three
  // that recycling may take back.
  e.date_column = std::string(check.reason == Reason::kFinal        ? kDateFinal
                              : check.reason == Reason::kBadNumbers ? kDateBadNumbers
                                                                    : kDateLimit);
}

void AddShownClientToList(ContactContext& ctx) {
  // The limits flag is not asked for, so a refusal by the limits and one by the do-not-call list
  // are shown in the same way.
  if (const std::string refused = AddClientToList(ctx, false); !refused.empty()) {
    ctx.line.LongNotice("Not added: " + refused + "--");
  }
}

}  // namespace orv
