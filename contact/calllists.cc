/*
 * Works on one active call list in memory and carries it between its file, the master list and the
 * screen. Loading goes from the master to the list it names; edits change the memory and the shown
 * count, and reach the files when a save is called. The list window runs a loop of clamp, draw,
 * read a key, and its menu tells that loop whether to stay, start again from the top or leave.
 * Switching lists saves and empties the active list before another is loaded, so the order of
 * those steps matters. A file that cannot be read or written raises RunError.
 */
#include "contact/calllists.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/clientrecord.h"
#include "common/errors.h"
#include "common/fieldeditor.h"
#include "common/text.h"
#include "contact/cliententry.h"
#include "contact/highlightmenu.h"
#include "contact/windows.h"
#include "platform/files.h"

namespace orv {

namespace {

// Rows of window 9 and the fields of the client page.
constexpr int kClientMiddleTop = 9;
// ZoomEntry skips the client fields outside rows 9 to 17, as they would be written beyond the
// window.
constexpr int kClientMiddleBottom = 17;
constexpr int kLastClientPageField = 38;

// The call-list window: ten entry rows from row 9; the places of the four
// shown slots; the bar over the name and what follows it.
constexpr int kFirstEntryRow = 9;
constexpr int kEntryRows = 10;
// Where one slot of an entry stands on its row. The account key has no place because it is not
// shown; it serves to find the client's record.
struct SlotPlace {
  int column;
  int width;
};
constexpr SlotPlace kNumberPlace{26, 2};
constexpr SlotPlace kNamePlace{30, 30};
constexpr SlotPlace kDatePlace{62, 9};
constexpr SlotPlace kStatusPlace{73, 6};
// The bar covers columns 30 to 60, which is the 30 columns of the name and one more, and stops
// short of the date at 62.
constexpr int kBarColumn = 30;
constexpr int kBarWidth = 31;
constexpr uint8_t kBarAttr = 112;
constexpr uint8_t kEntryAttr = 0x1F;  // the window's own text colour
// The header of the call-list window (in window 39).
constexpr int kHeaderRow = 20;
constexpr int kHeaderNameColumn = 46;
constexpr int kHeaderCountColumn = 75;
// The zoom's recall line.
constexpr uint8_t kRecallLineAttr = 3;

// The list-selection window.
constexpr int kFirstNameRow = 10;
constexpr int kSelectNameColumn = 64;
constexpr int kSelectCountColumn = 74;
constexpr int kSelectBarColumn = 63;
constexpr int kSelectBarWidth = 14;
constexpr uint8_t kSelectBarAttr = 112;
constexpr uint8_t kSelectNormalAttr = 6;
// One digit for each of the nine positions; ChooseList uses as many of them as there are lists.
constexpr std::string_view kListHotKeys = "123456789";

// The menus of the window.
constexpr uint8_t kMenuBarAttr = 15;
constexpr uint8_t kMenuItemAttr = 112;

// Statement numbers reported when a call-list file fails.
constexpr int kStatementLoadMaster = 2401;
constexpr int kStatementLoadList = 2402;
constexpr int kStatementSaveList = 2403;
constexpr int kStatementSaveMaster = 2404;
constexpr int kStatementCreateList = 2405;
constexpr int kFileAccessError = 75;

const std::string kLimitMessage =
    "Limit of: " + PrintNumber(kCallListLimit) + " names in Call List has been reached--";

// --- Files of the state -------------------------------------------------------

// Keeps the shown count of the active list in step with its entries.
void UpdateShownCount(CallListState& calls) {
  // The index is 0 when no list is active, and then there is nothing to update. The count changes
  // in memory alone, so SaveMaster has to follow for it to reach the file.
  if (calls.master.current_index >= 1 && calls.master.current_index <= kMaxCallLists) {
    calls.master.count(calls.master.current_index) = ShownCount(calls.active.count());
  }
}

// The active position in the master must already belong to `name`, because the count of the loaded
// entries is stored there. The name for "no list" gives an empty list and touches no file.
void LoadActiveList(ContactContext& ctx, const std::string& name) {
  CallListState& calls = ctx.calls;
  if (name == kNoCallList) {
    calls.active = CallList{};
    return;
  }
  // A missing file is no failure, since LoadCallList creates it empty; false means that it could
  // be neither read nor created.
  if (!LoadCallList(calls.directory, name, calls.active)) {
    throw RunError(kStatementLoadList, kFileAccessError,
                   "cannot read " + CallListPath(calls.directory, name));
  }
  UpdateShownCount(calls);
}

void SaveActiveList(ContactContext& ctx, bool clear) {
  CallListState& calls = ctx.calls;
  if (!SaveCallList(calls.directory, calls.active)) {
    throw RunError(kStatementSaveList, kFileAccessError,
                   "cannot write " + CallListPath(calls.directory, calls.active.name));
  }
  // Emptied after the write has succeeded, so a failed save leaves the entries in memory. The
  // callers here that pass true themselves then load a list or set an empty one.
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
  // The list window uses entry 0 for an empty list, and this test turns it away before the list is
  // indexed.
  return entry >= 1 && entry <= ctx.calls.active.count();
}

// Turns off the highlight menus' help lines while it lives.
class QuietMenus {
 public:
  // Remembers the earlier setting and puts that back, so these objects may be nested.
  explicit QuietMenus(ContactContext& ctx) : ctx_(ctx), was_(ctx.suppress_menu_help) {
    ctx_.suppress_menu_help = true;
  }
  ~QuietMenus() { ctx_.suppress_menu_help = was_; }
  QuietMenus(const QuietMenus&) = delete;
  QuietMenus& operator=(const QuietMenus&) = delete;

