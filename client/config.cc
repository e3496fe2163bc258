/*
 * Turns the text files of a folder into settings and writes some of them back. Loaders read the
 * lines of a file and hand them to a FromLines that fills missing lines with empty text, so only a
 * file that cannot be read gives nullopt. LoadContactConfig ties them together: the files table
 * comes first because every other path is built from it, and DeriveContactSettings runs last, over
 * the loaded parts. The account counter stands apart: it is read and rewritten in one locked
 * update, as several stations share it.
 */
#include "client/config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

// Getters that return a reference hand this out for a number out of range or a switch not set, so
// it has to outlive every caller.
const std::string kEmpty;

// The key letters of control line 4; key number = position.
constexpr std::string_view kStartKeyLetters = "CAZTPD12";
// The letters allowed as the search form's default key (control line 37).
constexpr std::string_view kSearchDefaultLetters = "CAZPTD";

// The number of fields of a client record.
constexpr int kRecordFields = 95;

// The objective and result windows show the names in the widths the
// configuration gives them.
constexpr bool NameWidthsAsConfigured(const int (&widths)[9], int first_line) {
  for (int i = 0; i < 9; ++i) {
    if (widths[i] != ConfigurationWidth(first_line + i)) return false;
  }
  return true;
}
// The header holds these widths twice, in the table of 72 values and in the short arrays. Changing
// one alone stops the build here: the fourth objective, for example, is value 47 and must be 14 in
// both.
static_assert(NameWidthsAsConfigured(kObjectiveNameWidths, kControlObjectiveTexts));
static_assert(NameWidthsAsConfigured(kResultNameWidths, kControlResultTexts));

// Switch numbers in order, each once, and every meaning in its width.
constexpr bool SwitchesInOrder() {
  for (size_t i = 0; i < std::size(kSwitchDefinitions); ++i) {
    if (kSwitchDefinitions[i].meaning.size() > kSwitchMeaningWidth) return false;
    // The comparison is >= so that a number given twice fails as well as one out of order.
    if (i > 0 && kSwitchDefinitions[i - 1].number >= kSwitchDefinitions[i].number) return false;
  }
  return true;
}
static_assert(SwitchesInOrder());

// Every FromLines that needs a fixed number of lines reads through this, which is what lets a
// short file load.
std::string LineAt(const std::vector<std::string>& lines, size_t i) {
  return i < lines.size() ? lines[i] : std::string();
}

// Lines first..last (1-based) read as items separated by commas or line
// ends, one item per line number: a comma moves the rest of its line into
// the next number's value, and the items past the group's last line are
// dropped.
void ReadCommaGroup(const std::vector<std::string>& lines, int first, int last, std::string* out) {
  std::vector<std::string> items;
  for (int n = first; n <= last; ++n) {
    const std::string line = LineAt(lines, static_cast<size_t>(n - 1));
    size_t start = 0;
    for (;;) {
      const size_t comma = line.find(',', start);
      // Without a further comma the length is npos - start, which substr cuts to the rest of the
      // line.
      items.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (int n = first; n <= last; ++n) {
    // Each line yields at least one item, even an empty one, so the index stays inside `items`.
    // `out` is the whole array of lines, not the start of the group.
    out[n - 1] = items[static_cast<size_t>(n - first)];
  }
}

// The first number of a counter file; nullopt when it is not a usable
// whole number.
std::optional<long long> CounterValue(const std::string& text) {
  const double v = LeadingValue(text);
  // NaN would pass the size test, hence isfinite first. Up to 9e15 a double still holds every
  // whole number exactly and the cast fits; a fraction is cut off, so 12.7 counts as 12.
  if (!std::isfinite(v) || std::fabs(v) > 9e15) return std::nullopt;
  return static_cast<long long>(v);
}

std::string CounterText(long long n) { return PrintNumber(n) + "\r\n"; }

}  // namespace

// ---------------------------------------------------------------------------
// Files table

std::optional<FilesTable> FilesTable::Load(const std::string& path, const DeviceSettings& devices) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  return FromLines(*lines, devices);
}

