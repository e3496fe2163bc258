#include "apps/orvautil/commands.h"

#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "apps/programoptions.h"

namespace orv::util {
namespace {

// A family of commands under its heading in the help.
struct Family {
  std::string_view heading;
  std::initializer_list<const Command*> commands;
};

// The table of commands: every command orvautil runs, in the order the
// help lists them.
const Family kFamilies[] = {
    {"The client file",
     {&kCreateCommand, &kStatCommand, &kWalkCommand, &kGetCommand, &kSetCommand, &kHistoryCommand,
      &kDemoCommand}},
    {"The ASCII transfer file", {&kExportCommand, &kImportCommand}},
    {"Exchange with other tools",
     {&kExportCsvCommand, &kImportCsvCommand, &kExportVcardCommand, &kImportVcardCommand,
      &kUndoCommand}},
    {"The data directory", {&kSetupCommand, &kSwitchCommand}},
    {"The call archive", {&kArchiveImportCommand, &kStatsCommand}},
    {"The database server", {&kMigrateCommand}},
    {"Calling",
     {&kPhonesCommand, &kFindCommand, &kDncCommand, &kDuplicatesCommand, &kMergeCommand,
      &kRecycleCommand, &kZoneCommand, &kCalendarCommand}},
    {"Help", {&kHelpCommand}},
};

constexpr std::string_view kIntroduction =
    "Maintenance of the client file (.BTR), its ASCII transfer file and its exchange with "
    "other tools. The record files are those of DATABASE= in ORVADEV.DAT when it names a "
    "server.";

constexpr std::string_view kClosing =
    "orvautil help COMMAND (or orvautil COMMAND --help) shows what one command does and its "
    "options; orvautil --version shows the version. Exit status: 0 done, 1 failed, 2 a usage "
    "error, 3 done with refusals (rows an import refused, clients an undo left as they "
    "were).";

// The column the summaries start in.
constexpr size_t kSummaryColumn = 32;

// A command's lines in the overview: each form of its synopsis, then its
// summary (the first line of its help).
std::string OverviewEntry(const Command& command) {
  std::string out = SynopsisLines(command, "  ", "  ");
  // The summary goes beside the synopsis's last line when there is room.
  const size_t last_start = out.rfind('\n', out.size() - 2) + 1;
  const size_t last_length = out.size() - 1 - last_start;
  std::string lead;
  if (last_length + 2 <= kSummaryColumn) {
    lead = out.substr(last_start, last_length);
    out.erase(last_start);
  }
  lead.resize(kSummaryColumn, ' ');
  const std::string_view summary = command.help.substr(0, command.help.find('\n'));
  return out + Wrap(summary, kTextWidth, lead, kSummaryColumn);
}

int UnknownCommand(std::string_view name) {
  return BadValue("unknown command " + std::string(name) + " (orvautil help lists the commands)");
}

int CmdHelp(const Arguments& args) {
  if (args.positional.empty()) {
    std::fputs(Overview().c_str(), stdout);
    return 0;
  }
  const Command* command = FindCommand(args.positional[0]);
  if (!command) return UnknownCommand(args.positional[0]);
  std::fputs(CommandHelp(*command).c_str(), stdout);
  return 0;
}

}  // namespace

const Command kHelpCommand = {
    .name = "help",
    .arguments = "[COMMAND]",
    .help =
        "list the commands, or show what COMMAND does\n"
        "\n"
        "Without COMMAND, lists every command with its synopsis. With it, shows the "
        "command's synopsis, what it does and its options, as orvautil COMMAND --help "
        "does.",
    .run = CmdHelp,
    .uses_records = false,
};

std::vector<const Command*> AllCommands() {
  std::vector<const Command*> all;
  for (const Family& family : kFamilies) all.insert(all.end(), family.commands);
  return all;
}

const Command* FindCommand(std::string_view name) {
  for (const Command* command : AllCommands()) {
    if (command->name == name) return command;
  }
  return nullptr;
}

std::string Overview() {
  std::string out = "usage: orvautil COMMAND [ARGUMENT ...]\n\n";
  out += Wrap(kIntroduction, kTextWidth, "", 0);
  for (const Family& family : kFamilies) {
    out += "\n" + std::string(family.heading) + ":\n";
    for (const Command* command : family.commands) out += OverviewEntry(*command);
  }
  return out + "\n" + Wrap(kClosing, kTextWidth, "", 0);
}

int Main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::fputs(Overview().c_str(), stderr);
    return 2;
  }
  if (words[0] == "--version" || words[0] == "-V") {
    std::printf("orvautil %s\n", ProgramVersion().c_str());
    return 0;
  }
  const bool help_option = words[0] == "--help" || words[0] == "-h";
  const Command* command = help_option ? &kHelpCommand : FindCommand(words[0]);
  if (!command) return UnknownCommand(words[0]);
  std::string error;
  const auto args = ParseArguments(*command, std::span(words).subspan(1), &error);
  if (!args) return UsageError(*command, std::string(command->name) + ": " + error);
  if (args->help) {
    std::fputs(CommandHelp(*command).c_str(), stdout);
    return 0;
  }
  // The commands on record files end before any file is opened when the
  // DATABASE setting is refused; help and switch (a text file of the data
  // directory) answer whatever store holds the record files.
  if (command->uses_records && !Station().error.empty()) return Fail(Station().error);
  return command->run(*args);
}

}  // namespace orv::util
