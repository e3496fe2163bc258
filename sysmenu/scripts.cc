#include "sysmenu/scripts.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/errors.h"
#include "formats/scriptfile.h"
#include "formats/text.h"
#include "platform/files.h"
#include "sysmenu/windows.h"
#include "ui/fieldeditor.h"
#include "ui/lineinput.h"
#include "ui/picklist.h"

namespace orv {
namespace {

constexpr uint8_t kPageValueAttr = 0x70;  // the fields of a page as shown, and typing
constexpr uint8_t kTitleAttr = 0x0F;
constexpr uint8_t kNameAttr = 0x0F;
constexpr uint8_t kMarkAttr = 0x70;  // the active number, the titles of window 18

constexpr int kTitleRow = 3;
constexpr int kTitleColumn = 49;
constexpr std::string_view kScriptsTitle = "SCRIPTS:   ";
constexpr std::string_view kBulletinTitle = "     Bulletin Board";

constexpr std::string_view kCreateQuestion = "Script file Not found...Create it (Y/N)? ";
constexpr std::string_view kPageQuestion = "Which page number (1-99)? ";
constexpr std::string_view kChooseHint = "Move cursor to Script desired and Press [Esc] ";
constexpr std::string_view kNamesTitle = "   Names for Your Scripts    ";
constexpr std::string_view kChooseTitle = " Choose the Active Script   ";

// A script file holding less than this has nothing worth keeping.
constexpr long long kLeastScriptBytes = 100;

// The page field table: the links of a page and its fifteen lines (the
// bulletin board uses the lines alone).
constexpr std::array<FieldSpec, kScriptPageFields> kPageFields = [] {
  std::array<FieldSpec, kScriptPageFields> t{};
  t[0] = FieldAt(3, 21, 2, 0);  // page number: shown, never typed
  t[1] = FieldAt(4, 21, 2, 2);  // target of answer 1
  t[2] = FieldAt(5, 21, 2, 2);  // target of answer 2
  t[3] = FieldAt(6, 21, 2, 2);  // previous page
  t[4] = FieldAt(4, 38, 1, 1);  // key of answer 1
  t[5] = FieldAt(5, 38, 1, 1);  // key of answer 2
  t[6] = FieldAt(6, 38, 2, 2);  // next page
  for (int i = 0; i < kScriptLines; ++i) t[static_cast<size_t>(7 + i)] = FieldAt(5 + i, 49, 26, 1);
  return t;
}();

// The name list of window 18: nine names at rows 14 to 22, column 10.
constexpr int kFirstNameRow = 14;
constexpr int kNameColumn = 10;
constexpr int kTitle18Row = 12;
constexpr int kTitle18Column = 14;

// The page commands of window 14: items on rows 10 to 12 from column 26.
constexpr PickListLayout kPageCommands = {.items = 3,
                                          .current_attr = 0x70,
                                          .other_attr = 0x06,
                                          .column = 26,
                                          .base_row = 8,
                                          .letters = "SEQ",
                                          .width = 20};

using PageValues = std::array<std::string, kScriptPageFields + 1>;

// Writes the fields first..last of `values` at their places, each padded
// to its width so that a shorter text covers a longer one shown before.
void ShowFields(ScreenKit& kit, const FieldTable& table, const PageValues& values, int first,
                int last, uint8_t attr) {
  for (int n = first; n <= last; ++n) {
    const FieldSpec& f = table[static_cast<size_t>(n)];
    kit.WriteAt(FitWidth(values[static_cast<size_t>(n)], static_cast<size_t>(f.width)),
                RowOf(f.cell), ColOf(f.cell), attr);
  }
}

void LoadPageTable(FieldTable& table) { LoadFieldTable(table, 1, kPageFields); }

// A file of the section as the files table names it: drive, path, name.
std::string ShownName(const SystemMenuContext& ctx, int entry, std::string_view name) {
  return ctx.files.Drive(entry) + ctx.files.Path(entry) + std::string(name);
}

// Reports a file fault and goes back to the main menu.
[[noreturn]] void FileFault(SystemMenuContext& ctx, const std::string& text) {
  ctx.line.Notice(text);
  throw BackToMenu{};
}

// SCRIPT99.DAT as every item of the section reads it first; made with
// script 1 active and nine empty names when missing.
ScriptList ReadScriptNames(SystemMenuContext& ctx) {
  const std::string path = ctx.files.PathOf(FilesTable::kScripts, kScriptListName);
  const std::string name(kScriptListName);
  if (!FileExists(path) && !FolderExists(path)) {
    if (!WriteScriptList(path, ScriptList{})) {
      FileFault(ctx, "Script names file (" + name + ") cannot be made--");
    }
  }
  const std::optional<ScriptList> list = ReadScriptList(path);
  if (!list) FileFault(ctx, "Script names file (" + name + ") cannot be read--");
  // A first line that is no script number (a damaged file) reads as
  // script 1; the user is told so.
  const std::vector<std::string> lines = ReadTextLines(path).value_or(std::vector<std::string>{});
  const double active = lines.empty() ? 0 : LeadingValue(lines[0]);
  if (!(active >= 1 && active <= kScriptCount)) {
    ctx.line.Notice("Active script in " + name + " is not 1-9--using 1. ");
  }
  return *list;
}

// Rewrites SCRIPT99.DAT with `change` made to the list as the file holds
// it now, so that the part this screen did not edit stays as another
// station may have written it meanwhile.
template <class Change>
void UpdateScriptNames(SystemMenuContext& ctx, const ScriptList& as_read, Change change) {
  const std::string path = ctx.files.PathOf(FilesTable::kScripts, kScriptListName);
  ScriptList list = ReadScriptList(path).value_or(as_read);
  change(list);
  if (!WriteScriptList(path, list)) {
    FileFault(ctx, "Script names file (" + std::string(kScriptListName) + ") cannot be written--");
  }
}

// The main menu screen without the section's pull-down, which the menu
// leaves shown.
void HidePullDown(SystemMenuContext& ctx) { ctx.kit.HideWindow(ctx.menu.window); }

// Window 18 with `title` and the nine names, each with its number two
// columns to its left, the active number marked.
void ShowNameList(SystemMenuContext& ctx, const ScriptList& list, std::string_view title) {
  ctx.kit.ShowWindow(menuwin::kTransferPopUp);
  ctx.kit.WriteAt(title, kTitle18Row, kTitle18Column, kMarkAttr);
  for (int i = 0; i < kScriptCount; ++i) {
    ctx.kit.WriteAt(NumberText(i + 1), kFirstNameRow + i, kNameColumn - 2, kAttrNormal);
    ctx.kit.WriteAt(FitWidth(list.names[static_cast<size_t>(i)], kScriptNameWidth),
                    kFirstNameRow + i, kNameColumn, kNameAttr);
  }
  ctx.kit.WriteAt(NumberText(list.active), kFirstNameRow + list.active - 1, kNameColumn - 2,
                  kMarkAttr);
}

FieldTable NameTable(int cls) {
  FieldTable table{};
  for (int i = 0; i < kScriptCount; ++i) {
    table[static_cast<size_t>(1 + i)] =
        FieldAt(kFirstNameRow + i, kNameColumn, kScriptNameWidth, cls);
  }
  return table;
}

// --- The page editor ----------------------------------------------------------

class PageEditor {
 public:
  PageEditor(SystemMenuContext& ctx, int number, std::string path, std::string shown_name)
      : ctx_(ctx), number_(number), path_(std::move(path)), shown_(std::move(shown_name)) {
    LoadPageTable(screen_.table);
    screen_.values = std::span<std::string>(values_);
    screen_.record_fields = std::span<const std::string>(as_read_);
    screen_.options.text_attribute = kPageValueAttr;
    screen_.options.script_page =
        ScriptPageHooks{.turn_page = [this](EditState&, int step) { TurnPage(step); },
                        .page_commands = [this](EditState&) { return PageCommands(); }};
  }

