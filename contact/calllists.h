#pragma once
// The call lists on screen: loading and saving the master list and the
// active list, adding the current client, the marks that calling sets,
// the call-list window with its commands, and the main menu's call-list
// commands (select, fill, view, edit, delete, new, general objective).
//
// Every function works on ctx.calls. A list or master file that cannot be
// read or written leaves as a RunError for the program's error handler.

#include <optional>
#include <string_view>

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

// Appends the client of the record buffer (ctx.file->record(), as last
// read) to the active list: its name, the date of its latest history line
// (today's date + "n" when it has none), its account key; the status is
// six blanks, or with `from_recall_search` the call-back mark made from
// the client's recall time. A full list shows the limit message, waits for
// a key and adds nothing; so does a missing active list.
void AddClientToList(ContactContext& ctx, bool from_recall_search);

// The entry (1-based) to call next at the time of ctx.clock; nullopt, with
// the message line cleared, when every entry is called.
std::optional<int> FindNextToCall(ContactContext& ctx);

// Marks of calling. An entry outside 1..count is left alone.
// Status "Called", date column = the working date (ctx.today_display).
void MarkCalled(ContactContext& ctx, int entry);
// Status "C" + `time` as typed.
void MarkCallBack(ContactContext& ctx, int entry, std::string_view time);
// Status "Called", date column "Deleted": the client is not in the file.
void MarkClientMissing(ContactContext& ctx, int entry);

// The call-list window (windows 39 and 36) over whatever is on the screen.
// Browse-only: Esc leaves at once. Otherwise Esc opens the command menu
// (add clients, delete, move, status marks, end with saving). Returns the
// entry highlighted when the window was left (0 for an empty list).
int BrowseList(ContactContext& ctx, bool browse_only);

// The status-mark menu (window 42) for `entry`: Called, Next, Unmark, and
// (not in browse-only mode) Reset every mark. Esc leaves without a change.
void StatusMarkMenu(ContactContext& ctx, int entry, bool browse_only);

// Main menu column 2.
void SelectList(ContactContext& ctx);
void FillList(ContactContext& ctx);
void ViewList(ContactContext& ctx);
void EditList(ContactContext& ctx);
void DeleteList(ContactContext& ctx);
void NewList(ContactContext& ctx);
void SetGeneralObjective(ContactContext& ctx);

}  // namespace orv
