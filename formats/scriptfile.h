#pragma once
// The telephone scripts and the bulletin board as they are kept on disk.
//
// SCRIPT99.DAT (files-table entry 7) is a text file of ten lines: the
// number of the active script, 1 to 9, then the names of scripts 1 to 9.
//
// A script file, SCRIPT99.S1 to SCRIPT99.S9 (entry 7), is a random-access
// file of 403-byte records; record p is page p, 1 to 99. MESSAGE.DAT
// (entry 8), the bulletin board, has the same record layout and uses
// record 1 only. A record holds 22 fields, all blank-padded text:
//
//   offset  width  field
//      0      2      1   page number
//      2      2      2   page to go to for answer 1
//      4      2      3   page to go to for answer 2
//      6      2      4   previous page (0 or empty: none)
//      8      1      5   key of answer 1
//      9      1      6   key of answer 2
//     10      2      7   next page (0 or empty: none)
//     12     26    8-22  text lines 1 to 15
//    402      1      -   not used (a blank)
//
// Numbers are digits, left-aligned. The bulletin board holds a single blank
// in each of fields 1 to 7.
//
// The readable source of the installed scripts and bulletin board (see
// ParseScriptSource) is also read here.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::string_view kScriptListName = "SCRIPT99.DAT";
inline constexpr std::string_view kBulletinName = "MESSAGE.DAT";
inline constexpr int kScriptCount = 9;
inline constexpr int kScriptNameWidth = 36;
inline constexpr int kScriptPages = 99;
inline constexpr int kScriptPageLength = 403;
inline constexpr int kScriptPageFields = 22;
inline constexpr int kScriptLines = 15;
inline constexpr int kScriptLineWidth = 26;
inline constexpr int kFirstLineField = 8;  // fields 8 to 22 are text lines 1 to 15

// "SCRIPT99.S" followed by the script number.
std::string ScriptFileName(int number);

// --- SCRIPT99.DAT --------------------------------------------------------

struct ScriptList {
  int active = 1;                                 // 1 to 9
  std::array<std::string, kScriptCount> names{};  // scripts 1 to 9, at most 36 characters
};

// Reads the list. Missing lines read as empty; names are cut to 36
// characters; an active number that is not 1 to 9 reads as 1 (there is
// always one script in use). nullopt when the file cannot be opened.
std::optional<ScriptList> ReadScriptList(const std::string& path);
// Writes the ten lines (the active number as digits, then the names).
// False when the file cannot be written.
bool WriteScriptList(const std::string& path, const ScriptList& list);

// --- Page records -----------------------------------------------------------

struct ScriptFieldPlace {
  int offset;
  int width;
};
// Offset and width of field n (1 to 22) in a page record.
ScriptFieldPlace ScriptPageField(int n);

// One page: fields 1 to 22 by number (entry 0 unused), as the page editor
// edits them, without trailing blanks.
struct ScriptPage {
  std::array<std::string, kScriptPageFields + 1> fields{};

  // The number in field n read as BASIC's VAL reads it; 0 for none.
  int Number(int n) const;
  int PageNumber() const { return Number(1); }
  int AnswerTarget(int answer) const { return Number(answer == 1 ? 2 : 3); }
  int PreviousPage() const { return Number(4); }
  int NextPage() const { return Number(7); }
  // The key of answer 1 or 2; 0 when that field is empty or a blank.
  char AnswerKey(int answer) const;
  // Text line i, 1 to 15.
  const std::string& Line(int i) const {
    return fields[static_cast<size_t>(kFirstLineField + i - 1)];
  }
  std::string& Line(int i) { return fields[static_cast<size_t>(kFirstLineField + i - 1)]; }
};

// The 403 bytes of a page: every field blank-padded and cut to its width,
// the unused last byte a blank.
std::string EncodeScriptPage(const ScriptPage& page);
// The fields of a record; trailing blanks removed. NUL bytes (a page never
// written inside a file that was extended past it) read as blanks. A
// record shorter than 403 bytes reads as if padded with blanks.
ScriptPage DecodeScriptPage(std::string_view record);

// Page p of a freshly created script: page number p, previous page p - 1,
// next page p + 1 ("00" on page 99), no answers, line 1 "Page p is empty.".
ScriptPage FreshScriptPage(int p);

// --- Script files -------------------------------------------------------------

// Page p (1 to 99) of the script file at `path`. nullopt when p is outside
// 1 to 99, the file cannot be opened, or it does not hold a whole record p.
std::optional<ScriptPage> ReadScriptPage(const std::string& path, int p);
// Writes page p (1 to 99) into record p; the file is created when missing,
// and pages between its end and p are written as blank records. False when
// p is outside 1 to 99 or the file cannot be written.
bool WriteScriptPage(const std::string& path, int p, const ScriptPage& page);
// Replaces the file with `pages` as records 1, 2, ... (at most 99). False
// when it cannot be written.
bool WriteScriptFile(const std::string& path, const std::vector<ScriptPage>& pages);
// A new script file of the 99 fresh pages.
bool CreateScriptFile(const std::string& path);

// --- The bulletin board -----------------------------------------------------------

// The fifteen lines of record 1 of MESSAGE.DAT, without trailing blanks. A
// missing, empty or short file has nothing written on it yet: fifteen
// empty lines.
std::array<std::string, kScriptLines> ReadBulletin(const std::string& path);
// Writes record 1: fields 1 to 7 a blank each, the fifteen lines. Anything
// after record 1 is kept. False when the file cannot be written.
bool WriteBulletin(const std::string& path, const std::array<std::string, kScriptLines>& lines);

// --- Readable sources of the installed texts ------------------------------------

// A script source describes pages in order:
//
//   # comment                    (and blank lines) ignored
//   page 3                       starts page 3 (1 to 99)
//   answer1 S 4                  key and target page of answer 1
//   answer2 L 5                  key and target page of answer 2
//   previous 2                   previous page
//   next 6                       next page
//   |Text of a line              up to 15 lines of up to 26 characters
//
// Page numbers are 0 to 99 (0: none). A page's links that are not given
// are empty. Pages the source does not describe are fresh pages
// (FreshScriptPage). The result has 99 pages. A bulletin source is the
// "|" lines alone (at most 15). On a fault, nullopt and `error` names the
// line and what is wrong.
std::optional<std::vector<ScriptPage>> ParseScriptSource(const std::vector<std::string>& lines,
                                                         std::string* error);
std::optional<std::array<std::string, kScriptLines>> ParseBulletinSource(
    const std::vector<std::string>& lines, std::string* error);

}  // namespace orv
