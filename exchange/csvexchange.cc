/*
 * Moves table text between CP437 and the exchange encodings (UTF-8, CP1252, CP437) and reads and
 * writes it as CSV. On the way out, Cp437ToExchange converts a value and CsvRow quotes and joins
 * the cells. On the way in, bytes are first brought to UTF-8, whole by DecodeExchangeFile or in
 * pieces by ExchangeFileReader, except that CP437 input stays as it is. CsvReader then splits the
 * text into records with libcsv, and ExchangeToCp437 turns a value back into CP437. A byte order
 * mark overrides the caller's encoding, so later steps must use the value written back through the
 * pointer.
 */
#include "exchange/csvexchange.h"

#include <csv.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"

namespace orv {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One iconv conversion of a whole text. Characters the target lacks become
// "?" (and set `*lossy`) when `lossy` is given; otherwise they fail.
std::optional<std::string> Convert(std::string_view text, const char* from, const char* to,
                                   bool* lossy) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const bool from_utf8 = std::string_view(from) == "UTF-8";
  std::string out;
  // Ample for CP1252 to UTF-8, where a byte becomes at most three. ConvertCharset lets callers
  // name other sets, and for those the E2BIG branch below can still grow the buffer.
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  bool ok = true;
  while (in_left > 0) {
    if (::iconv(cd, &in, &in_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and `dst` is
      // rebuilt from it. `in` and `in_left` already stand after the converted part, so the loop
      // resumes there.
      const size_t used = out.size() - dst_left;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dst_left = out.size() - used;
      continue;
    }
    if (errno == EILSEQ && lossy && dst_left > 0) {
      // Skip the one character the target set lacks.
      char32_t c;
      // iconv stops with `in` at the refused character. In UTF-8 input that may be several bytes,
      // which must be skipped together to give one "?" rather than one for each byte. Other source
      // sets, or bytes that do not decode, advance by one.
      size_t length = 1;
      if (!from_utf8 || !DecodeUtf8Char(std::string_view(in, in_left), 0, &c, &length)) {
        length = 1;
      }
      in += length;
      in_left -= length;
      *dst++ = '?';
      --dst_left;
      *lossy = true;
      continue;
    }
    ok = false;
    break;
  }
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  // Drops the unused tail; without this the result would end in zero bytes.
  out.resize(out.size() - dst_left);
  return out;
}

// The characters a spreadsheet starts a formula with.
bool StartsFormula(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// True when `value` is apostrophes and then a formula character.
bool ApostrophesBeforeFormula(std::string_view value) {
  const size_t at = value.find_first_not_of('\'');
  return at != std::string_view::npos && at > 0 && StartsFormula(value[at]);
}

// Passed to the libcsv callbacks as their state pointer. OnField gathers fields in `current` until
// OnRowEnd moves it to `rows`. CsvReader::Next sets `start_line` before it feeds a row's first
// line.
struct ParseState {
  std::vector<CsvRecord>* rows;
  CsvRecord current;
  int start_line = 0;  // where the row being read began
};

void OnField(void* data, size_t length, void* state_pointer) {
  auto* s = static_cast<ParseState*>(state_pointer);
  s->current.fields.emplace_back(static_cast<const char*>(data), length);
}

void OnRowEnd(int, void* state_pointer) {
  auto* s = static_cast<ParseState*>(state_pointer);
  s->current.line = s->start_line;
  s->rows->push_back(std::move(s->current));
  s->current = CsvRecord{};
}

// Follows the quoting the way the parser reads it, so that the line where
// each row starts is known: only a quote at the start of a field opens a
// quoted field; inside one, a doubled quote stands for itself.
class QuoteTracker {
 public:
  explicit QuoteTracker(char delimiter) : delimiter_(delimiter) {}
  // True when the row is still open at the end of `line`.
  bool OpenAfter(std::string_view line) {
    // `state_` outlives the call, so lines must be passed in order and without gaps, apart from
    // blank ones between rows. After the line `a,"x` the state is kQuoted and the row stays open;
    // the next line `y",b` closes it.
    for (char c : line) {
      switch (state_) {
        case kFieldStart:
          if (c == '"')
            state_ = kQuoted;
          else if (c != delimiter_ && c != '\r' && c != '\n')
            state_ = kUnquoted;
          break;
        case kUnquoted:
          if (c == delimiter_) state_ = kFieldStart;
          break;
        case kQuoted:
          if (c == '"') state_ = kQuoteInQuoted;
          break;
        // The quote just seen was either the end of the field or the first half of a pair. In
        // `"a""b"` the third quote returns the state to kQuoted, while a delimiter or line break
        // after the last one ends the field.
        case kQuoteInQuoted:
          if (c == delimiter_)
            state_ = kFieldStart;
          else if (c == '\r' || c == '\n')
            state_ = kUnquoted;
          else
            state_ = kQuoted;
          break;
      }
      if (c == '\n' && state_ != kQuoted) state_ = kFieldStart;
    }
    return state_ == kQuoted;
  }

 private:
  enum State { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted };
  char delimiter_;
  State state_ = kFieldStart;
};

bool BlankLine(std::string_view line) {
  return line.find_first_not_of("\r\n") == std::string_view::npos;
}

// Nothing is trimmed: blanks around an unquoted value are part of it.
int NoSpace(unsigned char) { return 0; }

}  // namespace

// Matches these exact spellings only: "utf8" is accepted, but "Utf-8" gives nullopt.
std::optional<ExchangeEncoding> ParseExchangeEncoding(std::string_view name) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") return ExchangeEncoding::kUtf8;
  if (name == "cp1252" || name == "windows-1252" || name == "CP1252") {
    return ExchangeEncoding::kCp1252;
  }
  if (name == "cp437" || name == "CP437") return ExchangeEncoding::kCp437;
  return std::nullopt;
}