 private:
  ContactContext& ctx_;
  bool was_;
};

// --- The call-list window -------------------------------------------------------

void WriteListHeader(ContactContext& ctx) {
  // Fitting to the full width pads a short name with blanks, which wipes out the rest of a longer
  // name shown before it.
  ctx.kit.WriteAt(FitWidth(ctx.calls.active.name, 8), kHeaderRow, kHeaderNameColumn,
                  ctx.highlight_colour);
  ctx.kit.WriteAt(FitWidth(NumberText(ctx.calls.active.count()), 2), kHeaderRow, kHeaderCountColumn,
                  ctx.highlight_colour);
}

// The ten rows from entry `top` on, as one batch; rows past the end blank.
void WriteEntryRows(ContactContext& ctx, int top) {
  // Ten rows of four slots make 40 strings on every call. Rows without an entry are written as
  // blanks so that nothing stays behind from a longer list.
  const CallList& list = ctx.calls.active;
  std::vector<std::string> strings;
  std::vector<int> offsets;
  for (int r = 0; r < kEntryRows; ++r) {
    const int k = top + r;
    const bool shown = k >= 1 && k <= list.count();
    const int row = kFirstEntryRow + r;
    auto add = [&](const SlotPlace& p, const std::string& slot) {
      strings.push_back(FitWidth(shown ? slot : "", static_cast<size_t>(p.width)));
      offsets.push_back(ScreenOffset(row, p.column));
    };
    const CallListEntry blank;
    // `blank` gives the reference something to refer to on rows past the end, where list.entry(k)
    // must not be called.
    const CallListEntry& e = shown ? list.entry(k) : blank;
    add(kNumberPlace, e.number);
    add(kNamePlace, e.client_name);
    add(kDatePlace, e.date_column);
    add(kStatusPlace, e.status);
  }
  ctx.kit.WriteStrings(strings, offsets, static_cast<int>(strings.size()), kEntryAttr);
}

void ShowListHelp(ContactContext& ctx) {
  ctx.line.Say(std::string(kArrowsHint) + " to highlight Client.  " + std::string(kEnterGlyph) +
               " Zooms highlighted Client.  [Esc] continue");
}

// The client of the highlighted entry in window 9, its recall date and
// time on the message line, until a key.
void ZoomEntry(ContactContext& ctx, const CallListEntry& e) {
  ClientFile& f = *ctx.file;
  f.set_key_number(1);
  // The account key may belong to a client who has since left the file. The check comes before the
  // window opens, so in that case just the notice appears.
  if (f.ReadByAccount(e.account_key) != rm::kOk) {
    ctx.line.Notice("Highlighted Record is not in the Client file--");
    return;
  }
  // The values shown below come from the edit copy, so it has to be filled from the record before
  // they are read.
  f.LoadEditCopy();
  f.RememberPosition();
  ShownWindow window(ctx.kit, win::kClientMiddle);
  const FieldValues& v = f.edit();
  // The client page's fields that lie in window 9.
  for (int n = 1; n <= kLastClientPageField; ++n) {
    const FieldDef& d = Field(n);
    if (d.row < kClientMiddleTop || d.row > kClientMiddleBottom) continue;
    ctx.kit.WriteAt(FitWidth(v[n], static_cast<size_t>(d.width)), d.row, d.col, ctx.data_colour);
  }
  ctx.video.SetCursorVisible(false);
  ctx.line.ClearMessageLine();
  ctx.line.Show("Recall Date:           Time:        Am/Pm:  ", kRecallLineAttr);
  // Columns 14, 30 and 44 fall into the gaps left after the three labels in the text above, so
  // that text and these columns have to be changed together.
  ctx.kit.WriteAt(FitWidth(v[field::kRecallDate], 8), kMessageRow, 14, kRecallLineAttr);
  ctx.kit.WriteAt(FitWidth(v[field::kRecallTime], 5), kMessageRow, 30, kRecallLineAttr);
  ctx.kit.WriteAt(FitWidth(v[field::kRecallAmPm], 1), kMessageRow, 44, kRecallLineAttr);
  ctx.line.PressAnyKey();
}

// Where the window stands: the entry on its first row and the highlighted
// entry (0 when the list is empty).
struct ListView {
  int top = 1;
  int entry = 0;

