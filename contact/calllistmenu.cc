/*
 * Keeps the master list, the active list and their files in step while the user chooses, fills,
 * edits, makes or deletes call lists. The commands share the state in ctx.calls. Those that change
 * the active list save the old one first, then update the master list and load the new one; the
 * order matters because a load replaces what is in memory. Selecting and deleting take their
 * position from the same list window.
 */
#include "contact/calllistmenu.h"

#include <optional>
#include <string>
#include <string_view>

#include "contact/calllists.h"
#include "contact/calllistwindow.h"
#include "contact/clientbrowse.h"
#include "contact/clientpage.h"
#include "contact/search.h"
#include "contact/windows.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "ui/highlightmenu.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// The list-selection window.
constexpr int kFirstNameRow = 10;
// The bar starts one column left of the names and covers columns 63 to 76, so it spans the
// 8-character name from 64 and the 2-character count from 74.
constexpr int kSelectNameColumn = 64;
constexpr int kSelectCountColumn = 74;
constexpr int kSelectBarColumn = 63;
constexpr int kSelectBarWidth = 14;
constexpr uint8_t kSelectBarAttr = 112;
constexpr uint8_t kSelectNormalAttr = 6;

constexpr int kStatementCreateList = 2405;
constexpr int kFileAccessError = 75;

constexpr auto kListRows = ConsecutiveRows<kFirstNameRow, kMaxCallLists>();
constexpr MenuLayout kListMenu = {.rows = kListRows,
                                  .column = kSelectBarColumn,
                                  .width = kSelectBarWidth,
                                  .bar_attr = kSelectBarAttr,
                                  .normal_attr = kSelectNormalAttr,
                                  .hot_keys = "123456789",
                                  .help_menu = help_menu::kNone,
                                  .quiet = true};

// The names and counts of all nine positions and a bar over the used ones.
// With `prompt`, it stands on the message line while the bar moves.
// Returns the chosen position, nullopt for Esc.
std::optional<int> ChooseList(ContactContext& ctx, std::string_view prompt) {
  const MasterList& m = ctx.calls.master;
  ShownWindow pull_down(ctx.kit, win::kCallListPullDown);
  ShownWindow window(ctx.kit, win::kListSelection);
  for (int i = 1; i <= kMaxCallLists; ++i) {
    // Position 1 is on row 10 and position 9 on row 18. The rows must agree with kListRows, or the
    // bar would not lie over the text.
    const int row = kFirstNameRow + i - 1;
    ctx.kit.WriteAt(FitWidth(m.name(i), 8), row, kSelectNameColumn, kSelectNormalAttr);
    ctx.kit.WriteAt(FitWidth(m.count(i), 2), row, kSelectCountColumn, kSelectNormalAttr);
  }
  // Only the rows and digits of used positions: the others must not choose
  // an empty position.
  MenuLayout layout = kListMenu;
  // With three lists, rows 10 to 12 and the keys 1 to 3 remain. Both must be cut to the same
  // length so that digits and rows match. Callers turn away an empty master list beforehand, so at
  // least one row is left.
  layout.rows = layout.rows.first(static_cast<size_t>(m.list_count));
  layout.hot_keys = layout.hot_keys.substr(0, static_cast<size_t>(m.list_count));
  if (!prompt.empty()) ctx.line.Say(prompt);
  const MenuChoice c = HighlightMenu(ctx.station, layout, m.current_index, !prompt.empty());
  ctx.line.ClearMessageLine();
  if (c.Left() || c.position > m.list_count) return std::nullopt;
  return c.position;
}

// Restores the fill flag on every way out.
class FillMode {
 public:
  explicit FillMode(CallListState& calls) : calls_(calls) { calls_.fill_mode = true; }
  // Sets false, not an earlier value, so these scopes must not be nested: the inner one would end
  // filling for the outer one as well.
  ~FillMode() { calls_.fill_mode = false; }
  // A copy's destructor would switch filling off while the original is still in use.
  FillMode(const FillMode&) = delete;
  FillMode& operator=(const FillMode&) = delete;

 private:
  CallListState& calls_;
};

// The client browse in add mode, for the call-list window's A.
void BrowseForList(ContactContext& ctx) {
  // Wrapped in a function of its own so that EditList can hand it to BrowseList; ViewList passes
  // nullptr there and so offers no adding.
  BrowseClients(ctx, {.add = AddShownClientToList, .add_prompt = true});
}

}  // namespace

void SelectList(ContactContext& ctx) {
  MasterList& m = ctx.calls.master;
  if (m.list_count == 0) return;
  const std::optional<int> choice = ChooseList(ctx, "");
  if (!choice) return;
  // Remembered before the index is overwritten: it tells whether the list really changes and which
  // count to bring up to date.
  const int previous = m.current_index;
  m.current_index = *choice;
  m.current_name = m.name(*choice);
  WriteListName(ctx, m.current_name);
  if (*choice != previous) {
    // The index is 0 when no list was active, and there is no position 0. The count has to be
    // taken before the save and load below, while the old entries are still in memory.
    if (previous >= 1) m.count(previous) = ShownCount(ctx.calls.active.count());
    SaveActiveList(ctx, true);
    LoadActiveList(ctx, m.current_name);
    SaveMaster(ctx);
  }
  WriteListHeader(ctx);
}

