#include "sysmenu/scripts.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "common/errors.h"
#include "common/fieldeditor.h"
#include "common/scriptfile.h"
#include "common/text.h"
#include "platform/files.h"
#include "sysmenu/windows.h"
#include "ui/lineinput.h"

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
constexpr std::string_view kPageCommandLetters = "SEQ";
constexpr int kCommandRow = 10;
constexpr int kCommandColumn = 26;
constexpr int kCommandWidth = 20;
constexpr uint8_t kCommandCurrentAttr = 0x70;
constexpr uint8_t kCommandOtherAttr = 0x06;

// The bar over the page commands from item 1 until a letter, Enter or Esc:
// the letter of the item chosen, or Esc.
Key PageCommandList(SystemMenuContext& ctx) {
  const int count = static_cast<int>(kPageCommandLetters.size());
  int item = 1;
  ctx.video.SetCursorVisible(false);
  auto paint = [&](uint8_t attr) {
    ctx.kit.Recolour(kCommandRow + item - 1, kCommandColumn, kCommandWidth, attr);
  };
  paint(kCommandCurrentAttr);
  for (;;) {
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char(kEscChar)) return k;
    if (k == Key::Char(kEnterChar)) {
      return Key::Char(static_cast<uint8_t>(kPageCommandLetters[static_cast<size_t>(item - 1)]));
    }
    if (k == Key::Extended(scan::kUp) || k == Key::Extended(scan::kDown)) {
      paint(kCommandOtherAttr);
      item += k == Key::Extended(scan::kUp) ? -1 : 1;
      if (item < 1) item = count;
      if (item > count) item = 1;
      paint(kCommandCurrentAttr);
      continue;
    }
    if (!k.IsExtended() && k.ch != 0) {
      const size_t at = kPageCommandLetters.find(static_cast<char>(k.ch));
      if (at != std::string_view::npos) return k;
    }
  }
}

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
  const std::string shown = ShownName(ctx, FilesTable::kScripts, kScriptListName);
  if (!FileExists(path) && !FolderExists(path)) {
    if (!WriteScriptList(path, ScriptList{})) {
      FileFault(ctx, "Script names file (" + shown + ") cannot be made--");
    }
  }
  const std::optional<ScriptList> list = ReadScriptList(path);
  if (!list) FileFault(ctx, "Script names file (" + shown + ") cannot be read--");
  return *list;
}

void WriteScriptNames(SystemMenuContext& ctx, const ScriptList& list) {
  const std::string path = ctx.files.PathOf(FilesTable::kScripts, kScriptListName);
  if (!WriteScriptList(path, list)) {
    FileFault(ctx, "Script names file (" + ShownName(ctx, FilesTable::kScripts, kScriptListName) +
                       ") cannot be written--");
  }
}

// The main menu screen without the section's pull-down (what is under it).
void HidePullDown(SystemMenuContext& ctx) {
  ctx.video.Clear();
  ctx.kit.ShowWindow(menuwin::kMenuScreen);
}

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
    if (!record) {
      FileFault(ctx_, "Script file (" + shown_ + ") cannot be read--");
    }
    ScriptPage page = DecodeScriptPage(*record);
    if (record->size() < static_cast<size_t>(kScriptPageLength)) {
      page = ScriptPage{};
      page.fields[1] = NumberText(p);
      ctx_.line.Notice(ScriptFileName(number_) + " ends before page " + NumberText(p) +
                       "--it starts empty. ");
    }
    for (int n = 1; n <= kScriptPageFields; ++n) {
      values_[static_cast<size_t>(n)] = page.fields[static_cast<size_t>(n)];
    }
    // A page that is not in the file is written when stored, even unchanged.
    as_read_ = values_;
    on_disk_ = record->size() == static_cast<size_t>(kScriptPageLength);
    stored_ = true;
    ShowFields(ctx_.kit, screen_.table, values_, 1, kScriptPageFields, kPageValueAttr);
  }

  // Writes the page on the screen into its record. A page that is as read
  // is already there. False, after a message, when it cannot be written.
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
    if (!WriteScriptPage(path_, page_, page)) {
      ctx_.line.Notice("Page " + NumberText(page_) + " cannot be written to " + shown_ + "--");
      return stored_ = false;
    }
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
        choice = PageCommandList(ctx_);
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
  bool on_disk_ = false;  // the file holds the whole record of this page
  bool stored_ = true;    // the last store wrote the page (or had nothing to write)
};

}  // namespace

