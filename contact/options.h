#pragma once
// The options command (main menu column 3, O) on the message line: the
// number of clients, the transaction log and the change log switched on
// and off, the duplicates screen, and the hidden Q that shows free memory
// and the key number.

#include <functional>

#include "client/clientfile.h"
#include "contact/logs.h"

namespace orv {

// The prompt and its keys N, T, C and Q. `switches_locked` (the options
// switches are locked for this station) leaves at T and C without a change.
// With `duplicates` the prompt ends in " [D]uplicates" and D runs it (the
// duplicates screen).
void RunOptions(ClientFileUi& ui, AccessLogs& logs, ClientFile& file, bool switches_locked,
                const std::function<void()>& duplicates = {});

}  // namespace orv
