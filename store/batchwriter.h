#pragma once
// The one way a long run of writes (a load, a generator, an import, an
// undo, a copy) goes into a record file: in batches, each one
// record-manager transaction. A run stopped half way (a crash, the power
// gone) leaves whole batches; a batch costs one commit instead of one per
// write; and between batches the writer pauses for the stations waiting
// to write (RecordManager::PauseForWaitingStations), so that none of them
// is kept out for the whole run and has its write refused at its busy
// timeout. The pause comes after the first commit that ends at least
// kPauseEveryMs of writing since the last one: after every batch of a
// load, whose batches are long, and after every few of an import, whose
// batches are short, so that pausing never costs a run more than a few
// percent of its time and a waiting station waits about kPauseEveryMs and
// one batch at most.
//
// The writer does not make the writes: the run makes them through its
// own handle or routine and tells the writer of each one.
//
//   BatchWriter batch(file, {.batch = 20000, .progress = ...});
//   while (...) {
//     if (auto st = batch.Begin(); !st.ok()) ...     // a batch open
//     if (auto st = file.Insert(rec); !st.ok()) ...  // the run's write
//     if (auto st = batch.Wrote(); !st.ok()) ...     // full: committed
//   }
//   batch.Finish();                                  // the rest committed

#include <chrono>
#include <functional>

#include "store/recordfile.h"

namespace orv {

// Records per transaction of a load (a load stopped half way leaves whole
// batches of this many in the file).
inline constexpr int kLoadBatch = 20000;

// The writing between two pauses for waiting stations, at least.
inline constexpr int kPauseEveryMs = 250;

class BatchWriter {
 public:
  struct Options {
    // Writes per transaction (less than 1 counts as 1: every write a
    // transaction of its own, so that its journal still comes first).
    long long batch = 1;
    // The file is in the bulk-load setting while the writer lasts (only
    // for a writer over a record file).
    bool bulk_load = false;
    // ... and a failed insert ends the run and drops its batch, so that it
    // may answer only at the batch's commit (RecordManager::BulkInserts).
    bool inserts_at_commit = false;
    // Called with the number of writes of a batch just before it commits
    // (for a write made without a batch, as Begin failed: just after it):
    // the place for what must be on disk before the batch is, a journal of
    // the batch. False drops the batch (the run's status is then kIoError).
    std::function<bool(long long writes)> journal;
    // Called after each commit with the number of writes committed so far:
    // the progress of the run, and anything that may be said only of
    // records that are in the file.
    std::function<void(long long committed)> progress;
    // False: no pause for the waiting stations, for a run that leaves the
    // file to them between its batches anyway (a global change reads each
    // batch before it opens the transaction).
    bool pause = true;
  };

  // Transactions through `file` (its routine, when it has one).
  BatchWriter(RecordFile& file, Options options);
  // Transactions on the record manager itself, for a run whose writes go
  // through another routine.
  BatchWriter(RecordManager& rm, Options options);
  // A batch still open (the run left by an exception) goes through the
  // journal and is committed straight on the record manager, past the
  // routine; then the bulk-load setting ends.
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Opens a batch unless one is open. On a failure no batch is open, and
  // a write made anyway counts as a batch of its own.
  RecordStatus Begin();
  // Counts one write of the run. When the batch is full it is committed
  // (journal, commit, progress) and the writer pauses for the waiting
  // stations; the status is that of the commit.
  RecordStatus Wrote();
  // Commits the open batch, without the pause: the end of the run.
  RecordStatus Finish();
  // Commits the open batch before it is full and pauses as after a full
  // one: for a run that ends its batches itself.
  RecordStatus EndBatch();
  // Drops the open batch: none of its writes stays, none is journalled.
  void Abort();

  bool InBatch() const { return open_; }
  // Writes committed so far.
  long long committed() const { return committed_; }

 private:
  RecordStatus Commit(bool straight);
  RecordStatus Transaction(int op, bool straight);

  RecordManager& rm_;
  RecordFile* file_ = nullptr;
  Options options_;
  bool open_ = false;
  long long in_batch_ = 0;
  long long committed_ = 0;
  std::chrono::steady_clock::time_point last_pause_ = std::chrono::steady_clock::now();
};

// How a copy of a record file ended.
struct RecordCopy {
  enum class Stop {
    kNone,     // every record was copied
    kReading,  // a read of the source failed
    kWriting,  // a batch could not begin or commit
    kRecord,   // a record could not be written
  };
  RecordStatus status;  // of the call that stopped the copy
  Stop stopped = Stop::kNone;
  long long copied = 0;  // records written into the target
};

// Copies every record of `from` into `to` (open for writing, with the
// definition of `from`) in physical order, so that the duplicates of every
// key keep their order, through a BatchWriter of `options` with the target
// in the bulk-load setting. A copy stopped by a failure drops its open
// batch.
RecordCopy CopyRecords(RecordFile& from, RecordFile& to, BatchWriter::Options options);

}  // namespace orv
