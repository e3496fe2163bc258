#pragma once
// The daily call log: one 230-byte record per logged call, kept by the
// record manager in the user's ".LOG" file (slot 3 of the client-file
// routine). Clearing it keeps the old log as ".OLD".

#include <string>
#include <string_view>

#include "contact/context.h"
#include "store/recordmanager.h"

namespace orv {

inline constexpr int kDailyLogLength = 230;

// The log's definition: 230-byte records, page size 512, key 0 the client
// name (30), key 1 the call's date and time (15 at position 52); both with
// duplicates, modifiable.
FileSpec DailyLogSpec();

// The record of one call: name, priority, type of the client record, the
// call's history line and the account key.
std::string DailyLogRecord(std::string_view client_record, std::string_view history_line);

// Where a log record keeps the call's history line, and that line
// (shorter when the record is cut short).
inline constexpr size_t kLoggedCallOffset = 51;
std::string_view LoggedCallLine(std::string_view log_record);

// Opens the log in slot 3, making it first when it is missing or empty
// ("Creating LOG"): made once when several stations log their first call
// of the day at the same moment, each opening the one log. Returns the
// status.
int OpenDailyLog(ContactContext& ctx);
// Appends the current client's newest history line to the log and closes
// it again; the client file's key number is kept.
void AppendDailyLog(ContactContext& ctx);
// Appends the current client's newest history line to the call archive
// beside the client file (client/callarchive.h), with the call list it was
// called from ("" for a single or cold call). A failure says "Bad Archive
// File--" and the status; the call itself is stored already.
void AppendCallToArchive(ContactContext& ctx, std::string_view list);
// Keeps the log as ".OLD" (replacing an older one), every record still in
// its write-ahead log included, and starts an empty one, unless a station
// logging a call has made the new one meanwhile. "Bad Log File--" when
// that fails, as while another station has either file open; the log is
// then left as it was.
void CreateDailyLog(ContactContext& ctx);

}  // namespace orv