  // Entry 0 stands for "nothing highlighted" in an empty list; with entries, the first one is
  // highlighted.
  void FromTop(int count) {
    top = 1;
    entry = count > 0 ? 1 : 0;
  }
  // Restores the rule that the highlighted entry exists and lies within the ten rows shown. With
  // entry 15 and top 1, top becomes 6 and the bar stands on row 18, the last one.
  void Clamp(int count) {
    if (count == 0) {
      FromTop(0);
      return;
    }
    // std::clamp needs its lower bound not to exceed the upper one, which holds because a count of
    // 0 has returned above. The entry is settled first, as the limits for `top` depend on it.
    entry = std::clamp(entry, 1, count);
    top = std::clamp(top, std::max(1, entry - kEntryRows + 1), entry);
  }
  // Has a meaning from entry 1 on; for an empty list it would give row 8, above the first entry
  // row, so DrawList checks the entry first.
  int BarRow() const { return kFirstEntryRow + entry - top; }
};

void DrawList(ContactContext& ctx, const ListView& view) {
  WriteListHeader(ctx);
  WriteEntryRows(ctx, view.top);
  // The bar is laid on last, because writing the rows gives them their normal colour and so
  // removes the bar of the previous round.
  if (view.entry >= 1) ctx.kit.Recolour(view.BarRow(), kBarColumn, kBarWidth, kBarAttr);
  ctx.video.SetCursorVisible(false);
}

// "Delete: name (Y/N)? " until Y or N.
bool ConfirmEntryDelete(ContactContext& ctx, const CallListEntry& e) {
  // Other keys, Esc among them, simply ask again. After Y the question is left on the line, where
  // the caller writes its own message.
  for (;;) {
    ctx.line.ClearMessageLine();
    ctx.line.Show("Delete: " + TrimRight(e.client_name) + " (Y/N)? ", ctx.highlight_colour);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char('Y')) return true;
    if (k == Key::Char('N')) {
      ctx.line.ClearMessageLine();
      return false;
    }
  }
}

// What the window does after a command of its menu.
enum class AfterCommand { kStay, kFromTop, kLeave };

// The main client screen in add mode over the window; the window is then
// drawn again over the main screen.
void AddClientsMode(ContactContext& ctx) {
  const std::string title = ctx.title;
  ctx.title = "Add Clients to Call List";
  BrowseClientsForList(ctx);
  ctx.title = title;
  // The main screen goes first and the panel and list window after it, since each is drawn over
  // what is already there.
  ctx.kit.ShowWindow(win::kMainScreen);
  ctx.kit.ShowWindow(win::kStatusPanel);
  ctx.kit.ShowWindow(win::kCallList);
}

AfterCommand RunCommandMenu(ContactContext& ctx, int entry, int* selection) {
  CallList& list = ctx.calls.active;
  // Held in an optional so that the A command can close the menu before the client screen appears;
  // on the other ways out it closes when the function returns.
  std::optional<ShownWindow> menu(std::in_place, ctx.kit, win::kCallListCommands);
  HighlightMenuSpec spec;
  // Five rows, 13 to 17, one for each of the five letters below; rows and letters must stay in the
  // same order and number.
  spec.rows = ConsecutiveRows(13, 5);
  spec.column = 4;
  spec.width = 15;
  spec.bar_attr = kMenuBarAttr;
  spec.normal_attr = kMenuItemAttr;
  spec.hot_keys = "ADMSE";
  spec.menu_number = help_menu::kCallListCommands;
  const MenuChoice c = HighlightMenu(ctx, spec, *selection);
  *selection = c.selection;
  if (c.Left()) return AfterCommand::kStay;
  switch (c.Letter()) {
    case 'A':
      menu.reset();
      AddClientsMode(ctx);
      return AfterCommand::kFromTop;
    case 'D': {
      if (!ValidEntry(ctx, entry)) return AfterCommand::kStay;
      if (!ConfirmEntryDelete(ctx, list.entry(entry))) return AfterCommand::kStay;
      ctx.line.Say("Deleting Client from Call List");
      DeleteEntry(list, entry);
      // The entry is gone from memory and the count follows it, but the files are not written
      // until the lists are saved.
      UpdateShownCount(ctx.calls);
      ctx.line.ClearMessageLine();
      // The entries behind the deleted one have moved up and been renumbered, so the window starts
      // again at the first.
      return AfterCommand::kFromTop;
    }
    case 'M': {
      if (!ValidEntry(ctx, entry)) return AfterCommand::kStay;
      ctx.line.Say("Move to what ##? ");
      const std::string answer = LineInput(*ctx.editor, 2, 2);
      // Esc is turned into 0, which the range test on the next line refuses.
      const double target = answer == kEscAnswer ? 0 : LeadingValue(answer);
      // Tested as a double before it is cast to int. In a list of four, 4 makes the entry the last
      // one and 5 is refused.
      if (target < 1 || target > list.count()) return AfterCommand::kStay;
      ctx.line.Say("Moving Client in Call List");
      MoveEntry(list, entry, static_cast<int>(target));
      UpdateShownCount(ctx.calls);
      ctx.line.ClearMessageLine();
      return AfterCommand::kFromTop;
    }
    case 'S':
      StatusMarkMenu(ctx, entry, false);
      return AfterCommand::kStay;
    case 'E':
      // Writes the changes made in the window and keeps the list in memory. E is the one command
      // that returns kLeave, so it is the way out of a list opened for editing.
      SaveCallLists(ctx, false);
      return AfterCommand::kLeave;
    default:
      return AfterCommand::kStay;
  }
}

// --- The list-selection window ---------------------------------------------------

// The names and counts of all nine positions and a bar over the used ones.
// With `prompt`, it stands on the message line while the bar moves.
// Returns the chosen position, nullopt for Esc.
std::optional<int> ChooseList(ContactContext& ctx, std::string_view prompt) {
  const MasterList& m = ctx.calls.master;
  ShownWindow pull_down(ctx.kit, win::kCallListPullDown);
  ShownWindow window(ctx.kit, win::kListSelection);
  for (int i = 1; i <= kMaxCallLists; ++i) {
    const int row = kFirstNameRow + i - 1;
    ctx.kit.WriteAt(FitWidth(m.name(i), 8), row, kSelectNameColumn, kSelectNormalAttr);
    ctx.kit.WriteAt(FitWidth(m.count(i), 2), row, kSelectCountColumn, kSelectNormalAttr);
  }
  HighlightMenuSpec spec;
  // With four lists the bar moves over rows 10 to 13; the unused positions are still shown below
  // it.
  spec.rows = ConsecutiveRows(kFirstNameRow, m.list_count);
  spec.column = kSelectBarColumn;
  spec.width = kSelectBarWidth;
  spec.bar_attr = kSelectBarAttr;
  spec.normal_attr = kSelectNormalAttr;
  // Only the digits of used positions: the others must not choose an
  // empty position.
  spec.hot_keys = std::string(kListHotKeys.substr(0, static_cast<size_t>(m.list_count)));
  spec.menu_number = help_menu::kNone;
  if (!prompt.empty()) {
    ctx.line.Say(prompt);
    spec.keep_message = true;
  }
  // Lives until the function returns, so the earlier help setting is back before the caller goes
  // on.
  QuietMenus quiet(ctx);
  const MenuChoice c = HighlightMenu(ctx, spec, m.current_index);
  ctx.line.ClearMessageLine();
  // Leaving the menu and a position beyond the last list are both treated as no choice.
  if (c.Left() || c.position > m.list_count) return std::nullopt;
  return c.position;
}

// Restores the fill flag on every way out.
class FillMode {
 public:
  // Works through its lifetime: the flag is on from here to the end of the enclosing block, even
  // if an exception ends it.
  explicit FillMode(CallListState& calls) : calls_(calls) { calls_.fill_mode = true; }
  ~FillMode() { calls_.fill_mode = false; }
  FillMode(const FillMode&) = delete;
  FillMode& operator=(const FillMode&) = delete;

