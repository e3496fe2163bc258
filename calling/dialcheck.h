#pragma once
// The last check before a number is dialled, made at the moment of
// dialling so that a number another station put on the do-not-call list a
// moment ago is refused even for a client already on a call list.

#include <string>
#include <string_view>

#include "store/recordmanager.h"

namespace orv::calling {

// Why the number `written` of the client record `client` (whose country
// gives the region) may not be dialled now, or "" when it may. Reads the
// do-not-call list beside `client_file_path` afresh. A list that cannot
// be read refuses too: no call is made unchecked.
std::string DialRefusal(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string_view written);

}  // namespace orv::calling
