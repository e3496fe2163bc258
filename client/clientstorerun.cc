#include "client/clientstorerun.h"

namespace orv {

ClientStoreRun::ClientStoreRun(ClientFile& file, RecordManager& rm, long long batch)
    : file_(file),
      batch_size_(batch < 1 ? 1 : batch),
      writer_(rm, {.batch = batch_size_,
                   .progress =
                       [&file](long long) {
                         if (file.log()) file.log()->WriteHeldChanges();
                       },
                   .pause = false}) {
  // Opened before the first transaction, so that its writes join it.
  if (file_.history()) file_.history()->Open();
  long_update_ = file_.SetLongUpdate(true) == rm::kOk;
}

ClientStoreRun::~ClientStoreRun() {
  try {
    EndBatch();
    if (long_update_) file_.SetLongUpdate(false);
  } catch (...) {
    // Leaving already: the change log's lines of the batch are lost, the
    // clients and their history are stored.
  }
}

int ClientStoreRun::Reported(const RecordStatus& st) {
  if (st.ok()) return rm::kOk;
  if (file_.log()) file_.log()->DropHeldChanges();
  return file_.ReportFailure(rm::kEndTransaction, st.code(), site::kSaveEdited);
}

int ClientStoreRun::Begin() {
  if (writer_.InBatch()) return rm::kOk;
  const RecordStatus st = writer_.Begin();
  // Without a batch every store is committed on its own, its line with it.
  if (st.ok() && file_.log()) file_.log()->HoldChanges();
  return st.code();
}

int ClientStoreRun::Stored() { return Reported(writer_.Wrote()); }

int ClientStoreRun::EndBatch() { return Reported(writer_.EndBatch()); }

}  // namespace orv