// Characters CP1252 lacks become "?" even when `lossy` is null. The flag is only ever set, not
// cleared, so one flag can gather the result of many calls.
std::string Cp437ToExchange(std::string_view cp437, ExchangeEncoding encoding, bool* lossy) {
  if (encoding == ExchangeEncoding::kCp437) return std::string(cp437);
  // Line breaks (between memo lines) stay line breaks rather than the
  // screen glyphs of those bytes.
  std::string utf8;
  size_t start = 0;
  // Each pass converts the run up to the next CR or LF and then copies that byte unchanged.
  // "A\r\nB" goes through as "A", an empty run and "B". When no break is left, `end` is the size
  // and `start` passes it, which ends the loop.
  while (start <= cp437.size()) {
    size_t end = cp437.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = cp437.size();
    utf8 += Cp437ToUtf8(cp437.substr(start, end - start));
    if (end < cp437.size()) utf8 += cp437[end];
    start = end + 1;
  }
  if (encoding == ExchangeEncoding::kUtf8) return utf8;
  bool lost = false;
  auto out = Convert(utf8, "UTF-8", "CP1252", &lost);
  if (lost && lossy) *lossy = true;
  // If the conversion fails outright, the result is one "?" for each CP437 byte.
  return out.value_or(std::string(cp437.size(), '?'));
}

std::optional<std::string> ExchangeToCp437(std::string_view text, ExchangeEncoding encoding,
                                           std::string* problem,
                                           std::vector<std::string>* stand_ins) {
  if (encoding == ExchangeEncoding::kCp437) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    // Line breaks stay line breaks (the memo is kept in lines).
    if (text[at] == '\r' || text[at] == '\n') {
      out += text[at++];
      continue;
    }
    char32_t c;
    size_t length;
    if (!DecodeUtf8Char(text, at, &c, &length)) {
      if (problem) *problem = "the text is not valid UTF-8 (is the file in cp1252? see --encoding)";
      return std::nullopt;
    }
    if (const auto byte = UnicodeToCp437(c)) {
      out += static_cast<char>(*byte);
    } else if (const auto plain = PlainStandIn(c)) {
      out += *plain;
      if (stand_ins) {
        const std::string shown = c == U'\t' ? "the tab" : std::string(text.substr(at, length));
        const std::string note = shown + " written as " +
                                 (plain->empty()  ? std::string("nothing")
                                  : *plain == " " ? std::string("a blank")
                                                  : std::string(*plain));
        // Each distinct substitution is noted once, however often it occurs, also across calls
        // that share the list.
        if (std::find(stand_ins->begin(), stand_ins->end(), note) == stand_ins->end()) {
          stand_ins->push_back(note);
        }
      }
    } else {
      if (problem) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        *problem = "the character " + std::string(text.substr(at, length)) + " (" + code +
                   ") has no place in the client file's character set";
      }
      return std::nullopt;
    }
    at += length;
  }
  return out;
}

std::optional<std::string> ConvertCharset(std::string_view text, const char* from, const char* to,
                                          bool* lossy) {
  return Convert(text, from, to, lossy);
}

