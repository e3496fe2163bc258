#pragma once
// CSV files as spreadsheets, mail clients and other tools write them
// (RFC 4180: fields in double quotes when they hold the delimiter, a quote
// or a line break, quotes inside doubled, rows ended by CR LF), and the
// character sets such files come in. Parsing is done by libcsv, the
// conversions by iconv; client text itself is code page 437.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The character set of an exchanged file.
enum class ExchangeEncoding { kUtf8, kCp1252, kCp437 };

// "utf-8" (also "utf8"), "cp1252" (also "windows-1252") or "cp437"; nullopt
// for anything else.
std::optional<ExchangeEncoding> ParseExchangeEncoding(std::string_view name);

// Client text (code page 437) in the file's character set. A character the
// target set lacks becomes "?" and `*lossy` is set.
std::string Cp437ToExchange(std::string_view cp437, ExchangeEncoding encoding, bool* lossy);

// Text as DecodeExchangeFile left it (UTF-8, or code page 437 bytes for
// kCp437) as client text. Common punctuation code page 437 lacks takes its
// plain form (PlainStandIn: ’ as ', “ as ", – as -, € as EUR, … as ...);
// each such character is named once in `*stand_ins` when it is given
// ("’ written as '"). nullopt when the text is not valid UTF-8 or holds another
// character code page 437 lacks; `*problem` then says which.
std::optional<std::string> ExchangeToCp437(std::string_view text, ExchangeEncoding encoding,
                                           std::string* problem,
                                           std::vector<std::string>* stand_ins = nullptr);

// Text converted from one character set to another, both named as iconv
// knows them ("UTF-8", "CP1252", "ISO-8859-1", the locale's codeset). With
// `lossy` given, a character the target lacks becomes "?" and sets
// `*lossy`; without it the conversion fails. nullopt when a set is not
// known or the text is not text of the first set.
std::optional<std::string> ConvertCharset(std::string_view text, const char* from, const char* to,
                                          bool* lossy);

// Whole file bytes in the given set converted to UTF-8; for code page 437
// the bytes stay as they are. A leading UTF-8 byte-order mark is dropped and
// makes `*encoding` UTF-8, whatever was asked. nullopt when the bytes are
// not text of that set.
std::optional<std::string> DecodeExchangeFile(std::string bytes, ExchangeEncoding* encoding);

// One field as it goes into a CSV row: quoted when it holds the delimiter,
// a quote, a line break or leading or trailing blanks.
std::string CsvField(std::string_view value, char delimiter);

// A whole row with CR LF.
std::string CsvRow(const std::vector<std::string>& values, char delimiter);

// A value as a spreadsheet takes it as text instead of running it as a
// formula: one that begins with "=", "+", "-", "@", a tab or a carriage
// return (or with apostrophes and then one of those) gets one leading
// apostrophe, the usual safe form.
std::string SpreadsheetSafeCell(std::string_view value);
// A cell's value with that form taken back: one leading apostrophe before
// those characters is dropped; any other cell stays as it is.
std::string SpreadsheetCellValue(std::string_view cell);

// An exchanged file read piece by piece, each piece as DecodeExchangeFile
// gives the whole (a leading byte-order mark dropped, cp1252 converted to
// UTF-8), so that a large file is never held whole.
class ExchangeFileReader {
 public:
  ExchangeFileReader() = default;
  ~ExchangeFileReader();
  ExchangeFileReader(const ExchangeFileReader&) = delete;
  ExchangeFileReader& operator=(const ExchangeFileReader&) = delete;
  // Opens `path`; a byte-order mark makes `*encoding` UTF-8. A cp1252 file
  // is checked whole first, so that one that is not cp1252 text is refused
  // before any of it is used. False and `error()` when it cannot be read or
  // is not text of that set.
  bool Open(const std::string& path, ExchangeEncoding* encoding);
  // Appends the next piece to `*text`; false at the end, and when reading
  // failed (then `error()` says so).
  bool Read(std::string* text);
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  ExchangeEncoding encoding_ = ExchangeEncoding::kUtf8;
  std::string start_;  // what Open read past the byte-order mark
  std::string error_;
};

struct CsvRecord {
  int line = 0;  // the physical line (1-based) where the row starts
  std::vector<std::string> fields;
};

// Reads the rows of CSV text one after another, holding only the rows of
// the line being read; the text must outlive the reader. The rules are
// those of ParseCsv.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter);
  // The rows of a text read piece by piece: `more` appends the next piece
  // to its argument and says false at the end. Only the pieces the line
  // being read spans are held.
  CsvReader(std::function<bool(std::string*)> more, char delimiter);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;
  // The next row; nullopt at the end and when the parser failed (then
  // `error()` says why).
  std::optional<CsvRecord> Next();
  const std::string& error() const { return error_; }

 private:
  struct State;
  // True when text_ holds a line break at or after at_, or the whole rest.
  bool HaveLine();
  std::function<bool(std::string*)> more_;
  std::string buffer_;  // the pieces read and not yet parsed, with `more_`
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 0;
  bool open_ = false;
  bool finished_ = false;
  std::string error_;
  std::unique_ptr<State> state_;
};

// Splits CSV text into rows. Empty lines are skipped; a quoted field may
// span lines. Fields are kept exactly as written (no blanks are trimmed).
// nullopt and `*error` when the parser fails (it only does so on memory).
std::optional<std::vector<CsvRecord>> ParseCsv(std::string_view text, char delimiter,
                                               std::string* error);

}  // namespace orv
