#include "client/clientfile.h"

#include <algorithm>
#include <cstring>

#include "client/config.h"
#include "client/datesub.h"
#include "formats/text.h"
#include "store/recordfile.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 128;
constexpr int kMaxRetries = 8;
// Retries after a conflict that leave the file open to other stations.
constexpr int kOpenRetries = 3;

bool IsRead(int op) { return (op >= rm::kGetEqual && op <= rm::kGetLast) || op == rm::kGetDirect; }

// The recall date of a working copy in key form, for comparing.
std::string RecallKeyOf(std::string_view value, bool display_form) {
  const std::string v = TrimRight(value);
  if (v.empty() || !display_form) return v;
  const DateCheck c = RecallDateForKey(v, v);
  return c.bad ? v : c.text;
}

}  // namespace

ClientFile::ClientFile(RecordManager& rm, ClientFileUi& ui, Clock& clock,
                       ClientFileSettings settings)
    : rm_(rm), ui_(ui), clock_(clock), settings_(std::move(settings)) {
  today_ = DisplayDate(clock_.Now());
  slots_[0].buffer = BlankClientRecord();
  slots_[0].length = kClientRecordLength;
  slots_[1].buffer.assign(kDailyLogRecordLength, ' ');
  slots_[1].length = kDailyLogRecordLength;
  kept_position_.assign(4, '\0');
}

std::string ClientFile::Timestamp() const {
  const DateTime now = clock_.Now();
  const std::string& d = today_;  // MM/DD/YY
  const std::string t = SystemTimeText(now);
  if (d.size() < 8)
    return KeyDate(now).substr(0, 2) + "0000" + t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2);
  return d.substr(6, 2) + d.substr(0, 2) + d.substr(3, 2) + t.substr(0, 2) + t.substr(3, 2) +
         t.substr(6, 2);
}

void ClientFile::PressAnyKey() {
  ui_.ShowMessage("Press <anykey> to continue ");
  ui_.WaitKey();
  ui_.ClearMessageLine();
}

int ClientFile::CallClientFile(int slot, int op, int key_number, std::string_view key_text,
                               int call_site) {
  Slot& s = SlotOf(slot);
  std::string key(key_text.substr(0, std::min(key_text.size(), kKeyBufferLength)));
  key.resize(kKeyBufferLength, ' ');
  s.length = slot == kDailyLogSlot ? kDailyLogRecordLength : kClientRecordLength;
  std::string* data = &s.buffer;
  // Stat and Get Position answer in a scratch buffer, so the record
  // buffer keeps the shown client.
  std::string scratch;
  if (op == rm::kStat || op == rm::kGetPosition) {
    scratch.assign(s.length, '\0');
    data = &scratch;
  }
  const int passed_length = s.length;
  const int status = rm_.Call(op, s.block, *data, s.length, key, key_number);
  last_status_ = status;
  last_site_ = call_site;
  if (op == rm::kStat && status == rm::kOk) {
    count_ = static_cast<uint8_t>(scratch[6]) + 256LL * static_cast<uint8_t>(scratch[7]) +
             65536LL * static_cast<uint8_t>(scratch[8]);
  }
  if (op == rm::kGetPosition && status == rm::kOk) kept_position_ = scratch.substr(0, 4);

  if (log_) {
    const bool blank = op == rm::kStat || op == rm::kGetPosition;
    log_->OnCall(ClientFileCall{call_site, op, status, key_number, slot, passed_length,
                                blank ? std::string_view() : std::string_view(slots_[0].buffer)});
  }
  if (status == rm::kOk && slot == kClientSlot && IsRead(op)) {
    for (int n = 1; n <= kFieldCount; ++n) as_read_[n] = GetField(s.buffer, n);
  }
  if (status == rm::kOk && slot == kClientSlot && log_ &&
      (op == rm::kInsert || op == rm::kUpdate || op == rm::kDelete) &&
      LeadingValue(GetField(s.buffer, field::kChangeNumber)) > 0) {
    log_->OnChange(op, s.buffer, as_read_);
  }
  if (status == rm::kOk && slot == kClientSlot && history_ &&
      (op == rm::kInsert || op == rm::kUpdate || op == rm::kDelete)) {
    RecordHistory(op);
  }
  if (status == rm::kOk && slot == kClientSlot && after_write_ &&
      (op == rm::kInsert || op == rm::kUpdate)) {
    after_write_(record(), op == rm::kUpdate ? &as_read_ : nullptr);
  }
  if (status == rm::kOk) return status;
  // No message waits for a key while this station holds the file; a
  // duplicate key is retried at once and may keep it.
  if (holding_ && status != rm::kDuplicateKey) EndHold(false);
  ui_.ClearMessageLine();
  return HandleFailure(slot, op, key_number, key_text, call_site, status);
}

