/*
 * Keeps the numbers and clients that may not be called as fixed-length records in a file shared by
 * stations, and packs and unpacks them through one column table. Lookups first end the manager's
 * read snapshot, so that they see what another station has just written. A change then acts on the
 * record the preceding Equal found, so nothing may move the position in between. Additions lean on
 * the unique number key instead of a lock: the station that comes second gets a duplicate status,
 * which is turned into success.
 */
#include "calling/donotcall.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "formats/text.h"
#include "platform/files.h"

namespace orv::calling {
namespace {

// The entry's fields: E.164 16 (key 0, unique), account 20 (key 1,
// duplicates), added 14, initials 3, source 30, reason 80, 37 spare.
struct Column {
  // A pointer to the member lets ToBytes and FromBytes walk the same table, so the two cannot
  // disagree on where a field lies.
  std::string DoNotCallEntry::*member;
  int offset;
  int width;
};
const Column kColumns[] = {
    {&DoNotCallEntry::e164, 0, 16},    {&DoNotCallEntry::account, 16, 20},
    {&DoNotCallEntry::added, 36, 14},  {&DoNotCallEntry::initials, 50, 3},
    {&DoNotCallEntry::source, 53, 30}, {&DoNotCallEntry::reason, 83, 80},
};

}  // namespace

std::string DoNotCallEntry::ToBytes() const {
  std::string b(kDoNotCallRecordLength, ' ');
  for (const Column& c : kColumns) {
    // The replacement must be exactly `width` characters, or every later field would shift;
    // FitWidth sees to that.
    b.replace(static_cast<size_t>(c.offset), static_cast<size_t>(c.width),
              FitWidth(this->*c.member, static_cast<size_t>(c.width)));
  }
  return b;
}

DoNotCallEntry DoNotCallEntry::FromBytes(std::string_view bytes) {
  std::string b(bytes);
  // A short record is padded first, since substr throws when a field's offset lies past the end.
  b.resize(kDoNotCallRecordLength, ' ');
  DoNotCallEntry e;
  for (const Column& c : kColumns) {
    e.*c.member = TrimRight(b.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.width)));
  }
  return e;
}

FileSpec DoNotCallSpec() {
  FileSpec s;
  s.record_length = kDoNotCallRecordLength;
  s.page_size = 1024;
  // Key positions count from 1 while the column offsets count from 0: the number at offset 0 is
  // position 1, the account at offset 16 is position 17. The account key is modifiable because the
  // reassignments rewrite it in place.
  s.keys.push_back(KeySpec{{KeySegment{1, 16, 0}}});
  s.keys.push_back(KeySpec{{KeySegment{17, 20, rm::kDuplicates | rm::kModifiable}}});
  return s;
}

bool IsClientEntry(const DoNotCallEntry& entry) { return entry.e164.starts_with('#'); }

namespace {

// The number field of the entry for the client `account` as a whole:
// "#" and the account key when it fits the 16 characters, else "#~" and
// a hash of it; `attempt` moves on from a hash another client has.
std::string ClientEntryKey(std::string_view account, int attempt) {
  // "N1" gives "#N1". A 20-character key gives "#~" and 14 hex digits, exactly the 16 of the
  // field, which is why the hash is masked to 56 bits. From attempt 1 on, a short key is hashed
  // too.
  if (attempt == 0 && account.size() <= 15) return "#" + std::string(account);
  uint64_t h = 14695981039346656037ULL;  // FNV-1a
  for (char c : account) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  h = (h ^ static_cast<uint64_t>(attempt)) * 1099511628211ULL;
  char buf[17];
  std::snprintf(buf, sizeof buf, "#~%014llx",
                static_cast<unsigned long long>(h & 0xFFFFFFFFFFFFFFULL));
  return buf;
}

}  // namespace

