#include "client/clienthistory.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>

#include "client/datesub.h"
#include "formats/text.h"

namespace orv {
namespace {

// Places in a history record (0-based offsets and widths).
constexpr int kAccountAt = 0, kAccountWidth = 20;
constexpr int kTimeAt = 20, kTimeWidth = 12;
constexpr int kTagAt = 32, kTagWidth = 12;
constexpr int kKindAt = 44;
constexpr int kInitialsAt = 45, kInitialsWidth = 3;
constexpr int kSourceAt = 48;
constexpr int kFieldAt = 62, kFieldWidth = 2;
constexpr int kBeforeAt = 64;
constexpr int kAfterAt = kBeforeAt + kHistoryWidth;
static_assert(kAfterAt + kHistoryWidth == kHistoryRecordLength);
static_assert(kAccountWidth == 20 && kTimeAt == kAccountAt + kAccountWidth);

std::string_view Part(std::string_view record, int at, int width) {
  return record.substr(static_cast<size_t>(at), static_cast<size_t>(width));
}

// Twelve characters no other change of the same second shares: a station
// writes many, several stations may write at once. Drawn from the system's
// random source each time (getrandom, one system call; std::random_device
// costs more than the rest of a change): a generator's state would be
// shared by the processes forked after it was seeded.
std::string NewTag() {
  static const char kDigits[] = "0123456789ABCDEF";
  uint64_t bits = 0;
  for (size_t got = 0; got < sizeof bits;) {
    const ssize_t n = ::getrandom(reinterpret_cast<char*>(&bits) + got, sizeof bits - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      break;
    }
  }
  std::string tag;
  for (int i = 0; i < kTagWidth; ++i, bits >>= 4) tag += kDigits[bits & 15];
  return tag;
}

std::string KindText(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::kAdded:
      return "added";
    case ChangeKind::kDeleted:
      return "deleted";
    case ChangeKind::kChanged:
      break;
  }
  return "changed";
}

}  // namespace

std::string ClientHistoryPath(const std::string& client_path) {
  std::filesystem::path p(client_path);
  p.replace_extension(".HST");
  return p.string();
}

FileSpec ClientHistorySpec() {
  FileSpec s;
  s.record_length = kHistoryRecordLength;
  s.page_size = 1024;
  s.keys.push_back(KeySpec{{KeySegment{1, kAccountWidth + kTimeWidth, rm::kDuplicates}}});
  return s;
}

std::vector<HistoryField> FieldDifferences(std::string_view before, std::string_view after) {
  std::vector<HistoryField> out;
  for (int n = 1; n <= kFieldCount; ++n) {
    const FieldDef& f = Field(n);
    if (!f.Stored() || n == field::kSearchValue) continue;
    // The same bytes in both images (most fields of a change): nothing to
    // trim and compare.
    const auto end = static_cast<size_t>(f.offset + f.width);
    if (!before.empty() && !after.empty() && before.size() >= end && after.size() >= end &&
        before.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)) ==
            after.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width))) {
      continue;
    }
    std::string was = before.empty() ? std::string() : TrimRight(GetField(before, n));
    std::string now = after.empty() ? std::string() : TrimRight(GetField(after, n));
    if (was != now) out.push_back({n, std::move(was), std::move(now)});
  }
  return out;
}

