#include "exchange/clientexchange.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "exchange/importjournal.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "store/batchwriter.h"

namespace orv {
namespace {

constexpr int kMemoLines = field::kMemoLast - field::kMemoFirst + 1;

// Lower-case ASCII letters and digits only: "Zip Code", "zip_code" and
// "ZIPCODE" are one word, whatever the locale.
std::string Folded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    }
  }
  return out;
}

// Client text (code page 437) as the UTF-8 of reports and messages.
std::string Shown(std::string_view client_text) { return Cp437ToUtf8(client_text); }

// How sure a header guess is (ExchangeFieldNames::GuessWithRank).
constexpr int kOwnName = 0;
constexpr int kUsualWord = 1;
constexpr int kLooseWord = 2;     // a word that often means the field, not always
constexpr int kSecondChoice = 3;  // the field of the second address, a home phone, ...
constexpr int kWordInside = 4;

struct HeaderWord {
  std::string_view folded;
  int target;
  int rank;
};

// The words other tools use for the client fields (folded): spreadsheets,
// Outlook's CSV export, Google Contacts' (both of its forms) and mail
// clients' address books.
// clang-format off
constexpr HeaderWord kHeaderWords[] = {
    {"company", 1, kUsualWord}, {"companyname", 1, kUsualWord}, {"organization", 1, kUsualWord},
    {"organisation", 1, kUsualWord}, {"organizationname", 1, kUsualWord},
    {"organization1name", 1, kUsualWord}, {"org", 1, kUsualWord}, {"firm", 1, kUsualWord},
    {"client", 1, kUsualWord}, {"clientname", 1, kUsualWord}, {"customer", 1, kUsualWord},
    {"customername", 1, kUsualWord}, {"accountname", 1, kUsualWord},
    {"name", 1, kLooseWord},
    {"firstname", kFirstNameTarget, kUsualWord}, {"givenname", kFirstNameTarget, kUsualWord},
    {"first", kFirstNameTarget, kLooseWord}, {"forename", kFirstNameTarget, kUsualWord},
    {"lastname", kLastNameTarget, kUsualWord}, {"familyname", kLastNameTarget, kUsualWord},
    {"surname", kLastNameTarget, kUsualWord}, {"last", kLastNameTarget, kLooseWord},
    {"businessphone", 2, kUsualWord}, {"workphone", 2, kUsualWord}, {"officephone", 2, kUsualWord},
    {"phone1", 2, kUsualWord}, {"phone1value", 2, kUsualWord}, {"phone", 2, kLooseWord},
    {"telephone", 2, kLooseWord}, {"tel", 2, kLooseWord}, {"primaryphone", 2, kLooseWord},
    {"phonenumber", 2, kLooseWord}, {"companymainphone", 2, kSecondChoice},
    {"ext", 3, kUsualWord}, {"extension", 3, kUsualWord}, {"phoneext", 3, kUsualWord},
    {"phoneextension", 3, kUsualWord},
    {"contact", 4, kUsualWord}, {"contactname", 4, kUsualWord}, {"contactperson", 4, kUsualWord},
    {"fullname", 4, kUsualWord}, {"displayname", 4, kUsualWord},
    {"jobtitle", 5, kUsualWord}, {"organizationtitle", 5, kUsualWord},
    {"organization1title", 5, kUsualWord}, {"position", 5, kUsualWord}, {"title", 5, kLooseWord},
    {"phone2", 6, kUsualWord}, {"phone2value", 6, kUsualWord}, {"mobile", 6, kUsualWord},
    {"mobilephone", 6, kUsualWord}, {"mobilenumber", 6, kUsualWord}, {"cell", 6, kUsualWord},
    {"cellphone", 6, kUsualWord}, {"homephone", 6, kLooseWord}, {"otherphone", 6, kSecondChoice},
    {"businessphone2", 6, kSecondChoice},
    {"contact2", 8, kUsualWord},
    {"fax", 10, kUsualWord}, {"faxnumber", 10, kUsualWord}, {"businessfax", 10, kUsualWord},
    {"phone3", 10, kUsualWord}, {"phone3value", 10, kUsualWord}, {"homefax", 10, kSecondChoice},
    {"otherfax", 10, kSecondChoice},
    {"accountnumber", 12, kUsualWord}, {"accountno", 12, kUsualWord}, {"acct", 12, kUsualWord},
    {"customerid", 12, kUsualWord}, {"customernumber", 12, kUsualWord}, {"id", 12, kLooseWord},
    {"account", 12, kLooseWord},
    {"priority", 13, kUsualWord}, {"type", 14, kLooseWord}, {"category", 14, kLooseWord},
    {"clienttype", 14, kUsualWord},
    {"street", 21, kUsualWord}, {"streetaddress", 21, kUsualWord}, {"address1", 21, kUsualWord},
    {"addressline1", 21, kUsualWord}, {"street1", 21, kUsualWord}, {"businessstreet", 21, kUsualWord},
    {"workstreet", 21, kUsualWord}, {"workaddress", 21, kUsualWord},
    {"address1street", 21, kUsualWord}, {"address", 21, kLooseWord},
    {"homestreet", 21, kSecondChoice}, {"homeaddress", 21, kSecondChoice},
    {"address2", 22, kUsualWord}, {"addressline2", 22, kUsualWord}, {"street2", 22, kUsualWord},
    {"businessstreet2", 22, kUsualWord}, {"address1extendedaddress", 22, kUsualWord},
    {"homestreet2", 22, kSecondChoice},
    {"city", 23, kUsualWord}, {"town", 23, kUsualWord}, {"businesscity", 23, kUsualWord},
    {"workcity", 23, kUsualWord}, {"address1city", 23, kUsualWord}, {"homecity", 23, kSecondChoice},
    {"state", 24, kUsualWord}, {"province", 24, kUsualWord}, {"region", 24, kUsualWord},
    {"county", 24, kUsualWord}, {"stateprovince", 24, kUsualWord}, {"businessstate", 24, kUsualWord},
    {"workstate", 24, kUsualWord}, {"address1region", 24, kUsualWord},
    {"homestate", 24, kSecondChoice},
    {"zip", 25, kUsualWord}, {"zipcode", 25, kUsualWord}, {"postalcode", 25, kUsualWord},
    {"postcode", 25, kUsualWord}, {"businesspostalcode", 25, kUsualWord}, {"workzip", 25, kUsualWord},
    {"workzipcode", 25, kUsualWord}, {"address1postalcode", 25, kUsualWord},
    {"homepostalcode", 25, kSecondChoice}, {"homezip", 25, kSecondChoice},
    {"address2street", 26, kUsualWord}, {"address2extendedaddress", 27, kUsualWord},
    {"address2city", 28, kUsualWord}, {"address2region", 29, kUsualWord},
    {"address2postalcode", 30, kUsualWord},
    {"country", 92, kUsualWord}, {"countryregion", 92, kUsualWord},
    {"businesscountry", 92, kUsualWord}, {"businesscountryregion", 92, kUsualWord},
    {"workcountry", 92, kUsualWord}, {"address1country", 92, kUsualWord},
    {"homecountry", 92, kSecondChoice}, {"homecountryregion", 92, kSecondChoice},
    {"address2country", 93, kUsualWord},
    {"recalldate", 42, kUsualWord}, {"followup", 42, kUsualWord}, {"followupdate", 42, kUsualWord},
    {"nextcall", 42, kUsualWord},
    {"notes", kMemoTarget, kUsualWord}, {"note", kMemoTarget, kUsualWord},
    {"memo", kMemoTarget, kUsualWord}, {"comments", kMemoTarget, kUsualWord},
    {"comment", kMemoTarget, kUsualWord}, {"description", kMemoTarget, kLooseWord},
};
// clang-format on