// `encoding` is read and written: a byte order mark is removed and sets it to kUtf8. UTF-8 is not
// checked here; ExchangeToCp437 reports malformed text later. CP1252 fails on a byte iconv
// refuses, since no lossy flag is passed.
std::optional<std::string> DecodeExchangeFile(std::string bytes, ExchangeEncoding* encoding) {
  if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
    bytes.erase(0, kBom.size());
    *encoding = ExchangeEncoding::kUtf8;
    return bytes;
  }
  if (*encoding != ExchangeEncoding::kCp1252) return bytes;
  return Convert(bytes, "CP1252", "UTF-8", nullptr);
}

namespace {

constexpr size_t kReadPiece = 1 << 20;

// Appends up to kReadPiece bytes of `file`; false at the end or on an
// error.
bool ReadPiece(std::FILE* file, std::string* out) {
  const size_t had = out->size();
  out->resize(had + kReadPiece);
  const size_t n = std::fread(out->data() + had, 1, kReadPiece, file);
  // fread may return less than a full piece, so the string is cut back to what arrived. A short
  // piece still counts as success.
  out->resize(had + n);
  return n > 0;
}

// The bytes cp1252 leaves undefined, which iconv refuses.
bool Cp1252Text(std::string_view bytes) {
  return bytes.find_first_of(std::string_view("\x81\x8D\x8F\x90\x9D", 5)) == std::string_view::npos;
}

}  // namespace

ExchangeFileReader::~ExchangeFileReader() {
  if (file_) std::fclose(file_);
}

bool ExchangeFileReader::Open(const std::string& path, ExchangeEncoding* encoding) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    error_ = "cannot read " + path;
    return false;
  }
  // One read could return fewer than the three bytes of the mark, so reading goes on until they
  // are there or the file ends. The bytes stay in `start_` for the first Read.
  while (start_.size() < kBom.size() && ReadPiece(file_, &start_)) {
  }
  if (std::ferror(file_)) {
    error_ = "cannot read " + path;
    return false;
  }
  if (std::string_view(start_).substr(0, kBom.size()) == kBom) {
    start_.erase(0, kBom.size());
    *encoding = ExchangeEncoding::kUtf8;
  }
  encoding_ = *encoding;
  if (encoding_ != ExchangeEncoding::kCp1252) return true;
  bool text = Cp1252Text(start_);
  // The whole file is checked before Read hands out anything, so a bad byte near the end is
  // reported before any row is used. Clearing `piece` keeps memory to about one piece.
  for (std::string piece; text && ReadPiece(file_, &piece); piece.clear()) text = Cp1252Text(piece);
  if (!text) {
    error_ = path + " is not text of the chosen character set";
    return false;
  }
  // The scan moved the file position, so it returns to just after the bytes held in `start_`. No
  // mark was erased on this path, so the size of `start_` is also its file offset.
  if (std::ferror(file_) || std::fseek(file_, static_cast<long>(start_.size()), SEEK_SET) != 0) {
    error_ = "cannot read " + path;
    return false;
  }
  return true;
}

// Appends to `text` instead of replacing it, so a UTF-8 character cut between two pieces is whole
// again once the next is added. False means the end or a failure; only a failure sets `error_`.
bool ExchangeFileReader::Read(std::string* text) {
  if (!file_) return false;
  std::string piece;
  // The swap empties `start_`, so the bytes read by Open are delivered once and later calls go to
  // the file.
  piece.swap(start_);
  if (piece.empty() && !ReadPiece(file_, &piece)) {
    if (std::ferror(file_)) error_ = "cannot read " + path_;
    return false;
  }
  if (encoding_ != ExchangeEncoding::kCp1252) {
    *text += piece;
    return true;
  }
  // One byte is one character: a piece converts on its own.
  const auto utf8 = Convert(piece, "CP1252", "UTF-8", nullptr);
  if (!utf8) {
    error_ = path_ + " is not text of the chosen character set";
    return false;
  }
  *text += *utf8;
  return true;
}

std::string CsvField(std::string_view value, char delimiter) {
  // Outer spaces force quotes too, as programs that trim unquoted fields would drop them.
  const bool quote =
      value.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos ||
      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!quote) return std::string(value);
  // Room for the worst case, where each byte is a quote to be doubled, plus the enclosing pair.
  // For `a"b` that is 8 bytes, and csv_write returns the 6 used by `"a""b"`.
  std::string out(value.size() * 2 + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), value.data(), value.size()));
  return out;
}

std::string CsvRow(const std::vector<std::string>& values, char delimiter) {
  std::string row;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) row += delimiter;
    row += CsvField(values[i], delimiter);
  }
  row += "\r\n";
  return row;
}

