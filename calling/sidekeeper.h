#pragma once
// Keeping the clients' side records (X.CAL) in step with every write of
// a client file, for any program that writes clients: the contact
// manager's saves, and orvautil's imports, merges, sets and undos. The
// keeper is what ClientFile::SetAfterWrite runs after each successful
// Insert and Update.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/clientrecord.h"
#include "store/recordmanager.h"

namespace orv::calling {

// The routine that brings the side record of a client record just written
// up to date, for the client file `client_file_path`. With `open_now` the
// side file is opened (made when missing) at once, so that its writes
// join a transaction the caller opens later (an import's batches: a batch
// dropped drops its side records too); otherwise at the first write.
// `failed` is told the status of a side record that could not be written
// (the client is stored; the checks normalise its numbers from the record
// itself in any case). A client without an account key has no side record.
// `before`, the client as read before an Update (null after an Insert),
// lets the numbers the write left as they were be kept without parsing.
std::function<void(std::string_view record, const FieldValues* before)> SideRecordsInStep(
    RecordManager& rm, const std::string& client_file_path, bool open_now,
    std::function<void(int status)> failed);

}  // namespace orv::calling