 private:
  CallListState& calls_;
};

}  // namespace

// --- Loading and saving ---------------------------------------------------------

void LoadCallListsAtStartUp(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  // Directory and path have to be set before the two loads, which read them from the shared state.
  // The master comes first because it holds the name of the list to load.
  calls.directory = ctx.config.files.Directory(FilesTable::kCallLists);
  calls.master_path = ctx.config.master_list_path;
  LoadMaster(ctx);
  LoadActiveList(ctx, calls.master.current_name);
}

void SaveCallLists(ContactContext& ctx, bool clear) {
  // The list goes first: if its write fails, the exception keeps the master from being written
  // with a count that the list's file does not have.
  SaveActiveList(ctx, clear);
  SaveMaster(ctx);
}

// --- Entries ------------------------------------------------------------------------

void AddClientToList(ContactContext& ctx, bool from_recall_search) {
  CallListState& calls = ctx.calls;
  const std::string& rec = ctx.file->record();
  // The fields below are cut out of the record by position, so a record shorter than the full
  // length is not touched.
  if (rec.size() < static_cast<size_t>(kClientRecordLength)) return;  // no client read
  if (!calls.active.active()) {
    ctx.line.Notice("No Call List is active--");
    return;
  }
  if (calls.active.full) {
    ctx.line.Notice(kLimitMessage);
    return;
  }
  // The number stays empty here, since AppendEntry gives it from the entry's place in the list.
  CallListEntry e;
  e.client_name = GetField(rec, field::kName);
  const int calls_made = HistoryCountValue(rec);
  if (calls_made == 0) {
    // No calls in the history: today's date with an "n" stands in for the date of the last call.
    e.date_column = ctx.today_display + "n";
  } else {
    // The latest call is the last used history field: with three calls it is the first field plus
    // 2. Its first eight characters and a blank make up the nine columns of the date.
    e.date_column = GetField(rec, kFirstHistoryField + calls_made - 1).substr(0, 8) + " ";
  }
  // From the recall search the client's recall time becomes a call-back mark, such as 02:15 P
  // giving C14:15. From elsewhere the entry starts unmarked.
  e.status = from_recall_search ? RecallStatus(GetField(rec, field::kRecallTime),
                                               GetField(rec, field::kRecallAmPm))
                                : std::string(kStatusUnmarked);
  e.account_key = GetField(rec, field::kAccountKey);
  AppendEntry(calls.active, std::move(e));
  UpdateShownCount(calls);
}

