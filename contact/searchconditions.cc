/*
 * Decides which clients a search selects, how a selected client is written out, and what a global
 * change does to its values. Form values become a SearchTest through TestOfForm; BadTestField and
 * FindPhoneConditions check and complete it, and Selects then judges one record at a time. Field
 * lists are parsed once into ListItems, which the line builders share so that columns and data
 * keep the same widths. ApplyGlobalChange works on an edit copy and reports whether to store it,
 * delete the client or do nothing.
 */
#include "contact/searchconditions.h"

#include <algorithm>
#include <cstdlib>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "formats/text.h"
#include "print/addresslabel.h"

namespace orv {
namespace {

constexpr int kFirstDefaultField = search_field::kKey;
constexpr int kFirstDefaultLine = kControlSearchKey;
constexpr size_t kScreenLineWidth = 79;
constexpr size_t kNarrowRule = 79;
constexpr size_t kWideRule = 131;
constexpr size_t kNarrowLimit = 80;
constexpr char kListBar = '\xB3';  // the character 179

bool IsStoredOrSearchField(int n) { return n >= 1 && n <= kFieldCount; }

// Sets `ok` to whether the trimmed text is made of digits alone. More than three digits give 0
// with `ok` still true: the callers refuse anything below 1, and atoi is kept from numbers too
// large for an int.
int ItemNumber(std::string_view text, bool& ok) {
  const std::string t = Trim(text);
  ok = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  return ok && t.size() <= 3 ? std::atoi(t.c_str()) : 0;
}

// The first `n` characters of `s` (all of it when shorter).
std::string_view Head(std::string_view s, size_t n) { return s.substr(0, std::min(n, s.size())); }

}  // namespace

SearchFormValues InitialSearchForm(const ControlFile& control) {
  SearchFormValues form{};
  for (int n = kFirstDefaultField; n <= search_field::kLastPlain; ++n) {
    form[static_cast<size_t>(n)] =
        TrimRight(control.Line(kFirstDefaultLine + n - kFirstDefaultField));
  }
  std::string& key = form[search_field::kKey];
  // Fitting to one character guarantees that key[0] exists even when the control line is empty; a
  // blank or unknown letter then falls back to "C".
  key = FitWidth(UpperAscii(key), 1);
  if (key == " " || std::string_view("CAZPTD").find(key[0]) == std::string_view::npos) key = "C";
  for (int n : {search_field::kPause, search_field::kScreenListing, search_field::kOutput,
                search_field::kStart}) {
    std::string& v = form[static_cast<size_t>(n)];
    // Cut to one character first, then trimmed, so "Yes" becomes "Y" and a blank becomes the empty
    // string.
    v = TrimRight(FitWidth(UpperAscii(v), 1));
  }
  for (int n : {search_field::kScreenList, search_field::kPrintList}) {
    std::string& v = form[static_cast<size_t>(n)];
    v = TrimRight(FitWidth(v, 34));
  }
  ResetFillFields(form);
  return form;
}

void ResetFillFields(SearchFormValues& form) {
  form[search_field::kFillCount] = "0";
  form[search_field::kFillAsk] = "N";
  form[search_field::kFillTest] = "Y";
}

int OperatorNumber(std::string_view text) {
  if (text.size() == 2) {
    // Entries are two characters and a dot, hence the step of 3: ">$" stands at index 6, and 6 / 3
    // + 1 is operator 3.
    for (size_t i = 0; i + 2 <= kOperatorTable.size(); i += 3) {
      if (kOperatorTable.substr(i, 2) == text) return static_cast<int>(i / 3) + 1;
    }
  }
  return 1;
}

std::string SearchFieldText(std::string_view record, int n) {
  if (n != field::kSearchValue) return GetField(record, n);
  const int count = HistoryCountValue(record);
  if (count == 0) return std::string(8, ' ');
  // The history count points at the newest line: with a count of 2 it is kFirstHistoryField + 1.
  return FitWidth(GetField(record, kFirstHistoryField + count - 1), 8);
}

SearchTest TestOfForm(const SearchFormValues& form) {
  auto condition = [&](int f, int op, int value) {
    SearchCondition c;
    c.field = static_cast<int>(LeadingValue(form[static_cast<size_t>(f)]));
    c.op = OperatorNumber(form[static_cast<size_t>(op)]);
    c.value = UpperAscii(form[static_cast<size_t>(value)]);
    return c;
  };
  SearchTest t;
  t.first = condition(search_field::kField1, search_field::kOperator1, search_field::kValue1);
  t.second = condition(search_field::kField2, search_field::kOperator2, search_field::kValue2);
  // Condition 2 is reset when condition 1 is not in force; otherwise it would still filter clients
  // under the "A" connector.
  if (!t.first.InForce()) t.second = SearchCondition{};
  t.either = UpperAscii(Trim(form[search_field::kConnector])) == "O";
  return t;
}

// ",SMITH,JONES" gives SMITH and JONES. Two separators in a row, or one at the end, give an empty
// value, and an empty value is found in every field. Nothing typed gives no values.
std::vector<std::string> SplitSearchList(std::string_view typed) {
  std::vector<std::string> values;
  if (typed.empty()) return values;
  const char separator = typed[0];
  std::string_view rest = typed.substr(1);
  for (;;) {
    const size_t at = rest.find(separator);
    values.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest = rest.substr(at + 1);
  }
  return values;
}

// Conditions are looked at before the search list, and the first bad number is returned.
// kAnyPhoneField is accepted for a condition only, since Selects reads the list field straight
// from the record.
int BadTestField(const SearchTest& test) {
  for (const SearchCondition* c : {&test.first, &test.second}) {
    if (c->InForce() && !IsStoredOrSearchField(c->field) && c->field != kAnyPhoneField) {
      return c->field;
    }
  }
  if (test.list_field != 0 && !IsStoredOrSearchField(test.list_field)) return test.list_field;
  return 0;
}

// Must run before Selects when a condition names kAnyPhoneField, because ConditionHolds looks only
// at phone_accounts for it. Stops at the first condition that fails.
std::string FindPhoneConditions(RecordManager& rm, const std::string& client_file_path,
                                SearchTest& test) {
  const calling::CallingPaths paths = calling::CallingPaths::Beside(client_file_path);
  std::optional<calling::CallingSettings> settings;
  for (SearchCondition* c : {&test.first, &test.second}) {
    if (!c->InForce() || c->field != kAnyPhoneField) continue;
    // Loaded at the first phone condition and reused for the second; a search without one does not
    // read the settings.
    if (!settings) settings = calling::CallingSettings::Load(paths.settings, nullptr);
    const calling::CallingNumber number =
        calling::NormaliseNumber(c->value, "", settings->default_region);
    if (!number.valid) return "Not a Valid Phone Number: " + TrimRight(c->value) + "--";
    // Tested before OpenOrMake, so that a missing side file ends in this message and does not
    // reach that call.
    if (!RecordFileExists(rm, paths.side_file)) {
      return "No Phone Keys (X.CAL) Beside the Client File: orvautil phones makes them--";
    }
    calling::CallingFile side(rm);
    if (const int st = side.OpenOrMake(paths.side_file); st != rm::kOk) {
      return "Phone Keys Not Readable (" + std::to_string(st) + ")--";
    }
    c->phone_accounts = side.FindNumber(number.e164);
    side.Close();
    // ConditionHolds uses a binary search on these keys, which needs them sorted.
    std::sort(c->phone_accounts.begin(), c->phone_accounts.end());
  }
  return "";
}

// A condition not in force holds for every record. Field text is upper-cased here and the value
// was upper-cased in TestOfForm, so letter case does not count.
bool ConditionHolds(const SearchCondition& c, std::string_view record) {
  if (!c.InForce()) return true;
  if (c.field == kAnyPhoneField) {
    const bool has = std::binary_search(c.phone_accounts.begin(), c.phone_accounts.end(),
                                        TrimRight(GetField(record, field::kAccountKey)));
    // Operators 8 and 9 are "~#" and "~$"; the rest all ask for clients that have the number.
    return c.op == 8 || c.op == 9 ? !has : has;
  }
  const std::string f = UpperAscii(SearchFieldText(record, c.field));
  const std::string_view v = c.value;
  // The ordered text operators compare only as many characters as the value has: for "<$" with
  // "RF", a field "RETAIL" counts as "RE" and passes.
  const std::string_view head = Head(f, v.size());
  switch (c.op) {
    case 2:
      return head.compare(v) <= 0;
    case 3:
      return head.compare(v) >= 0;
    case 4:
      return f.find(v) != std::string::npos;
    case 5:
      return LeadingValue(f) == LeadingValue(v);
    case 6:
      return LeadingValue(f) <= LeadingValue(v);
    case 7:
      return LeadingValue(f) >= LeadingValue(v);
    case 8:
      return LeadingValue(f) != LeadingValue(v);
    case 9:
      return f.find(v) == std::string::npos;
    default:
      return head == v;
  }
}

// As a missing condition holds, "O" with condition 1 alone selects every client. The search list
// is a further requirement on top of the conditions; with a list field set but no values, no
// client passes.
bool Selects(const SearchTest& test, std::string_view record) {
  const bool one = ConditionHolds(test.first, record);
  const bool two = ConditionHolds(test.second, record);
  if (!(test.either ? one || two : one && two)) return false;
  if (test.list_field == 0) return true;
  // Neither side is upper-cased, so list values match in the case typed, anywhere in the field.
  const std::string f = SearchFieldText(record, test.list_field);
  return std::any_of(test.list_values.begin(), test.list_values.end(),
                     [&](const std::string& v) { return f.find(v) != std::string::npos; });
}

// "1/20,14" gives field 1 cut to 20 characters and field 14 at its full width. One bad item
// refuses the whole list, while an empty list is valid and has no items.
std::optional<std::vector<ListItem>> ParseFieldList(std::string_view text) {
  std::vector<ListItem> items;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    // The last item needs its own case: npos + 1 wraps to 0, which would leave `rest` unchanged
    // and the loop without an end.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (Trim(part).empty()) continue;
    const size_t slash = part.find('/');
    bool ok = false;
    ListItem item;
    item.field = ItemNumber(part.substr(0, slash), ok);
    if (!ok || item.field < 1 || item.field > kFieldCount) return std::nullopt;
    const int full = Field(item.field).width;
    item.width = full;
    if (slash != std::string_view::npos) {
      item.width = ItemNumber(part.substr(slash + 1), ok);
      if (!ok || item.width < 1 || item.width > full) return std::nullopt;
    }
    items.push_back(item);
  }
  return items;
}

