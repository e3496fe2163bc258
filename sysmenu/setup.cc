#include "sysmenu/setup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "client/config.h"
#include "formats/errors.h"
#include "formats/memoryimage.h"
#include "formats/text.h"
#include "formats/windowfile.h"
#include "platform/files.h"
#include "sysmenu/frame.h"
#include "sysmenu/windows.h"
#include "ui/fieldeditor.h"
#include "ui/picklist.h"

namespace orv {
namespace {

// Statement numbers of this module for the error handler.
constexpr int kStatementReadControl = 3201;
constexpr int kStatementWriteCompany = 3202;
constexpr int kStatementWriteControl = 3203;
constexpr int kStatementWriteAccount = 3204;
constexpr int kStatementWriteFilesTable = 3251;
// BASIC's error numbers for a missing file and a file that cannot be written.
constexpr int kFileNotFound = 53;
constexpr int kFileAccessError = 75;

constexpr Key kEsc = Key::Char(kEscChar);

// --- The configuration's pages and fields ---------------------------------

constexpr int kConfigValues = kConfigurationValues;        // 72
constexpr int kAccountValue = kControlAutoAccountNumbers;  // 32: the counter's new start
constexpr int kFirstUserKey = 22;                          // names of the two user-defined keys
constexpr int kSecondUserKey = 26;

// Value n of the configuration: row and column of its first character
// and character class; its width is ConfigurationWidth(n).
struct ConfigField {
  int row;
  int column;
  int cls;
};
constexpr std::array<ConfigField, kConfigValues> kConfigFields = {{
    // page 1: files and user (1-5), colours (6-8), menus (9-12)
    {3, 67, 11},
    {4, 67, 1},
    {5, 67, 1},
    {6, 67, 15},
    {7, 67, 11},
    {9, 67, 2},
    {10, 67, 2},
    {11, 67, 2},
    {13, 67, 6},
    {14, 67, 7},
    {15, 67, 8},
    {16, 67, 8},
    // page 2: company (13-17), custom field labels and their help (18-30)
    {3, 42, 1},
    {4, 42, 1},
    {5, 42, 1},
    {6, 42, 1},
    {7, 42, 1},
    {9, 13, 1},
    {9, 31, 1},
    {10, 13, 1},
    {10, 31, 1},
    {11, 13, 1},
    {11, 31, 1},
    {12, 13, 1},
    {12, 31, 1},
    {13, 13, 1},
    {13, 31, 1},
    {14, 13, 1},
    {14, 31, 1},
    {15, 78, 3},
    // page 3: switches of the contact manager (31-36), search defaults (37-43)
    {3, 67, 3},
    {4, 67, 2},
    {5, 67, 3},
    {6, 67, 3},
    {7, 67, 9},
    {8, 67, 3},
    {10, 67, 15},
    {11, 67, 3},
    {12, 67, 3},
    {13, 67, 17},
    {14, 67, 10},
    {15, 51, 2},
    {16, 51, 2},
    // page 4: general objectives (44-52) and results (53-61), column by column
    {3, 4, 1},
    {4, 4, 1},
    {5, 4, 1},
    {3, 19, 1},
    {4, 19, 1},
    {5, 19, 1},
    {3, 36, 1},
    {4, 36, 1},
    {5, 36, 1},
    {9, 4, 1},
    {10, 4, 1},
    {11, 4, 1},
    {9, 19, 1},
    {10, 19, 1},
    {11, 19, 1},
    {9, 35, 1},
    {10, 35, 1},
    {11, 35, 1},
    // page 5: printer entries (62-67)
    {3, 51, 16},
    {4, 51, 2},
    {5, 51, 2},
    {6, 51, 2},
    {7, 51, 2},
    {8, 51, 3},
    // page 6: help texts of the custom window's lines (68-72)
    {3, 7, 1},
    {4, 7, 1},
    {5, 7, 1},
    {6, 7, 1},
    {7, 7, 1},
}};

struct ConfigPage {
  int window;
  int first;  // values first..last
  int last;
};
constexpr std::array<ConfigPage, 6> kConfigPages = {{
    {menuwin::kConfigPage1, 1, 12},
    {menuwin::kConfigPage2, 13, 30},
    {menuwin::kConfigPage3, 31, 43},
    {menuwin::kConfigPage4, 44, 61},
    {menuwin::kConfigPage5, 62, 67},
    {menuwin::kConfigPage6, 68, 72},
}};

// The section list: one letter per section and the value it starts on.
constexpr std::string_view kSectionLetters = "FCMNYDSOPW";
constexpr std::array<int, 10> kSectionFirstValue = {1, 6, 9, 13, 18, 31, 37, 44, 62, 68};
constexpr PickListLayout kSectionList = {.items = 10,
                                         .current_attr = 0x0F,
                                         .other_attr = 0x70,
                                         .column = 10,
                                         .base_row = 8,  // items on rows 10 to 19
                                         .letters = kSectionLetters,
                                         .width = 14};

int PageOfValue(int n) {
  for (size_t p = 0; p < kConfigPages.size(); ++p) {
    if (n >= kConfigPages[p].first && n <= kConfigPages[p].last) return static_cast<int>(p);
  }
  return 0;
}

// Writes the values of fields first..last at their cells in 0Fh, each cut
// to its field's width (a line longer than its field is cut only when the
// field is edited).
void ShowValues(ScreenKit& kit, const EditScreen& screen, int first, int last) {
  std::vector<std::string> strings;
  std::vector<int> offsets;
  for (int n = first; n <= last; ++n) {
    const FieldSpec& f = screen.table[static_cast<size_t>(n)];
    strings.push_back(
        screen.values[static_cast<size_t>(n)].substr(0, static_cast<size_t>(f.width)));
    offsets.push_back(2 * f.cell);
  }
  kit.WriteStrings(strings, offsets, static_cast<int>(strings.size()), kAttrFieldPage);
}

// Waits for a key after a message that ends in its own "Press any key".
void SayAndWait(MessageLine& line, std::string_view text) {
  line.Say(text);
  line.keys().ReadKey();
  line.ClearMessageLine();
}

int ErrorNumberOf(int err) {
  return err == ENOENT || err == ENOTDIR ? kFileNotFound : kFileAccessError;
}

// The section pick list (window 12): the section chosen, 0..9, or nullopt
// for Esc.
std::optional<int> PickSection(SystemMenuContext& ctx) {
  ShownWindow window(ctx.kit, menuwin::kSectionList);
  const PickResult r = RunPickList(ctx.station, kSectionList, 1);
  if (r.Escaped()) return std::nullopt;
  return r.item - 1;
}

// The configuration being edited: the values 1..72 (index 0 unused by
// the pages), their copy as loaded, and the page on the screen.
struct Configuration {
  explicit Configuration(SystemMenuContext& context) : ctx(context) {
    std::vector<FieldSpec> table;
    for (size_t i = 0; i < kConfigFields.size(); ++i) {
      const ConfigField& f = kConfigFields[i];
      table.push_back(FieldAt(f.row, f.column, ConfigurationWidth(static_cast<int>(i) + 1), f.cls));
    }
    LoadFieldTable(screen.table, 1, table);
    screen.values = values;
    screen.record_fields = loaded;
  }