void ClientFile::RecordHistory(int op) {
  std::string before;
  if (op != rm::kInsert) {
    // The version this write replaced: the record manager wrote over it
    // only because it was the one read.
    before = BlankClientRecord();
    for (int n = 1; n <= kFieldCount; ++n) {
      if (Field(n).Stored()) SetField(before, n, as_read_[n]);
    }
  }
  const int st = history_->Record(before, op == rm::kDelete ? "" : record(), source_);
  // The client is stored; only its history line is missing. No key is
  // waited for: this station may be holding the file.
  if (st != rm::kOk)
    ErrorMessage("Change History Not Written (" + NumberText(st) + ") ", true, false);
}

void ClientFile::ErrorMessage(std::string_view text, bool tone, bool wait) {
  ui_.ShowMessage(text);
  if (tone) ui_.ErrorTone();
  if (wait) PressAnyKey();
}

int ClientFile::HandleFailure(int slot, int op, int key_number, std::string_view key_text,
                              int call_site, int status) {
  switch (status) {
    case rm::kAccessDenied:
      ErrorMessage("Read Only - Changes not saved--", false, true);
      return status;
    case rm::kConflict:
      if (slot == kClientSlot && op == rm::kUpdate) {
        // A retry that meets a further change goes back to the loop that
        // re-reads and merges again.
        if (resolving_conflict_) return status;
        return ResolveConflict(key_number);
      }
      if (slot == kClientSlot && op == rm::kDelete) {
        // Someone changed the client meanwhile: show their version rather
        // than deleting what this station never saw.
        RememberPosition();
        RereadRemembered(site::kConflictReread);
        last_status_ = status;
        return status;
      }
      break;
    case rm::kEndOfFile:
      ErrorMessage("File Boundary ", true, false);
      return status;
    case rm::kFileNotFound:
      if (call_site == site::kOpen) {
        ui_.ClearScreenWith("Client Data File: " + settings_.path + " Not found");
        throw ProgramEnd{1};
      }
      // The log's routine makes a log that is missing.
      if (slot == kDailyLogSlot) return status;
      break;
    case rm::kDiskFull:
    case 15:
      ErrorMessage("Disk Full...", false, true);
      return status;
    case rm::kIoError:
      // On a server the failure is the server's or the network's, not the
      // station's disk.
      ErrorMessage(rm_.OnServer() ? "Database Server Problem " : "Hardware Problem ", true, true);
      return status;
    case rm::kDuplicateKey:
      if (slot == kClientSlot && (op == rm::kInsert || op == rm::kUpdate) && depth_ < 100 &&
          rename_duplicates_) {
        // A fresh "@" key; a second collision in the same second adds a
        // counter so the retry cannot meet the same key again. The counter
        // only grows (two digits, more past 99: the key has room for
        // seven), so an import adding hundreds of clients in one second
        // never comes round to keys it took already.
        std::string key = "@" + Timestamp();
        if (TrimRight(GetField(record(), field::kAccountKey)) == key) {
          const int n = dup_counter_++;
          key += n < 100 ? ZeroPad(n, 2) : std::to_string(n);
        }
        SetField(record(), field::kAccountKey, key);
        edit_[field::kAccountKey] = key;
        ++depth_;
        const int st = CallClientFile(slot, op, key_number, key_text, call_site);
        --depth_;
        return st;
      }
      return status;
    case rm::kNotLoaded:
      ErrorMessage("Record Manager is Missing..", false, true);
      ui_.ClearScreenWith("");
      throw ProgramEnd{1};
    case rm::kNotOpen:
    case rm::kKeyNotFound:
    case rm::kFileExists:  // a Create of a missing file that another station made first
      return status;
    case rm::kBadKeyNumber:
    case rm::kDifferentKeyNumber:
    case rm::kBadPositioning:
      if (depth_ == 0 && slot == kClientSlot) {
        ++depth_;
        key_ = 0;
        const int st = CallClientFile(slot, rm::kGetFirst, 0, "", call_site);
        --depth_;
        return st;
      }
      return status;
    default:
      break;
  }
  return FileError(call_site, op, status, key_number, slot);
}