std::string HistoryTimestamp(const DateTime& t) {
  std::string out;
  for (char c : KeyDate(t) + SystemTimeText(t)) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string ChangeTimeText(std::string_view t) {
  if (t.size() < 12) return std::string(t);
  return std::string(t.substr(2, 2)) + "/" + std::string(t.substr(4, 2)) + "/" +
         std::string(t.substr(0, 2)) + " " + std::string(t.substr(6, 2)) + ":" +
         std::string(t.substr(8, 2)) + ":" + std::string(t.substr(10, 2));
}

std::string ChangeHeading(const ClientChange& c, int number) {
  return NumberText(number) + " " + ChangeTimeText(c.time) + " " + c.initials + " " + c.source +
         ": " + KindText(c.kind);
}

std::string FieldChangeText(const HistoryField& f, std::string_view name) {
  return ZeroPad(f.field, 2) + (name.empty() ? "" : " " + std::string(name)) + ": \"" + f.before +
         "\" -> \"" + f.after + "\"";
}

std::vector<std::string> ChangeLines(const std::vector<ClientChange>& changes,
                                     const std::function<std::string(int)>& name_of) {
  std::vector<std::string> out;
  for (size_t i = 0; i < changes.size(); ++i) {
    const ClientChange& c = changes[i];
    out.push_back(ChangeHeading(c, static_cast<int>(changes.size() - i)));
    for (const HistoryField& f : c.fields) {
      out.push_back("  " + FieldChangeText(f, name_of ? name_of(f.field) : std::string()));
    }
  }
  return out;
}

ClientHistory::ClientHistory(RecordManager& rm, std::string path, std::string initials,
                             std::function<std::string()> timestamp)
    : rm_(rm),
      path_(std::move(path)),
      initials_(std::move(initials)),
      timestamp_(std::move(timestamp)),
      file_(rm) {}

ClientHistory::~ClientHistory() { Close(); }

int ClientHistory::Open() {
  // A Reset of the record manager closes it without a word.
  if (file_.IsOpen()) return rm::kOk;
  return file_.OpenOrMake(path_, ClientHistorySpec()).code();
}

void ClientHistory::Close() {
  if (file_.IsOpen()) file_.Close();
}

int ClientHistory::Record(std::string_view before, std::string_view after,
                          std::string_view source) {
  const std::vector<HistoryField> fields = FieldDifferences(before, after);
  if (fields.empty()) return rm::kOk;
  int st = Open();
  if (st != rm::kOk) return st;
  const std::string_view image = after.empty() ? before : after;
  const ChangeKind kind = before.empty()  ? ChangeKind::kAdded
                          : after.empty() ? ChangeKind::kDeleted
                                          : ChangeKind::kChanged;
  std::string head = GetField(image, field::kAccountKey);
  head += FitWidth(timestamp_(), kTimeWidth) + NewTag();
  head += static_cast<char>(kind);
  head += FitWidth(initials_, kInitialsWidth) + FitWidth(source, kHistorySourceWidth);
  // Inside the caller's transaction the records go with the client's
  // write; otherwise they go in together in one of their own.
  const bool own = BeginTransaction(rm_).ok();
  for (const HistoryField& f : fields) {
    std::string data = head + ZeroPad(f.field, kFieldWidth) + FitWidth(f.before, kHistoryWidth) +
                       FitWidth(f.after, kHistoryWidth);
    data.resize(kHistoryRecordLength, ' ');
    st = file_.Insert(std::move(data)).code();
    if (st != rm::kOk) break;
  }
  if (own) {
    const RecordStatus end = st == rm::kOk ? EndTransaction(rm_) : AbortTransaction(rm_);
    if (st == rm::kOk) st = end.code();
  }
  return st;
}

namespace {

// The change a history record belongs to, without its fields, and the
// record's field.
ClientChange ChangeOfRecord(std::string_view r) {
  ClientChange c;
  c.account = TrimRight(Part(r, kAccountAt, kAccountWidth));
  c.time = std::string(Part(r, kTimeAt, kTimeWidth));
  c.tag = std::string(Part(r, kTagAt, kTagWidth));
  c.kind = static_cast<ChangeKind>(r[kKindAt]);
  c.initials = TrimRight(Part(r, kInitialsAt, kInitialsWidth));
  c.source = TrimRight(Part(r, kSourceAt, kHistorySourceWidth));
  return c;
}

HistoryField FieldOfRecord(std::string_view r) {
  return {static_cast<int>(LeadingValue(Part(r, kFieldAt, kFieldWidth))),
          TrimRight(Part(r, kBeforeAt, kHistoryWidth)),
          TrimRight(Part(r, kAfterAt, kHistoryWidth))};
}

// What tells one change from another: account, time and tag.
std::string ChangeId(std::string_view r) {
  return std::string(Part(r, kAccountAt, kAccountWidth + kTimeWidth + kTagWidth));
}

}  // namespace

int ClientHistory::ReadStretch(std::string_view account, std::vector<ClientChange>* out) {
  out->clear();
  const std::string wanted = FitWidth(account, kAccountWidth);
  // The records of one change share time and tag; a change written at the
  // same second by another station may lie between them.
  std::map<std::string, size_t> index;
  int st = file_.GreaterOrEqual(0, wanted + std::string(kTimeWidth, '0')).code();
  for (; st == rm::kOk; st = file_.Next(0).code()) {
    const std::string_view r(file_.record());
    if (Part(r, kAccountAt, kAccountWidth) != wanted) break;
    auto [it, fresh] = index.emplace(ChangeId(r), out->size());
    if (fresh) out->push_back(ChangeOfRecord(r));
    (*out)[it->second].fields.push_back(FieldOfRecord(r));
  }
  if (st != rm::kOk && st != rm::kEndOfFile && st != rm::kKeyNotFound) return st;
  return rm::kOk;
}

int ClientHistory::Read(std::string_view account, std::vector<ClientChange>* out) {
  out->clear();
  if (!file_.IsOpen() && !RecordFileExists(rm_, path_)) return rm::kOk;
  int st = Open();
  if (st != rm::kOk) return st;
  // A change of the account key is filed under the new key; the client's
  // changes before it are under the old one. Each such change sends the
  // read on to the old key, up to the change's moment, and so on down the
  // chain. A key is read again only up to a later moment than before
  // (A -> B -> A comes back to A with an earlier one), so a chain that
  // turns round ends.
  struct Step {
    std::string account;
    std::string until;  // the last moment wanted; "" for all
    int depth = 0;
  };
  struct Found {
    ClientChange change;
    int depth;
  };
  std::vector<Step> todo{{TrimRight(account), "", 0}};
  std::map<std::string, std::string> read_until;  // "~" stands for all
  std::vector<Found> found;
  std::vector<ClientChange> stretch;
  while (!todo.empty()) {
    const Step step = todo.back();
    todo.pop_back();
    const std::string until = step.until.empty() ? "~" : step.until;
    const auto seen = read_until.find(step.account);
    const std::string before = seen == read_until.end() ? "" : seen->second;
    if (seen != read_until.end() && before >= until) continue;
    read_until[step.account] = until;
    if (st = ReadStretch(step.account, &stretch); st != rm::kOk) return st;
    for (ClientChange& c : stretch) {
      if (c.time > until || (!before.empty() && c.time <= before)) continue;
      for (const HistoryField& f : c.fields) {
        if (c.kind == ChangeKind::kChanged && f.field == field::kAccountKey && !f.before.empty() &&
            f.before != step.account) {
          todo.push_back({f.before, c.time, step.depth + 1});
        }
      }
      found.push_back({std::move(c), step.depth});
    }
  }
  // Oldest first: by time, and within one second the old key's changes
  // before the new one's (they came before the key changed), each key's
  // in the order written.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.change.time != b.change.time) return a.change.time < b.change.time;
    return a.depth > b.depth;
  });
  for (auto it = found.rbegin(); it != found.rend(); ++it) out->push_back(std::move(it->change));
  return rm::kOk;
}

