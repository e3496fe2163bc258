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
// already listed keeps its entry. A client with no valid phone is listed
// as a whole by its account key (DoNotCallList::AddClient), so that it
// stays refused whatever numbers it gets later. Returns the status (kOk
// also when no result means do-not-call).
struct ResultListing {
  int numbers = 0;            // numbers added now
  bool whole_client = false;  // listed by its account key: no valid phone
  bool unlisted = false;      // neither a valid phone nor an account key
};
int ApplyResultMeanings(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const std::vector<std::string>& results,
                        std::string_view initials, const DateTime& when,
                        ResultListing* listing = nullptr);

}  // namespace orv::calling