// A word inside a header, the last try ("Home City" is a city); a header
// that names a telephone is never taken for the company.
constexpr HeaderWord kWordsInside[] = {
    {"fax", 10, kWordInside},    {"mobile", 6, kWordInside}, {"zip", 25, kWordInside},
    {"postal", 25, kWordInside}, {"city", 23, kWordInside},  {"street", 21, kWordInside},
    {"company", 1, kWordInside},
};

// Headers that are known but fill no field, with the reason the template
// gives.
constexpr std::string_view kNoEmailField = "the client record has no e-mail field";

// Where a column goes when the field it means is filled from a surer
// column already: the like field of the second address, the next
// telephone, the contact when the company names the client.
int SecondChoiceOf(int target) {
  static constexpr std::pair<int, int> kNext[] = {
      {1, 4}, {2, 6}, {6, 10}, {21, 26}, {22, 27}, {23, 28}, {24, 29}, {25, 30}, {92, 93},
  };
  for (const auto& [from, to] : kNext) {
    if (from == target) return to;
  }
  return kSkipTarget;
}

std::string IsoFromKey(std::string_view key) {
  if (!IsKeyFormDate(key)) return std::string(key);
  const int yy = (key[0] - '0') * 10 + (key[1] - '0');
  return std::to_string(FullYear(yy)) + "-" + std::string(key.substr(3, 2)) + "-" +
         std::string(key.substr(6, 2));
}

// Splits memo text into its lines (CR LF, LF or CR).
std::vector<std::string> MemoLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  for (std::string& line : lines) line = TrimRight(line);
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The memo lines a text flows over: each of its lines wrapped at words to
// the memo line's width. What does not fit the sixteen lines goes into
// `*rest`.
std::vector<std::string> FlowMemo(std::string_view text, std::vector<std::string>* rest) {
  std::vector<std::string> lines;
  for (const std::string& line : MemoLines(text)) {
    const size_t width = static_cast<size_t>(Field(field::kMemoFirst).width);
    if (line.size() <= width) {
      lines.push_back(line);
      continue;
    }
    for (std::string& part : WrapWords(line, width)) lines.push_back(std::move(part));
  }
  if (lines.size() > static_cast<size_t>(kMemoLines)) {
    rest->assign(lines.begin() + kMemoLines, lines.end());
    lines.resize(kMemoLines);
  }
  return lines;
}

bool IsPhoneField(int target) {
  return target == field::kPhone1 || target == field::kPhone2 || target == field::kPhone3;
}

// A telephone number without the blanks, brackets, dots, dashes and
// slashes that only group its digits.
std::string CompactPhone(std::string_view number) {
  std::string out;
  for (char c : number) {
    if (c != ' ' && c != '(' && c != ')' && c != '.' && c != '-' && c != '/') out += c;
  }
  return out;
}

// The first and last name columns made into the client name ("Last;First",
// the name field's form for a person) or, when the row names a company,
// into Contact 1 ("First Last") where the row gives no contact.
std::vector<std::pair<int, std::string>> WithNamesCombined(
    const std::vector<std::pair<int, std::string>>& values) {
  std::string first, last, company, contact;
  bool parts = false, contact_given = false;
  std::vector<std::pair<int, std::string>> out;
  for (const auto& [target, value] : values) {
    if (target == kFirstNameTarget || target == kLastNameTarget) {
      (target == kFirstNameTarget ? first : last) = Trim(value);
      parts = true;
      continue;
    }
    if (target == field::kName) company = Trim(value);
    if (target == field::kContact1) contact_given = !Trim(value).empty();
    out.emplace_back(target, value);
  }
  if (!parts || (first.empty() && last.empty())) return out;
  if (!company.empty()) {
    if (!contact_given) {
      std::erase_if(out, [](const auto& v) { return v.first == field::kContact1; });
      out.emplace_back(field::kContact1, Trim(first + " " + last));
    }
    return out;
  }
  const std::string person = last.empty() ? first : first.empty() ? last : last + ";" + first;
  std::erase_if(out, [](const auto& v) { return v.first == field::kName; });
  out.emplace(out.begin(), field::kName, person);
  return out;
}

}  // namespace

