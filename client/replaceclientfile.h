#pragma once
// Making a client file anew over an old one. The record files kept beside
// a client file by account key (the change history ".HST" and the calling
// records ".CAL") describe the clients of the old file; left in place they
// would lend the old clients' changes, numbers and call counts to the new
// clients given the same account keys. So when an old file is replaced
// they are set aside under a name holding the moment of the replacement
// ("CLIENTS-20270102-031500.HST"), where every record is kept.

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "store/recordmanager.h"

namespace orv {

// The record files beside the client file `client_path` that are kept by
// its account keys: its name with ".HST", ".CAL", and what merges keep:
// ".HLA" (the history archive), ".MRG" (the merge log), ".DUP" (the pair
// decisions).
std::vector<std::string> AccountKeyedFilesBeside(const std::string& client_path);

// The name `side_path` is set aside under at `when`: "-YYYYMMDD-HHMMSS"
// before its extension.
std::string SetAsideName(const std::string& side_path, const DateTime& when);

// Makes the client file `path` through `make`, as ReplaceRecordFile does
// (the new file takes the old one's name only when no station has it
// open). When there was an old file and the new one took its place, the
// account-keyed files beside it are set aside (renamed as SetAsideName
// says, at `when`). Returns the status of the replacement, or of a side
// file that could not be set aside (kFileInUse when a station has it
// open: the new client file is in place then, the side file as it was).
int ReplaceClientFile(RecordManager& rm, const std::string& path,
                      const std::function<int(const std::string& at)>& make, const DateTime& when);

}  // namespace orv
