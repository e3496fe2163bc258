/*
 * Writes two logs: the transaction log with client file calls and program errors, and the change
 * log with the fields changed in a record. Start sets the switches; after that OnCall,
 * WriteErrorLine and OnChange return at once when their log is off. Transaction lines go straight
 * to an open file, while change lines are either appended under a lock or collected in held_ until
 * WriteHeldChanges or DropHeldChanges. A log that cannot be opened or written raises RunError.
 */
#include "contact/logs.h"

#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

// The tries follow one another with no wait between them in this code.
constexpr int kChangeLogAttempts = 9;
constexpr int kChangeLogError = 75;  // path/file access error

// Right-aligned with zeros and cut from the left: 7 in width 5 becomes 00007, and 104 in width 2
// becomes 04. The five zeros in front guarantee enough digits for widths up to 5.
std::string Column(long long n, size_t width) {
  const std::string full = "00000" + NumberText(n);
  return full.substr(full.size() - width);
}

std::string Text(std::string_view s, size_t width) { return FitWidth(s, width); }

// Account key and name of the record buffer, or blanks.
void AppendTail(std::string& line, std::string_view record, bool blank,
                std::string_view timestamp) {
  const std::string rec(record);
  // Blank fields are still padded to full width, so the timestamp stays in the same column.
  line += Text(blank ? "" : GetField(rec, field::kAccountKey), 20);
  line += kLogSeparator;
  line += Text(blank ? "" : GetField(rec, field::kName).substr(0, 14), 14);
  line += kLogSeparator;
  line += Text(timestamp, 12);
}

}  // namespace

AccessLogs::AccessLogs(std::string initials, std::string transaction_log_path,
                       std::string change_log_path, std::function<std::string()> timestamp)
    : initials_(std::move(initials)),
      transaction_path_(std::move(transaction_log_path)),
      change_path_(std::move(change_log_path)),
      timestamp_(std::move(timestamp)) {}

AccessLogs::~AccessLogs() = default;

void AccessLogs::Start(const LogSwitches& s) {
  transaction_on_ = s.transaction_log;
  // Every-access logging counts only together with the transaction log itself.
  every_access_ = s.transaction_log && s.every_access;
  change_on_ = s.change_log;
  if (transaction_on_) OpenTransactionLog();
}

void AccessLogs::OpenTransactionLog() {
  if (!transaction_.is_open() && !transaction_.Open(transaction_path_)) {
    throw RunError(2300, 75, "cannot open " + transaction_path_ + ": " + LastWriteError());
  }
}

void AccessLogs::AppendTransaction(const std::string& line) {
  // Opens the file on demand, so a line can be written whether or not the log was opened before.
  if (!transaction_.is_open()) OpenTransactionLog();
  if (!transaction_.AppendLine(line)) {
    throw RunError(2301, 57, "cannot write " + transaction_path_ + ": " + LastWriteError());
  }
}

std::string AccessLogs::CallLine(std::string_view initials, const ClientFileCall& c,
                                 std::string_view timestamp) {
  // The mark tells failed calls from good ones: any status other than 0 gives "!F".
  std::string line = c.status != 0 ? "!F" : " F";
  line += kLogSeparator;
  line += Text(initials, 3);
  for (auto [value, width] : {std::pair<long long, size_t>{c.site, 5},
                              {c.op, 2},
                              {c.status, 2},
                              {c.key_number, 2},
                              {c.slot, 2},
                              {c.length, 4}}) {
    line += kLogSeparator;
    line += Column(value, width);
  }
  line += kLogSeparator;
  // Stat and position calls and calls without a record get blank key and name columns, so their
  // buffer is never read as client fields.
  const bool blank = c.op == rm::kStat || c.op == rm::kGetPosition || c.record.empty();
  AppendTail(line, c.record, blank, timestamp);
  return line;
}

std::string AccessLogs::SeparatorLine() {
  return std::string(15, '\xC4') + std::string(2, '\xC2') + std::string(62, '\xC4');
}

void AccessLogs::OnCall(const ClientFileCall& call) {
  if (!transaction_on_) return;
  // Without every-access logging only calls with a nonzero status are written.
  if (!every_access_ && call.status == 0) return;
  AppendTransaction(CallLine(initials_, call, timestamp_()));
}