FilesTable FilesTable::FromLines(const std::vector<std::string>& lines,
                                 const DeviceSettings& devices) {
  FilesTable t(devices);
  // Entry e + 1 has its drive at index 2e and its path at 2e + 1: entry 10, the client file, takes
  // indexes 18 and 19. The closing "END" is not looked at, so a file without it loads too.
  for (int e = 0; e < kEntries; ++e) {
    t.drive_[e] = LineAt(lines, static_cast<size_t>(2 * e));
    t.path_[e] = LineAt(lines, static_cast<size_t>(2 * e + 1));
  }
  return t;
}

std::string FilesTable::Directory(int entry) const {
  if (entry < 1 || entry > kEntries) return std::string();
  return HostDirectory(drive_[entry - 1], path_[entry - 1], devices_);
}

std::string FilesTable::PathOf(int entry, std::string_view name) const {
  // No separator is added, because Directory gives either "" or a folder that already ends in "/".
  // A wrong entry number therefore names a file in the current directory.
  return Directory(entry) + std::string(name);
}

const std::string& FilesTable::Drive(int entry) const {
  return entry < 1 || entry > kEntries ? kEmpty : drive_[entry - 1];
}

const std::string& FilesTable::Path(int entry) const {
  return entry < 1 || entry > kEntries ? kEmpty : path_[entry - 1];
}

std::string FilesTable::DriveForEditing(int entry) const {
  std::string d = Drive(entry);
  // Set puts the ":" back on a one-letter drive, so "C:" is shown as "C" and stored as "C:" again.
  if (!d.empty() && d.back() == ':') d.pop_back();
  return d;
}

std::string FilesTable::PathForEditing(int entry) const {
  // "\" alone (the root) stays, so that saving the screen unchanged keeps it.
  std::string p = Path(entry);
  if (p.size() > 1 && p.back() == '\\') p.pop_back();
  return p;
}

void FilesTable::Set(int entry, std::string drive, std::string path) {
  if (entry < 1 || entry > kEntries) return;
  // Blanks go first, since the tests below count characters: "C " has to become "C" before it can
  // become "C:".
  drive = TrimRight(drive);
  path = TrimRight(path);
  if (drive.size() == 1) drive += ':';
  // A final "/" is accepted too, so "DATA/" stays as typed while "DATA" becomes "DATA\".
  if (path.size() > 1 && path.back() != '\\' && path.back() != '/') path += '\\';
  drive_[entry - 1] = std::move(drive);
  path_[entry - 1] = std::move(path);
}

bool FilesTable::Write(const std::string& path) const {
  std::vector<std::string> lines;
  // Drive and path alternate in the same order in which FromLines reads them; the two must change
  // together.
  for (int e = 0; e < kEntries; ++e) {
    lines.push_back(drive_[e]);
    lines.push_back(path_[e]);
  }
  lines.push_back("END");
  return WriteTextLines(path, lines);
}

// ---------------------------------------------------------------------------
// Control file

std::optional<ControlFile> ControlFile::Load(const std::string& path, Reading reading) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  return FromLines(*lines, reading);
}

ControlFile ControlFile::FromLines(const std::vector<std::string>& lines, Reading reading) {
  ControlFile c;
  for (int n = 1; n <= kLines; ++n) c.lines_[n - 1] = LineAt(lines, static_cast<size_t>(n - 1));
  if (reading == Reading::kContactManager) {
    ReadCommaGroup(lines, 1, 12, c.lines_);
    ReadCommaGroup(lines, 31, 36, c.lines_);
  }
  return c;
}

const std::string& ControlFile::Line(int n) const {
  return n < 1 || n > kLines ? kEmpty : lines_[n - 1];
}

void ControlFile::SetLine(int n, std::string value) {
  if (n >= 1 && n <= kLines) lines_[n - 1] = std::move(value);
}

bool ControlFile::Write(const std::string& path) const {
  // What goes out is the values as held. After a kContactManager reading that means the shifted
  // ones, without the items dropped from a group.
  return WriteTextLines(path, std::vector<std::string>(lines_, lines_ + kLines));
}

// ---------------------------------------------------------------------------
// Company file, secondary switches, field names

std::optional<CompanyFile> CompanyFile::Load(const std::string& path) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  return CompanyFile{std::move(*lines)};
}