  void ShowPage(int page) {
    const ConfigPage& p = kConfigPages[static_cast<size_t>(page)];
    ctx.video.Clear();
    ctx.kit.ShowWindow(p.window);
    ShowValues(ctx.kit, screen, p.first, p.last);
    page_shown = page;
  }

  SystemMenuContext& ctx;
  std::array<std::string, kConfigValues + 1> values{};
  std::array<std::string, kConfigValues + 1> loaded{};
  EditScreen screen;
  int page_shown = -1;
  long long counter_read = 0;  // the account counter when the screen opened
};

// Reads the control file, the company file and the account counter into
// the values and keeps their copy for F9. A missing company file is
// reported and its lines start empty.
void LoadConfiguration(Configuration& c) {
  SystemMenuContext& ctx = c.ctx;
  const std::string control_path = ctx.files.PathOf(FilesTable::kSetup, kControlFileName);
  const auto control = ControlFile::Load(control_path, ControlFile::Reading::kWhole);
  if (!control) throw RunError(kStatementReadControl, kFileNotFound, control_path + " not found");
  for (int n = 1; n <= kConfigValues; ++n) c.values[static_cast<size_t>(n)] = control->Line(n);

  const auto company = CompanyFile::Load(ctx.files.PathOf(FilesTable::kSetup, kCompanyFileName));
  const std::vector<std::string> lines = company ? company->lines : std::vector<std::string>{};
  for (size_t i = 0; i < kCompanyLines; ++i) {
    c.values[kCompanyFirstValue + i] = i < lines.size() ? lines[i] : std::string();
  }

  // The counter as it stands; a station that has never given a number has
  // no file yet, which counts as 0.
  const auto counter = ReadFileBytes(ctx.files.PathOf(FilesTable::kAccount, kAccountFileName));
  const double v = counter ? LeadingValue(std::string(counter->begin(), counter->end())) : 0.0;
  const long long number = std::isfinite(v) && std::fabs(v) < 9e15 ? static_cast<long long>(v) : 0;
  c.values[kAccountValue] = NumberText(number);
  c.counter_read = number;
  c.loaded = c.values;

  if (!company) SayAndWait(ctx.line, "Company Name File not found...Press any key to continue");
}

// Edits the pages until the user leaves with initials in value 3.
void EditConfiguration(Configuration& c) {
  SystemMenuContext& ctx = c.ctx;
  EditOptions& opt = c.screen.options;
  opt.page_check = [&c](EditState& st) {
    const int page = PageOfValue(st.field);
    if (page != c.page_shown) c.ShowPage(page);
  };
  opt.on_enter = [&c](EditState& st) {
    if (st.field != kControlUserName) return;
    std::string& initials = c.values[kControlInitials];
    if (!TrimRight(initials).empty()) return;
    initials = ProposeInitials(c.values[kControlUserName]);
    ShowValues(st.editor.kit, c.screen, kControlInitials, kControlInitials);
  };
  opt.check_on_exit = [&ctx](EditState& st) -> std::optional<int> {
    const std::optional<int> section = PickSection(ctx);
    if (!section) {
      st.last_key = kEsc;
      return std::nullopt;
    }
    return kSectionFirstValue[static_cast<size_t>(*section)];
  };

  for (;;) {
    c.ShowPage(0);
    ctx.video.SetCursorShape(1, 13);
    EditFields(*ctx.station.editor, c.screen, 1, kConfigValues, 1);
    const std::string initials = TrimRight(c.values[kControlInitials]);
    if (initials.empty()) {
      SayAndWait(ctx.line, "You must have initials for the user in Section 1..Press any key");
      continue;
    }
    if (initials != ProposeInitials(c.values[kControlUserName])) {
      SayAndWait(ctx.line, "Check the user Initials...Press any key");
    }
    return;
  }
}

// Asks `question` until the answer is Y (true), or N or Esc (false).
bool AskYesNoEsc(MessageLine& line, std::string_view question) {
  for (;;) {
    const Key k = line.Ask(question);
    if (k == Key::Char('Y')) return true;
    if (k == Key::Char('N') || k == kEsc) {
      line.ClearMessageLine();
      return false;
    }
  }
}

// The saving steps, in their order: company file, control file, account
// counter, the setup files read again.
void SaveConfiguration(Configuration& c) {
  SystemMenuContext& ctx = c.ctx;
  std::string& search_key = c.values[kControlSearchKey];
  if (TrimRight(search_key).empty()) search_key = "C";

  ShowMenuScreen(ctx);
  ctx.kit.WriteAt("Configuring system...Standby", 23, 1, kAttrNormal);

  const std::string company_path = ctx.files.PathOf(FilesTable::kSetup, kCompanyFileName);
  std::vector<std::string> company;
  for (size_t i = 0; i < kCompanyLines; ++i) {
    std::string& v = c.values[kCompanyFirstValue + i];
    company.push_back(TrimRight(v));
    v.clear();
  }
  if (!WriteTextLines(company_path, company)) {
    throw RunError(kStatementWriteCompany, ErrorNumberOf(errno), "cannot write " + company_path);
  }

  const std::string control_path = ctx.files.PathOf(FilesTable::kSetup, kControlFileName);
  ControlFile control;
  for (int n = 1; n <= kConfigValues; ++n) {
    control.SetLine(n, TrimRight(c.values[static_cast<size_t>(n)]));
  }
  if (!control.Write(control_path)) {
    throw RunError(kStatementWriteControl, ErrorNumberOf(errno), "cannot write " + control_path);
  }

  // The counter is stored only when the user changed the number: other
  // stations may have given account numbers since the screen opened, and
  // an unchanged start must neither take the counter back nor be refused.
  // A new start is compared with the counter as it is now, under its lock.
  const std::string account_path = ctx.files.PathOf(FilesTable::kAccount, kAccountFileName);
  const double v = LeadingValue(c.values[kAccountValue]);
  const long long start = std::isfinite(v) && std::fabs(v) < 9e15 ? static_cast<long long>(v) : 0;
  std::optional<long long> refused;
  if (start != c.counter_read) {
    try {
      refused = StoreAccountStart(account_path, start);
    } catch (const std::system_error& e) {
      throw RunError(kStatementWriteAccount, ErrorNumberOf(e.code().value()), e.what());
    }
  }
  if (refused) {
    ctx.kit.WriteAt("Account # must be greater than previous value of:" + PrintNumber(*refused), 23,
                    1, kAttrNormal);
    ctx.kit.WriteAt("Press [any key] to continue", 24, 1, kAttrNormal);
    ctx.video.Locate(24, 28, true);
    ctx.keys.ReadKey();
  }

  ReadSetupFiles(ctx);
}

// Labels the configuration writes, by place in the contact manager's
// windows: the custom field labels in front of custom fields 1 to 6 of the
// client page, the objective and result names beside the codes, and the
// names of keys 7 and 8 in the key menu.
struct LabelSource {
  int window;
  int row;
  int column;
  int span;
};
constexpr int kContactClientPage = 9;
constexpr int kContactObjectiveHelp = 29;
constexpr int kContactResultHelp = 32;
constexpr int kContactKeyMenu = 20;
constexpr std::array<LabelSource, 6> kCustomLabelPlaces = {{
    {kContactClientPage, 15, 4, 9},   // value 18
    {kContactClientPage, 16, 4, 9},   // value 20
    {kContactClientPage, 15, 18, 9},  // value 22
    {kContactClientPage, 16, 18, 9},  // value 24
    {kContactClientPage, 15, 35, 9},  // value 26
    {kContactClientPage, 16, 35, 9},  // value 28
}};
constexpr int kNameLineSpan = 46;
struct NameGroup {
  int window;
  int row;     // of line 1
  int column;  // of the lines' first character
  int first_value;
  std::array<const char*, 3> lines;
  std::array<int, 3> starts;  // character (1-based) of each column's names
  const int* widths;
};
constexpr std::array<NameGroup, 2> kNameGroups = {{
    {kContactObjectiveHelp,
     4,
     32,
     kControlObjectiveTexts,
     {"1=             4=               7=            ",
      "2=             5=               8=            ",
      "3=             6=               9=            "},
     {3, 18, 35},
     kObjectiveNameWidths},
    {kContactResultHelp,
     4,
     14,
     kControlResultTexts,
     {"1=             4=              7=             ",
      "2=             5=              8=             ",
      "3=             6=              9=             "},
     {3, 18, 34},
     kResultNameWidths},
}};
constexpr size_t Span(const LabelSource& p) { return static_cast<size_t>(p.span); }
constexpr std::array<LabelSource, 2> kKeyNamePlaces = {{
    {kContactKeyMenu, 22, 65, 13},
    {kContactKeyMenu, 23, 65, 13},
}};

// Offers the update of the contact manager's window file and does it.
void UpdateWindowFile(SystemMenuContext& ctx, const Configuration& c) {
  if (!AskYesNoEsc(ctx.line, "Update the Screen/Window File (Y/N)? ")) return;
  const std::vector<WindowLabel> labels = ContactWindowLabels(c.values);
  for (const WindowLabel& l : labels) {
    ctx.line.ClearMessageLine();
    ctx.video.Print(l.text, kAttrNormal);
  }
  const auto failed =
      WriteWindowLabels(ctx.files.PathOf(FilesTable::kWindows, "ORVANTIS.WIN"), labels);
  ctx.line.ClearMessageLine();
  if (failed) ctx.line.Notice(*failed);
}

// --- The files table ------------------------------------------------------

constexpr std::array<int, FilesTable::kEntries> kFilesTableRows = {5,  6,  7,  9,  10, 12,
                                                                   14, 15, 16, 18, 19};
constexpr int kDriveColumn = 31;
constexpr int kDirectoryColumn = 37;
constexpr int kDriveClass = 1;
// Directories are paths of this platform: lower-case letters, "/", "_",
// "-" and "." besides drive letters and "\" (the path characters' class).
constexpr int kDirectoryClass = 12;

// Directories are case-sensitive paths here, while the system menu runs
// with Caps Lock on: letters are taken as typed while the files table is
// edited, and the lock state the user had comes back afterwards.
class CapsLockOff {
 public:
  explicit CapsLockOff(Console& console) : console_(console), was_(console.flags()) {
    KeyboardFlags off = was_;
    off.caps_lock = false;
    console_.SetFlags(off);
  }
  ~CapsLockOff() {
    KeyboardFlags now = console_.flags();
    now.caps_lock = was_.caps_lock;
    console_.SetFlags(now);
  }
  CapsLockOff(const CapsLockOff&) = delete;
  CapsLockOff& operator=(const CapsLockOff&) = delete;

