#pragma once
// The call lists of the running program: loading and saving the master
// list and the active list, adding the current client, the marks that
// calling sets. The screens over them are calllistwindow,
// calllistcommands, statusmarks and calllistmenu.
//
// Every function works on ctx.calls. A list or master file that cannot be
// read or written leaves as a RunError for the program's error handler.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calling/attempts.h"
#include "contact/context.h"

namespace orv {

// Start-up: the call-list directory from files-table entry 2, the master
// list from control line 1 + ".CLM" (created with its default contents
// when missing) and, unless the master names "none", the active list
// (created empty when its file is missing).
void LoadCallListsAtStartUp(ContactContext& ctx);

// Saves the active list (then empties it in memory when `clear`) and the
// master list. The program's exit saves with clearing.
void SaveCallLists(ContactContext& ctx, bool clear);

// Why the client of the record buffer (ctx.file->record()) may not be
// called, or "" when it may: the do-not-call list beside the client file,
// read afresh, holds its account key or one of its phones (calling's
// DoNotCallCheck, kept open in ctx.do_not_call from one client to the
// next).
std::string DoNotCallRefusal(ContactContext& ctx);

// What the call limits of CALLING.DAT say of calling the client of the
// record buffer now (calling's CallingLimits, the side record read
// afresh): `Check` counts nothing, `Claim` counts the call when it is
// allowed. The refusal is "" when the call may be made.
calling::AttemptCheck CheckCallLimits(ContactContext& ctx);
std::string ClaimCall(ContactContext& ctx);
// The results of the call just recorded written to the client's side
// record (calling's CallingLimits::Record); the status.
int RecordCallLimits(ContactContext& ctx, const std::vector<std::string>& results, bool count_now,
                     int phone);

// The date column of an entry left out of calling for good by its
// results ("Final", "BadNumber") or for now by its limits ("Limit").
inline constexpr std::string_view kDateFinal = "Final";
inline constexpr std::string_view kDateBadNumbers = "BadNumber";
inline constexpr std::string_view kDateLimit = "Limit";
// Why the client of the record buffer may not be called at this moment of
// the station's clock: outside its calling hours in its own time (calling's
// HoursRefusal), or "" when it may. `callable` gets the next moment it
// may, in the station's time (nullopt: none in 28 days).
std::string HoursRefusal(ContactContext& ctx, std::optional<DateTime>* callable);

// The callable moment as the station's messages say it: "14:05", "Tue
// 09:00", "03/22 09:00" or "none in 28 days".
std::string CallableWhen(ContactContext& ctx, const std::optional<DateTime>& callable);

// Appends the client of the record buffer (ctx.file->record(), as last
// read) to the active list: its name, the date of its latest history line
// (today's date + "n" when it has none), its account key; the status is
// six blanks, or with `from_recall_search` the call-back mark made from
// the client's recall time (when the folder sets calling hours: the
// moment the recall date and time in the client's own time come due at
// the station, moved off holidays and closed days). A client outside its
// calling hours is added with the mark of the moment it may be called
// (MarkNotBefore), said on the message line. A full list shows the limit message, waits for
// a key and adds nothing; so does a missing active list. A client on the
// do-not-call list is left out without a word: the reason is returned
// ("" when the client was added or the list refused it for its own
// reasons), and the caller says it in its own way.
// A client its call limits keep from a call now (a final result, every
// number bad, a retry delay, a limit reached) is left out in the same
// way, `over_limits` (when not null) telling that the limits were why.
std::string AddClientToList(ContactContext& ctx, bool from_recall_search,
                            bool* over_limits = nullptr);

// The entry (1-based) to call next at the time of ctx.clock; nullopt, with
// the message line cleared, when every entry is called.
std::optional<int> FindNextToCall(ContactContext& ctx);

// Marks of calling. An entry outside 1..count is left alone.
// Status "Called", date column = the working date (ctx.today_display).
void MarkCalled(ContactContext& ctx, int entry);
// Status "C" + `time` as typed.
void MarkCallBack(ContactContext& ctx, int entry, std::string_view time);
// The client of `entry` is outside its hours until `callable` (station
// time): status "C" + HH:MM when that is later today; else status "Closed"
// with the date column "Tue 09:00" within six days, the display date
// after that, "NoHours" for none.
void MarkNotBefore(ContactContext& ctx, int entry, const std::optional<DateTime>& callable);
// Every "Closed" entry back to six blanks, so that its hours are checked
// again when Call List Control comes to it.
void ReopenClosedEntries(ContactContext& ctx);
// Status "Called", date column "Deleted": the client is not in the file.
void MarkClientMissing(ContactContext& ctx, int entry);
// Status "Called", date column "DoNotCall": the client is on the
// do-not-call list.
void MarkDoNotCall(ContactContext& ctx, int entry);
// An entry the call limits keep from a call now: a call-back at the time
// it becomes callable when that is today, else "Called" with "Limit",
// "Final" or "BadNumber" in its date column (orvautil recycle puts a
// "Limit" entry back once its limits allow).
void MarkOverLimits(ContactContext& ctx, int entry, const calling::AttemptCheck& check);

// What A of the client browse does: the client shown onto the active list
// (AddClientToList without the recall mark); a client on the do-not-call
// list is not added, with the reason and a key wait.
void AddShownClientToList(ContactContext& ctx);

// The files of the state. Each failure leaves as a RunError.
// Reads the active list `name` from its file (none for "none") and keeps
// its shown count in the master list.
void LoadActiveList(ContactContext& ctx, const std::string& name);
// Writes the active list, then empties it in memory when `clear`.
void SaveActiveList(ContactContext& ctx, bool clear);
void SaveMaster(ContactContext& ctx);
void LoadMaster(ContactContext& ctx);
// Keeps the shown count of the active list in step with its entries.
void UpdateShownCount(CallListState& calls);
// Whether `entry` is one of the active list's entries.
bool ValidEntry(const ContactContext& ctx, int entry);

}  // namespace orv
