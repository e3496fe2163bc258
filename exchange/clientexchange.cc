#include "exchange/clientexchange.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "exchange/importjournal.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr int kMemoLines = field::kMemoLast - field::kMemoFirst + 1;

// Lower-case letters and digits only: "Zip Code", "zip_code" and "ZIPCODE"
// are one word.
std::string Folded(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// The words other tools use for the client fields (folded).
const std::map<std::string, int>& UsualHeaders() {
  // clang-format off
  static const std::map<std::string, int> kWords = {
      {"company", 1}, {"companyname", 1}, {"organization", 1}, {"organisation", 1},
      {"org", 1}, {"client", 1}, {"clientname", 1}, {"customer", 1}, {"customername", 1},
      {"account", 1}, {"accountname", 1}, {"name", 1}, {"firm", 1},
      {"phone", 2}, {"telephone", 2}, {"tel", 2}, {"businessphone", 2}, {"workphone", 2},
      {"phone1", 2}, {"primaryphone", 2}, {"phonenumber", 2},
      {"ext", 3}, {"extension", 3}, {"phoneext", 3}, {"phoneextension", 3},
      {"contact", 4}, {"contactname", 4}, {"contactperson", 4}, {"fullname", 4},
      {"displayname", 4}, {"title", 5}, {"jobtitle", 5}, {"position", 5},
      {"phone2", 6}, {"mobile", 6}, {"mobilephone", 6}, {"cell", 6}, {"cellphone", 6},
      {"homephone", 6}, {"otherphone", 6}, {"contact2", 8},
      {"fax", 10}, {"faxnumber", 10}, {"businessfax", 10}, {"phone3", 10},
      {"accountnumber", 12}, {"accountno", 12}, {"account#", 12}, {"acct", 12},
      {"customerid", 12}, {"customernumber", 12}, {"id", 12},
      {"priority", 13}, {"type", 14}, {"category", 14}, {"clienttype", 14},
      {"address", 21}, {"street", 21}, {"streetaddress", 21}, {"address1", 21},
      {"addressline1", 21}, {"street1", 21}, {"businessstreet", 21}, {"workstreet", 21},
      {"address2", 22}, {"addressline2", 22}, {"street2", 22}, {"businessstreet2", 22},
      {"city", 23}, {"town", 23}, {"businesscity", 23}, {"workcity", 23},
      {"state", 24}, {"province", 24}, {"region", 24}, {"county", 24}, {"businessstate", 24},
      {"zip", 25}, {"zipcode", 25}, {"postalcode", 25}, {"postcode", 25},
      {"businesspostalcode", 25}, {"workzip", 25},
      {"country", 92}, {"businesscountry", 92}, {"countryregion", 92},
      {"recalldate", 42}, {"followup", 42}, {"followupdate", 42}, {"nextcall", 42},
      {"notes", kMemoTarget}, {"note", kMemoTarget}, {"memo", kMemoTarget},
      {"comments", kMemoTarget}, {"comment", kMemoTarget}, {"description", kMemoTarget},
  };
  // clang-format on
  return kWords;
}

std::string IsoFromKey(std::string_view key) {
  if (!IsKeyFormDate(key)) return std::string(key);
  const int yy = (key[0] - '0') * 10 + (key[1] - '0');
  return std::to_string(FullYear(yy)) + "-" + std::string(key.substr(3, 2)) + "-" +
         std::string(key.substr(6, 2));
}

int Plain(RecordManager& rm, int op) {
  std::string data, key(128, ' ');
  uint16_t len = 0;
  PositionBlock none;
  return rm.Call(op, none, data, len, key, 0);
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
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

ExchangeFieldNames::ExchangeFieldNames(const std::optional<FieldsList>& list)
    : names_(kFieldCount + 1) {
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
}

std::string ExchangeFieldNames::NameOf(int target) const {
  if (target == kMemoTarget) return "Memo";
  if (target >= 1 && target <= kFieldCount && !names_[target].empty()) return names_[target];
  return "Field " + std::to_string(target);
}

std::optional<int> ExchangeFieldNames::Parse(std::string_view text) const {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const std::string folded = Folded(t);
  if (folded == "memo") return kMemoTarget;
  if (folded == "skip") return kSkipTarget;
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = t.size() <= 2 ? std::stoi(t) : -1;
    if (n >= 1 && n <= kFieldCount && Field(n).Stored()) return n;
    return std::nullopt;
  }
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!names_[n].empty() && Folded(names_[n]) == folded) return n;
  }
  return std::nullopt;
}