void AccessLogs::WriteErrorLine(int statement, int error, int site, int menu, int key_number,
                                std::string_view record) {
  // Errors depend on the log switch alone; the every-access setting does not hold them back.
  if (!transaction_on_) return;
  std::string line = "*E";
  line += kLogSeparator;
  line += Text(initials_, 3);
  for (auto [value, width] : {std::pair<long long, size_t>{statement, 5},
                              {error, 2},
                              {site, 2},
                              {menu, 2},
                              {key_number, 2}}) {
    line += kLogSeparator;
    line += Column(value, width);
  }
  line += kLogSeparator;
  // Fills the four-digit length column of a call line, so that key, name and timestamp line up in
  // both kinds of line.
  line += "0000";
  line += kLogSeparator;
  AppendTail(line, record, false, timestamp_());
  AppendTransaction(line);
}

// The result is the changed field numbers run together, two digits each: fields 3 and 12 give
// 0312. An empty result means no stored field differs.
std::string AccessLogs::ChangedFields(std::string_view record, const FieldValues& as_read) {
  std::string text;
  for (int n = 1; n <= kFieldCount; ++n) {
    if (n == field::kSearchValue || !Field(n).Stored()) continue;
    // The record holds fixed-width fields, so the value as read is fitted to the same width first;
    // otherwise missing trailing blanks would count as a change.
    if (GetField(record, n) != FitWidth(as_read[n], static_cast<size_t>(Field(n).width))) {
      text += Column(n, 2);
    }
  }
  return text;
}

// Inserts and deletes are logged whatever the fields hold; for other operations as_read is
// compared, and a save that changed nothing leaves no line.
void AccessLogs::OnChange(int op, std::string_view record, const FieldValues& as_read) {
  if (!change_on_) return;
  const std::string stamp = timestamp_();
  std::string text;
  if (op == rm::kInsert) {
    text = "NEW RECORD ";
  } else if (op == rm::kDelete) {
    text = "DELETED RECORD ";
  } else {
    text = ChangedFields(record, as_read);
    if (text.empty()) return;
  }
  std::string line = Text(GetField(record, field::kAccountKey), 20);
  line += kLogSeparator;
  line += Text(stamp, 12);
  line += kLogSeparator;
  line += Text(TrimRight(GetField(record, field::kChangeNumber)), 4);
  line += kLogSeparator;
  line += Text(initials_, 3);
  line += kLogSeparator;
  line += text;
  line += "\r\n";
  // While holding, lines only collect in memory and nothing reaches the file.
  if (holding_) {
    held_ += line;
    return;
  }
  AppendChanges(line);
}

void AccessLogs::AppendChanges(std::string_view lines) {
  // Another station may hold the file for a moment: try again a few times.
  // A run of batches keeps the file open; a single change opens it for
  // its line alone.
  for (int attempt = 1; attempt <= kChangeLogAttempts; ++attempt) {
    if (holding_) {
      // A failed open and a failed append each use up one try; the file stays open for the next
      // batch.
      if ((change_.is_open() || change_.Open(change_path_)) && change_.AppendLocked(lines)) return;
      continue;
    }
    // AppendLineLocked gets the line without its ending, so the two characters of "\r\n" that
    // OnChange added are taken off. A line passed in here must therefore end with them.
    if (AppendLineLocked(change_path_, lines.substr(0, lines.size() - 2))) return;
  }
  throw RunError(2302, kChangeLogError,
                 "cannot append to " + change_path_ + ": " + LastWriteError());
}

void AccessLogs::WriteHeldChanges() {
  std::string lines;
  lines.swap(held_);
  if (!lines.empty()) AppendChanges(lines);
  // Cleared only after the write, because AppendChanges looks at it to choose the way that writes
  // a block of several lines as it stands.
  holding_ = false;
}

void AccessLogs::DropHeldChanges() {
  held_.clear();
  holding_ = false;
}

// Works as a toggle: with the log on, the call closes it and every_access is ignored. Switching on
// appends a separator line, which marks where the new stretch of logging begins.
void AccessLogs::SwitchTransactionLog(bool every_access) {
  every_access_ = false;
  if (transaction_on_) {
    transaction_on_ = false;
    transaction_.Close();
    return;
  }
  transaction_on_ = true;
  every_access_ = every_access;
  OpenTransactionLog();
  AppendTransaction(SeparatorLine());
}

// No file is opened or closed here, since AppendChanges sees to that when a line is written.
void AccessLogs::SwitchChangeLog() { change_on_ = !change_on_; }

}  // namespace orv