int ClientHistory::ReadDeletions(size_t most, std::vector<ClientChange>* out) {
  out->clear();
  if (!file_.IsOpen() && !RecordFileExists(rm_, path_)) return rm::kOk;
  // A handle of its own, whose walk starts at the first record.
  RecordFile walk(rm_);
  int st = walk.Open(path_, OpenMode::kReadOnly).code();
  if (st != rm::kOk) return st;
  // Physical order is the order written: the deletions are kept as they
  // come and the oldest let go beyond `most`. The records of a change let
  // go that still come (written between another station's) are skipped.
  most = std::max<size_t>(most, 1);
  std::deque<ClientChange> kept;
  std::map<std::string, ClientChange*> index;
  std::set<std::string> dropped;
  for (st = walk.StepDirect().code(); st == rm::kOk; st = walk.StepDirect().code()) {
    const std::string_view r(walk.record());
    if (static_cast<ChangeKind>(r[kKindAt]) != ChangeKind::kDeleted) continue;
    const std::string id = ChangeId(r);
    auto it = index.find(id);
    if (it == index.end()) {
      if (dropped.contains(id)) continue;
      kept.push_back(ChangeOfRecord(r));
      it = index.emplace(id, &kept.back()).first;
      if (kept.size() > most) {
        const ClientChange& oldest = kept.front();
        const std::string gone = FitWidth(oldest.account, kAccountWidth) + oldest.time + oldest.tag;
        index.erase(gone);
        dropped.insert(gone);
        kept.pop_front();
      }
    }
    it->second->fields.push_back(FieldOfRecord(r));
  }
  if (st != rm::kOk && st != rm::kEndOfFile) return st;
  out->assign(kept.rbegin(), kept.rend());
  return rm::kOk;
}

}  // namespace orv