int ExchangeFieldNames::Guess(std::string_view header) const {
  const std::string folded = Folded(header);
  if (folded.empty()) return kSkipTarget;
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!names_[n].empty() && Folded(names_[n]) == folded) return n;
  }
  if (folded == "memo") return kMemoTarget;
  const auto& words = UsualHeaders();
  if (auto it = words.find(folded); it != words.end()) return it->second;
  // "E-mail 2 Address" and the like match no field; a word inside the
  // header is the last try ("Home City" is a city).
  for (const char* part : {"zip", "postal", "city", "fax", "mobile", "company", "street"}) {
    if (folded.find(part) != std::string::npos)
      return words.at(part == std::string("postal") ? "postalcode" : part);
  }
  return kSkipTarget;
}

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
               Trim(line.substr(eq + 3)) + "\" (a number 1-95, a field name, memo or skip)";
      return std::nullopt;
    }
    map.push_back({Trim(line.substr(0, eq)), *target});
  }
  return map;
}

std::string ColumnMapTemplate(const std::vector<std::string>& header,
                              const ExchangeFieldNames& names) {
  std::string out =
      "# Column map for orvautil import-csv: one line per column, COLUMN = FIELD.\n"
      "# FIELD is a client field (its number 1-95 or its name), memo (the memo\n"
      "# pages, one line each) or skip. The fields below are guesses: check them.\n";
  for (const std::string& column : header) {
    const int target = names.Guess(column);
    out +=
        "# " + column + ": " + (target == kSkipTarget ? "not used" : names.NameOf(target)) + "\n";
    out += Trim(column) + " = " +
           (target == kSkipTarget   ? std::string("skip")
            : target == kMemoTarget ? std::string("memo")
                                    : std::to_string(target)) +
           "\n";
  }
  return out;
}