int ClientFile::FileError(int call_site, int op, int status, int key_number, int slot) {
  ui_.ShowMessage("File Error (" + PrintNumber(call_site) + PrintNumber(op) + PrintNumber(status) +
                  PrintNumber(key_number) + PrintNumber(slot) + ") ");
  ui_.ShowMessage("Press <anykey> to continue ");
  const Key k = ui_.WaitKey();
  ui_.ClearMessageLine();
  if (k == Key::Char('~')) throw ProgramEnd{1};
  return status;
}

// Another station changed the client since this station read it. What
// this station changed is fixed here, at the first conflict: its edit copy
// against its own as-read copy. Every retry re-reads the newest version and
// puts only those changes on it, so a station that saves between a re-read
// and the retry keeps its change too. The first retries leave the file
// open to the others; a station that still meets changes then holds the
// file for one re-read and Update, so that busy stations cannot starve it.
int ClientFile::ResolveConflict(int key_number) {
  const FieldValues mine = edit_;
  const FieldValues base = as_read_;
  const std::vector<std::string> own_lines = OwnHistoryLines(mine, base);
  resolving_conflict_ = true;
  ++depth_;
  struct Done {
    ClientFile* f;
    ~Done() {
      f->EndHold(false);
      f->resolving_conflict_ = false;
      --f->depth_;
    }
  } done{this};
  int st = rm::kConflict;
  for (int attempt = 0; attempt < kMaxRetries && st == rm::kConflict; ++attempt) {
    if (attempt >= kOpenRetries) BeginHold();
    st = RememberPosition();
    if (st == rm::kOk) st = RereadRemembered(site::kConflictReread);
    if (st != rm::kOk) return st;
    MergeAfterConflict(mine, base, own_lines);
    st = CallClientFile(kClientSlot, rm::kUpdate, key_number, "", site::kConflictUpdate);
    if (holding_) {
      const int end = EndHold(st == rm::kOk);
      if (st == rm::kOk && end != rm::kOk) {
        ui_.ClearMessageLine();
        return HandleFailure(kClientSlot, rm::kUpdate, key_number, "", site::kConflictUpdate, end);
      }
    }
  }
  if (st == rm::kConflict) {
    return FileError(site::kConflictUpdate, rm::kUpdate, st, key_number, kClientSlot);
  }
  return st;
}

void ClientFile::BeginHold() {
  if (holding_) return;
  // When the file cannot be held (a transaction of the caller's is open,
  // or the file stays busy) the retry runs without it.
  holding_ = BeginTransaction(rm_).ok();
}

int ClientFile::EndHold(bool commit) {
  if (!holding_) return rm::kOk;
  holding_ = false;
  return (commit ? EndTransaction(rm_) : AbortTransaction(rm_)).code();
}

// The history lines of `edit` that `as_read` does not hold: the calls this
// station recorded while it edited the client.
std::vector<std::string> ClientFile::OwnHistoryLines(const FieldValues& edit,
                                                     const FieldValues& as_read) {
  std::vector<std::string> old_lines, own;
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    if (!TrimRight(as_read[n]).empty()) old_lines.push_back(TrimRight(as_read[n]));
  }
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    const std::string line = TrimRight(edit[n]);
    if (line.empty()) continue;
    if (std::find(old_lines.begin(), old_lines.end(), line) != old_lines.end()) continue;
    if (std::find(own.begin(), own.end(), line) != own.end()) continue;
    own.push_back(line);
  }
  return own;
}