std::optional<SecondarySwitches> SecondarySwitches::Load(const std::string& path) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  return FromLines(*lines);
}

std::optional<int> SecondarySwitches::NumberOfLine(std::string_view line) {
  const double v = LeadingValue(line);
  // Written as !(v > 0) so that NaN is refused as well; the upper limit keeps the rounded number
  // inside an int. A value of 17.6 gives switch 18.
  if (!(v > 0) || v > 1e9) return std::nullopt;
  return static_cast<int>(std::lround(v));
}

SecondarySwitches SecondarySwitches::FromLines(const std::vector<std::string>& lines) {
  SecondarySwitches s;
  for (const auto& line : lines) {
    const std::optional<int> n = NumberOfLine(line);
    if (!n) continue;
    // Only the first dash separates: "23-A-B" gives switch 23 the value "A-B". A line without a
    // dash sets the switch to empty, replacing any earlier value. Nothing is trimmed here, and Is
    // compares exactly, so "Y " does not count as "Y".
    const size_t dash = line.find('-');
    s.Set(*n, dash == std::string::npos ? std::string() : line.substr(dash + 1));
  }
  return s;
}

std::vector<std::string> SecondarySwitches::SetInLines(std::vector<std::string> lines, int n,
                                                       std::string_view value) {
  const std::string line = std::to_string(n) + "-" + std::string(value);
  std::vector<std::string> out;
  // Turns true once the new line is in `out`, so that it is written exactly once. Setting 12 in
  // "5-N", "12-Y", "14-Y", "12-N" gives 5, the new 12, 14. If 14 stands before 12, the new line
  // goes ahead of 14 and the old 12 is dropped.
  bool placed = false;
  for (std::string& old : lines) {
    const std::optional<int> m = NumberOfLine(old);
    // A line that sets no switch has no number and equals none, so it falls through and is kept.
    if (m == n) {
      if (!placed) out.push_back(line);
      placed = true;
      continue;
    }
    if (!placed && m && *m > n) {
      out.push_back(line);
      placed = true;
    }
    out.push_back(std::move(old));
  }
  if (!placed) out.push_back(line);
  return out;
}

// The pointer leads into the constant table: it stays valid for the whole run and is not to be
// freed.
const SwitchDefinition* FindSwitch(int n) {
  for (const SwitchDefinition& s : kSwitchDefinitions) {
    if (s.number == n) return &s;
  }
  return nullptr;
}

std::string CheckSwitchValue(const SwitchDefinition& s, std::string_view value) {
  const std::string name = "switch " + std::to_string(s.number);
  for (const char c : value) {
    // A line end inside a value would split its line of the switch file in two. The cast matters
    // because code page 437 letters above 0x7F are negative where char is signed and would pass
    // for control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return name + " holds no control characters (tabs, line ends)";
    }
  }
  const auto whole_number = [](std::string_view text, int low, int high) {
    const std::string t = Trim(text);
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The number must use up the whole trimmed text, so "12x" fails, as do an empty text and a
    // number too large for int.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && v >= low && v <= high;
  };
  switch (s.kind) {
    case SwitchKind::kText:
      break;
    case SwitchKind::kLetter:
      // Only a single character is judged here. An empty value is allowed, and a longer one such
      // as "YES" is left to the width test at the end.
      if (value.size() == 1 && !(value[0] >= 'A' && value[0] <= 'Z')) {
        return name + " takes a capital letter (Y or N) or nothing";
      }
      break;
    case SwitchKind::kLines:
      if (!Trim(value).empty() && !whole_number(value, 0, kMostSwitchLines)) {
        return name + " takes a number of empty lines from 0 to " +
               std::to_string(kMostSwitchLines);
      }
      break;
    case SwitchKind::kFields:
      if (Trim(value).empty()) break;
      // Walks "2/13/25" as "2", "13" and "25". An empty item, as in "2//5" or after a final "/",
      // is refused because whole_number wants at least one digit.
      for (size_t start = 0;;) {
        const size_t slash = value.find('/', start);
        if (!whole_number(value.substr(start, slash - start), 1, kRecordFields)) {
          return name + " takes field numbers from 1 to " + std::to_string(kRecordFields) +
                 " separated by \"/\" (2/13/25)";
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
      }
      break;
  }
  // Comes after the tests by kind, so a wrong content is reported before a wrong length. Blanks
  // count towards the width although the number tests trim them.
  if (value.size() > static_cast<size_t>(s.width)) {
    return name + " takes at most " + std::to_string(s.width) +
           (s.width == 1 ? " character" : " characters") + ", not " + std::to_string(value.size());
  }
  return {};
}