void FillList(ContactContext& ctx) {
  if (!ctx.calls.active.active()) return;
  {
    // The inner block ends fill mode before the lists are saved, and also when the search leaves
    // by an exception.
    FillMode fill(ctx.calls);
    ctx.title = "Filling Call List";
    ctx.kit.ShowWindow(win::kMainScreen);
    if (ctx.file->client_count() > 0) {
      // Falls back to the first client when the remembered one cannot be read again, so that there
      // is one to show.
      if (ctx.file->RereadRemembered(site::kRereadBeforeShow) != rm::kOk) ctx.file->First();
      ShowClient(ctx);
    }
    RunSearch(ctx, true);
  }
  SaveCallLists(ctx, false);
}

void ViewList(ContactContext& ctx) {
  ctx.kit.ShowWindow(win::kMainScreen);
  BrowseList(ctx, nullptr);
}

void EditList(ContactContext& ctx) {
  // Only "N" locks the command; any other value lets it go on.
  if (ctx.Switch(kSwitchEditCallLists) == "N") return;
  ctx.kit.ShowWindow(win::kMainScreen);
  BrowseList(ctx, BrowseForList);
}

void DeleteList(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  MasterList& m = calls.master;
  if (ctx.Switch(kSwitchDeleteCallLists) == "N" || m.list_count == 0) return;
  const std::optional<int> choice =
      ChooseList(ctx, std::string(kArrowsHint) + " to highlight Call List to delete and Press " +
                          std::string(kEnterGlyph) + "  or  [Esc] to abort");
  if (!choice) return;
  // Must be a copy. RemoveName moves later names up, so with lists A and B a reference to position
  // 1 would read "B" afterwards, and the wrong file would be removed at the end.
  const std::string name = m.name(*choice);
  const Key k = ctx.line.Ask("Delete Call List named: " + name + "  " + "Are you sure (Y/N)? ");
  ctx.line.ClearMessageLine();
  if (k != Key::Char('Y')) return;
  const bool was_active = name == m.current_name;
  SaveActiveList(ctx, true);
  RemoveName(m, *choice);
  if (m.list_count == 0) {
    m.current_name = std::string(kNoCallList);
    calls.active = CallList{};
    SaveMaster(ctx);
    LoadMaster(ctx);
  } else {
    // RemoveName has closed the gap, so position 1 holds a used name here. A list that was not
    // active leaves current_name as it is.
    if (was_active) m.current_name = m.name(1);
    SaveMaster(ctx);
    // RemoveName leaves current_index alone. Reading the master list back finds it again from
    // current_name: with list 3 active and list 1 deleted, it becomes 2.
    LoadMaster(ctx);
    // The active list was emptied by its save above: it comes back from
    // its file whether or not it was the one deleted.
    LoadActiveList(ctx, m.current_name);
  }
  // Comes last because saving the active list may write this very file again when it is the one
  // being deleted.
  RemoveFile(CallListPath(calls.directory, name));
  if (m.list_count == 0) m.current_index = 0;
}

void NewList(ContactContext& ctx) {
  CallListState& calls = ctx.calls;
  MasterList& m = calls.master;
  if (m.list_count >= kMaxCallLists) {
    ctx.line.Notice("No room for more Call Lists. Use Delete to make room-");
    return;
  }
  const auto answer = AskLine(ctx.station, "Name of new Call List: ", 8, 4);
  if (!answer) return;
  const std::string name = Trim(*answer);
  if (name.empty()) return;
  // Looks at all nine positions, the empty ones too, so a typed "." is refused here as well: there
  // is still room, hence at least one position holds it.
  if (HasName(m, name)) {
    ctx.line.Notice("That Call List already exists!--");
    return;
  }
  const std::string path = CallListPath(calls.directory, name);
  // Done before any state changes, so the error leaves the lists as they were. A file already
  // there under this name is kept and loaded below.
  if (!FileExists(path) && !WriteTextLines(path, {})) {
    throw RunError(kStatementCreateList, kFileAccessError, "cannot create " + path);
  }
  SaveActiveList(ctx, true);
  // Raised first because the new count is also the new position: after three lists the name goes
  // to position 4, the first ".", and the used names stay without a gap.
  m.list_count += 1;
  m.name(m.list_count) = name;
  m.current_name = name;
  m.current_index = m.list_count;
  m.count(m.list_count) = "0 ";
  LoadActiveList(ctx, name);
  SaveMaster(ctx);
}

void SetGeneralObjective(ContactContext& ctx) {
  if (ctx.Control(kControlGeneralObjective) == "N") return;
  const auto number = AskLine(ctx.station, "Type the number for General objective: ", 1, 2);
  // An abandoned question counts as 0, which ends the command on the next line before any client
  // is touched.
  const int objective = number ? static_cast<int>(LeadingValue(*number)) : 0;
  if (objective <= 0) return;
  const auto typed = AskLine(ctx.station, "Key words to describe General Objective: ", 15, 3);
  if (!typed) return;
  std::string words = *typed;
  // Blank words are replaced by the control text for this objective number, brought to 15
  // characters like typed ones.
  if (Trim(words).empty())
    words = TrimRight(FitWidth(ctx.Control(ControlObjectiveText(objective)), 15));
  ClientFile& f = *ctx.file;
  const ChangeSourceScope source(f, change_source::kCallList);
  for (const CallListEntry& e : ctx.calls.active.entries) {
    if (f.ReadByAccount(e.account_key) != rm::kOk) continue;  // no longer in the file
    // The fields are set on the copy of the record just read, so reading, copying, changing and
    // saving must stay in this order for each entry.
    f.LoadEditCopy();
    f.edit()[field::kObjective3] = NumberText(objective);
    f.edit()[field::kObjective3Words] = words;
    // A refused write (a read-only station) is reported once, not for
    // every entry.
    if (f.SaveEdited(site::kSaveEdited) == rm::kAccessDenied) break;
  }
}

}  // namespace orv
