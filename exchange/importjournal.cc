#include "exchange/importjournal.h"

#include <xxhash.h>

#include <cstdio>
#include <unordered_map>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/batchwriter.h"

namespace orv {
namespace {

// Journals written before batches were marked ("1") name every entry after
// its batch was committed; those of "2" before, with whole images; those
// of today ("3") hold a hash of each written image and a read image only
// for an update.
constexpr std::string_view kMagicFirst = "ORVANTIS IMPORT JOURNAL 1 ";
constexpr std::string_view kMagicWhole = "ORVANTIS IMPORT JOURNAL 2 ";
constexpr std::string_view kMagic = "ORVANTIS IMPORT JOURNAL 3 ";
constexpr std::string_view kCommitted = "B\n";
constexpr char kCreated = 'A';
constexpr char kReplaced = 'R';
constexpr int kUndoBatch = 500;
constexpr int kAccountKeyNumber = 1;
constexpr size_t kHashDigits = 16;

size_t AccountWidth() { return static_cast<size_t>(Field(field::kAccountKey).width); }

// The size of an entry of today's form without its read image.
size_t EntryHead() { return 1 + kHashDigits + AccountWidth() + 1; }

std::optional<uint64_t> ParseHash(std::string_view hex) {
  uint64_t v = 0;
  for (char c : hex) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

// The entries of a journal of form "1" or "2" from `at`; false where the
// rest is not a whole entry.
bool ReadWholeImageEntry(std::string_view text, size_t* at, JournalEntry* e) {
  const size_t image = kClientRecordLength + 1;
  const std::string_view tag = text.substr(*at, 2);
  const size_t images = tag == "C\n" ? 1 : tag == "U\n" ? 2 : 0;
  const size_t end = *at + 2 + images * image;
  if (images == 0 || end > text.size() || text[end - 1] != '\n' ||
      (images == 2 && text[*at + 2 + image - 1] != '\n')) {
    return false;
  }
  e->created = images == 1;
  size_t from = *at + 2;
  if (!e->created) {
    e->before = std::string(text.substr(from, kClientRecordLength));
    from += image;
  }
  const std::string_view after = text.substr(from, kClientRecordLength);
  e->account = TrimRight(GetField(after, field::kAccountKey));
  e->written = ImageHash(after);
  *at = end;
  return true;
}

// An entry of today's form from `at`; false where the rest is not one.
bool ReadEntry(std::string_view text, size_t* at, JournalEntry* e) {
  const size_t head = EntryHead();
  if (*at + head > text.size()) return false;
  const char tag = text[*at];
  const auto hash = ParseHash(text.substr(*at + 1, kHashDigits));
  if ((tag != kCreated && tag != kReplaced) || !hash || text[*at + head - 1] != '\n') return false;
  const size_t end = *at + head + (tag == kReplaced ? kClientRecordLength + 1 : 0);
  if (end > text.size() || text[end - 1] != '\n') return false;
  e->created = tag == kCreated;
  e->written = *hash;
  e->account = TrimRight(text.substr(*at + 1 + kHashDigits, AccountWidth()));
  if (!e->created) e->before = std::string(text.substr(*at + head, kClientRecordLength));
  *at = end;
  return true;
}

}  // namespace

uint64_t ImageHash(std::string_view record) {
  record = record.substr(0, kClientRecordLength);
  return XXH3_64bits(record.data(), record.size());
}

bool ImportJournalWriter::Open(const std::string& path, const std::string& client_path) {
  batch_.clear();
  return file_.Create(path) && file_.Append(std::string(kMagic) + client_path + "\n") &&
         file_.Sync();
}

void ImportJournalWriter::Add(std::string_view before, std::string_view written) {
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(ImageHash(written)));
  batch_ += before.empty() ? kCreated : kReplaced;
  batch_.append(hash, kHashDigits);
  batch_ += FitWidth(GetField(written, field::kAccountKey), AccountWidth());
  batch_ += '\n';
  if (before.empty()) return;
  batch_ += FitWidth(before, kClientRecordLength);
  batch_ += '\n';
}

bool ImportJournalWriter::WriteBatch() {
  const bool ok = file_.Append(batch_) && file_.Sync();
  batch_.clear();
  return ok;
}

bool ImportJournalWriter::MarkCommitted() { return file_.Append(kCommitted); }

bool ImportJournalWriter::Close() { return file_.Close(); }

std::optional<ImportJournal> ReadImportJournal(const std::string& path, std::string* error) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const size_t header_end = text.find('\n');
  if (header_end == std::string_view::npos &&
      kMagic.substr(0, text.size()) == text.substr(0, kMagic.size())) {
    // Stopped while it wrote its first line: the import wrote nothing yet.
    ImportJournal journal;
    journal.cut_bytes = static_cast<long long>(text.size());
    return journal;
  }
  const std::string_view magic = text.substr(0, kMagic.size());
  const bool hashed = magic == kMagic;
  const bool marked = hashed || magic == kMagicWhole;
  if ((!marked && magic != kMagicFirst) || header_end == std::string_view::npos) {
    *error = path + " is not an import journal";
    return std::nullopt;
  }
  ImportJournal journal;
  journal.client_path = std::string(text.substr(kMagic.size(), header_end - kMagic.size()));
  size_t at = header_end + 1;
  size_t confirmed = 0;  // the entries up to the last batch mark
  while (at < text.size()) {
    if (text.substr(at, kCommitted.size()) == kCommitted) {
      confirmed = journal.entries.size();
      at += kCommitted.size();
      continue;
    }
    JournalEntry e;
    if (!(hashed ? ReadEntry(text, &at, &e) : ReadWholeImageEntry(text, &at, &e))) {
      // The rest is not a whole entry: the import was stopped while it
      // wrote the batch those bytes belong to, before that batch could be
      // committed.
      journal.cut_at = static_cast<long long>(at);
      journal.cut_bytes = static_cast<long long>(text.size() - at);
      break;
    }
    journal.entries.push_back(std::move(e));
  }
  if (!marked) confirmed = journal.entries.size();
  for (size_t i = confirmed; i < journal.entries.size(); ++i) journal.entries[i].committed = false;
  return journal;
}