  void Run() {
    ctx_.kit.ShowWindow(menuwin::kScriptPage);
    ctx_.kit.WriteAt(std::string(kScriptsTitle) + shown_ + " ", kTitleRow, kTitleColumn,
                     kTitleAttr);
    Load(1);
    for (;;) {
      const Key last = EditFields(*ctx_.station.editor, screen_, 1, kScriptPageFields, 1);
      if (last == Key::Char('Q')) return;
      // E: editing starts again on the page as the file holds it (unless
      // it could not be stored: then as typed; a page the file does not
      // reach is still empty).
      if (stored_ && on_disk_) Load(page_);
    }
  }

 private:
  // Reads page p and shows it. A page the file does not reach (a file cut
  // short) starts empty, with its number, after a message.
  void Load(int p) {
    page_ = p;
    const std::optional<std::string> record = ReadFileRecord(path_, kScriptPageLength, p);
    if (!record) FileFault(ctx_, "Script file (" + ScriptFileName(number_) + ") cannot be read--");
    if (record->size() < static_cast<size_t>(kScriptPageLength)) {
      ctx_.line.Notice(ScriptFileName(number_) + " ends before page " + NumberText(p) +
                       "--it starts empty. ");
    }
    Take(*record);
  }

  // Shows `record`, the bytes of the current page as the file holds them,
  // as the page being edited.
  void Take(const std::string& record) {
    record_ = record;
    on_disk_ = record.size() == static_cast<size_t>(kScriptPageLength);
    ScriptPage page = DecodeScriptPage(record);
    if (!on_disk_) {
      page = ScriptPage{};
      page.fields[1] = NumberText(page_);
    }
    for (int n = 1; n <= kScriptPageFields; ++n) {
      values_[static_cast<size_t>(n)] = page.fields[static_cast<size_t>(n)];
    }
    as_read_ = values_;
    stored_ = true;
    ShowFields(ctx_.kit, screen_.table, values_, 1, kScriptPageFields, kPageValueAttr);
  }

