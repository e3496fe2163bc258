/*
 * Turns script pages, the script list and the bulletin board into bytes on disk and back, and
 * compiles their readable sources. The offsets in kPageLayout drive both EncodeScriptPage and
 * DecodeScriptPage, so what one writes the other finds at the same place. The page file functions
 * move whole records and leave the field work to that pair. The parsers touch no file: they take
 * lines already read and return pages or lines ready for WriteScriptFile or WriteBulletin.
 */
#include "formats/scriptfile.h"

#include <cmath>
#include <span>

#include "formats/memoryimage.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr std::array<ScriptFieldPlace, kScriptPageFields + 1> kPageLayout = [] {
  std::array<ScriptFieldPlace, kScriptPageFields + 1> t{};
  t[0] = {0, 0};
  t[1] = {0, 2};
  t[2] = {2, 2};
  t[3] = {4, 2};
  t[4] = {6, 2};
  t[5] = {8, 1};
  t[6] = {9, 1};
  t[7] = {10, 2};
  for (int i = 0; i < kScriptLines; ++i) t[kFirstLineField + i] = {12 + kScriptLineWidth * i, 26};
  return t;
}();
static_assert(12 + kScriptLines * kScriptLineWidth + 1 == kScriptPageLength);

std::string LineError(int line_number, std::string_view what) {
  return "line " + std::to_string(line_number) + ": " + std::string(what);
}

// A page number of the source: 0 to 99.
std::optional<int> SourcePageNumber(std::string_view text) {
  const std::string t = Trim(text);
  // At most two digits get through to std::stoi, so it cannot overflow; "007" is refused although
  // its value would fit.
  if (t.empty() || t.size() > 2) return std::nullopt;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::stoi(t);
}

// "|text" as code page 437, at most 26 characters.
std::optional<std::string> SourceTextLine(std::string_view line, int line_number,
                                          std::string* error) {
  // The width is checked after conversion, when one character is one byte: an accented letter of
  // two UTF-8 bytes counts once. Trailing blanks count too, since they are removed only after the
  // check.
  auto text = Utf8ToCp437(line.substr(1));
  if (!text) {
    if (error) *error = LineError(line_number, "a character code page 437 does not have");
    return std::nullopt;
  }
  if (text->size() > static_cast<size_t>(kScriptLineWidth)) {
    if (error) *error = LineError(line_number, "longer than 26 characters");
    return std::nullopt;
  }
  return TrimRight(*text);
}

}  // namespace

std::string ScriptFileName(int number) { return "SCRIPT99.S" + std::to_string(number); }

std::optional<ScriptList> ReadScriptList(const std::string& path) {
  auto lines = ReadTextLines(path);
  if (!lines) return std::nullopt;
  // Guarantees ten entries, so the indexing below holds even for an empty file.
  lines->resize(std::max<size_t>(lines->size(), 1 + kScriptCount));
  ScriptList list;
  const double active = LeadingValue((*lines)[0]);
  // The range is tested on the double, before the cast, which would be undefined for a huge
  // number. "4.7" gives 4, "9.5" gives 1.
  list.active = active >= 1 && active <= kScriptCount ? static_cast<int>(active) : 1;
  for (int i = 0; i < kScriptCount; ++i) {
    list.names[static_cast<size_t>(i)] = TrimRight(
        std::string_view((*lines)[static_cast<size_t>(1 + i)]).substr(0, kScriptNameWidth));
  }
  return list;
}

bool WriteScriptList(const std::string& path, const ScriptList& list) {
  std::vector<std::string> lines{NumberText(list.active)};
  for (const auto& name : list.names) lines.push_back(TrimRight(name.substr(0, kScriptNameWidth)));
  return WriteTextLines(path, lines);
}

ScriptFieldPlace ScriptPageField(int n) {
  return n >= 1 && n <= kScriptPageFields ? kPageLayout[static_cast<size_t>(n)]
                                          : ScriptFieldPlace{0, 0};
}

int ScriptPage::Number(int n) const {
  if (n < 1 || n > kScriptPageFields) return 0;
  const double v = LeadingValue(fields[static_cast<size_t>(n)]);
  // Keeps the cast within int; a huge value counts as no number. A sign passes, so "-3" gives -3
  // and the result is not necessarily a page.
  return std::isfinite(v) && std::fabs(v) < 1e6 ? static_cast<int>(v) : 0;
}