ExchangeFieldNames::ExchangeFieldNames(const std::optional<FieldsList>& list,
                                       const ControlFile* control)
    : names_(kFieldCount + 1), labels_(kFieldCount + 1) {
  if (list) {
    for (int line = 1; line <= FieldsList::kLines; ++line) {
      const int n = list->FieldOfLine(line);
      if (n < 1 || n > kFieldCount || !Field(n).Stored() || !names_[n].empty()) continue;
      const std::string& text = list->Names()[static_cast<size_t>(line - 1)];
      names_[n] = Trim(text.substr(0, text.size() >= 2 ? text.size() - 2 : 0));
      if (names_[n].empty()) continue;
      listed_.push_back(n);
    }
  }
  if (listed_.empty()) {
    for (int n = 1; n <= kFieldCount; ++n) {
      if (Field(n).Stored()) listed_.push_back(n);
    }
  }
  if (!control) return;
  // A label is used only where it names one field alone: a header that
  // could mean two fields would not come back to the one it left.
  std::vector<std::string> taken = {"memo", "skip", "firstname", "lastname"};
  for (int n = 1; n <= kFieldCount; ++n) taken.push_back(Folded(names_[n]));
  std::vector<std::string> labels;
  for (int n = field::kCustomFirst; n <= field::kCustomLast; ++n) {
    labels.push_back(Trim(control->Line(kControlCustomFieldLabel + 2 * (n - field::kCustomFirst))));
  }
  for (int n = field::kCustomFirst; n <= field::kCustomLast; ++n) {
    const std::string& label = labels[static_cast<size_t>(n - field::kCustomFirst)];
    const std::string folded = Folded(label);
    if (folded.empty() || std::count(taken.begin(), taken.end(), folded) > 0) continue;
    if (std::count_if(labels.begin(), labels.end(),
                      [&](const std::string& l) { return Folded(l) == folded; }) > 1) {
      continue;
    }
    labels_[n] = label;
  }
}

std::string ExchangeFieldNames::NameOf(int target) const {
  if (target == kMemoTarget) return "Memo";
  if (target == kFirstNameTarget) return "First Name";
  if (target == kLastNameTarget) return "Last Name";
  if (target >= 1 && target <= kFieldCount) {
    if (!labels_[target].empty()) return labels_[target];
    if (!names_[target].empty()) return names_[target];
  }
  return "Field " + std::to_string(target);
}

std::optional<int> ExchangeFieldNames::Named(std::string_view folded) const {
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!labels_[n].empty() && Folded(labels_[n]) == folded) return n;
  }
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!names_[n].empty() && Folded(names_[n]) == folded) return n;
  }
  return std::nullopt;
}

std::optional<int> ExchangeFieldNames::Parse(std::string_view text) const {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const std::string folded = Folded(t);
  if (folded == "memo") return kMemoTarget;
  if (folded == "skip") return kSkipTarget;
  if (folded == "firstname") return kFirstNameTarget;
  if (folded == "lastname") return kLastNameTarget;
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = t.size() <= 2 ? std::stoi(t) : -1;
    if (n >= 1 && n <= kFieldCount && Field(n).Stored()) return n;
    return std::nullopt;
  }
  return Named(folded);
}

std::pair<int, int> ExchangeFieldNames::GuessWithRank(std::string_view header) const {
  const std::string folded = Folded(header);
  if (folded.empty()) return {kSkipTarget, kWordInside};
  if (const auto n = Named(folded)) return {*n, kOwnName};
  if (folded == "memo") return {kMemoTarget, kOwnName};
  for (const HeaderWord& w : kHeaderWords) {
    if (w.folded == folded) return {w.target, w.rank};
  }
  if (folded.find("email") != std::string::npos) return {kSkipTarget, kWordInside};
  const bool phone = folded.find("phone") != std::string::npos;
  for (const HeaderWord& w : kWordsInside) {
    if (folded.find(w.folded) != std::string::npos && !(phone && w.target == field::kName)) {
      return {w.target, w.rank};
    }
  }
  return {kSkipTarget, kWordInside};
}

int ExchangeFieldNames::Guess(std::string_view header) const { return GuessWithRank(header).first; }

std::optional<std::vector<ColumnMapping>> ParseColumnMap(std::string_view text,
                                                         const ExchangeFieldNames& names,
                                                         std::string* error) {
  std::vector<ColumnMapping> map;
  int number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const size_t eq = line.rfind(" = ");
    if (eq == std::string::npos) {
      *error = "map line " + std::to_string(number) + ": expected COLUMN = FIELD";
      return std::nullopt;
    }
    const auto target = names.Parse(line.substr(eq + 3));
    if (!target) {
      *error = "map line " + std::to_string(number) + ": no client field \"" +
               Trim(line.substr(eq + 3)) +
               "\" (a number 1-95, a field name, memo, first name, last name or skip)";
      return std::nullopt;
    }
    map.push_back({Trim(line.substr(0, eq)), *target});
  }
  return map;
}