std::string Stamp(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

int DoNotCallList::OpenOrMake(const std::string& path) {
  // Remove appends to this path, so the list must be opened before anything is taken off.
  log_path_ = std::filesystem::path(path).replace_extension(".LOG").string();
  return file_.OpenOrMake(path, DoNotCallSpec()).code();
}

std::optional<DoNotCallEntry> DoNotCallList::Find(std::string_view e164) {
  if (e164.empty()) return std::nullopt;
  file_.manager().EndReadSnapshot();
  if (!file_.Equal(0, e164).ok()) return std::nullopt;
  return DoNotCallEntry::FromBytes(file_.record());
}

std::optional<DoNotCallEntry> DoNotCallList::FindAccount(std::string_view account) {
  // Numbers listed alone have a blank account, so a blank search would match one of them and
  // report a client that nobody listed.
  if (TrimRight(account).empty()) return std::nullopt;
  file_.manager().EndReadSnapshot();
  if (!file_.Equal(1, account).ok()) return std::nullopt;
  return DoNotCallEntry::FromBytes(file_.record());
}

int DoNotCallList::Add(const DoNotCallEntry& entry, bool* added_now) {
  if (added_now) *added_now = false;
  file_.manager().EndReadSnapshot();
  const int st = file_.Insert(entry.ToBytes()).code();
  // The insert itself is the test for an existing entry; looking first would leave a gap in which
  // another station could add the number.
  if (st == rm::kDuplicateKey) return rm::kOk;
  if (st == rm::kOk && added_now) *added_now = true;
  return st;
}

int DoNotCallList::AddClient(DoNotCallEntry entry, bool* added_now) {
  if (added_now) *added_now = false;
  entry.account = TrimRight(entry.account);
  if (entry.account.empty()) return rm::kBadOperation;
  // An entry that only carries this account beside a number counts as well, so no second one is
  // made.
  if (FindAccount(entry.account)) return rm::kOk;
  // A key can be taken by another client even without a hash clash: once Reassign has given "#N1"
  // to W1, listing N1 again finds the account there different and goes on to the hashed key of
  // attempt 1.
  for (int attempt = 0; attempt < 8; ++attempt) {
    entry.e164 = ClientEntryKey(entry.account, attempt);
    file_.manager().EndReadSnapshot();
    const int st = file_.Insert(entry.ToBytes()).code();
    if (st == rm::kOk && added_now) *added_now = true;
    if (st != rm::kDuplicateKey) return st;
    // Filed under that key already: this client (another station was
    // quicker), or a hash another client has.
    if (file_.Equal(0, entry.e164).ok() &&
        DoNotCallEntry::FromBytes(file_.record()).account == entry.account) {
      return rm::kOk;
    }
  }
  return rm::kDuplicateKey;
}

int DoNotCallList::Remove(std::string_view e164, std::string_view reason, std::string_view initials,
                          const DateTime& when) {
  if (TrimRight(reason).empty()) return rm::kBadOperation;
  for (int attempt = 0; attempt < 20; ++attempt) {
    file_.manager().EndReadSnapshot();
    int st = file_.Equal(0, e164).code();
    if (st != rm::kOk) return st;
    // Copied before the delete, because the log line repeats the entry's old contents.
    const DoNotCallEntry entry = DoNotCallEntry::FromBytes(file_.record());
    st = file_.Delete().code();
    // The record changed under this station, so it is read again from a new snapshot and the log
    // shows what was really removed. After 20 such rounds the caller gets kConflict.
    if (st == rm::kConflict) continue;
    if (st != rm::kOk) return st;
    // The removal is kept with what the entry said.
    const std::string line = Stamp(when) + " " + FitWidth(initials, 3) + " removed " + entry.e164 +
                             " (added " + entry.added + " " + entry.initials + " " + entry.source +
                             ": " + entry.reason + ") because: " + std::string(TrimRight(reason));
    // Written only after the delete has succeeded, so a failed attempt leaves no line claiming a
    // removal.
    if (!AppendLineLocked(log_path_, line)) return rm::kIoError;
    return rm::kOk;
  }
  return rm::kConflict;
}

int DoNotCallList::Reassign(std::string_view from, std::string_view to,
                            std::vector<std::string>* moved) {
  // A blank `from` would hand the numbers listed for no client to `to`.
  if (TrimRight(from).empty()) return rm::kOk;
  file_.manager().EndReadSnapshot();
  // Each update takes the entry out from under `from`, so the search starts over instead of
  // stepping on; this needs `to` to be a different account. The number field stays as it was, even
  // the "#" key of a whole client.
  for (RecordStatus st = file_.Equal(1, from); st.ok(); st = file_.Equal(1, from)) {
    DoNotCallEntry e = DoNotCallEntry::FromBytes(file_.record());
    e.account = std::string(TrimRight(to));
    const int put = file_.Update(e.ToBytes(), 1).code();
    if (put != rm::kOk) return put;
    // Noted only after its update succeeded, so on an error `moved` names just the entries that
    // changed hands, ready for ReassignNumbers.
    moved->push_back(e.e164);
  }
  return rm::kOk;
}

int DoNotCallList::ReassignNumbers(const std::vector<std::string>& numbers, std::string_view to) {
  file_.manager().EndReadSnapshot();
  for (const std::string& n : numbers) {
    const RecordStatus st = file_.Equal(0, n);
    if (st.IsNotFound()) continue;  // taken off since, with its reason
    if (!st.ok()) return st.code();
    DoNotCallEntry e = DoNotCallEntry::FromBytes(file_.record());
    e.account = std::string(TrimRight(to));
    if (const int put = file_.Update(e.ToBytes()).code(); put != rm::kOk) return put;
  }
  return rm::kOk;
}

std::vector<DoNotCallEntry> DoNotCallList::All() {
  std::vector<DoNotCallEntry> out;
  file_.manager().EndReadSnapshot();
  for (RecordStatus st = file_.First(0); st.ok(); st = file_.Next(0)) {
    out.push_back(DoNotCallEntry::FromBytes(file_.record()));
  }
  return out;
}

}  // namespace orv::calling