// After the newest version has been read into the record buffer: this
// station's value goes in only for the fields it changed (`mine` differs
// from `base`, what it had read before its first Update); the history read
// stays and this station's own lines are added after it, once.
void ClientFile::MergeAfterConflict(const FieldValues& mine, const FieldValues& base,
                                    const std::vector<std::string>& own_lines) {
  std::string& rec = record();
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!Field(n).Stored() || (n >= kFirstHistoryField && n <= kLastHistoryField)) continue;
    if (n == field::kLetterFlag) continue;
    const bool date = n == field::kRecallDate;
    const std::string value = date ? RecallKeyOf(mine[n], true) : TrimRight(mine[n]);
    if (value != TrimRight(base[n])) SetField(rec, n, value);
  }
  std::vector<std::string> lines;
  const int fresh_count = HistoryCountValue(rec);
  for (int i = 0; i < fresh_count && i < kHistoryLines; ++i) {
    lines.push_back(TrimRight(GetField(rec, kFirstHistoryField + i)));
  }
  const size_t fresh_end = lines.size();
  for (const std::string& line : own_lines) {
    if (std::find(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(fresh_end), line) ==
        lines.begin() + static_cast<std::ptrdiff_t>(fresh_end)) {
      lines.push_back(line);
    }
  }
  if (lines.size() > kHistoryLines) lines.erase(lines.begin(), lines.end() - kHistoryLines);
  for (int i = 0; i < kHistoryLines; ++i) {
    SetField(rec, kFirstHistoryField + i, i < static_cast<int>(lines.size()) ? lines[i] : "");
  }
  SetHistoryCount(rec, static_cast<int>(lines.size()));
  rec.replace(kTrailerOffset, kTrailerWidth, std::string(kTrailerWidth, ' '));
  SetField(rec, field::kLetterFlag, "");
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n)
    edit_[n] = TrimRight(GetField(rec, n));
}

int ClientFile::Open() {
  const int mode = settings_.read_only ? rm::kOpenReadOnly : rm::kOpenNormal;
  return CallClientFile(kClientSlot, rm::kOpen, mode, settings_.path + '\0', site::kOpen);
}

int ClientFile::CountClients(int call_site) {
  return CallClientFile(kClientSlot, rm::kStat, key_, "", call_site);
}

int ClientFile::Find(std::string_view key_text) {
  const int st = CallClientFile(kClientSlot, rm::kGetGreaterOrEqual, key_, key_text, site::kFind);
  if (st == rm::kEndOfFile) return CallClientFile(kClientSlot, rm::kGetLast, key_, "", site::kFind);
  return st;
}

int ClientFile::ReadByAccount(std::string_view account_key, int call_site) {
  return CallClientFile(kClientSlot, rm::kGetEqual, 1, account_key, call_site);
}

int ClientFile::RememberPosition() {
  return CallClientFile(kClientSlot, rm::kGetPosition, key_, "", site::kSaveEdited);
}

int ClientFile::RereadRemembered(int call_site) {
  std::memcpy(record().data(), kept_position_.data(), 4);
  const std::string saved = record();
  const int st = CallClientFile(kClientSlot, rm::kGetDirect, key_, "", call_site);
  if (st != rm::kOk) {
    std::string& rec = record();
    rec = saved;
    SetField(rec, field::kName, as_read_[field::kName]);
  }
  return st;
}

void ClientFile::LoadEditCopy() {
  const std::string& rec = record();
  for (int n = 1; n <= kFieldCount; ++n) {
    if (!Field(n).Stored()) {
      edit_[n].clear();
      continue;
    }
    edit_[n] = TrimRight(GetField(rec, n));
  }
  // A stored date that is not a key-form date is shown as it stands.
  edit_[field::kRecallDate] = RecallDateForDisplay(edit_[field::kRecallDate]);
}

void ClientFile::NewClient() {
  record() = BlankClientRecord();
  for (auto& v : edit_) v.clear();
  for (auto& v : as_read_) v.clear();
  edit_[field::kSignature] = settings_.default_signature;
  edit_[field::kAddressChoice] = settings_.default_address_choice.substr(
      0, std::min<size_t>(1, settings_.default_address_choice.size()));
}

void ClientFile::PrepareForWrite() {
  std::string& rec = record();
  for (int n = 1; n <= kFieldCount; ++n) SetField(rec, n, edit_[n]);
  // The recall date is shown in display form and stored in key form; a
  // date the check refuses keeps what was stored.
  const std::string recall = TrimRight(edit_[field::kRecallDate]);
  if (!recall.empty()) {
    const DateCheck c = RecallDateForKey(recall, as_read_[field::kRecallDate]);
    SetField(rec, field::kRecallDate, c.text);
  }
  rec.replace(kTrailerOffset, kTrailerWidth, std::string(kTrailerWidth, ' '));
  kept_letter_flag_ = TrimRight(edit_[field::kLetterFlag]);
  SetField(rec, field::kLetterFlag, "");
  const std::string number = TrimRight(GetField(rec, field::kAccountNumber));
  if (settings_.account_handling != "N") {
    if (!number.empty()) {
      SetField(rec, field::kAccountKey, number);
    } else {
      SetField(rec, field::kAccountNumber, GetField(rec, field::kAccountKey));
    }
  } else if (number.empty()) {
    SetField(rec, field::kAccountNumber, GetField(rec, field::kAccountKey));
  }
  edit_[field::kAccountNumber] = TrimRight(GetField(rec, field::kAccountNumber));
  edit_[field::kAccountKey] = TrimRight(GetField(rec, field::kAccountKey));
  if (settings_.store_letters == "Y" && kept_letter_flag_ == "N") kept_letter_flag_ = "L";
}

