#include "exchange/importjournal.h"

#include <unordered_map>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/batchwriter.h"

namespace orv {
namespace {

// Journals written before batches were marked ("1") name every entry after
// its batch was committed; those of today ("2") before.
constexpr std::string_view kMagicFirst = "ORVANTIS IMPORT JOURNAL 1 ";
constexpr std::string_view kMagic = "ORVANTIS IMPORT JOURNAL 2 ";
constexpr std::string_view kCommitted = "B\n";
constexpr int kUndoBatch = 500;
constexpr int kAccountKeyNumber = 1;

std::string AccountOf(const JournalEntry& e) {
  return TrimRight(GetField(e.after, field::kAccountKey));
}

}  // namespace

bool ImportJournalWriter::Open(const std::string& path, const std::string& client_path) {
  return file_.Create(path) && file_.Append(std::string(kMagic) + client_path + "\n") &&
         file_.Sync();
}

bool ImportJournalWriter::AddBatch(const std::vector<JournalEntry>& entries) {
  std::string bytes;
  for (const JournalEntry& e : entries) {
    bytes += e.created ? "C\n" : "U\n" + e.before + "\n";
    bytes += e.after + "\n";
  }
  return file_.Append(bytes) && file_.Sync();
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
  const bool marked = text.substr(0, kMagic.size()) == kMagic;
  if ((!marked && text.substr(0, kMagicFirst.size()) != kMagicFirst) ||
      header_end == std::string_view::npos) {
    *error = path + " is not an import journal";
    return std::nullopt;
  }
  ImportJournal journal;
  journal.client_path = std::string(text.substr(kMagic.size(), header_end - kMagic.size()));
  const size_t image = kClientRecordLength + 1;
  size_t at = header_end + 1;
  size_t confirmed = 0;  // the entries up to the last batch mark
  while (at < text.size()) {
    const std::string_view tag = text.substr(at, 2);
    if (tag == kCommitted) {
      confirmed = journal.entries.size();
      at += kCommitted.size();
      continue;
    }
    const size_t images = tag == "C\n" ? 1 : tag == "U\n" ? 2 : 0;
    const bool whole = images > 0 && at + 2 + images * image <= text.size();
    if (!whole || text[at + 2 + images * image - 1] != '\n' ||
        (images == 2 && text[at + 2 + image - 1] != '\n')) {
      // The rest is not a whole entry: the import was stopped while it
      // wrote the batch those bytes belong to, before that batch could be
      // committed.
      journal.cut_at = static_cast<long long>(at);
      journal.cut_bytes = static_cast<long long>(text.size() - at);
      break;
    }
    JournalEntry e;
    e.created = images == 1;
    at += 2;
    if (!e.created) {
      e.before = std::string(text.substr(at, kClientRecordLength));
      at += image;
    }
    e.after = std::string(text.substr(at, kClientRecordLength));
    at += image;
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
  for (const JournalEntry& e : journal.entries) first.emplace(AccountOf(e), &e);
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
    const std::string account = AccountOf(*it);
    const JournalEntry& oldest = *first.at(account);
    RecordStatus st = file.Equal(kAccountKeyNumber, account);
    if (!st.ok() && !st.IsNotFound()) {
      out.status = st.code();
      break;
    }
    const bool there = st.ok();
    const std::string_view now = std::string_view(file.record()).substr(0, kClientRecordLength);
    if (!there || now != it->after) {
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
    st = it->created ? file.Delete(kAccountKeyNumber) : file.Update(it->before, kAccountKeyNumber);
    if (st.IsConflict()) {
      out.refused.emplace_back(account, changed);
      continue;
    }
    if (st.ok() && history) {
      st = RecordStatus(history->Record(it->after, it->created ? std::string() : it->before,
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