char ScriptPage::AnswerKey(int answer) const {
  const std::string& f = fields[answer == 1 ? 5 : 6];
  return f.empty() || f[0] == ' ' ? 0 : f[0];
}

std::string EncodeScriptPage(const ScriptPage& page) {
  std::string record(kScriptPageLength, ' ');
  for (int n = 1; n <= kScriptPageFields; ++n) {
    const ScriptFieldPlace p = kPageLayout[static_cast<size_t>(n)];
    // FitWidth returns exactly p.width bytes, so replace never shifts what follows: "7" goes into
    // field 2 as "7 ". Byte 402 belongs to no field and keeps its initial blank.
    record.replace(static_cast<size_t>(p.offset), static_cast<size_t>(p.width),
                   FitWidth(page.fields[static_cast<size_t>(n)], static_cast<size_t>(p.width)));
  }
  return record;
}

ScriptPage DecodeScriptPage(std::string_view record) {
  // Full length first, so that no substr below starts past the end. NULs must become blanks before
  // TrimRight, which strips blanks only.
  std::string bytes = FitWidth(record, kScriptPageLength);
  for (char& c : bytes) {
    if (c == '\0') c = ' ';
  }
  ScriptPage page;
  for (int n = 1; n <= kScriptPageFields; ++n) {
    const ScriptFieldPlace p = kPageLayout[static_cast<size_t>(n)];
    page.fields[static_cast<size_t>(n)] = TrimRight(std::string_view(bytes).substr(
        static_cast<size_t>(p.offset), static_cast<size_t>(p.width)));
  }
  return page;
}

ScriptPage FreshScriptPage(int p) {
  ScriptPage page;
  page.fields[1] = NumberText(p);
  page.fields[4] = NumberText(p - 1);
  page.fields[7] = p >= kScriptPages ? "00" : NumberText(p + 1);
  page.Line(1) = "Page " + NumberText(p) + " is empty.";
  return page;
}

std::optional<ScriptPage> ReadScriptPage(const std::string& path, int p) {
  if (p < 1 || p > kScriptPages) return std::nullopt;
  const std::optional<std::string> record = ReadFileRecord(path, kScriptPageLength, p);
  // A last record cut short by the end of the file is refused here, although DecodeScriptPage
  // would pad and accept it.
  if (!record || record->size() != static_cast<size_t>(kScriptPageLength)) return std::nullopt;
  return DecodeScriptPage(*record);
}

bool WriteScriptPage(const std::string& path, int p, const ScriptPage& page) {
  if (p < 1 || p > kScriptPages) return false;
  return WriteFileRecord(path, kScriptPageLength, p, EncodeScriptPage(page));
}