int ClientFile::SaveNew() {
  const std::string stamp = Timestamp();
  edit_[field::kAccountKey] = stamp;
  if (TrimRight(edit_[field::kAccountNumber]).empty()) {
    std::optional<long long> next;
    if (settings_.auto_account_numbers) next = NextAccountNumber(settings_.account_number_file);
    edit_[field::kAccountNumber] = next ? NumberText(*next) : stamp;
  }
  if (TrimRight(HistoryCount(record())).empty()) SetHistoryCount(record(), 0);
  record().replace(kReservedOffset, 1, " ");
  PrepareForWrite();
  const int st = CallClientFile(kClientSlot, rm::kInsert, key_, "", site::kSaveNew);
  if (st == rm::kOk) {
    for (int n = 1; n <= kFieldCount; ++n) as_read_[n] = GetField(record(), n);
    CountClients(site::kCountAfterInsert);
  }
  return st;
}

int ClientFile::StoreEdited(int call_site, bool read_back) {
  if (read_back) {
    if (const int st = RememberPosition(); st != rm::kOk) return st;
  }
  PrepareForWrite();
  const int st = CallClientFile(kClientSlot, rm::kUpdate, key_, "", call_site);
  if (st != rm::kOk) return st;
  if (read_back) RereadRemembered(site::kRereadBeforeShow);
  return st;
}

bool ClientFile::KeepShown(RecordManager::CurrentRecord* out) const {
  return rm_.TakeCurrent(slots_[0].block, out);
}

int ClientFile::SetLongUpdate(bool on) { return rm_.SetLongUpdate(slots_[0].block, on); }

int ClientFile::ShowKept(const RecordManager::CurrentRecord& kept) {
  const int st = rm_.MakeCurrent(slots_[0].block, kept);
  if (st != rm::kOk) return st;
  std::string& rec = record();
  rec.assign(kept.record);
  rec.resize(std::max(rec.size(), size_t{kClientRecordLength}), ' ');
  for (int n = 1; n <= kFieldCount; ++n) as_read_[n] = GetField(rec, n);
  return st;
}

int ClientFile::ReportFailure(int op, int status, int call_site) {
  ui_.ClearMessageLine();
  return HandleFailure(kClientSlot, op, key_, "", call_site, status);
}

int ClientFile::DeleteShown() {
  int st = CallClientFile(kClientSlot, rm::kDelete, key_, "", site::kDelete);
  if (st != rm::kOk) return st;
  if (CallClientFile(kClientSlot, rm::kGetNext, key_, "", site::kAfterDelete) == rm::kEndOfFile) {
    if (CallClientFile(kClientSlot, rm::kGetPrevious, key_, "", site::kAfterDelete) ==
        rm::kEndOfFile) {
      count_ = 0;
      return rm::kOk;
    }
  }
  if (count_ > 0) --count_;
  return rm::kOk;
}

void ClientFile::Close() {
  CallClientFile(kClientSlot, rm::kClose, key_, "", site::kCloseFile);
  ResetRecordManager(rm_);
}

DateCheck ClientFile::EditedRecallKey() const {
  const std::string recall = TrimRight(edit_[field::kRecallDate]);
  DateCheck c = RecallDateForKey(recall, "");
  if (recall.empty()) c.bad = true;
  return c;
}

FieldValues ClientFile::AsReadForDisplay() const {
  FieldValues v = as_read_;
  for (auto& value : v) value = TrimRight(value);
  v[field::kRecallDate] = RecallDateForDisplay(v[field::kRecallDate]);
  return v;
}

std::string RecallDateForDisplay(std::string_view key_form) {
  return KeyToDisplay(key_form).value_or(std::string(key_form));
}

DateCheck RecallDateForKey(std::string_view display_form, std::string_view fallback) {
  return CheckDate(display_form, DateForm::kKey, fallback);
}

}  // namespace orv