std::string ColumnMapTemplate(const std::vector<std::string>& header,
                              const ExchangeFieldNames& names) {
  // The surest guesses choose first; a column whose field is taken tries
  // that field's second choice.
  struct Column {
    int target;
    int rank;
    std::string note;
  };
  std::vector<Column> columns;
  std::vector<size_t> order;
  for (const std::string& column : header) {
    const auto [target, rank] = names.GuessWithRank(column);
    columns.push_back({target, rank, ""});
    order.push_back(order.size());
    if (target == kSkipTarget && Folded(column).find("email") != std::string::npos) {
      columns.back().note = std::string(kNoEmailField);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return columns[a].rank < columns[b].rank; });
  std::map<int, size_t> filled_by;
  for (size_t i : order) {
    Column& c = columns[i];
    const int wanted = c.target;
    while (c.target != kSkipTarget && filled_by.count(c.target) > 0) {
      c.target = SecondChoiceOf(c.target);
    }
    if (wanted != kSkipTarget && c.target == kSkipTarget) {
      c.note = names.NameOf(wanted) + " is filled from " + Trim(header[filled_by.at(wanted)]);
    }
    if (c.target != kSkipTarget) filled_by[c.target] = i;
  }
  std::string out =
      "# Column map for orvautil import-csv: one line per column, COLUMN = FIELD.\n"
      "# FIELD is a client field (its number 1-95 or its name), memo (the memo\n"
      "# pages, one line each), first name or last name (the client name made of\n"
      "# the two as \"Last;First\", or Contact 1 where a column names the company)\n"
      "# or skip. The fields below are guesses: check them.\n";
  for (size_t i = 0; i < header.size(); ++i) {
    const Column& c = columns[i];
    std::string used = c.target == kSkipTarget
                           ? "not used" + (c.note.empty() ? "" : " (" + c.note + ")")
                           : Shown(names.NameOf(c.target));
    // Another tool's column of the same name may hold longer words
    // ("Normal" for a priority): a narrow field says how narrow it is.
    if (c.target >= 1 && c.target <= kFieldCount && Field(c.target).width <= 4) {
      const bool state = c.target == field::kAddress1 + kAddressState ||
                         c.target == field::kAddress2 + kAddressState;
      used += " (" + std::to_string(Field(c.target).width) +
              (state ? " characters; a longer region is kept on the city or country line)"
                     : " characters: check that the values fit)");
    }
    out += "# " + header[i] + ": " + used + "\n";
    std::string field;
    if (c.target == kSkipTarget) {
      field = "skip";
    } else if (c.target == kMemoTarget) {
      field = "memo";
    } else if (c.target == kFirstNameTarget) {
      field = "first name";
    } else if (c.target == kLastNameTarget) {
      field = "last name";
    } else {
      field = std::to_string(c.target);
    }
    out += Trim(header[i]) + " = " + field + "\n";
  }
  return out;
}

CheckedClient CheckIncoming(const IncomingClient& in, const ExchangeFieldNames& names,
                            bool keep_empty) {
  CheckedClient out;
  if (!in.refused.empty()) {
    out.refused = in.refused;
    return out;
  }
  out.warnings = in.warnings;
  auto refuse = [&](std::string why) {
    out.refused = std::move(why);
    out.fields.clear();
    out.regions.clear();
    return out;
  };
  const std::vector<std::pair<int, std::string>> values = WithNamesCombined(in.values);
  bool has_name_column = false, names_client = false;
  for (const auto& [target, value] : values) {
    // The field is named only where the row says something of it.
    const auto label = [&] { return Shown(names.NameOf(target)); };
    if (target == field::kName) {
      has_name_column = true;
      names_client = !Trim(value).empty();
    }
    if (target == kMemoTarget) {
      std::vector<std::string> rest;
      const std::vector<std::string> lines = FlowMemo(value, &rest);
      if (!rest.empty()) {
        std::string left_out;
        for (const std::string& line : rest) left_out += (left_out.empty() ? "" : " / ") + line;
        out.warnings.push_back("Memo: " + std::to_string(rest.size()) +
                               " more lines do not fit the " + std::to_string(kMemoLines) +
                               " memo lines and are left out: \"" + Shown(left_out) + "\"");
      }
      if (!keep_empty && lines.size() == 1 && lines[0].empty()) continue;
      for (int i = 0; i < kMemoLines; ++i) {
        out.fields.emplace_back(field::kMemoFirst + i,
                                i < static_cast<int>(lines.size()) ? lines[i] : "");
      }
      continue;
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
      return refuse(label() + " holds a line break");
    }
    std::string v = TrimRight(value);
    if (!keep_empty && v.empty()) continue;
    const int width = Field(target).width;
    if (target == field::kRecallDate && !v.empty()) {
      // The typed-date check lets day 0 through for the screens; no file
      // of another tool means a day 0.
      const DateCheck c = CheckDate(v, DateForm::kDisplay, "");
      if (c.bad || c.text.substr(3, 2) == "00") {
        return refuse(label() + " \"" + Shown(v) + "\" is not a date (1980-2079)");
      }
      v = c.text;
    } else if (static_cast<int>(v.size()) > width && (target == field::kAddress1 + kAddressState ||
                                                      target == field::kAddress2 + kAddressState)) {
      out.regions.emplace_back(target, Trim(v));
      continue;
    } else if (static_cast<int>(v.size()) > width && IsPhoneField(target) &&
               static_cast<int>(CompactPhone(v).size()) <= width) {
      // "+44 20 7946 0958" is the same number as "+442079460958".
      out.warnings.push_back(label() + " \"" + Shown(v) + "\" written as \"" +
                             Shown(CompactPhone(v)) + "\" to fit its " + std::to_string(width) +
                             " characters");
      v = CompactPhone(v);
    } else if (static_cast<int>(v.size()) > width) {
      return refuse(label() + " is " + std::to_string(v.size()) +
                    " characters long; the field holds " + std::to_string(width));
    }
    if (target >= kFirstHistoryField && target <= kLastHistoryField) out.sets_history = true;
    out.fields.emplace_back(target, v);
  }
  if (has_name_column && !names_client) {
    if (keep_empty) return refuse("the client name is empty");
    out.name_left_empty = true;
  }
  return out;
}