bool WriteScriptFile(const std::string& path, const std::vector<ScriptPage>& pages) {
  std::string bytes;
  const size_t count = std::min<size_t>(pages.size(), kScriptPages);
  for (size_t i = 0; i < count; ++i) bytes += EncodeScriptPage(pages[i]);
  return WriteFileBytes(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool CreateScriptFile(const std::string& path) {
  std::vector<ScriptPage> pages;
  for (int p = 1; p <= kScriptPages; ++p) pages.push_back(FreshScriptPage(p));
  return WriteScriptFile(path, pages);
}

std::array<std::string, kScriptLines> ReadBulletin(const std::string& path) {
  std::array<std::string, kScriptLines> lines{};
  const std::optional<std::string> record = ReadFileRecord(path, kScriptPageLength, 1);
  if (!record || record->size() != static_cast<size_t>(kScriptPageLength)) return lines;
  const ScriptPage page = DecodeScriptPage(*record);
  for (int i = 1; i <= kScriptLines; ++i) lines[static_cast<size_t>(i - 1)] = page.Line(i);
  return lines;
}

bool WriteBulletin(const std::string& path, const std::array<std::string, kScriptLines>& lines) {
  ScriptPage page;
  for (int n = 1; n < kFirstLineField; ++n) page.fields[static_cast<size_t>(n)] = " ";
  for (int i = 1; i <= kScriptLines; ++i) page.Line(i) = lines[static_cast<size_t>(i - 1)];
  return WriteScriptPage(path, 1, page);
}

std::optional<std::vector<ScriptPage>> ParseScriptSource(const std::vector<std::string>& lines,
                                                         std::string* error) {
  // Starting from fresh pages fills in the numbers the source never mentions. The vector does not
  // grow after this, which keeps `page` valid as a pointer into it.
  std::vector<ScriptPage> pages;
  for (int p = 1; p <= kScriptPages; ++p) pages.push_back(FreshScriptPage(p));
  std::vector<bool> described(kScriptPages + 1, false);
  ScriptPage* page = nullptr;
  int text_lines = 0;
  int line_number = 0;
  auto fail = [&](std::string_view what) {
    if (error) *error = LineError(line_number, what);
    return std::nullopt;
  };
  for (const auto& raw : lines) {
    ++line_number;
    // Tested on the raw line: the bar must be in the first column, and blanks after it stay as
    // indentation. An indented bar falls through to the word handling and is refused.
    if (!raw.empty() && raw[0] == '|') {
      if (page == nullptr) return fail("a text line before the first page");
      if (text_lines == kScriptLines) return fail("more than 15 lines on one page");
      auto text = SourceTextLine(raw, line_number, error);
      if (!text) return std::nullopt;
      page->Line(++text_lines) = *text;
      continue;
    }
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : Trim(line.substr(blank));
    if (word == "page") {
      const auto p = SourcePageNumber(rest);
      if (!p || *p < 1) return fail("no page number 1 to 99");
      if (described[static_cast<size_t>(*p)]) return fail("page " + rest + " described twice");
      described[static_cast<size_t>(*p)] = true;
      // The fresh page is wiped, not amended, so links the source leaves out end up empty instead
      // of p - 1 and p + 1. The number is rewritten from its value: "page 03" stores "3".
      page = &pages[static_cast<size_t>(*p - 1)];
      *page = ScriptPage{};
      page->fields[1] = NumberText(*p);
      text_lines = 0;
      continue;
    }
    if (page == nullptr) return fail("a page link before the first page");
    if (word == "answer1" || word == "answer2") {
      // "answer1 K 12": one key character, a blank, the target page.
      if (rest.size() < 3 || rest[1] != ' ' || rest[0] == ' ') {
        return fail("an answer is a key and a page number");
      }
      // A key of several bytes never gets here, as its second byte is not a blank. Further blanks
      // before the number are trimmed.
      const auto target = SourcePageNumber(rest.substr(2));
      if (!target) return fail("no page number 0 to 99");
      const bool first = word == "answer1";
      page->fields[first ? 5 : 6] = std::string(1, rest[0]);
      page->fields[first ? 2 : 3] = NumberText(*target);
      continue;
    }
    if (word == "previous" || word == "next") {
      const auto target = SourcePageNumber(rest);
      if (!target) return fail("no page number 0 to 99");
      page->fields[word == "previous" ? 4 : 7] = NumberText(*target);
      continue;
    }
    return fail("unknown word \"" + word + "\"");
  }
  // Links are not checked against `described`: all 99 pages exist, so a target of 1 to 99 at worst
  // meets a fresh page.
  return pages;
}

std::optional<std::array<std::string, kScriptLines>> ParseBulletinSource(
    const std::vector<std::string>& lines, std::string* error) {
  std::array<std::string, kScriptLines> board{};
  int count = 0;
  int line_number = 0;
  for (const auto& raw : lines) {
    ++line_number;
    if (!raw.empty() && raw[0] == '|') {
      // Checked before conversion, so a sixteenth line is reported as one too many even when it is
      // also too long.
      if (count == kScriptLines) {
        if (error) *error = LineError(line_number, "more than 15 lines");
        return std::nullopt;
      }
      auto text = SourceTextLine(raw, line_number, error);
      if (!text) return std::nullopt;
      board[static_cast<size_t>(count++)] = *text;
      continue;
    }
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (error) *error = LineError(line_number, "a bulletin line starts with \"|\"");
    return std::nullopt;
  }
  return board;
}

}  // namespace orv
