/*
 * Groups a caller's record writes into transactions. Begin opens one when none is open, the caller
 * writes through its own handle, and Wrote counts the write and commits once the batch is full;
 * Finish and EndBatch commit a partial batch and Abort drops it. Committing goes through Commit,
 * which runs the journal, ends the transaction and reports progress, in that order. CopyRecords is
 * such a caller, moving one file into another.
 */
#include "store/batchwriter.h"

namespace orv {

BatchWriter::BatchWriter(RecordFile& file, Options options)
    : rm_(file.manager()), file_(&file), options_(std::move(options)) {
  if (options_.bulk_load) {
    file_->BeginBulkLoad(options_.inserts_at_commit ? RecordManager::BulkInserts::kAtCommit
                                                    : RecordManager::BulkInserts::kEach);
  }
}

BatchWriter::BatchWriter(RecordManager& rm, Options options)
    : rm_(rm), options_(std::move(options)) {
  // With no record file, file_ stays null; clearing the flag keeps the destructor from calling
  // EndBulkLoad through it.
  options_.bulk_load = false;
}

BatchWriter::~BatchWriter() {
  if (open_) Commit(/*straight=*/true);
  if (options_.bulk_load) file_->EndBulkLoad();
}

RecordStatus BatchWriter::Transaction(int op, bool straight) {
  if (file_ && !straight) {
    switch (op) {
      case rm::kBeginTransaction:
        return file_->BeginTransaction();
      case rm::kEndTransaction:
        return file_->EndTransaction();
      default:
        return file_->AbortTransaction();
    }
  }
  switch (op) {
    case rm::kBeginTransaction:
      return BeginTransaction(rm_);
    case rm::kEndTransaction:
      return EndTransaction(rm_);
    default:
      return AbortTransaction(rm_);
  }
}

RecordStatus BatchWriter::Begin() {
  if (open_) return RecordStatus();
  const RecordStatus st = Transaction(rm::kBeginTransaction, false);
  open_ = st.ok();
  return st;
}

RecordStatus BatchWriter::Wrote() {
  ++in_batch_;
  if (!open_) {
    // A write of its own is in the file already.
    const bool journalled = !options_.journal || options_.journal(in_batch_);
    // The write counts even when the journal returned false, as there is no transaction left to
    // undo it.
    committed_ += in_batch_;
    in_batch_ = 0;
    if (options_.progress) options_.progress(committed_);
    return RecordStatus(journalled ? rm::kOk : rm::kIoError);
  }
  if (in_batch_ < options_.batch) return RecordStatus();
  return EndBatch();
}

RecordStatus BatchWriter::EndBatch() {
  if (!open_) return RecordStatus();
  const RecordStatus st = Commit(false);
  // Time runs from the end of the last pause: with batches of 100 ms the pause follows the third
  // commit, at 300 ms.
  if (st.ok() && options_.pause &&
      std::chrono::steady_clock::now() - last_pause_ >= std::chrono::milliseconds(kPauseEveryMs)) {
    RecordManager::PauseForWaitingStations();
    last_pause_ = std::chrono::steady_clock::now();
  }
  return st;
}

RecordStatus BatchWriter::Finish() {
  if (!open_) return RecordStatus();
  return Commit(false);
}

RecordStatus BatchWriter::Commit(bool straight) {
  const long long writes = in_batch_;
  // State is cleared before the journal and the transaction's end, so a failure in either leaves
  // no open batch for the destructor to commit again.
  in_batch_ = 0;
  open_ = false;
  if (options_.journal && !options_.journal(writes)) {
    Transaction(rm::kAbortTransaction, straight);
    return RecordStatus(rm::kIoError);
  }
  const RecordStatus st = Transaction(rm::kEndTransaction, straight);
  if (!st.ok()) return st;
  committed_ += writes;
  if (options_.progress) options_.progress(committed_);
  return st;
}

void BatchWriter::Abort() {
  if (!open_) return;
  open_ = false;
  in_batch_ = 0;
  Transaction(rm::kAbortTransaction, false);
}

RecordCopy CopyRecords(RecordFile& from, RecordFile& to, BatchWriter::Options options) {
  using Stop = RecordCopy::Stop;
  RecordCopy out;
  options.bulk_load = true;
  // A record that cannot be written stops the copy and drops its batch.
  options.inserts_at_commit = true;
  BatchWriter batch(to, std::move(options));
  const auto stop = [&](Stop why, RecordStatus st) {
    out.stopped = why;
    out.status = st;
    // After a failed Begin, Wrote or Finish no batch is open, and this does nothing.
    batch.Abort();
    return out;
  };
  for (;;) {
    RecordStatus st = from.StepDirect();
    // An empty source ends here before Begin, so no transaction is opened.
    if (st.IsEndOfFile()) break;
    if (!st.ok()) return stop(Stop::kReading, st);
    if (!(st = batch.Begin()).ok()) return stop(Stop::kWriting, st);
    if (!(st = to.Insert(from.record())).ok()) return stop(Stop::kRecord, st);
    ++out.copied;
    if (!(st = batch.Wrote()).ok()) return stop(Stop::kWriting, st);
  }
  if (RecordStatus st = batch.Finish(); !st.ok()) return stop(Stop::kWriting, st);
  return out;
}

}  // namespace orv
