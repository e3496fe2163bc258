#pragma once
// The commands of orvautil, declared by family; each family's file defines
// its entries and the functions they run, and the table in commands.cc
// lists them in the order the help shows them.

#include "apps/orvautil/command.h"

namespace orv::util {

// records.cc: the client file itself.
extern const Command kCreateCommand;
extern const Command kStatCommand;
extern const Command kWalkCommand;
extern const Command kGetCommand;
extern const Command kSetCommand;
extern const Command kDemoCommand;
extern const Command kHistoryCommand;

// transfer.cc: the ASCII transfer file.
extern const Command kExportCommand;
extern const Command kImportCommand;

// exchange.cc: CSV and vCard files of other tools, and the undoing of an
// import.
extern const Command kExportCsvCommand;
extern const Command kImportCsvCommand;
extern const Command kExportVcardCommand;
extern const Command kImportVcardCommand;
extern const Command kUndoCommand;

// server.cc: record files to and from a database server.
extern const Command kMigrateCommand;

// datadirectory.cc: a ready data directory and its switches.
extern const Command kSetupCommand;
extern const Command kSwitchCommand;

// archive.cc: the call archive.
extern const Command kArchiveImportCommand;
extern const Command kStatsCommand;

// calling.cc: numbers in standard form, the do-not-call list and the
// calendar of recalls and meetings.
extern const Command kPhonesCommand;
extern const Command kFindCommand;
extern const Command kCalendarCommand;
extern const Command kDncCommand;
extern const Command kDuplicatesCommand;
extern const Command kRecycleCommand;

// merge.cc: two clients made one, and the merge undone.
extern const Command kMergeCommand;

// hours.cc: calling hours in the client's own time.
extern const Command kZoneCommand;

// commands.cc: the list of commands and their help.
extern const Command kHelpCommand;

}  // namespace orv::util