namespace {

// The account key a client is matched by: its account number, else its
// account key.
std::string MatchAccount(const CheckedClient& c) {
  std::string number, key;
  for (const auto& [n, v] : c.fields) {
    if (n == field::kAccountNumber) number = v;
    if (n == field::kAccountKey) key = v;
  }
  return number.empty() ? key : number;
}

std::string ValueOf(const CheckedClient& c, int n) {
  for (const auto& [f, v] : c.fields) {
    if (f == n) return v;
  }
  return "";
}

// The record image a checked row would be stored as, for the duplicate
// finder.
std::string CandidateImage(const CheckedClient& c) {
  std::string record = BlankClientRecord();
  for (const auto& [n, v] : c.fields) {
    SetField(record, n, n == field::kRecallDate ? RecallDateForKey(v, "").text : v);
  }
  return record;
}

std::string DuplicateText(const PossibleDuplicate& d) {
  // A client a dry run would add has no account key yet.
  const std::string who = d.account.empty() ? "a client this import adds" : Shown(d.account);
  return who + " (score " + std::to_string(d.score) + ": " + Shown(d.reasons) + ")";
}

// Finds the client a checked row means; kOk with the file on it,
// kKeyNotFound when there is none, kDuplicateKey when several fit. With
// MatchBy::kDuplicates `*found` says whom the finder matched.
int FindMatch(ClientFile& file, const CheckedClient& c, const ImportOptions& options,
              std::optional<PossibleDuplicate>* matched) {
  const MatchBy match = options.match;
  if (match == MatchBy::kNone) return rm::kKeyNotFound;
  if (match == MatchBy::kDuplicates) {
    if (!options.find_duplicate) return rm::kKeyNotFound;
    *matched = options.find_duplicate(CandidateImage(c));
    if (!*matched || (*matched)->score < options.duplicate_score) return rm::kKeyNotFound;
    file.set_key_number(1);
    return file.ReadByAccount((*matched)->account);
  }
  if (match == MatchBy::kAccount) {
    const std::string account = MatchAccount(c);
    if (account.empty()) return rm::kKeyNotFound;
    file.set_key_number(1);
    return file.ReadByAccount(account);
  }
  const std::string name = UpperAscii(ValueOf(c, field::kName));
  const std::string zip = ValueOf(c, field::kZip);
  if (name.empty()) return rm::kKeyNotFound;
  file.set_key_number(0);
  int st = file.CallClientFile(kClientSlot, rm::kGetGreaterOrEqual, 0, name, site::kFind);
  std::string found_position;
  int found = 0;
  for (; st == rm::kOk; st = file.CallClientFile(kClientSlot, rm::kGetNext, 0, "", site::kNext)) {
    if (UpperAscii(TrimRight(GetField(file.record(), field::kName))) != name) break;
    if (TrimRight(GetField(file.record(), field::kZip)) != zip) continue;
    if (++found > 1) return rm::kDuplicateKey;
    found_position = TrimRight(GetField(file.record(), field::kAccountKey));
  }
  if (found == 0) return rm::kKeyNotFound;
  file.set_key_number(1);
  return file.ReadByAccount(found_position);
}

int HistoryLinesIn(const FieldValues& edit) {
  int count = 0;
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    if (!TrimRight(edit[n]).empty()) count = n - kFirstHistoryField + 1;
  }
  return count;
}

// Puts a region that is longer than the State field on its address's city
// line ("Toronto, Ontario"), else on its country line ("Ontario, Canada"),
// and empties the State field. False when it fits neither; `*note` says
// where it went or why it did not.
bool PlaceRegion(FieldValues& edit, int state_field, const std::string& region,
                 const ExchangeFieldNames& names, std::string* note) {
  const int city = state_field - kAddressState + kAddressCity;
  const int country =
      state_field == field::kAddress1 + kAddressState ? field::kCountry1 : field::kCountry2;
  const std::string label = Shown(names.NameOf(state_field)) + " \"" + Shown(region) + "\"";
  const std::string held =
      " is longer than the field's " + std::to_string(Field(state_field).width) + " characters";
  const struct {
    int field;
    bool region_first;
  } lines[] = {{city, false}, {country, true}};
  for (const auto& line : lines) {
    const std::string now = Trim(edit[line.field]);
    const bool there = now == region || (line.region_first ? now.starts_with(region + ", ")
                                                           : now.ends_with(", " + region));
    const std::string placed = there || now.empty() ? (there ? now : region)
                               : line.region_first  ? region + ", " + now
                                                    : now + ", " + region;
    if (static_cast<int>(placed.size()) > Field(line.field).width) continue;
    edit[line.field] = placed;
    edit[state_field].clear();
    *note = label + held + ": kept whole in " + Shown(names.NameOf(line.field)) + " as \"" +
            Shown(placed) + "\"";
    return true;
  }
  *note = label + held + " and fits neither " + Shown(names.NameOf(city)) + " nor " +
          Shown(names.NameOf(country));
  return false;
}

// What an import does with one row.
enum class RowAction { kCreate, kUpdate, kUnchanged, kRefuse, kStop };

struct FieldChange {
  int field;
  std::string before, after;  // client text
};