std::optional<int> FindNextToCall(ContactContext& ctx) {
  // Cut to five characters, hours and minutes, because it is compared as text with the times in
  // the call-back marks.
  const std::string now = SystemTimeText(ctx.clock.Now()).substr(0, 5);
  std::optional<int> next = NextToCall(ctx.calls.active, now);
  // The message line is cleared when nobody is left to call; with a result it is left for the
  // caller.
  if (!next) ctx.line.ClearMessageLine();
  return next;
}

void MarkCalled(ContactContext& ctx, int entry) {
  // An entry outside the list is ignored without a message, so callers may pass 0.
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  e.status = std::string(kStatusCalled);
  e.date_column = ctx.today_display;
}

void MarkCallBack(ContactContext& ctx, int entry, std::string_view time) {
  if (!ValidEntry(ctx, entry)) return;
  // The time is taken as given: "14:30" becomes "C14:30". It should be in 24-hour form with
  // two-digit hours, since NextToCall compares it as text.
  ctx.calls.active.entry(entry).status = "C" + std::string(time);
}

void MarkClientMissing(ContactContext& ctx, int entry) {
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = ctx.calls.active.entry(entry);
  // The mark for a called client keeps NextToCall from offering this entry again, and the date
  // column shows why.
  e.status = std::string(kStatusCalled);
  e.date_column = std::string(kDateDeleted);
}

