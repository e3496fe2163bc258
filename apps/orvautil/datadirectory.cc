// The data directory: setup makes one, switch shows and sets its secondary
// switches.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "client/config.h"
#include "client/installation.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

namespace fs = std::filesystem;

// Copies the installation data into `dir`, made when missing; a data
// directory that is there already is set up again only with `force`.
int CopyInstallation(const std::string& dir, bool force, int* copied) {
  const std::string install = InstallationFolder();
  if (!FileExists(install + "/ORVANTIS.WIN") || !FileExists(install + "/ORVACNTR.DAT")) {
    return Fail(install.empty()
                    ? "no installation data beside this program (set ORVA_INSTALL to its folder)"
                    : "no installation data in " + install + " (set ORVA_INSTALL to its folder)");
  }
  const fs::path target(dir);
  if (!force && (FileExists((target / "ORVAFILE.DAT").string()) ||
                 FileExists((target / "ORVACNTR.DAT").string()))) {
    return Fail(dir + " is a data directory already; --force replaces its files");
  }
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return Fail("cannot make " + dir + ": " + ec.message());
  const InstallationCopy copy = CopyInstallationFiles(install, dir, {}, true);
  if (!copy.failed.empty()) return Fail("cannot copy " + copy.failed.front());
  *copied = static_cast<int>(copy.copied.size());
  return 0;
}

// Starts the account counter of `dir` at the control file's first account
// number; gives the name of the client file the control file names
// (CLIENTS when it names none), or nullopt after a message.
std::optional<std::string> StartAccounts(const std::string& dir) {
  const fs::path target(dir);
  const auto control =
      ControlFile::Load((target / "ORVACNTR.DAT").string(), ControlFile::Reading::kWhole);
  if (!control) {
    Fail("cannot read the control file in " + dir);
    return std::nullopt;
  }
  std::string name = Trim(control->Line(5));
  if (name.empty()) name = "CLIENTS";
  if (!WriteFirstAccountCounter((target / "ACCOUNT#.DAT").string(), *control)) {
    Fail("cannot write ACCOUNT#.DAT in " + dir + ": " + LastWriteError());
    return std::nullopt;
  }
  return name;
}

// Makes the client file `name` of `dir`, of `demo` clients or empty, and
// says that `dir` is ready with its `copied` installation files.
int MakeClientFile(const std::string& dir, const std::string& name, std::optional<long long> demo,
                   int copied) {
  const fs::path target(dir);
  std::string client_file = (target / (name + ".BTR")).string();
  RecordManager rm(Options());
  if (rm.OnServer()) {
    // On a server the client file is named as the stations that work in
    // DIR name it, and one that is there already is the office's own:
    // it is never replaced from here.
    const DeviceSettings devices = DeviceSettings::Load();
    FilesTable files(devices);
    if (auto table = FilesTable::Load((target / kFilesTableName).string(), devices)) {
      files = *table;
    }
    client_file = files.PathOf(FilesTable::kClientFile, name + ".BTR");
    if (RecordFileExists(rm, client_file)) {
      if (demo) {
        return Fail(client_file +
                    " is on the database server already; not replaced by demo "
                    "clients");
      }
      std::printf("%s is ready: %d installation files; %s on the database server is kept\n",
                  dir.c_str(), copied, client_file.c_str());
      return 0;
    }
  }
  const int st = demo ? MakeDemo(rm, client_file, *demo) : CreateClientFile(rm, client_file);
  if (st != rm::kOk) return Fail("cannot make " + client_file + ": " + StatusText(rm, st));
  std::printf("%s is ready: %d installation files, %s with %lld clients\n", dir.c_str(), copied,
              (name + ".BTR").c_str(), demo.value_or(0));
  return 0;
}

int CmdSetup(const Arguments& args) {
  const std::string& dir = args.positional[0];
  std::optional<long long> demo;
  if (auto it = args.options.find("--demo"); it != args.options.end()) {
    demo = ParseCount(it->second);
    if (!demo) return BadValue("--demo takes a number from 0 to 16000000");
  }
  int copied = 0;
  if (const int failed = CopyInstallation(dir, args.options.contains("--force"), &copied)) {
    return failed;
  }
  const auto name = StartAccounts(dir);
  if (!name) return 1;
  return MakeClientFile(dir, *name, demo, copied);
}