// The plan of one row. For kCreate and kUpdate the client file holds the
// client to write: its edit copy with the row's values, for an update the
// record as read.
struct RowPlan {
  RowAction action = RowAction::kRefuse;
  std::string reason;    // kRefuse, kStop: why (UTF-8)
  int status = rm::kOk;  // kStop: the status of the failing call
  std::vector<std::string> warnings;
  std::vector<FieldChange> changes;  // kUpdate
  std::string before;                // kUpdate: the record as read
  std::string account;               // the matched client's account key
  std::string name;                  // the client's name, as the dry run shows it
  std::string duplicate;             // what the duplicate finder said of the row, "" for nothing
  std::string candidate;             // kCreate: the row as the duplicate finder saw it
};

// The plan step: reads a row's client, checks its values and decides what
// to do with it, without writing anything.
class ImportPlanner {
 public:
  ImportPlanner(ClientFile& file, const ImportOptions& options, const ExchangeFieldNames& names)
      : file_(file), options_(options), names_(names) {}

  RowPlan Plan(const IncomingClient& in) {
    RowPlan plan;
    const CheckedClient c = CheckIncoming(in, names_, options_.clear_empty);
    plan.warnings = c.warnings;
    if (!c.refused.empty()) return Refuse(plan, c.refused);
    std::optional<PossibleDuplicate> found;
    const int st = FindMatch(file_, c, options_, &found);
    if (st == rm::kDuplicateKey) return Refuse(plan, "several clients have this name and zip code");
    if (st != rm::kOk && st != rm::kKeyNotFound) {
      plan.action = RowAction::kStop;
      plan.status = st;
      plan.reason = "reading the client file failed at line " + std::to_string(in.line);
      return plan;
    }
    // A dry run writes nothing, so a client it would create is not in the
    // file for a later row of the same account: that row would update it.
    const std::string account = MatchAccount(c);
    const bool planned = options_.dry_run && options_.match == MatchBy::kAccount &&
                         !account.empty() && planned_accounts_.count(account) > 0;
    if (st == rm::kOk && found)
      plan.duplicate = "matched by the duplicate finder with " + DuplicateText(*found);
    if (st != rm::kOk && options_.find_duplicate && !planned) {
      plan.candidate = CandidateImage(c);
      if (options_.match != MatchBy::kDuplicates) found = options_.find_duplicate(plan.candidate);
      if (found) plan.duplicate = "possible duplicate of " + DuplicateText(*found);
    }
    if (st == rm::kOk) {
      file_.LoadEditCopy();
      plan.before = file_.record();
      plan.account = TrimRight(GetField(file_.record(), field::kAccountKey));
      plan.name = TrimRight(GetField(file_.record(), field::kName));
    } else {
      if (ValueOf(c, field::kName).empty()) {
        return Refuse(plan,
                      c.name_left_empty ? "the client name is empty" : "a new client needs a name");
      }
      if (options_.dry_run) planned_accounts_.insert(account);
      file_.NewClient();
      plan.name = ValueOf(c, field::kName);
    }
    const FieldValues before_edit = file_.edit();
    for (const auto& [n, v] : c.fields) file_.edit()[n] = v;
    for (const auto& [state_field, region] : c.regions) {
      std::string note;
      if (!PlaceRegion(file_.edit(), state_field, region, names_, &note)) return Refuse(plan, note);
      plan.warnings.push_back(note);
    }
    if (st != rm::kOk) {
      plan.action = planned ? RowAction::kUpdate : RowAction::kCreate;
      if (c.sets_history) SetHistoryCount(file_.record(), HistoryLinesIn(file_.edit()));
      return plan;
    }
    for (int n = 1; n <= kFieldCount; ++n) {
      if (file_.edit()[n] != before_edit[n]) {
        plan.changes.push_back({n, before_edit[n], file_.edit()[n]});
      }
    }
    plan.action = plan.changes.empty() ? RowAction::kUnchanged : RowAction::kUpdate;
    if (c.sets_history) SetHistoryCount(file_.record(), HistoryLinesIn(file_.edit()));
    return plan;
  }

 private:
  static RowPlan& Refuse(RowPlan& plan, std::string why) {
    plan.action = RowAction::kRefuse;
    plan.reason = std::move(why);
    return plan;
  }

  ClientFile& file_;
  const ImportOptions& options_;
  const ExchangeFieldNames& names_;
  std::set<std::string> planned_accounts_;
};

// The apply step: writes the planned clients in batches of `batch`
// clients (BatchWriter), the client file in the bulk-load setting. The
// journal entries of a batch and its change-log lines are written, the
// entries on disk, before the batch is committed, and the entries marked
// committed after, so that a journal never lacks a client the file holds,
// whenever the import is stopped.
class ImportWriter {
 public:
  ImportWriter(RecordManager& rm, ClientFile& file, ImportJournalWriter& journal,
               const ImportOptions& options)
      : rm_(rm),
        file_(file),
        journal_(journal),
        options_(options),
        batch_(rm, {.batch = options.batch,
                    .journal = [this](long long) { return Journal(); },
                    .progress = [this](long long) { Committed(); }}) {
    bulk_ = file_.BeginBulkLoad() == rm::kOk;
  }
  // A batch still open when the import is stopped by an error thrown
  // while writing is dropped, as its journal entries are (the batch
  // writer alone would commit it).
  ~ImportWriter() {
    Abandon();
    if (bulk_) file_.EndBulkLoad();
  }
  ImportWriter(const ImportWriter&) = delete;
  ImportWriter& operator=(const ImportWriter&) = delete;