UndoOutcome UndoImport(RecordManager& rm, const ImportJournal& journal, ClientHistory* history) {
  UndoOutcome out;
  if (journal.entries.empty()) return out;
  // The oldest entry of every client: what it was before the import
  // touched it (nothing, when the import created it).
  std::unordered_map<std::string, const JournalEntry*> first;
  for (const JournalEntry& e : journal.entries) first.emplace(e.account, &e);
  RecordFile file(rm);
  out.status = file.Open(journal.client_path).code();
  if (out.status != rm::kOk) return out;
  // Opened before the first batch, whose transaction its writes join.
  if (history && (out.status = history->Open()) != rm::kOk) return out;
  // Counted once their batch is committed.
  long long restored = 0, removed = 0;
  BatchWriter batch(file, {.batch = kUndoBatch, .progress = [&](long long) {
                             out.restored += restored;
                             out.removed += removed;
                             restored = removed = 0;
                           }});
  const std::string changed = "status 80: changed by another station since the import";
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    // A batch that cannot begin leaves each write on its own.
    batch.Begin();
    const std::string& account = it->account;
    const JournalEntry& oldest = *first.at(account);
    RecordStatus st = file.Equal(kAccountKeyNumber, account);
    if (!st.ok() && !st.IsNotFound()) {
      out.status = st.code();
      break;
    }
    const bool there = st.ok();
    const std::string_view now = std::string_view(file.record()).substr(0, kClientRecordLength);
    if (!there || ImageHash(now) != it->written) {
      // As it was before this entry, or before the import: undone already,
      // or never written when the import stopped before its batch was
      // committed.
      const bool as_before =
          there ? (!it->created && now == it->before) || (!oldest.created && now == oldest.before)
                : it->created || oldest.created;
      if (as_before) {
        ++(it->committed ? out.already : out.unwritten);
      } else {
        out.refused.emplace_back(account, there ? changed : "no longer in the file");
      }
      continue;
    }
    // What the import wrote, as the history's before of this change.
    const std::string written(now);
    st = it->created ? file.Delete(kAccountKeyNumber) : file.Update(it->before, kAccountKeyNumber);
    if (st.IsConflict()) {
      out.refused.emplace_back(account, changed);
      continue;
    }
    if (st.ok() && history) {
      st = RecordStatus(history->Record(written, it->created ? std::string() : it->before,
                                        change_source::kImportUndo));
    }
    if (!st.ok()) {
      out.status = st.code();
      break;
    }
    ++(it->created ? removed : restored);
    if (st = batch.Wrote(); !st.ok()) {
      out.status = st.code();
      break;
    }
  }
  if (out.status == rm::kOk) {
    out.status = batch.Finish().code();
  } else {
    batch.Abort();
  }
  return out;
}

}  // namespace orv
