#pragma once
// Form letters as both programs see them: the letter file the contact
// manager composes (its parts in their fixed order), the letter counter
// FORML.DAT that numbers the stored letters FL00001..., the list of the
// nine letter names FORMLIST.DAT, and the printing of a letter file with
// its date, its two markers, the letterhead skip, the tab-right column and
// the page breaks.
//
// The counter is only ever changed under its exclusive lock, and a stored
// letter is written while that lock is held: a station composing a letter
// and a station clearing the letters are served one after the other, so
// no number is handed out twice and no letter file is left behind with a
// number the counter has forgotten.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "client/config.h"
#include "print/printer.h"

namespace orv {

// --- Names -------------------------------------------------------------------

inline constexpr std::string_view kLetterCounterName = "FORML.DAT";
inline constexpr std::string_view kTemporaryLetterName = "DUMMY";
inline constexpr int kFormLetterNames = 9;           // lines of FORMLIST.DAT
inline constexpr size_t kFormLetterNameWidth = 36;   // a name as shown and edited
inline constexpr int kLargestFormLetter = 99;        // bodies FORML.L1 to FORML.L99
inline constexpr long kLargestLetterNumber = 99999;  // FL99999, the last stored letter

// "FL" and the sequence number as 5 digits: FL00001.
std::string StoredLetterName(long number);
// "FORML.L" and the form letter number without leading zeros: FORML.L3.
std::string LetterBodyName(int form_letter);

// The form letter number a field holds ("3", " 3", "03"): 1 to 99, or 0
// when it holds no such number.
int FormLetterNumber(std::string_view text);

// --- The switches of a letter (named in common/config) ---------------------------

struct LetterSettings {
  // Empty lines; a switch that is no number counts as 0, and none is
  // taken above kMostEmptyLines, so a mistyped switch cannot fill pages.
  static constexpr int kMostEmptyLines = kMostSwitchLines;
  int lines_before_date = 0;
  int lines_after_date = 0;
  int lines_after_sender = 0;
  int lines_after_address = 0;
  std::string salutation_end;
  std::string general_salutation;
  std::string salutation_word;
  std::string enclosure_word;
  std::string copies_word;
  std::string default_signature;
  bool reference_line = false;

  static LetterSettings FromSwitches(const SecondarySwitches& switches);
};

// --- Composing -----------------------------------------------------------------

// Client fields the letter uses beyond those of clientrecord.h.
namespace field {
inline constexpr int kSalutationName = 46;
inline constexpr int kEnclosure = 48;
}  // namespace field

// Everything one letter is made of besides the client's fields.
struct LetterContent {
  std::string date;                              // MM-DD-YYYY
  std::vector<std::string> company;              // the company file's lines
  std::string initials;                          // control line 3
  long reference_number = 0;                     // the letter's sequence number (reference line)
  int form_letter = 0;                           // the body's number
  std::optional<std::vector<std::string>> body;  // nullopt: the body file is missing
  std::string signature;                         // blank: the default signature
  std::string enclosure;                         // the note, without "/c" and what follows it
  std::string copies_to;                         // the copy recipients; empty: none
};

// The client's name turned round at its first ";": "SMITH;John" gives
// "John SMITH"; a name without ";" comes back without trailing blanks.
std::string TurnedName(std::string_view name);

// The address block: the label lines 81 to 84 (and 85 when not blank) for
// address choice "T" or "L"; otherwise the turned name, the lines of
// address 1 (or 2 for choice "2"), the city line and the country.
std::vector<std::string> LetterAddress(const FieldValues& client);

// The note of an enclosure field split at "/c" (or "/C"): the text before
// it, and whether the copy recipients are to be asked for. A field without
// "/c" is the note without trailing blanks.
struct EnclosureNote {
  std::string note;
  bool asks_copies = false;
};
EnclosureNote SplitEnclosure(std::string_view field48);

// The lines of the letter file in their order: empty lines, date, marker
// 1, sender block, marker 2, address, salutation, body, signature,
// reference line, enclosure and copy lines. With the body missing the
// letter ends after the salutation's empty line.
std::vector<std::string> ComposeLetterLines(const LetterSettings& settings,
                                            const FieldValues& client,
                                            const LetterContent& content);

// --- The counter and the stored letters -----------------------------------------

// The number of the last stored letter in `counter_path` (record 1: five
// digits), read under the counter's lock; 0 when the file is missing,
// empty or holds no number. nullopt when it cannot be read.
std::optional<long> StoredLetterCount(const std::string& counter_path);

// What storing a letter came to.
struct StoreOutcome {
  enum Result { kStored, kCounterFailed, kFull, kWriteFailed } result = kCounterFailed;
  long number = 0;  // the letter's sequence number when stored
};

// Takes the next sequence number under the lock of the counter at
// `counter_path`, past any number whose letter file is still in
// `letter_dir`, writes it into the counter and only then `lines(number)`
// as that letter file, which appears whole or not at all. When the letter
// cannot be written the counter is set back, so nothing changes; a
// station killed between the two steps leaves the counter one ahead of
// the letters, never behind them.
StoreOutcome StoreNextLetter(const std::string& counter_path, const std::string& letter_dir,
                             const std::function<std::vector<std::string>(long)>& lines);

// Removes the stored letters 1 to the counter's number from `letter_dir`
// (a missing one is no fault), telling `removing` the path of each before
// it goes, then writes "00000"; all under the counter's lock, so no
// station stores a letter between the removal and the reset. False when
// the counter cannot be read or written.
bool ClearStoredLetters(const std::string& counter_path, const std::string& letter_dir,
                        const std::function<void(const std::string&)>& removing);

// FORMLIST.DAT: the nine names, missing lines empty; the file is made with
// nine empty lines when it is not there. nullopt when it can be neither
// read nor made.
std::optional<std::vector<std::string>> ReadFormLetterNames(const std::string& path);
// Writes the nine names (blanks at their ends removed), one a line.
bool WriteFormLetterNames(const std::string& path, const std::vector<std::string>& names);

// --- Printing ------------------------------------------------------------------

// Where the two programs print a letter differently.
struct LetterPrintVariant {
  bool blank_after_date;  // a line holding a blank follows the date
  bool hides_markers;     // a marker line in the body is counted but not printed
};
// The contact manager's letter printed at once, and the system menu's
// stored letters.
inline constexpr LetterPrintVariant kImmediateLetterPrint = {.blank_after_date = true,
                                                             .hides_markers = false};
inline constexpr LetterPrintVariant kStoredLetterPrint = {.blank_after_date = false,
                                                          .hides_markers = true};

// True for a marker line: one tab character alone.
inline bool IsLetterMarker(std::string_view line) { return line == "\t"; }

// Prints the lines of a letter file: a line holding a blank for each empty
// line before the date, the date in words from the tab-right column, a
// line holding a blank for each line up to marker 1; with letterhead the
// sender block up to and including marker 2 is skipped; then the body from
// the tab-right column on pages of `options.body_lines` lines, with the
// page break of the printer ("Page" at column 60). Ends with the eject
// code. Throws the printer's RunError when the printer fails.
void PrintLetterLines(Printer& printer, const LetterPrintOptions& options,
                      const LetterPrintVariant& variant, const std::vector<std::string>& lines);

// --- The letters a range names ----------------------------------------------------

// "2-5", "3-", "-2": the first and last letter of a range, the first 1
// when it is empty or 0, the last 0 (to the last stored letter) when
// empty. nullopt when the text holds no "-".
struct LetterRange {
  long first = 1;
  long last = 0;
};
std::optional<LetterRange> ParseLetterRange(std::string_view text);

}  // namespace orv