std::string SwitchValueAsStored(const SwitchDefinition& s, std::string_view typed) {
  // Run this on a typed value before CheckSwitchValue: that one refuses "y", while this turns it
  // into "Y". Texts keep their case, as they are words that get printed.
  return s.kind == SwitchKind::kLetter ? UpperAscii(typed) : std::string(typed);
}

const std::string& SecondarySwitches::Get(int n) const {
  const auto it = values_.find(n);
  // A switch that is absent and one set to nothing look the same to the caller.
  return it == values_.end() ? kEmpty : it->second;
}

void SecondarySwitches::Set(int n, std::string value) { values_[n] = std::move(value); }

std::optional<FieldsList> FieldsList::Load(const std::string& path) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  return FromLines(*lines);
}

FieldsList FieldsList::FromLines(const std::vector<std::string>& lines) {
  FieldsList f;
  // All three vectors get their full size however short the file is. The lookups below test only
  // the range of the number and rely on this.
  f.names_.resize(kLines);
  f.field_of_line_.assign(kLines, 0);
  f.line_of_field_.assign(kMaxField + 1, 0);
  for (int i = 1; i <= kLines; ++i) {
    const std::string name = LineAt(lines, static_cast<size_t>(i - 1));
    // A name ending in " 5" gives "5", one ending in "25" gives "25".
    const std::string tail = Trim(name.size() >= 2 ? name.substr(name.size() - 2) : name);
    int field = 0;
    if (!tail.empty() && tail.find_first_not_of("0123456789") == std::string::npos) {
      // At most two digits arrive here, so stoi cannot overflow and the field is at most 99, the
      // last index of line_of_field_.
      field = std::stoi(tail);
    }
    f.names_[static_cast<size_t>(i - 1)] = name;
    f.field_of_line_[static_cast<size_t>(i - 1)] = field;
    // Later lines overwrite earlier ones, which makes the last line naming a field win. Field 0
    // means no field and is not entered.
    if (field > 0) f.line_of_field_[static_cast<size_t>(field)] = i;
  }
  return f;
}

int FieldsList::LineOfField(int field) const {
  return field < 1 || field > kMaxField ? 0 : line_of_field_[static_cast<size_t>(field)];
}

std::string FieldsList::NameOfField(int field) const {
  const int line = LineOfField(field);
  return line == 0 ? std::string() : names_[static_cast<size_t>(line - 1)];
}

int FieldsList::FieldOfLine(int line) const {
  return line < 1 || line > kLines ? 0 : field_of_line_[static_cast<size_t>(line - 1)];
}

// ---------------------------------------------------------------------------
// Account number counter

namespace {

// The names of the system's own files, and how the names of its files of
// one kind begin or end (upper case).
constexpr std::string_view kSystemFileNames[] = {
    kFilesTableName,  kControlFileName, kCompanyFileName, kSecondaryFileName, kFieldsListName,
    kAccountFileName, kFormListName,    kDeviceFileName,  "AUTODIAL.DAT",     "FORML.DAT",
    "ORVANTIS.WIN",   "ORVAMENU.WIN",   "ORVANTIS.R5",    "HELPLINE.DAT",     "HELPLINE.DOC",
    "MESSAGE.DAT",    "TRANS.LOG",      "DUPES.ASC",      "ASCII.SM",         "DUMP.SM",
    "AUTOORVA.DAT",   "ADDRESS.DAT",    "DUMMY",          "IMPORT.RPT",       "CALLING.DAT",
    "TIMEZONE.DAT",   "HOLIDAYS.DAT",
};
// Any name that begins like this is taken, whatever follows. Entries must be in capitals, as the
// name is raised to capitals before it is compared.
constexpr std::string_view kSystemFileStarts[] = {
    "SCRIPT99.",  // the script list and the scripts
    "FORML.L",    // the letter bodies
    "IMPORT-",    // import journals
};
// These cover files whose first part the user or the configuration chooses, such as the client
// file and the daily log. A new kind of record or side file needs its ending here to be protected.
constexpr std::string_view kSystemFileEnds[] = {
    ".BTR", ".LOG", ".OLD", ".CHG", ".HST",     ".ARC",       ".CAL", ".CL",  ".CLM",
    ".JNL", ".NEW", "-WAL", "-SHM", "-JOURNAL", ".MIGRATING", ".HLA", ".MRG", ".DUP",
};

}  // namespace

