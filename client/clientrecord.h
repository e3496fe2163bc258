#pragma once
// The client record: 2482 bytes of fixed-width, blank-padded text fields
// numbered 1 to 95, and the definition of the client file that holds it.
// The layout is one constant table; everything that needs an offset, a
// width, a character class or a screen place reads it from there.

#include <array>
#include <string>
#include <string_view>

#include "store/recordmanager.h"

namespace orv {

inline constexpr int kClientRecordLength = 2482;
inline constexpr int kFieldCount = 95;
inline constexpr int kHistoryCountOffset = 1965;  // two characters, "00" to "10"
inline constexpr int kReservedOffset = 1971;      // one blank
inline constexpr int kTrailerOffset = 2407;       // 75 blanks
inline constexpr int kTrailerWidth = 75;
inline constexpr int kFirstHistoryField = 55;
inline constexpr int kLastHistoryField = 64;
inline constexpr int kHistoryLines = 10;
inline constexpr int kHistoryWidth = 74;

// Field numbers with a name of their own.
namespace field {
inline constexpr int kName = 1;
inline constexpr int kPhone1 = 2;      // first telephone number
inline constexpr int kExtension1 = 3;  // its extension
inline constexpr int kPhone2 = 6;
inline constexpr int kPhone3 = 10;
inline constexpr int kContact1 = 4;
inline constexpr int kAccountNumber = 12;
inline constexpr int kPriority = 13;
inline constexpr int kType = 14;
inline constexpr int kCustomFirst = 15;  // custom fields 1 to 6
inline constexpr int kCustomLast = 20;
// Each address: line 1, line 2, city, state, zip code, one after another.
inline constexpr int kAddress1 = 21;
inline constexpr int kAddress1Line2 = 22;
inline constexpr int kZip = 25;
inline constexpr int kAddress1Last = 25;
inline constexpr int kAddress2 = 26;
inline constexpr int kAddress2Last = 30;
// Each objective: its number, then its key words.
inline constexpr int kObjective1 = 31;
inline constexpr int kObjective2 = 33;
inline constexpr int kObjective3 = 35;
inline constexpr int kObjective3Words = 36;
inline constexpr int kCode1 = 37;
inline constexpr int kLastClientPageField = 38;  // the client page shows fields 1 to 38
// The evaluations of objectives 1 to 3 and the results of a call, on the
// screen only.
inline constexpr int kEvaluation1 = 39;
inline constexpr int kEvaluation3 = 41;
inline constexpr int kResult1 = 51;
inline constexpr int kComment = 54;
inline constexpr int kRecallDate = 42;
inline constexpr int kRecallTime = 43;
inline constexpr int kRecallAmPm = 44;
inline constexpr int kLetterNumber = 45;
inline constexpr int kSignature = 47;
inline constexpr int kLetterFlag = 49;
inline constexpr int kAddressChoice = 50;
inline constexpr int kMemoFirst = 65;  // four memo pages of four lines
inline constexpr int kMemoLast = 80;
inline constexpr int kMemoPageLines = 4;
inline constexpr int kLabelFirst = 81;  // the five lines of the mailing label
inline constexpr int kLabelLast = 85;
inline constexpr int kCustomWindowFirst = 86;  // the five lines of the custom window
inline constexpr int kCustomWindowLast = 90;
inline constexpr int kSearchValue = 91;
inline constexpr int kCountry1 = 92;
inline constexpr int kCountry2 = 93;
inline constexpr int kChangeNumber = 94;
inline constexpr int kAccountKey = 95;
}  // namespace field

// The first line of memo page `page` (1 to 4).
constexpr int MemoPageField(int page) {
  return field::kMemoFirst + field::kMemoPageLines * (page - 1);
}

// The parts of an address after its first line (field::kAddress1 or
// field::kAddress2), as offsets from it.
inline constexpr int kAddressLine2 = 1;
inline constexpr int kAddressCity = 2;
inline constexpr int kAddressState = 3;
inline constexpr int kAddressZip = 4;

struct FieldDef {
  int offset;  // 0-based byte offset in the record; -1 when the field lives only on screen
  int width;
  int cls;  // character class of the contact manager's editor; 0 = protected
  int row;  // 1-based screen place; 0 when the field has none
  int col;

  bool Stored() const { return offset >= 0; }
  int Cell() const { return row > 0 ? (row - 1) * 80 + (col - 1) : -1; }
};

// The layout of field n (1..95).
const FieldDef& Field(int n);

// The eight keys: letter, shown name, and the field a search value is
// typed into. Keys 6 and 7 are named after custom fields 17 and 19.
inline constexpr std::string_view kKeyLetters = "CAZTPD12";
inline constexpr int kKeyCount = 8;
inline constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Client Name", "Account #", "Zipcode", "Type", "Priority", "Date for Recall", "", ""};
inline constexpr std::array<int, kKeyCount> kKeySearchField = {1, 12, 25, 14, 13, 42, 17, 19};
// The key number of a key letter, or -1.
int KeyNumberOfLetter(char letter);

// The client file's definition: 2482-byte records, page size 2560, the
// eight keys and the "UPPER" collating sequence.
FileSpec ClientFileSpec();

// Field access on a 2482-byte record image.
std::string GetField(std::string_view record, int n);  // full width, blanks kept
// The same bytes where they stand in `record`, nothing copied.
std::string_view FieldView(std::string_view record, int n);
void SetField(std::string& record, int n, std::string_view value);  // padded, cut at the width
std::string HistoryCount(std::string_view record);
// Writes the count as the file keeps it: "00" for none, else left-justified digits.
void SetHistoryCount(std::string& record, int count);
// The number of history lines in use, read from the count field (0..10).
int HistoryCountValue(std::string_view record);

// A fresh record: all blanks, history count "00".
std::string BlankClientRecord();

// The 95 fields of one working copy, indexed by field number (0 unused).
using FieldValues = std::array<std::string, kFieldCount + 1>;

}  // namespace orv