// --- Screens ------------------------------------------------------------------------

int BrowseList(ContactContext& ctx, bool browse_only) {
  const CallList& list = ctx.calls.active;
  ShownWindow panel(ctx.kit, win::kStatusPanel);
  ShownWindow window(ctx.kit, win::kCallList);
  ListView view;
  view.FromTop(list.count());
  // Lives outside the loop so that the command menu opens again on the command used last.
  int command = 1;
  for (;;) {
    // The keys below may push the entry or the top out of range, and a command may have shortened
    // the list. Both are put right here, before anything is drawn.
    view.Clamp(list.count());
    DrawList(ctx, view);
    ShowListHelp(ctx);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Extended(scan::kUp)) {
      // May reach 0 on the first entry; the next round sets it back to 1.
      --view.entry;
      view.top = std::min(view.top, std::max(view.entry, 1));
    } else if (k == Key::Extended(scan::kDown)) {
      view.entry = std::min(view.entry + 1, list.count());
      // Scrolls by one when the bar leaves the last row: entry 11 with top 1 gives top 2.
      view.top = std::max(view.top, view.entry - kEntryRows + 1);
    } else if (k == Key::Extended(scan::kPgUp)) {
      view.entry = std::max(view.entry - kEntryRows, 1);
      // The new entry goes to the first row: from entry 25 the window moves to 15 and starts
      // there.
      view.top = view.entry;
    } else if (k == Key::Extended(scan::kPgDn)) {
      view.entry = std::min(view.entry + kEntryRows, list.count());
      // The new entry goes to the last row: from 3 in a list of 30 it becomes 13 with top 4. In a
      // list of five this gives -4, which the clamp raises to 1.
      view.top = view.entry - kEntryRows + 1;
    } else if (k == Key::Char(kEnterChar)) {
      if (ValidEntry(ctx, view.entry)) ZoomEntry(ctx, list.entry(view.entry));
    } else if (k == Key::Char(kEscChar)) {
      // In a list opened for viewing Esc closes the window; otherwise it opens the command menu.
      if (browse_only) break;
      const AfterCommand after = RunCommandMenu(ctx, view.entry, &command);
      if (after == AfterCommand::kLeave) break;
      if (after == AfterCommand::kFromTop) view.FromTop(list.count());
    }
  }
  ctx.line.ClearMessageLine();
  // The value returned is thus 0 for an empty list or the number of an existing entry.
  view.Clamp(list.count());
  return view.entry;
}

