#pragma once
// The journal of one import: which clients it created and, for every
// client it updated, the record as it was read and a hash of the record
// as it was written. An undo puts the read images back and deletes the
// created clients, but only where the file still holds exactly what the
// import wrote; a client another station has changed since is left alone
// and reported.
//
// The file is binary-safe: a header line naming the client file, then per
// created client "A", the XXH3 hash of the written image (16 hex digits),
// the account key field and "\n"; per updated client "R", the hash and the
// account key field in the same way and then the read image and "\n";
// after the entries of every batch that was committed, "B\n". The entries
// of a batch are on disk before the batch is committed, so a journal never
// lacks a committed client, whenever the import was stopped; the entries
// after the last "B\n" are of a batch that may or may not have been
// committed, and a kill while they were written can leave the last one cut
// short.
//
// Journals of the earlier forms are still read and undone: "2" held, per
// client, "C\n" and the written image, or "U\n", the read image and the
// written image (each image followed by "\n"), with the same batch marks;
// "1" had no batch marks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clienthistory.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv {

struct JournalEntry {
  bool created = false;
  std::string account;   // the account key, without its trailing blanks
  std::string before;    // the record as read (updates only)
  uint64_t written = 0;  // ImageHash of the record as the import wrote it
  // False for an entry of the last batch when the journal does not say
  // that batch was committed.
  bool committed = true;
};

// The hash a journal keeps of a written client record (its first
// kClientRecordLength bytes).
uint64_t ImageHash(std::string_view record);

class ImportJournalWriter {
 public:
  // Creates the journal (refusing to overwrite one) for the client file
  // `client_path`, named as the undo is to open it.
  bool Open(const std::string& path, const std::string& client_path);
  // The entry of a client the open batch created (`before` empty) or
  // updated from `before`; `written` is the record as written. Held until
  // WriteBatch.
  void Add(std::string_view before, std::string_view written);
  // Writes the entries added since the last batch and brings them to disk;
  // call it before the batch is committed.
  bool WriteBatch();
  // Forgets the entries added since the last batch (a batch dropped).
  void DropBatch() { batch_.clear(); }
  // Notes that the batch last written is committed.
  bool MarkCommitted();
  bool Close();

 private:
  DurableFile file_;
  std::string batch_;
};

struct ImportJournal {
  std::string client_path;
  std::vector<JournalEntry> entries;
  // Where a cut-short last entry starts and how many bytes of it there
  // are (0 when the journal ends with a whole entry).
  long long cut_at = 0;
  long long cut_bytes = 0;
};

// nullopt and `*error` when the file is missing or not an import journal.
// A journal cut short inside its last entry gives its whole entries.
std::optional<ImportJournal> ReadImportJournal(const std::string& path, std::string* error);

struct UndoOutcome {
  long long restored = 0;  // updates put back
  long long removed = 0;   // created clients deleted
  // Entries whose client is as it was before the import already (an undo
  // ran before).
  long long already = 0;
  // Entries of a batch the import did not commit: the file never held them.
  long long unwritten = 0;
  // Clients left as they are: account key and the reason.
  std::vector<std::pair<std::string, std::string>> refused;
  int status = rm::kOk;  // a failure that stopped the undo
};

// Undoes `journal` on its client file, newest entry first. Running it
// again, or after an undo that was stopped, finishes what is left and
// counts the rest as undone already.
// With `history`, every client put back or removed gets its change there
// (source "import undo"), written in the same batch as the client.
UndoOutcome UndoImport(RecordManager& rm, const ImportJournal& journal,
                       ClientHistory* history = nullptr);

}  // namespace orv
