#pragma once
// A long run of stores through the client file, such as a global change:
// the clients go in transactions of kClientStoreBatch through
// store/batchwriter instead of one each, their change history and side
// records with them (those files join the transaction), and the change
// log's lines of a batch are written together once it is committed. A run
// stopped half way leaves whole batches.
//
// The run reads the clients of a batch with the file open to the other
// stations, keeps each as read (ClientFile::KeepShown), then opens the
// batch and stores them (ClientFile::ShowKept, StoreEdited): a client
// another station changed in between meets a conflict and is merged as
// every save is. The reading leaves the file to the waiting stations
// between two batches, so the writer makes no pause of its own, and a
// station's own store waits for one batch at most.
//
//   ClientStoreRun run(file, rm, kClientStoreBatch);
//   ... read the batch's clients, KeepShown each ...
//   run.Begin();
//   ... ShowKept, change, file.StoreEdited(...) ...
//   if (run.Stored() != rm::kOk) ...   // a full batch is committed
//   if (run.EndBatch() != rm::kOk) ... // the rest, at the batch's end
//
// A failing commit is said as the client file says every failure.

#include "client/clientfile.h"
#include "store/batchwriter.h"

namespace orv {

// Clients per transaction of a run of stores.
inline constexpr long long kClientStoreBatch = 1000;

class ClientStoreRun {
 public:
  // `batch` clients per transaction (1: each committed on its own, as for
  // a run that waits for a key after every client).
  ClientStoreRun(ClientFile& file, RecordManager& rm, long long batch);
  // Commits the batch still open (the run left by an exception).
  ~ClientStoreRun();
  ClientStoreRun(const ClientStoreRun&) = delete;
  ClientStoreRun& operator=(const ClientStoreRun&) = delete;

  // Opens a batch unless one is open; a batch that cannot be opened
  // leaves every store committed on its own. Returns the status.
  int Begin();
  // Counts one client stored or deleted; commits the batch when it is
  // full. Returns the status of the commit.
  int Stored();
  // Commits the open batch.
  int EndBatch();

  long long batch() const { return batch_size_; }
  // Clients committed so far.
  long long committed() const { return writer_.committed(); }

 private:
  int Reported(const RecordStatus& st);

  ClientFile& file_;
  bool long_update_ = false;
  long long batch_size_;
  BatchWriter writer_;
};

}  // namespace orv