void StatusMarkMenu(ContactContext& ctx, int entry, bool browse_only) {
  CallList& list = ctx.calls.active;
  ShownWindow window(ctx.kit, win::kStatusMarks);
  HighlightMenuSpec spec;
  spec.rows = ConsecutiveRows(15, 4);
  spec.column = 6;
  spec.width = 15;
  spec.bar_attr = kMenuBarAttr;
  spec.normal_attr = kMenuItemAttr;
  spec.hot_keys = "CNUR";
  spec.menu_number = help_menu::kStatusMarks;
  const MenuChoice c = HighlightMenu(ctx, spec, 1);
  if (c.Left()) return;
  const char letter = c.Letter();
  // R concerns the whole list and needs no highlighted entry, so it is dealt with before the entry
  // is checked.
  if (letter == 'R') {
    if (browse_only) return;
    const Key k = ctx.line.Ask("Erase Status mark for every client (Y/N)? ");
    ctx.line.ClearMessageLine();
    if (k != Key::Char('Y')) return;
    // Just the marks are erased; the date column of each entry stays.
    for (CallListEntry& e : list.entries) e.status = std::string(kStatusUnmarked);
    return;
  }
  if (!ValidEntry(ctx, entry)) return;
  CallListEntry& e = list.entry(entry);
  switch (letter) {
    case 'C':
      e.status = std::string(kStatusCalled);
      // C is the one mark here that also sets the date, as MarkCalled does; N and U leave it
      // alone.
      e.date_column = ctx.today_display;
      break;
    case 'N':
      e.status = std::string(kStatusNext);
      break;
    case 'U':
      e.status = std::string(kStatusUnmarked);
      break;
    default:
      break;
  }
}

void SelectList(ContactContext& ctx) {
  MasterList& m = ctx.calls.master;
  if (m.list_count == 0) return;
  const std::optional<int> choice = ChooseList(ctx, "");
  if (!choice) return;
  const int previous = m.current_index;
  m.current_index = *choice;
  m.current_name = m.name(*choice);
  ctx.kit.WriteAt(FitWidth(m.current_name, 8), kHeaderRow, kHeaderNameColumn, ctx.highlight_colour);
  // Choosing the active list again skips the file work, so entries not yet saved simply stay in
  // memory.
  if (*choice != previous) {
    if (previous >= 1) m.count(previous) = ShownCount(ctx.calls.active.count());
    SaveActiveList(ctx, true);
    LoadActiveList(ctx, m.current_name);
    // Comes last so that the file receives the new active name together with the counts of the old
    // and the new list.
    SaveMaster(ctx);
  }
  WriteListHeader(ctx);
}

void FillList(ContactContext& ctx) {
  if (!ctx.calls.active.active()) return;
  {
    FillMode fill(ctx.calls);
    ctx.title = "Filling Call List";
    BrowseClientsForList(ctx);
  }
  // Outside the block, so fill mode is already off; false keeps the filled list loaded.
  SaveCallLists(ctx, false);
}

void ViewList(ContactContext& ctx) {
  ctx.kit.ShowWindow(win::kMainScreen);
  BrowseList(ctx, true);
}

void EditList(ContactContext& ctx) {
  if (ctx.Switch(10) == "N") return;
  ctx.kit.ShowWindow(win::kMainScreen);
  BrowseList(ctx, false);
}