bool IsSystemFileName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto is = [&](std::string_view n) { return upper == n; };
  const auto starts = [&](std::string_view s) { return upper.starts_with(s); };
  const auto ends = [&](std::string_view e) { return upper.ends_with(e); };
  // Stored letters: FL and five digits.
  const bool letter = upper.size() == 7 && upper.starts_with("FL") &&
                      upper.find_first_not_of("0123456789", 2) == std::string::npos;
  return letter || std::ranges::any_of(kSystemFileNames, is) ||
         std::ranges::any_of(kSystemFileStarts, starts) ||
         std::ranges::any_of(kSystemFileEnds, ends);
}

std::optional<long long> NextAccountNumber(const std::string& path) {
  // Stays empty when the counter is damaged: the update then succeeds with the old text, yet the
  // caller gets nullopt and no number.
  std::optional<long long> next;
  const auto written = UpdateFileLocked(path, [&](std::string old) {
    const auto last = CounterValue(old);
    if (!last) return old;  // leave a damaged counter as it is
    next = *last + 1;
    return CounterText(*next);
  });
  // A number that could not be recorded is not given out, since the next station would receive it
  // again.
  if (!written) return std::nullopt;
  return next;
}

std::optional<long long> StoreAccountStart(const std::string& path, long long value) {
  std::optional<long long> previous;
  const auto written = UpdateFileLocked(path, [&](std::string old) {
    // A damaged counter counts as 0 here, so a new start value can replace it, whereas
    // NextAccountNumber leaves it alone.
    const long long there = CounterValue(old).value_or(0);
    // With 1001 in the file, 500 is refused and 1001 returned; 1001 itself, anything higher, or 0
    // is written.
    if (value != 0 && value < there) {
      previous = there;
      return old;
    }
    return CounterText(value);
  });
  if (!written) {
    // An error code of 0 would read as success in the exception, so EIO stands in when errno is
    // not set.
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                            "cannot update " + path);
  }
  return previous;
}

// ---------------------------------------------------------------------------
// The contact manager's start-up load