std::string ItemText(const ListItem& item, std::string_view record) {
  return FitWidth(SearchFieldText(record, item.field), static_cast<size_t>(item.width));
}

std::string ScreenListLine(const std::vector<ListItem>& items, std::string_view record) {
  std::string line;
  for (const ListItem& item : items) line += ItemText(item, record) + kListBar;
  // The cut goes by characters, so it may fall inside an item and drop its bar.
  if (line.size() > kScreenLineWidth) line.resize(kScreenLineWidth);
  return line;
}

std::string ReportLine(const std::vector<ListItem>& items, std::string_view record) {
  std::string line;
  for (const ListItem& item : items) line += ItemText(item, record) + ' ';
  return line;
}

// Each name takes its item's width and a blank, exactly as ReportLine does for the data, so
// headings stand above their columns.
std::string ColumnLine(const std::vector<ListItem>& items, const FieldsList& names) {
  std::string line;
  for (const ListItem& item : items) {
    // A name ends at its first "_", or else before the field number in
    // the last two columns of its line.
    std::string name = names.NameOfField(item.field);
    const size_t bar = name.find('_');
    if (bar != std::string::npos) {
      name.resize(bar);
    } else {
      // The size test keeps a line shorter than two characters from wrapping the unsigned
      // subtraction.
      name = TrimRight(name.substr(0, name.size() >= 2 ? name.size() - 2 : 0));
    }
    line += FitWidth(name, static_cast<size_t>(item.width)) + ' ';
  }
  return line;
}