  // Writes the page on the screen into its record. A page that is as read
  // is already there (a page the file does not reach is written even
  // unchanged). When another station has stored the page since it was
  // read here, the user says whose page stays. False, after a message,
  // when it cannot be written.
  bool Store() {
    ScriptPage page;
    for (int n = 1; n <= kScriptPageFields; ++n) {
      page.fields[static_cast<size_t>(n)] = TrimRight(values_[static_cast<size_t>(n)]);
    }
    bool same = on_disk_;
    for (int n = 1; n <= kScriptPageFields && same; ++n) {
      same = page.fields[static_cast<size_t>(n)] == TrimRight(as_read_[static_cast<size_t>(n)]);
    }
    if (same) return stored_ = true;
    const std::optional<std::string> now = ReadFileRecord(path_, kScriptPageLength, page_);
    if (now && *now != record_ &&
        !ctx_.line.AskYesNo("Page " + NumberText(page_) +
                                " was changed at another station--Store yours over it (Y/N)? ",
                            ctx_.kit.message_attribute())) {
      Take(*now);
      return true;
    }
    if (!WriteScriptPage(path_, page_, page)) {
      ctx_.line.Notice("Page " + NumberText(page_) + " cannot be written to " +
                       ScriptFileName(number_) + "--");
      return stored_ = false;
    }
    ctx_.line.ClearMessageLine();
    record_ = EncodeScriptPage(page);
    as_read_ = values_;
    on_disk_ = true;
    return stored_ = true;
  }

  // PgUp (+1) and PgDn (-1): the next or previous page, 99 and 1 joined.
  void TurnPage(int step) {
    if (!Store()) return;
    int next = page_ + step;
    if (next > kScriptPages) next = 1;
    if (next < 1) next = kScriptPages;
    Load(next);
  }