void DeleteList(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  MasterList& m = calls.master;
  // ChooseList needs at least one position for its bar, so an empty master ends the command here.
  if (ctx.Switch(11) == "N" || m.list_count == 0) return;
  const std::optional<int> choice =
      ChooseList(ctx, std::string(kArrowsHint) + " to highlight Call List to delete and Press " +
                          std::string(kEnterGlyph) + "  or  [Esc] to abort");
  if (!choice) return;
  const std::string name = m.name(*choice);
  const Key k = ctx.line.Ask("Delete Call List named: " + name + "  " + "Are you sure (Y/N)? ");
  ctx.line.ClearMessageLine();
  if (k != Key::Char('Y')) return;
  const bool was_active = name == m.current_name;
  // Saves the active list even when another one is being deleted, since the load further down
  // replaces what is in memory.
  SaveActiveList(ctx, true);
  RemoveName(m, *choice);
  if (m.list_count == 0) {
    m.current_name = std::string(kNoCallList);
    calls.active = CallList{};
    SaveMaster(ctx);
    LoadMaster(ctx);
  } else {
    if (was_active) m.current_name = m.name(1);
    SaveMaster(ctx);
    LoadMaster(ctx);
    // The active list was emptied by its save above: it comes back from
    // its file whether or not it was the one deleted.
    LoadActiveList(ctx, m.current_name);
  }
  // Removed after the master has been saved without the name: if that write fails, the list's file
  // is still there.
  RemoveFile(CallListPath(calls.directory, name));
  if (m.list_count == 0) m.current_index = 0;
}

void NewList(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  MasterList& m = calls.master;
  // Checked before the name is asked for; a tenth list would have no position in the master.
  if (m.list_count >= kMaxCallLists) {
    ctx.line.Notice("No room for more Call Lists. Use Delete to make room-");
    return;
  }
  ctx.line.Say("Name of new Call List: ");
  const std::string answer = LineInput(*ctx.editor, 8, 4);
  if (answer == kEscAnswer) return;
  const std::string name = Trim(answer);
  if (name.empty()) return;
  if (HasName(m, name)) {
    ctx.line.Notice("That Call List already exists!--");
    return;
  }
  const std::string path = CallListPath(calls.directory, name);
  if (!FileExists(path) && !WriteTextLines(path, {})) {
    throw RunError(kStatementCreateList, kFileAccessError, "cannot create " + path);
  }
  // Has to come before the load below, which replaces the entries in memory with those of the new
  // list.
  SaveActiveList(ctx, true);
  m.list_count += 1;
  m.name(m.list_count) = name;
  m.current_name = name;
  m.current_index = m.list_count;
  m.count(m.list_count) = "0 ";
  LoadActiveList(ctx, name);
  SaveMaster(ctx);
}

void SetGeneralObjective(ContactContext& ctx) {
  if (ctx.Control(31) == "N") return;
  ctx.line.Say("Type the number for General objective: ");
  const std::string number = LineInput(*ctx.editor, 1, 2);
  const int objective = number == kEscAnswer ? 0 : static_cast<int>(LeadingValue(number));
  if (objective <= 0) return;
  ctx.line.Say("Key words to describe General Objective: ");
  std::string words = LineInput(*ctx.editor, 15, 3);
  if (words == kEscAnswer) return;
  // Blank words take the stock text of the chosen objective: objective 3 reads control 46, cut to
  // 15 characters and without blanks at the end.
  if (Trim(words).empty()) words = TrimRight(FitWidth(ctx.Control(43 + objective), 15));
  ClientFile& f = *ctx.file;
  for (const CallListEntry& e : ctx.calls.active.entries) {
    if (f.ReadByAccount(e.account_key) != rm::kOk) continue;  // no longer in the file
    f.LoadEditCopy();
    f.edit()[35] = NumberText(objective);
    f.edit()[36] = words;
    // A refused write (a read-only station) is reported once, not for
    // every entry.
    if (f.SaveEdited(site::kSaveEdited) == rm::kAccessDenied) break;
  }
}

}  // namespace orv