std::string AsciiListLine(const std::vector<ListItem>& items, std::string_view record) {
  std::string line;
  for (const ListItem& item : items) line += ItemText(item, record) + ',';
  return line;
}

SearchHeading SearchReportHeading(std::string_view today_display, std::string_view key_name,
                                  int page, std::string_view column_line) {
  SearchHeading h;
  h.lines.push_back("Custom Search Report as of: " + std::string(today_display) +
                    "    By Key: " + std::string(key_name) + "  Page: " + PrintNumber(page));
  // Column and report lines built from the same items have equal length, so PrintedReportLine
  // makes the same choice between narrow and wide. A 41-character line gets the rule of 79, one of
  // 80 gets 131.
  h.wide = column_line.size() >= kNarrowLimit;
  const size_t width = h.wide ? kWideRule : kNarrowRule;
  h.lines.emplace_back(width, '=');
  h.lines.emplace_back(Head(column_line, h.wide ? kWideRule : column_line.size()));
  h.lines.emplace_back(width, '=');
  return h;
}

std::string PrintedReportLine(std::string_view line) {
  return std::string(line.size() < kNarrowLimit ? line : Head(line, kWideRule));
}

ChangeOutcome ApplyGlobalChange(const GlobalChange& change, bool clear_deletes, FieldValues& v) {
  auto width = [](int n) { return static_cast<size_t>(Field(n).width); };
  // Every write to the values goes through here: the account key is passed over, and the text is
  // cut to the receiving field's width and trimmed.
  auto set = [&](int n, std::string_view value) {
    if (n == field::kAccountKey || n < 1 || n > kFieldCount) return;
    v[static_cast<size_t>(n)] = TrimRight(Head(value, width(n)));
  };
  const int a = change.a;
  const int b = change.b;
  switch (change.action) {
    case ChangeAction::kReplace:
      set(a, change.text);
      break;
    case ChangeAction::kClear: {
      // The order of the two numbers does not matter: 4,1 clears the same fields as 1,4.
      const int from = std::min(a, b), to = std::max(a, b);
      // Decided before any value is emptied, so `v` is unchanged when deletion is asked for.
      if (from == 1 && to == kFieldCount && clear_deletes) return ChangeOutcome::kDelete;
      for (int n = from; n <= to; ++n) set(n, "");
      break;
    }
    case ChangeAction::kExchange: {
      // Refused as a whole, since the write to the key would be passed over while the other field
      // was overwritten and its value lost.
      if (a == field::kAccountKey || b == field::kAccountKey) return ChangeOutcome::kNothing;
      // A copy, because the next write replaces field a before its old value goes into field b.
      const std::string old_a = v[static_cast<size_t>(a)];
      set(a, v[static_cast<size_t>(b)]);
      set(b, old_a);
      break;
    }
    case ChangeAction::kMove:
      set(b, v[static_cast<size_t>(a)]);
      break;
    case ChangeAction::kAppend: {
      // At the left the padding must go, or it would push the field's own text out: "Big " before
      // "Retail" gives "BigRetail". At the right the text is used as typed, so the leading blank
      // of " Store" stays and gives "Retail Store".
      const std::string text = TrimRight(change.text);
      const std::string field = TrimRight(v[static_cast<size_t>(a)]);
      set(a, change.left ? text + field : field + change.text);
      break;
    }
    case ChangeAction::kLabel: {
      const std::vector<std::string> lines =
          AddressLabelLines(v, field::kAddress1, field::kCountry1, ZipForm::kFiveDashFour);
      set(field::kLabelFirst, v[field::kContact1]);
      // Positions beyond the lines returned are emptied, so an earlier, longer label leaves
      // nothing behind.
      for (int i = 0; i < 4; ++i) {
        set(field::kLabelFirst + 1 + i, i < static_cast<int>(lines.size()) ? lines[i] : "");
      }
      set(field::kAddressChoice, "L");
      break;
    }
    case ChangeAction::kSubtract: {
      const std::string text = TrimRight(change.text);
      const std::string& field = v[static_cast<size_t>(a)];
      // The text arrives padded with blanks and is trimmed to be found. An empty text would match
      // at position 0, so it counts as no occurrence. Only the first occurrence is removed:
      // "Retail" without "tai" is "Rel".
      const size_t at = text.empty() ? std::string::npos : field.find(text);
      if (at == std::string::npos) return ChangeOutcome::kNothing;
      set(a, field.substr(0, at) + field.substr(at + text.size()));
      break;
    }
  }
  return ChangeOutcome::kStore;
}

}  // namespace orv