// Values that already have apostrophes before a formula character get one more, so
// SpreadsheetCellValue can undo it exactly: `=1` becomes `'=1`, and `'=1` becomes `''=1`. A value
// like `'abc` passes unchanged both ways.
std::string SpreadsheetSafeCell(std::string_view value) {
  if (value.empty() || !(StartsFormula(value[0]) || ApostrophesBeforeFormula(value))) {
    return std::string(value);
  }
  return "'" + std::string(value);
}

std::string SpreadsheetCellValue(std::string_view cell) {
  if (ApostrophesBeforeFormula(cell)) cell.remove_prefix(1);
  return std::string(cell);
}

// `parse` holds the address of `rows`, so a State must not be copied or moved; the reader keeps it
// behind a unique_ptr.
struct CsvReader::State {
  csv_parser parser;
  ParseState parse;
  std::vector<CsvRecord> rows;
  size_t next = 0;  // the first row of `rows` not handed out
  QuoteTracker quotes;
  explicit State(char delimiter) : parse{&rows}, quotes(delimiter) {}
};

CsvReader::CsvReader(std::function<bool(std::string*)> more, char delimiter)
    : CsvReader(std::string_view(), delimiter) {
  more_ = std::move(more);
}

// Makes sure `text_` holds a full line from `at_` on, or all that is left. Without `more_` the
// text is already complete.
bool CsvReader::HaveLine() {
  if (!more_) return true;
  while (text_.find('\n', at_) == std::string_view::npos) {
    // Drops the lines already parsed, so the buffer does not grow with the file. `text_` is a view
    // of `buffer_` and must be set again after the append, which may move the storage.
    buffer_.erase(0, at_);
    at_ = 0;
    const bool read = more_(&buffer_);
    text_ = buffer_;
    if (!read) {
      // The source is not called again once it returns false. The rest of the buffer is then
      // served as the last line, with or without a line break.
      more_ = nullptr;
      return true;
    }
  }
  return true;
}

CsvReader::CsvReader(std::string_view text, char delimiter)
    : text_(text), state_(std::make_unique<State>(delimiter)) {
  if (csv_init(&state_->parser, 0) != 0) {
    error_ = "the CSV parser could not start";
    // Keeps Next from touching a parser that was not set up; it returns nullopt at once.
    finished_ = true;
    return;
  }
  csv_set_delim(&state_->parser, static_cast<unsigned char>(delimiter));
  csv_set_space_func(&state_->parser, NoSpace);
}

CsvReader::~CsvReader() {
  // The error text doubles as the sign that csv_init failed, so it must stay the same as in the
  // constructor.
  if (error_ != "the CSV parser could not start") csv_free(&state_->parser);
}

std::optional<CsvRecord> CsvReader::Next() {
  State& s = *state_;
  // Fed one physical line at a time: a row starts on the first line that
  // is not blank after the previous row closed.
  while (s.next == s.rows.size() && !finished_) {
    // All rows were handed out, so the vector can be reused. OnRowEnd fills it again during
    // csv_parse or csv_fini.
    s.rows.clear();
    s.next = 0;
    HaveLine();
    if (at_ >= text_.size()) {
      finished_ = true;
      // Closes a last row that has no line break after it; that row is still returned below.
      if (csv_fini(&s.parser, OnField, OnRowEnd, &s.parse) != 0) {
        error_ = csv_strerror(csv_error(&s.parser));
      }
      break;
    }
    size_t end = text_.find('\n', at_);
    end = end == std::string_view::npos ? text_.size() : end + 1;
    const std::string_view piece = text_.substr(at_, end - at_);
    at_ = end;
    ++line_;
    const bool blank = BlankLine(piece);
    if (!open_ && blank) continue;
    if (!open_) s.parse.start_line = line_;
    open_ = s.quotes.OpenAfter(piece);
    // libcsv reports a failure by consuming fewer bytes than it was given. Reading stops there for
    // good.
    if (csv_parse(&s.parser, piece.data(), piece.size(), OnField, OnRowEnd, &s.parse) !=
        piece.size()) {
      error_ = csv_strerror(csv_error(&s.parser));
      finished_ = true;
      return std::nullopt;
    }
  }
  if (s.next == s.rows.size()) return std::nullopt;
  return std::move(s.rows[s.next++]);
}

// Empty text gives an empty list, not nullopt. On a parse error the rows read so far are
// discarded.
std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text, char delimiter,
                                               std::string* error) {
  std::vector<CsvRecord> rows;
  CsvReader reader(text, delimiter);
  while (auto row = reader.Next()) rows.push_back(std::move(*row));
  if (!reader.error().empty()) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  return rows;
}

}  // namespace orv