  // The page command pop-up, until E or Q. The page on the screen is
  // stored after every choice.
  Key PageCommands() {
    for (;;) {
      Key choice;
      {
        ShownWindow popup(ctx_.kit, menuwin::kScriptPopUp);
        choice = RunPickList(ctx_.station, kPageCommands, 1).last_key;
      }
      const bool stored = Store();
      if (choice == Key::Char('S')) {
        const std::optional<std::string> answer = AskLine(ctx_.station, kPageQuestion, 2, 2);
        const double p = answer ? LeadingValue(*answer) : 0;
        if (stored && p >= 1 && p <= kScriptPages) Load(static_cast<int>(p));
      } else if (choice == Key::Char('E')) {
        return choice;
      } else if (choice == Key::Char('Q')) {
        if (stored ||
            ctx_.line.AskYesNo("Page " + NumberText(page_) + " is not stored--Leave it (Y/N)? ",
                               ctx_.kit.message_attribute())) {
          return choice;
        }
      }
    }
  }

  SystemMenuContext& ctx_;
  int number_;  // of the script
  std::string path_;
  std::string shown_;
  EditScreen screen_;
  PageValues values_{};
  PageValues as_read_{};
  int page_ = 1;
  std::string record_;    // the page's bytes as the file held them when read or stored here
  bool on_disk_ = false;  // the file holds the whole record of this page
  bool stored_ = true;    // the last store wrote the page (or had nothing to write)
};

}  // namespace

void EditScriptPages(SystemMenuContext& ctx) {
  const ScriptList list = ReadScriptNames(ctx);
  const std::string name = ScriptFileName(list.active);
  const std::string path = ctx.files.PathOf(FilesTable::kScripts, name);
  // The title shows the file as the files table names it, where that fits
  // the row.
  std::string shown = ShownName(ctx, FilesTable::kScripts, name);
  if (kScriptsTitle.size() + shown.size() + 1 >
      static_cast<size_t>(kScreenCols - kTitleColumn + 1)) {
    shown = name;
  }
  if (FolderExists(path)) FileFault(ctx, "Script file (" + name + ") cannot be read--");
  if (FileSize(path) < kLeastScriptBytes) {
    const Key answer = ctx.line.Ask(kCreateQuestion);
    ctx.line.ClearMessageLine();
    if (answer != Key::Char('Y')) return;
    if (!CreateScriptFile(path)) FileFault(ctx, "Script file (" + name + ") cannot be made--");
  }
  PageEditor editor(ctx, list.active, path, shown);
  editor.Run();
}

void EditBulletinBoard(SystemMenuContext& ctx) {
  ReadScriptNames(ctx);
  const std::string path = ctx.files.PathOf(FilesTable::kBulletin, kBulletinName);
  const std::string name(kBulletinName);
  std::optional<std::string> record;
  if (FileExists(path) || FolderExists(path)) {
    record = ReadFileRecord(path, kScriptPageLength, 1);
    if (!record) FileFault(ctx, "Bulletin board file (" + name + ") cannot be read--");
  }
  const ScriptPage page = DecodeScriptPage(record.value_or(""));

  EditScreen screen;
  LoadPageTable(screen.table);
  PageValues values{};
  PageValues as_read{};
  for (int n = 1; n <= kScriptPageFields; ++n) {
    values[static_cast<size_t>(n)] = page.fields[static_cast<size_t>(n)];
  }
  as_read = values;
  screen.values = std::span<std::string>(values);
  screen.record_fields = std::span<const std::string>(as_read);
  screen.options.text_attribute = kPageValueAttr;
  // Done: written, or another station's board kept at the user's word.
  bool done = false;
  screen.options.record_store = [&](EditState&) {
    std::array<std::string, kScriptLines> lines;
    for (int i = 0; i < kScriptLines; ++i) {
      lines[static_cast<size_t>(i)] = TrimRight(values[static_cast<size_t>(kFirstLineField + i)]);
    }
    if (ReadFileRecord(path, kScriptPageLength, 1) != record &&
        !ctx.line.AskYesNo(
            "The bulletin board was changed at another station--Store yours over it (Y/N)? ",
            ctx.kit.message_attribute())) {
      done = true;
      return;
    }
    done = WriteBulletin(path, lines);
  };

  ctx.kit.ShowWindow(menuwin::kScriptPage);
  ctx.kit.WriteAt(kBulletinTitle, kTitleRow, kTitleColumn, kTitleAttr);
  ShowFields(ctx.kit, screen.table, values, 1, kScriptPageFields, kPageValueAttr);
  ctx.kit.ShowWindow(menuwin::kBulletinPopUp);
  if (record && !record->empty() && record->size() < static_cast<size_t>(kScriptPageLength)) {
    ctx.line.Notice(name + " is cut short: its lines are shown. ");
  }
  for (;;) {
    EditFields(*ctx.station.editor, screen, kFirstLineField, kScriptPageFields, kFirstLineField);
    if (done) return;
    ctx.line.Notice("Bulletin board file (" + name + ") cannot be written--");
    if (ctx.line.AskYesNo("Leave without saving the bulletin board (Y/N)? ",
                          ctx.kit.message_attribute())) {
      return;
    }
  }
}

void ChooseActiveScript(SystemMenuContext& ctx) {
  const ScriptList list = ReadScriptNames(ctx);
  HidePullDown(ctx);
  ctx.line.Say(kChooseHint);
  ShowNameList(ctx, list, kChooseTitle);
  EditScreen screen;
  screen.table = NameTable(0);
  std::array<std::string, kScriptCount + 1> values{};
  for (int i = 0; i < kScriptCount; ++i) {
    values[static_cast<size_t>(1 + i)] = list.names[static_cast<size_t>(i)];
  }
  screen.values = std::span<std::string>(values);
  screen.options.quiet = true;
  // Only the name the cursor is on shows the editor's marks: the name left
  // is written again plain.
  screen.options.on_enter = [&ctx, &values](EditState& st) {
    if (st.previous_field == st.field) return;
    ctx.kit.WriteAt(FitWidth(values[static_cast<size_t>(st.previous_field)], kScriptNameWidth),
                    kFirstNameRow + st.previous_field - 1, kNameColumn, kNameAttr);
  };
  int chosen = list.active;
  screen.options.check_on_exit = [&chosen](EditState& st) -> std::optional<int> {
    chosen = st.field;
    return std::nullopt;
  };
  EditFields(*ctx.station.editor, screen, 1, kScriptCount, list.active);
  ctx.kit.HideWindow(menuwin::kTransferPopUp);
  ctx.line.ClearMessageLine();
  UpdateScriptNames(ctx, list, [chosen](ScriptList& now) { now.active = chosen; });
}

void NameScripts(SystemMenuContext& ctx) {
  const ScriptList list = ReadScriptNames(ctx);
  HidePullDown(ctx);
  ShowNameList(ctx, list, kNamesTitle);
  EditScreen screen;
  screen.table = NameTable(1);
  std::array<std::string, kScriptCount + 1> values{};
  for (int i = 0; i < kScriptCount; ++i) {
    values[static_cast<size_t>(1 + i)] = list.names[static_cast<size_t>(i)];
  }
  const std::array<std::string, kScriptCount + 1> as_read = values;
  screen.values = std::span<std::string>(values);
  screen.record_fields = std::span<const std::string>(as_read);
  EditFields(*ctx.station.editor, screen, 1, kScriptCount, 1);
  ctx.kit.HideWindow(menuwin::kTransferPopUp);
  UpdateScriptNames(ctx, list, [&values](ScriptList& now) {
    for (int i = 0; i < kScriptCount; ++i) {
      now.names[static_cast<size_t>(i)] = TrimRight(values[static_cast<size_t>(1 + i)]);
    }
  });
}

}  // namespace orv
