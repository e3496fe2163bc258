#pragma once
// What a call's results do, by the meanings CALLING.DAT gives the result
// codes (RESULT.n=...). A result meaning do-not-call puts the client on
// the do-not-call list the moment the call is recorded, so every other
// station's next check refuses the client.

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "store/recordmanager.h"

namespace orv::calling {

// When one of `results` (the codes of a call's result fields, "7") means
// do-not-call in the settings beside `client_file_path`: every valid phone
// of the client record `client` goes on the list with the client's
// account key (so the client stays listed whatever numbers it has later),
// source "result " + the code, `initials`, the time `when`. A number
// already listed keeps its entry. `added` (when not null) gets how many
// numbers were added now. Returns the status (kOk also when no result
// means do-not-call).
int ApplyResultMeanings(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const std::vector<std::string>& results,
                        std::string_view initials, const DateTime& when, int* added = nullptr);

}  // namespace orv::calling
