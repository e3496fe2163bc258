#pragma once
// What the client search decides without a screen: the search form's
// values and their defaults, the two field conditions with their nine
// operators and the connector, the list of values for one field, the
// field lists of the screen listing and the print list, the lines the
// outputs write, and the seven global-change actions on a client's
// values.
//
// Records are 2482-byte client record images. Field 91 is not stored: it
// is the client's latest call date (the first 8 characters of its newest
// history line, 8 blanks without history), worked out for every test.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "client/config.h"
#include "store/recordmanager.h"

namespace orv {

// The form's 17 values, indexed by form field number (0 unused).
using SearchFormValues = std::array<std::string, 18>;

namespace search_field {
inline constexpr int kField1 = 1;
inline constexpr int kOperator1 = 2;
inline constexpr int kValue1 = 3;
inline constexpr int kField2 = 4;
inline constexpr int kOperator2 = 5;
inline constexpr int kValue2 = 6;
inline constexpr int kConnector = 7;
inline constexpr int kKey = 8;
inline constexpr int kPause = 9;
inline constexpr int kScreenListing = 10;
inline constexpr int kOutput = 11;
inline constexpr int kStart = 12;
inline constexpr int kScreenList = 13;
inline constexpr int kPrintList = 14;
inline constexpr int kFillCount = 15;
inline constexpr int kFillAsk = 16;
inline constexpr int kFillTest = 17;
inline constexpr int kLastPlain = 14;
inline constexpr int kLastFill = 17;
}  // namespace search_field

// The form at program start: fields 8 to 14 from control lines 37 to 43
// (a key letter that is not a key's is "C"), the rest empty.
SearchFormValues InitialSearchForm(const ControlFile& control);
// Fields 15 to 17 as every fill-mode opening starts them.
void ResetFillFields(SearchFormValues& form);

// The operator table and the number (1 to 9) of an operator text; any
// other text, the empty one too, is 1 ("=$").
inline constexpr std::string_view kOperatorTable = "=$.<$.>$.$$.=#.<#.>#.~#.~$";
int OperatorNumber(std::string_view text);

// Field n of `record` as the search reads it (91: the latest call date).
std::string SearchFieldText(std::string_view record, int n);

// The condition field that no record field has: any of the client's
// three phones, compared in standard form (E.164) through the number keys
// of the calling records beside the client file (X.CAL), so a number
// written in any way finds the client. "~$" and "~#" select the clients
// without it; every other operator those with it.
inline constexpr int kAnyPhoneField = 96;

struct SearchCondition {
  int field = 0;
  int op = 1;
  std::string value;  // upper-cased
  // kAnyPhoneField: the account keys whose phones include the value's
  // number, sorted (FindPhoneConditions fills them).
  std::vector<std::string> phone_accounts;
  bool InForce() const { return field != 0 && !value.empty(); }
};

// The tests of one search.
struct SearchTest {
  SearchCondition first, second;
  bool either = false;  // connector "O"
  int list_field = 0;   // 0: no search list
  std::vector<std::string> list_values;
};

// The conditions of the form (values trimmed of trailing blanks and
// upper-cased; condition 2 only in force with condition 1).
SearchTest TestOfForm(const SearchFormValues& form);
// The values of a typed search list: its first character separates them.
std::vector<std::string> SplitSearchList(std::string_view typed);
// A field number the conditions or the search list name that no field
// has (outside 1 to 95, kAnyPhoneField allowed for a condition); 0 when
// all are sound.
int BadTestField(const SearchTest& test);
// Reads the number of each phone condition in force (in the region of
// CALLING.DAT beside `client_file_path`) and looks up the clients that
// have it on the calling records' number keys. "" when done, else what
// stops the search: a value that is not a valid number, or calling
// records that are missing or cannot be read.
std::string FindPhoneConditions(RecordManager& rm, const std::string& client_file_path,
                                SearchTest& test);
bool ConditionHolds(const SearchCondition& c, std::string_view record);
// Whether the client of `record` is selected.
bool Selects(const SearchTest& test, std::string_view record);

// One item of a field list: a field and the characters of it that count.
struct ListItem {
  int field = 0;
  int width = 0;
};
// A field list "x,x/y,...": nullopt at the first item whose field is not
// 1 to 95, whose width is beyond the field's, or that is not a number.
// Empty items are passed over.
std::optional<std::vector<ListItem>> ParseFieldList(std::string_view text);

// The first `item.width` characters of the item's field.
std::string ItemText(const ListItem& item, std::string_view record);
// The screen listing's line: every item and the character 179, cut to 79.
std::string ScreenListLine(const std::vector<ListItem>& items, std::string_view record);
// The report's line: every item and a blank.
std::string ReportLine(const std::vector<ListItem>& items, std::string_view record);
// The report's column line: each field's name (its line in FIELDS.LST up
// to its first "_", or without the field number at its end), fitted to
// the item's width, and a blank.
std::string ColumnLine(const std::vector<ListItem>& items, const FieldsList& names);
// The short ASCII line: every item and ",".
std::string AsciiListLine(const std::vector<ListItem>& items, std::string_view record);

// The custom search report's heading: the title line, then the rule, the
// column line and the rule, 79 or 131 columns wide (`wide` tells which).
struct SearchHeading {
  std::vector<std::string> lines;
  bool wide = false;
};
SearchHeading SearchReportHeading(std::string_view today_display, std::string_view key_name,
                                  int page, std::string_view column_line);
// A report line as it is printed: whole below 80 characters, else its
// first 131.
std::string PrintedReportLine(std::string_view line);

// The global-change actions, numbered by their letters in "RCEMALS".
enum class ChangeAction { kReplace = 1, kClear, kExchange, kMove, kAppend, kLabel, kSubtract };
inline constexpr std::string_view kChangeLetters = "RCEMALS";

struct GlobalChange {
  ChangeAction action = ChangeAction::kReplace;
  int a = 0;
  int b = 0;
  std::string text;   // padded with blanks and cut to field a's width
  bool left = false;  // Append: at the left
};

enum class ChangeOutcome { kStore, kDelete, kNothing };
// Applies `change` to the values of one client (trimmed, as the edit copy
// holds them). The account key (field 95) is the client's identity and
// never changes. Clear of 1 to 95 with `clear_deletes` asks for deletion
// instead; Subtract without an occurrence asks for nothing.
ChangeOutcome ApplyGlobalChange(const GlobalChange& change, bool clear_deletes, FieldValues& v);

}  // namespace orv