 private:
  Console& console_;
  KeyboardFlags was_;
};

}  // namespace

std::string ProposeInitials(const std::string& name) {
  const std::string n = TrimRight(name);
  std::string out;
  auto take = [&](size_t at) {
    if (at < n.size() && n[at] != ' ') out += n[at];
  };
  if (n.empty()) return out;
  take(0);
  const size_t blank = n.find(' ');
  if (blank == std::string::npos) return out;
  take(blank + 1);
  const size_t second = n.find(' ', blank + 1);
  if (second != std::string::npos) {
    take(second + 1);
  } else if (const size_t dot = n.find('.'); dot != std::string::npos) {
    take(dot + 1);
  }
  return out;
}

std::vector<WindowLabel> ContactWindowLabels(std::span<const std::string> values) {
  auto value = [&](int n) -> std::string {
    return static_cast<size_t>(n) < values.size() ? TrimRight(values[static_cast<size_t>(n)])
                                                  : std::string();
  };
  std::vector<WindowLabel> labels;
  for (size_t i = 0; i < kCustomLabelPlaces.size(); ++i) {
    const LabelSource& p = kCustomLabelPlaces[i];
    labels.push_back(
        {p.window, p.row, p.column, p.span,
         value(kControlCustomFieldLabel + 2 * static_cast<int>(i)).substr(0, Span(p))});
  }
  for (const NameGroup& g : kNameGroups) {
    for (int r = 0; r < 3; ++r) {
      std::string line = g.lines[static_cast<size_t>(r)];
      for (int col = 0; col < 3; ++col) {
        const int index = 3 * col + r;  // value first + 3 (c - 1) + (r - 1)
        const std::string name =
            value(g.first_value + index).substr(0, static_cast<size_t>(g.widths[index]));
        // A name overwrites as many characters as it has, up to the end of
        // the line.
        const size_t at = static_cast<size_t>(g.starts[static_cast<size_t>(col)] - 1);
        for (size_t j = 0; j < name.size() && at + j < line.size(); ++j) line[at + j] = name[j];
      }
      labels.push_back({g.window, g.row + r, g.column, kNameLineSpan, line});
    }
  }
  const int keys[2] = {kFirstUserKey, kSecondUserKey};
  for (int k = 0; k < 2; ++k) {
    const LabelSource& p = kKeyNamePlaces[static_cast<size_t>(k)];
    labels.push_back({p.window, p.row, p.column, p.span,
                      (std::to_string(k + 1) + "=" + value(keys[k])).substr(0, Span(p))});
  }
  return labels;
}

std::optional<std::string> WriteWindowLabels(const std::string& path,
                                             const std::vector<WindowLabel>& labels) {
  const std::string name = "ORVANTIS.WIN";
  std::optional<std::vector<uint8_t>> file = ReadFileBytes(path);
  if (!file) return name + " not found: the labels were not written";
  std::string error;
  const auto image = ParseMemoryImage(*file, name, kContactSaveAreaStart, &error);
  if (!image) return error;
  WindowTable table;
  const WindowLoad load = BuildWindowTable(ProgramKind::kContactManager, image->data, name, &table);
  if (!load.ok()) return load.message;
  for (const WindowLabel& l : labels) {
    const bool fits = table.Has(l.window) && [&] {
      const WindowEntry& w = table.at(l.window);
      return l.row >= w.top_row() && l.row < w.top_row() + w.rows && l.column >= w.left_column() &&
             l.column + l.span <= w.left_column() + w.columns;
    }();
    if (!fits) {
      return name + " has no place for the label of window " + std::to_string(l.window) +
             ": the labels were not written";
    }
    const WindowEntry& w = table.at(l.window);
    const size_t first =
        kMemoryImageHeaderBytes + static_cast<size_t>(w.image_offset) +
        2 * static_cast<size_t>((l.row - w.top_row()) * w.columns + (l.column - w.left_column()));
    const std::string text =
        PadRight(l.text.substr(0, static_cast<size_t>(l.span)), static_cast<size_t>(l.span));
    for (size_t j = 0; j < text.size(); ++j) {
      (*file)[first + 2 * j] = static_cast<uint8_t>(text[j]);
    }
  }
  if (!WriteFileBytes(path, *file)) return "Cannot write " + path;
  return std::nullopt;
}

void SystemConfiguration(SystemMenuContext& ctx) {
  Configuration c(ctx);
  ctx.video.Clear();
  ctx.kit.ShowWindow(kConfigPages[0].window);
  LoadConfiguration(c);
  EditConfiguration(c);
  if (!AskYesNoEsc(ctx.line, "Do you want to save the changes made to configuration (Y/N)? ")) {
    return;
  }
  SaveConfiguration(c);
  UpdateWindowFile(ctx, c);
}

void FilesTableScreen(SystemMenuContext& ctx) {
  const std::optional<FilesTable> stored =
      FilesTable::Load(std::string(kFilesTableName), ctx.devices);
  const FilesTable& table = stored ? *stored : ctx.files;

  EditScreen screen;
  std::array<std::string, 2 * FilesTable::kEntries + 1> values{};
  std::vector<FieldSpec> fields;
  for (int e = 1; e <= FilesTable::kEntries; ++e) {
    const int row = kFilesTableRows[static_cast<size_t>(e - 1)];
    fields.push_back(FieldAt(row, kDriveColumn, kFilesTableDriveWidth, kDriveClass));
    fields.push_back(FieldAt(row, kDirectoryColumn, kFilesTableDirectoryWidth, kDirectoryClass));
    values[static_cast<size_t>(2 * e - 1)] = table.DriveForEditing(e);
    values[static_cast<size_t>(2 * e)] = table.PathForEditing(e);
  }
  LoadFieldTable(screen.table, 1, fields);
  screen.values = values;
  const std::array<std::string, 2 * FilesTable::kEntries + 1> loaded = values;
  screen.record_fields = loaded;

  ctx.video.Clear();
  ctx.kit.ShowWindow(menuwin::kFilesTable);
  ShowValues(ctx.kit, screen, 1, 2 * FilesTable::kEntries);
  ctx.video.SetCursorShape(1, 13);
  {
    CapsLockOff letters_as_typed(ctx.console);
    EditFields(*ctx.station.editor, screen, 1, 2 * FilesTable::kEntries, 1);
  }

  const Key k = ctx.line.Ask("Save the changes made for file locations (Y/N) ? ");
  ctx.line.ClearMessageLine();
  if (k == Key::Char('N') || k == kEsc) return;

  FilesTable saved(ctx.devices);
  for (int e = 1; e <= FilesTable::kEntries; ++e) {
    saved.Set(e, values[static_cast<size_t>(2 * e - 1)], values[static_cast<size_t>(2 * e)]);
  }
  if (!saved.Write(std::string(kFilesTableName))) {
    throw RunError(kStatementWriteFilesTable, ErrorNumberOf(errno),
                   "cannot write " + std::string(kFilesTableName));
  }
}

}  // namespace orv