  // Writes the client the plan of `line` left in the client file; kOk or
  // the status that stopped the import, with `*why`.
  int Write(int line, const RowPlan& plan, std::string* why) {
    if (options_.before_write) options_.before_write(line);
    if (!batch_.InBatch()) {
      rm_.EndReadSnapshot();
      if (const RecordStatus st = batch_.Begin(); !st.ok()) {
        *why = "the client file could not be held for writing at line " + std::to_string(line);
        return st.code();
      }
    }
    if (in_batch_ == 0 && file_.log()) file_.log()->HoldChanges();
    const bool create = plan.action == RowAction::kCreate;
    const int st = create ? file_.SaveNew() : file_.SaveEdited();
    if (st != rm::kOk) {
      *why = "the client of line " + std::to_string(line) +
             (create ? " could not be added" : " could not be saved");
      return st;
    }
    journal_.Add(create ? std::string_view() : std::string_view(plan.before), file_.record());
    ++(create ? batch_created_ : batch_updated_);
    ++in_batch_;
    return Outcome(batch_.Wrote(), line, why);
  }

  // Commits the open batch; kOk or the status that failed, with `*why`.
  int Commit(std::string* why) { return Outcome(batch_.Finish(), 0, why); }

  // Drops the open batch: nothing of it stays in the file, and neither the
  // journal nor the change log has any of its entries.
  void Abandon() {
    batch_.Abort();
    Forget();
  }

  long long created() const { return created_; }
  long long updated() const { return updated_; }

 private:
  // Before a commit: the batch's change-log lines are written, and its
  // entries go to the journal and to disk. A change log that cannot be
  // written (it throws) drops the batch; the error goes on once the batch
  // is dropped.
  bool Journal() {
    try {
      if (file_.log()) file_.log()->WriteHeldChanges();
    } catch (...) {
      log_error_ = std::current_exception();
      Forget();
      return false;
    }
    if (journal_.WriteBatch()) return true;
    journal_failed_ = true;
    Forget();
    return false;
  }

  // After a commit: the batch's clients are counted and marked committed
  // in the journal.
  void Committed() {
    created_ += batch_created_;
    updated_ += batch_updated_;
    batch_created_ = batch_updated_ = in_batch_ = 0;
    if (!journal_.MarkCommitted()) mark_failed_ = true;
  }

  // The batch's entries and change-log lines, and its counts, forgotten.
  void Forget() {
    journal_.DropBatch();
    if (file_.log() && in_batch_ > 0) file_.log()->DropHeldChanges();
    batch_created_ = batch_updated_ = in_batch_ = 0;
  }

  // The status of a write or commit of the batch writer, with `*why` (the
  // rows last written end at `line`, 0 for the last rows).
  int Outcome(RecordStatus st, int line, std::string* why) {
    if (log_error_) std::rethrow_exception(std::exchange(log_error_, nullptr));
    if (st.ok() && !mark_failed_) return rm::kOk;
    const std::string where =
        line == 0 ? std::string("at the last rows") : "after line " + std::to_string(line);
    if (!st.ok()) {
      if (journal_failed_) {
        // The journal could not take the batch: the batch was dropped.
        *why = "the journal " + options_.journal_path + " could not be written " + where +
               "; the rows since the last batch were not written either";
      } else {
        *why = "writing stopped " + where;
      }
      return st.code();
    }
    *why = "the journal " + options_.journal_path + " could not be written " + where;
    return rm::kIoError;
  }

  RecordManager& rm_;
  ClientFile& file_;
  ImportJournalWriter& journal_;
  const ImportOptions& options_;
  BatchWriter batch_;
  bool bulk_ = false;
  long long created_ = 0, updated_ = 0;
  long long batch_created_ = 0, batch_updated_ = 0, in_batch_ = 0;
  std::exception_ptr log_error_;
  bool journal_failed_ = false;
  bool mark_failed_ = false;
};

// The dry run's line for a planned row, UTF-8.
std::string PlanLine(int line, const RowPlan& plan, const ExchangeFieldNames& names) {
  const std::string at = " line " + std::to_string(line) + ": ";
  switch (plan.action) {
    case RowAction::kRefuse:
    case RowAction::kStop:
      return "refuse" + at + plan.reason;
    case RowAction::kUnchanged:
      return "unchanged" + at + Shown(plan.account);
    case RowAction::kCreate:
      return "create" + at + Shown(plan.name) +
             (plan.duplicate.empty() ? "" : "\n  " + plan.duplicate);
    case RowAction::kUpdate:
      break;
  }
  if (plan.account.empty()) return "update" + at + Shown(plan.name);
  std::string out = "update" + at + Shown(plan.account) + " " + Shown(plan.name);
  if (!plan.duplicate.empty()) out += "\n  " + plan.duplicate;
  for (const FieldChange& c : plan.changes) {
    out += "\n  " + Shown(names.NameOf(c.field)) + ": \"" + Shown(TrimRight(c.before)) +
           "\" -> \"" + Shown(TrimRight(c.after)) + "\"";
  }
  return out;
}

}  // namespace

ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::vector<IncomingClient>& clients,
                            const ImportOptions& options) {
  size_t at = 0;
  return ImportClients(
      rm, file,
      [&](IncomingClient* in) {
        if (at == clients.size()) return false;
        *in = clients[at++];
        return true;
      },
      options);
}

