#pragma once
// Dumps of the current client for other programs, in the current
// directory: ASCII.SM (rewritten: one line per field, name and value) and
// DUMP.SM (appended: the whole record). Both hold the client as last read
// or stored, not what is typed on the screen but not saved yet.

#include <string>
#include <string_view>

#include "client/clientrecord.h"
#include "client/config.h"

namespace orv {

struct ContactContext;

// The lines of ASCII.SM for `record`, with the names of `fields`.
std::vector<std::string> AsciiDumpLines(std::string_view record, const FieldsList& fields);

// Ctrl-A and Ctrl-D.
void WriteAsciiDump(ContactContext& ctx);
void AppendRecordDump(ContactContext& ctx);
// Makes Ctrl-A and Ctrl-D global keys of the station.
void AddDumpKeys(ContactContext& ctx);

}  // namespace orv