// A switch as `orvautil switch` lists it: its number, its value between
// quotes (as UTF-8) and what it decides, the meanings in one column after
// the widest value a switch takes (28 characters).
std::string SwitchLine(int number, const std::string& value, std::string_view meaning) {
  constexpr size_t kValueColumns = 32;
  char head[16];
  std::snprintf(head, sizeof head, "%2d  ", number);
  const size_t shown = value.size() + 2;  // one column per character, and the quotes
  return head + ("\"" + Cp437ToUtf8(value) + "\"") +
         std::string(shown < kValueColumns ? kValueColumns - shown : 1, ' ') + std::string(meaning);
}

// ORVASET.DAT of the data directory that is the current directory: where
// its files table (entry 1) puts it; nullopt without a files table.
std::optional<std::string> SwitchFilePath() {
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  if (!files) return std::nullopt;
  return files->PathOf(FilesTable::kSetup, kSecondaryFileName);
}

int CmdSwitch(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  const auto path = SwitchFilePath();
  if (!path) {
    return Fail("no data directory here (" + std::string(kFilesTableName) +
                "): run orvautil switch in the folder the programs start in");
  }
  const auto lines = ReadTextLines(*path);
  if (!lines) return Fail("cannot read the switches " + *path);
  const SecondarySwitches switches = SecondarySwitches::FromLines(*lines);
  if (a.empty()) {
    for (const SwitchDefinition& s : kSwitchDefinitions) {
      std::printf("%s\n", SwitchLine(s.number, switches.Get(s.number), s.meaning).c_str());
    }
    // Lines the programs read but do not act on.
    std::set<int> listed;
    for (const std::string& line : *lines) {
      const auto n = SecondarySwitches::NumberOfLine(line);
      if (n && !FindSwitch(*n) && listed.insert(*n).second) {
        std::printf("%s\n", SwitchLine(*n, switches.Get(*n), "(not used by the programs)").c_str());
      }
    }
    return 0;
  }
  char* end = nullptr;
  const long n = std::strtol(a[0].c_str(), &end, 10);
  const SwitchDefinition* s = end && !*end ? FindSwitch(static_cast<int>(n)) : nullptr;
  if (!s) {
    return BadValue("no switch " + a[0] + " is used by the programs (orvautil switch lists them)");
  }
  if (a.size() == 1) {
    std::printf("%s\n    at most %d character%s\n",
                SwitchLine(s->number, switches.Get(s->number), s->meaning).c_str(), s->width,
                s->width == 1 ? "" : "s");
    return 0;
  }
  size_t bad_at = 0;
  const auto typed = Utf8ToCp437(a[1], &bad_at);
  if (!typed) {
    return BadValue("the value holds a character the system cannot store (byte " +
                    std::to_string(bad_at + 1) + "): only the characters of code page 437");
  }
  const std::string value = SwitchValueAsStored(*s, *typed);
  if (const std::string why = CheckSwitchValue(*s, value); !why.empty()) return BadValue(why);
  const bool written = UpdateTextLinesLocked(*path, [&](std::vector<std::string> now) {
    return SecondarySwitches::SetInLines(std::move(now), s->number, value);
  });
  if (!written) return Fail("cannot rewrite " + *path + "; it is as it was");
  std::printf("%s\n", SwitchLine(s->number, value, s->meaning).c_str());
  return 0;
}

}  // namespace

const Command kSetupCommand = {
    .name = "setup",
    .arguments = "DIR",
    .options = {{"--demo", "N", "a client file of N demo clients (0 to 16000000)"},
                {"--force", "",
                 "in a DIR that is a data directory already, replace its installation files "
                 "and its client file"}},
    .help =
        "make DIR a ready data directory\n"
        "\n"
        "Makes DIR when it is missing, copies the installation data into it (the folder "
        "ORVA_INSTALL names, else the one found beside orvautil), starts the account "
        "counter and makes the client file the control file names, empty unless --demo "
        "is given. With a database server in ORVADEV.DAT the client file is named as the "
        "stations working in DIR name it, and one the server holds already is kept.",
    .run = CmdSetup,
};
const Command kSwitchCommand = {
    .name = "switch",
    .arguments = "[N [VALUE]]",
    .help =
        "list, show or set the switches of ORVASET.DAT\n"
        "\n"
        "Works on the data directory that is the current directory (ORVASET.DAT where its "
        "files table puts it). Without N, lists every switch with its value and what it "
        "decides; with N alone, shows switch N and how long a value it takes; with VALUE, "
        "sets switch N to it (\"\" empties it). A value is checked against what the switch "
        "takes (its width, a number of lines, a list of field numbers), and the file is "
        "rewritten in one step, so a station starting meanwhile reads the old or the new "
        "file whole. Switches take effect at the next start of the contact manager.",
    .run = CmdSwitch,
    .uses_records = false,
};

}  // namespace orv::util