void DeriveContactSettings(ContactConfig& config) {
  // The files table, control file and switches must already be loaded, as everything below is
  // worked out from them.
  const ControlFile& c = config.control;
  const SecondarySwitches& s = config.switches;

  // Blanks after the name would otherwise end up in front of ".BTR" and name another file.
  config.client_file_name = TrimRight(c.Line(kControlClientFile));
  config.client_file_path =
      config.files.PathOf(FilesTable::kClientFile, config.client_file_name + ".BTR");
  config.master_list_path =
      config.files.PathOf(FilesTable::kCallLists, TrimRight(c.Line(kControlMasterList)) + ".CLM");
  config.initials = TrimRight(c.Line(kControlInitials));
  config.daily_log_path = config.files.PathOf(FilesTable::kDailyLog, config.initials + ".LOG");

  const std::string key = TrimRight(c.Line(kControlStartKey));
  // Only a line of exactly one known capital counts: "T" is at position 3 and gives key 3. "t",
  // "CA" or an empty line falls back to key 0, "C".
  const size_t key_pos = key.size() == 1 ? kStartKeyLetters.find(key[0]) : std::string_view::npos;
  config.key_number = key_pos == std::string_view::npos ? 0 : static_cast<int>(key_pos);
  config.key_letter = kStartKeyLetters[static_cast<size_t>(config.key_number)];

  const std::string search = TrimRight(c.Line(kControlSearchKey));
  // The letters are fewer than for the start key: "1" may start the program on a key but gives "C"
  // here.
  config.search_key_letter =
      search.size() == 1 && kSearchDefaultLetters.find(search[0]) != std::string_view::npos
          ? search[0]
          : 'C';

  // Emptied first, so that deriving again after a change of switches does not add to the old list.
  config.protected_fields.clear();
  if (s.Is(kSwitchProtectFields, "Y")) {
    const std::string& list = s.Get(kSwitchProtectedFields);
    size_t start = 0;
    for (;;) {
      const size_t slash = list.find('/', start);
      // Reads more loosely than CheckSwitchValue, since the file may have been edited by hand:
      // "2/13/13/99" protects 2 and 13, passing over the repeat and the number above 95.
      const double v = LeadingValue(std::string_view(list).substr(start, slash - start));
      const int field = v >= 1 && v <= kRecordFields ? static_cast<int>(v) : 0;
      bool known = false;
      for (int p : config.protected_fields) known = known || p == field;
      if (field != 0 && !known) config.protected_fields.push_back(field);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }

  // A switch that is not set is "" and matches neither letter, so a file without these lines gives
  // open answers, no logs and a writable client file.
  config.answer_class_restricted = s.Is(kSwitchAnswerClass, "N");
  config.transaction_log_on = s.Is(kSwitchTransactionLog, "Y");
  config.transaction_log_all = config.transaction_log_on && s.Is(kSwitchLogEveryAccess, "Y");
  config.change_log_on = s.Is(kSwitchChangeLog, "Y");
  config.read_only = s.Is(kSwitchWritable, "N");
}

ContactConfigLoad LoadContactConfig(const std::string& files_table_path,
                                    const DeviceSettings& devices) {
  ContactConfigLoad result;
  auto fail = [&](std::string message) {
    result.failures.push_back({std::move(message), true});
    // Moves the result out, so each call must be the return of the function. No config is set by
    // then, which tells the caller that the program has to end.
    return std::move(result);
  };

  ContactConfig config;
  auto files = FilesTable::Load(files_table_path, devices);
  if (!files) {
    // Not sent through `fail`, because this failure alone carries a line of advice.
    result.failures.push_back(
        {"Pathway File (ORVAFILE.DAT) Not Found!", true, std::string(kSetUpFolderAdvice)});
    return result;
  }
  config.files = std::move(*files);

  const std::string form_list_path = config.files.PathOf(FilesTable::kLetters, kFormListName);
  auto form_list = ReadTextLines(form_list_path);
  // This comes before the control file is read, so a load that ends further down may already have
  // created the list. An existing list is taken with however many lines it has.
  if (!form_list) {
    WriteTextLines(form_list_path, std::vector<std::string>(9));
    form_list = ReadTextLines(form_list_path);
  }
  // A folder that cannot take the file still gets the empty list; the
  // letters module reports when it cannot write the file later.
  config.form_list = form_list ? std::move(*form_list) : std::vector<std::string>(9);

  if (auto company = CompanyFile::Load(config.files.PathOf(FilesTable::kSetup, kCompanyFileName))) {
    config.company = std::move(*company);
  } else {
    // The false lets the load go on: config.company simply keeps no lines.
    result.failures.push_back({"Company Address File (ORVACOMP.DAT) Not Found!--", false});
  }

  auto control = ControlFile::Load(config.files.PathOf(FilesTable::kSetup, kControlFileName),
                                   ControlFile::Reading::kContactManager);
  if (!control) return fail("Control File (ORVACNTR.DAT) Not Found!");
  config.control = std::move(*control);

  auto fields = FieldsList::Load(config.files.PathOf(FilesTable::kFieldNames, kFieldsListName));
  if (!fields) return fail("Field Name File (FIELDS.LST) Not Found!");
  config.fields = std::move(*fields);

  auto switches =
      SecondarySwitches::Load(config.files.PathOf(FilesTable::kSetup, kSecondaryFileName));
  if (!switches) return fail("Secondary Setup File (ORVASET.DAT) Not Found!");
  config.switches = std::move(*switches);

  DeriveContactSettings(config);
  // The config is handed over only here, after every required file was read, so a half-filled one
  // never reaches the caller.
  result.config = std::move(config);
  return result;
}

}  // namespace orv