void EditScriptPages(SystemMenuContext& ctx) {
  const ScriptList list = ReadScriptNames(ctx);
  const std::string name = ScriptFileName(list.active);
  const std::string path = ctx.files.PathOf(FilesTable::kScripts, name);
  const std::string shown = ShownName(ctx, FilesTable::kScripts, name);
  if (FolderExists(path)) FileFault(ctx, "Script file (" + shown + ") cannot be read--");
  if (FileSize(path) < kLeastScriptBytes) {
    const Key answer = ctx.line.Ask(kCreateQuestion);
    ctx.line.ClearMessageLine();
    if (answer != Key::Char('Y')) return;
    if (!CreateScriptFile(path)) FileFault(ctx, "Script file (" + shown + ") cannot be made--");
  }
  PageEditor editor(ctx, list.active, path, shown);
  editor.Run();
}

void EditBulletinBoard(SystemMenuContext& ctx) {
  ReadScriptNames(ctx);
  const std::string path = ctx.files.PathOf(FilesTable::kBulletin, kBulletinName);
  const std::string shown = ShownName(ctx, FilesTable::kBulletin, kBulletinName);
  std::optional<std::string> record;
  if (FileExists(path) || FolderExists(path)) {
    record = ReadFileRecord(path, kScriptPageLength, 1);
    if (!record) FileFault(ctx, "Bulletin board file (" + shown + ") cannot be read--");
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
  bool written = false;
  screen.options.record_store = [&](EditState&) {
    std::array<std::string, kScriptLines> lines;
    for (int i = 0; i < kScriptLines; ++i) {
      lines[static_cast<size_t>(i)] = TrimRight(values[static_cast<size_t>(kFirstLineField + i)]);
    }
    written = WriteBulletin(path, lines);
  };

  ctx.kit.ShowWindow(menuwin::kScriptPage);
  ctx.kit.WriteAt(kBulletinTitle, kTitleRow, kTitleColumn, kTitleAttr);
  ShowFields(ctx.kit, screen.table, values, 1, kScriptPageFields, kPageValueAttr);
  ctx.kit.ShowWindow(menuwin::kBulletinPopUp);
  if (record && !record->empty() && record->size() < static_cast<size_t>(kScriptPageLength)) {
    ctx.line.Notice("Bulletin board file (" + shown + ") is cut short--its lines are shown. ");
  }
  for (;;) {
    EditFields(*ctx.station.editor, screen, kFirstLineField, kScriptPageFields, kFirstLineField);
    if (written) return;
    ctx.line.Notice("Bulletin board file (" + shown + ") cannot be written--");
    if (ctx.line.AskYesNo("Leave without saving the bulletin board (Y/N)? ",
                          ctx.kit.message_attribute())) {
      return;
    }
  }
}

void ChooseActiveScript(SystemMenuContext& ctx) {
  ScriptList list = ReadScriptNames(ctx);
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
  list.active = chosen;
  WriteScriptNames(ctx, list);
}

void NameScripts(SystemMenuContext& ctx) {
  ScriptList list = ReadScriptNames(ctx);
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
  for (int i = 0; i < kScriptCount; ++i) {
    list.names[static_cast<size_t>(i)] = TrimRight(values[static_cast<size_t>(1 + i)]);
  }
  WriteScriptNames(ctx, list);
}

}  // namespace orv