ImportOutcome ImportClients(RecordManager& rm, ClientFile& file,
                            const std::function<bool(IncomingClient*)>& next,
                            const ImportOptions& options) {
  ImportOutcome out;
  static const ExchangeFieldNames kNoNames(std::nullopt);
  const ExchangeFieldNames& names = options.names ? *options.names : kNoNames;
  // A local file is named in full, so that an undo finds it from any
  // folder; a file on a server is named as the stations name it.
  std::string client_path = file.settings().path;
  if (!rm.OnServer()) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(client_path, ec).string();
    if (!ec) client_path = absolute;
  }
  ImportJournalWriter journal;
  if (!options.dry_run && !journal.Open(options.journal_path, client_path)) {
    out.status = rm::kIoError;
    out.stopped = "cannot create the journal " + options.journal_path + " (" + LastWriteError() +
                  "; it must not exist yet)";
    return out;
  }
  ImportOptions write_options = options;
  write_options.batch = std::max(1, options.batch);
  const ChangeSourceScope source(file, change_source::kImport);
  // Opened before the first batch's transaction, which its writes join.
  if (file.history() && !options.dry_run) file.history()->Open();
  ImportPlanner planner(file, options, names);
  ImportWriter writer(rm, file, journal, write_options);
  IncomingClient in;
  while (next(&in)) {
    const RowPlan plan = planner.Plan(in);
    if (plan.action == RowAction::kStop) {
      out.status = plan.status;
      out.stopped = plan.reason;
      break;
    }
    if (options.dry_run) out.plan.push_back(PlanLine(in.line, plan, names));
    if (plan.action == RowAction::kCreate || plan.action == RowAction::kUpdate) {
      for (const std::string& w : plan.warnings) out.warnings.emplace_back(in.line, w);
      if (!plan.duplicate.empty()) out.duplicates.emplace_back(in.line, plan.duplicate);
    }
    if (plan.action == RowAction::kRefuse) {
      out.refused.emplace_back(in.line, plan.reason);
      continue;
    }
    if (plan.action == RowAction::kUnchanged) {
      ++out.unchanged;
      continue;
    }
    // A later row may be the same client as one this import adds.
    if (plan.action == RowAction::kCreate && options.created && !plan.candidate.empty()) {
      options.created(plan.candidate);
    }
    if (options.dry_run) {
      ++(plan.action == RowAction::kCreate ? out.created : out.updated);
      continue;
    }
    const int st = writer.Write(in.line, plan, &out.stopped);
    if (st != rm::kOk) {
      out.status = st;
      break;
    }
  }
  if (out.status == rm::kOk) {
    out.status = writer.Commit(&out.stopped);
  } else {
    writer.Abandon();
  }
  out.created += writer.created();
  out.updated += writer.updated();
  if (!options.dry_run && !journal.Close() && out.status == rm::kOk) {
    out.status = rm::kIoError;
    out.stopped = "the journal " + options.journal_path + " could not be written";
  }
  return out;
}

std::string ImportReport(const std::string& source, const ImportOutcome& outcome) {
  std::string out = "Import of " + source + "\r\n";
  out += std::to_string(outcome.created) + " created, " + std::to_string(outcome.updated) +
         " updated, " + std::to_string(outcome.unchanged) + " unchanged, " +
         std::to_string(outcome.refused.size()) + " refused\r\n";
  if (!outcome.stopped.empty()) out += "Stopped: " + outcome.stopped + "\r\n";
  for (const auto& [line, reason] : outcome.refused) {
    out += "line " + std::to_string(line) + ": " + reason + "\r\n";
  }
  if (!outcome.duplicates.empty()) {
    out += "Possible duplicates found by the duplicate finder:\r\n";
    for (const auto& [line, what] : outcome.duplicates) {
      out += "line " + std::to_string(line) + ": " + what + "\r\n";
    }
  }
  if (!outcome.warnings.empty()) {
    out += "Imported with changes to fit the client file:\r\n";
    for (const auto& [line, warning] : outcome.warnings) {
      out += "line " + std::to_string(line) + ": " + warning + "\r\n";
    }
  }
  return out;
}

std::string ExchangeValue(std::string_view record, int target, DateStyle dates) {
  if (target == kMemoTarget) {
    std::vector<std::string> lines;
    for (int n = field::kMemoFirst; n <= field::kMemoLast; ++n) {
      lines.push_back(TrimRight(GetField(record, n)));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
  }
  std::string v = TrimRight(GetField(record, target));
  if (target == field::kRecallDate && !v.empty()) {
    return dates == DateStyle::kIso ? IsoFromKey(v) : KeyToDisplay(v).value_or(v);
  }
  return v;
}

int ForEachClient(RecordManager& rm, const std::string& path,
                  const std::function<bool(const std::string& record)>& each) {
  RecordStatus st;
  {
    RecordFile file(rm);
    if (!(st = file.Open(path, OpenMode::kReadOnly)).ok()) return st.code();
    st = file.First(1);
    while (st.ok() && each(file.record())) st = file.Next(1);
  }
  rm.EndReadSnapshot();
  return st.code();
}

ExportOutcome ExportCsv(RecordManager& rm, const std::string& path, const std::string& out_path,
                        const ExchangeFieldNames& names, const CsvExportOptions& options) {
  ExportOutcome out;
  OutputFile file;
  if (!file.Open(out_path)) {
    out.write_error = true;
    return out;
  }
  // Client text as one cell of the file.
  const auto cell = [&](std::string_view text) {
    std::string value = Cp437ToExchange(text, options.encoding, &out.lossy);
    return options.plain_cells ? value : SpreadsheetSafeCell(value);
  };
  std::vector<std::string> row;
  for (int target : options.columns) row.push_back(cell(names.NameOf(target)));
  file.Write(CsvRow(row, options.delimiter));
  out.status = ForEachClient(rm, path, [&](const std::string& record) {
    row.clear();
    for (int target : options.columns) {
      row.push_back(cell(ExchangeValue(record, target, options.dates)));
    }
    ++out.records;
    return file.Write(CsvRow(row, options.delimiter));
  });
  if (out.status == rm::kEndOfFile) out.status = rm::kOk;
  if (!file.Finish()) out.write_error = true;
  return out;
}

}  // namespace orv
