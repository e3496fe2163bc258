#pragma once
// The journal of one import: which clients it created and, for every
// client it updated, the record as it was read and as it was written. An
// undo puts the read images back and deletes the created clients, but
// only where the file still holds exactly what the import wrote; a client
// another station has changed since is left alone and reported.
//
// The file is binary-safe: a header line naming the client file, then per
// client "C\n" and the written image, or "U\n", the read image and the
// written image, each image the full record followed by "\n".

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "store/recordmanager.h"

namespace orv {

struct JournalEntry {
  bool created = false;
  std::string before;  // the record as read (updates only)
  std::string after;   // the record as the import wrote it
};

class ImportJournalWriter {
 public:
  ImportJournalWriter() = default;
  ~ImportJournalWriter();
  ImportJournalWriter(const ImportJournalWriter&) = delete;
  ImportJournalWriter& operator=(const ImportJournalWriter&) = delete;

  // Creates the journal (refusing to overwrite one) for the client file
  // at `client_path`.
  bool Open(const std::string& path, const std::string& client_path);
  void AddCreated(const std::string& after);
  void AddUpdated(const std::string& before, const std::string& after);
  // Writes what was added to disk; false when anything failed.
  bool Flush();
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

struct ImportJournal {
  std::string client_path;
  std::vector<JournalEntry> entries;
};

// nullopt and `*error` when the file is missing or not a whole journal.
std::optional<ImportJournal> ReadImportJournal(const std::string& path, std::string* error);

struct UndoOutcome {
  long long restored = 0;  // updates put back
  long long removed = 0;   // created clients deleted
  // Clients left as they are: account key and the reason.
  std::vector<std::pair<std::string, std::string>> refused;
  int status = rm::kOk;  // a failure that stopped the undo
};

// Undoes `journal` on its client file, newest entry first.
UndoOutcome UndoImport(RecordManager& rm, const ImportJournal& journal);

}  // namespace orv