CheckedClient CheckIncoming(const IncomingClient& in, const ExchangeFieldNames& names) {
  CheckedClient out;
  if (!in.refused.empty()) {
    out.refused = in.refused;
    return out;
  }
  auto refuse = [&](std::string why) {
    out.refused = std::move(why);
    out.fields.clear();
    return out;
  };
  for (const auto& [target, value] : in.values) {
    const std::string label = names.NameOf(target);
    if (target == kMemoTarget) {
      const std::vector<std::string> lines = MemoLines(value);
      if (static_cast<int>(lines.size()) > kMemoLines) {
        return refuse("Memo has " + std::to_string(lines.size()) + " lines; the memo holds " +
                      std::to_string(kMemoLines));
      }
      for (int i = 0; i < kMemoLines; ++i) {
        const std::string line = i < static_cast<int>(lines.size()) ? TrimRight(lines[i]) : "";
        const int width = Field(field::kMemoFirst + i).width;
        if (static_cast<int>(line.size()) > width) {
          return refuse("Memo line " + std::to_string(i + 1) + " is " +
                        std::to_string(line.size()) + " characters long; a memo line holds " +
                        std::to_string(width));
        }
        out.fields.emplace_back(field::kMemoFirst + i, line);
      }
      continue;
    }
    if (value.find_first_of("\r\n") != std::string::npos) {
      return refuse(label + " holds a line break");
    }
    std::string v = TrimRight(value);
    const int width = Field(target).width;
    if (target == field::kRecallDate && !v.empty()) {
      // The typed-date check lets day 0 through for the screens; no file
      // of another tool means a day 0.
      const DateCheck c = CheckDate(v, DateForm::kDisplay, "");
      if (c.bad || c.text.substr(3, 2) == "00") {
        return refuse(label + " \"" + v + "\" is not a date (1980-2079)");
      }
      v = c.text;
    } else if (static_cast<int>(v.size()) > width) {
      return refuse(label + " is " + std::to_string(v.size()) +
                    " characters long; the field holds " + std::to_string(width));
    }
    if (target >= kFirstHistoryField && target <= kLastHistoryField) out.sets_history = true;
    out.fields.emplace_back(target, v);
  }
  bool names_client = false;
  for (const auto& [n, v] : out.fields) {
    if (n == field::kName) names_client = !v.empty();
  }
  const bool has_name_column = std::any_of(out.fields.begin(), out.fields.end(),
                                           [](const auto& f) { return f.first == field::kName; });
  if (has_name_column && !names_client) return refuse("the client name is empty");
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

// Finds the client a checked row means; kOk with the file on it,
// kKeyNotFound when there is none, kDuplicateKey when several fit.
int FindMatch(ClientFile& file, const CheckedClient& c, MatchBy match) {
  if (match == MatchBy::kNone) return rm::kKeyNotFound;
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
  ImportJournalWriter journal;
  if (!options.dry_run && !journal.Open(options.journal_path, file.settings().path)) {
    out.status = rm::kIoError;
    out.stopped = "cannot create the journal " + options.journal_path + " (it must not exist yet)";
    return out;
  }
  const bool batched = !options.dry_run && options.batch > 1;
  bool in_transaction = false;
  int in_batch = 0;
  long long created = 0, updated = 0;
  std::vector<JournalEntry> pending;
  auto commit = [&]() -> int {
    if (in_transaction) {
      const int st = Plain(rm, rm::kEndTransaction);
      in_transaction = false;
      if (st != rm::kOk) return st;
    }
    for (const JournalEntry& e : pending) {
      if (e.created) {
        journal.AddCreated(e.after);
      } else {
        journal.AddUpdated(e.before, e.after);
      }
    }
    pending.clear();
    in_batch = 0;
    out.created += created;
    out.updated += updated;
    created = updated = 0;
    return options.dry_run || journal.Flush() ? rm::kOk : rm::kIoError;
  };
  std::set<std::string> planned_accounts;
  IncomingClient in;
  while (next(&in)) {
    const CheckedClient c = CheckIncoming(in, names);
    if (!c.refused.empty()) {
      out.refused.emplace_back(in.line, c.refused);
      if (options.dry_run)
        out.plan.push_back("refuse line " + std::to_string(in.line) + ": " + c.refused);
      continue;
    }
    if (batched && !in_transaction) in_transaction = Plain(rm, rm::kBeginTransaction) == rm::kOk;
    int st = FindMatch(file, c, options.match);
    if (st == rm::kDuplicateKey) {
      out.refused.emplace_back(in.line, "several clients have this name and zip code");
      if (options.dry_run) {
        out.plan.push_back("refuse line " + std::to_string(in.line) +
                           ": several clients have this name and zip code");
      }
      continue;
    }
    if (st != rm::kOk && st != rm::kKeyNotFound) {
      out.status = st;
      out.stopped = "reading the client file failed at line " + std::to_string(in.line);
      break;
    }
    const bool update =
        st == rm::kOk || (options.dry_run && options.match == MatchBy::kAccount &&
                          !MatchAccount(c).empty() && planned_accounts.count(MatchAccount(c)) > 0);
    if (update && st == rm::kOk) {
      file.LoadEditCopy();
      const FieldValues before_edit = file.edit();
      for (const auto& [n, v] : c.fields) file.edit()[n] = v;
      std::vector<std::string> changed;
      for (int n = 1; n <= kFieldCount; ++n) {
        if (file.edit()[n] != before_edit[n]) changed.push_back(std::to_string(n));
      }
      if (changed.empty()) {
        ++out.unchanged;
        if (options.dry_run) {
          out.plan.push_back("unchanged line " + std::to_string(in.line) + ": " +
                             TrimRight(GetField(file.record(), field::kAccountKey)));
        }
        continue;
      }
      if (options.dry_run) {
        ++out.updated;
        std::string fields;
        for (const std::string& n : changed) fields += (fields.empty() ? "" : " ") + n;
        out.plan.push_back("update line " + std::to_string(in.line) + ": " +
                           TrimRight(GetField(file.record(), field::kAccountKey)) + " " +
                           TrimRight(GetField(file.record(), field::kName)) + " (fields " + fields +
                           ")");
        continue;
      }
      const std::string before = file.record();
      if (c.sets_history) SetHistoryCount(file.record(), HistoryLinesIn(file.edit()));
      if (!in_transaction) rm.EndReadSnapshot();
      if (options.before_write) options.before_write(in.line);
      st = file.SaveEdited();
      if (st != rm::kOk) {
        out.status = st;
        out.stopped = "the client of line " + std::to_string(in.line) + " could not be saved";
        break;
      }
      pending.push_back({false, before, file.record()});
      ++updated;
    } else {
      if (ValueOf(c, field::kName).empty()) {
        out.refused.emplace_back(in.line, "a new client needs a name");
        if (options.dry_run) {
          out.plan.push_back("refuse line " + std::to_string(in.line) +
                             ": a new client needs a name");
        }
        continue;
      }
      if (options.dry_run) {
        ++(update ? out.updated : out.created);
        planned_accounts.insert(MatchAccount(c));
        out.plan.push_back(std::string(update ? "update" : "create") + " line " +
                           std::to_string(in.line) + ": " + ValueOf(c, field::kName));
        continue;
      }
      file.NewClient();
      for (const auto& [n, v] : c.fields) file.edit()[n] = v;
      if (c.sets_history) SetHistoryCount(file.record(), HistoryLinesIn(file.edit()));
      if (!in_transaction) rm.EndReadSnapshot();
      if (options.before_write) options.before_write(in.line);
      st = file.SaveNew();
      if (st != rm::kOk) {
        out.status = st;
        out.stopped = "the client of line " + std::to_string(in.line) + " could not be added";
        break;
      }
      pending.push_back({true, "", file.record()});
      ++created;
    }
    if (!in_transaction || ++in_batch >= options.batch) {
      st = commit();
      if (st != rm::kOk) {
        out.status = st;
        out.stopped = "writing stopped after line " + std::to_string(in.line);
        break;
      }
    }
  }
  if (out.status == rm::kOk) {
    const int st = commit();
    if (st != rm::kOk) {
      out.status = st;
      out.stopped = "the last rows could not be committed";
    }
  } else if (in_transaction) {
    // Nothing of the open batch stays: its rows are not journalled either.
    Plain(rm, rm::kAbortTransaction);
    in_transaction = false;
  }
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
  PositionBlock block;
  std::string data(4096, ' ');
  std::string key = path + '\0';
  uint16_t len = 0;
  int st = rm.Call(rm::kOpen, block, data, len, key, rm::kOpenReadOnly);
  if (st != rm::kOk) return st;
  key.assign(128, ' ');
  for (int op = rm::kGetFirst;; op = rm::kGetNext) {
    len = static_cast<uint16_t>(data.size());
    st = rm.Call(op, block, data, len, key, 1);
    if (st != rm::kOk) break;
    if (!each(data.substr(0, kClientRecordLength))) break;
  }
  len = 0;
  rm.Call(rm::kClose, block, data, len, key, 0);
  rm.EndReadSnapshot();
  return st;
}

ExportOutcome ExportCsv(RecordManager& rm, const std::string& path, const std::string& out_path,
                        const ExchangeFieldNames& names, const CsvExportOptions& options) {
  ExportOutcome out;
  OutputFile file;
  if (!file.Open(out_path)) {
    out.write_error = true;
    return out;
  }
  std::vector<std::string> row;
  for (int target : options.columns) {
    row.push_back(Cp437ToExchange(names.NameOf(target), options.encoding, &out.lossy));
  }
  file.Write(CsvRow(row, options.delimiter));
  out.status = ForEachClient(rm, path, [&](const std::string& record) {
    row.clear();
    for (int target : options.columns) {
      row.push_back(Cp437ToExchange(ExchangeValue(record, target, options.dates), options.encoding,
                                    &out.lossy));
    }
    ++out.records;
    return file.Write(CsvRow(row, options.delimiter));
  });
  if (out.status == rm::kEndOfFile) out.status = rm::kOk;
  if (!file.Finish()) out.write_error = true;
  return out;
}

}  // namespace orv
