// Making a data directory: setup.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "client/config.h"
#include "client/installation.h"
#include "formats/text.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

namespace fs = std::filesystem;

// Copies the installation data into `dir`, made when missing; a data
// directory that is there already is set up again only with `force`.
int CopyInstallation(const std::string& dir, bool force, int* copied) {
  const std::string install = InstallFolder();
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
    if (!demo) return Fail("--demo takes a number from 0 to 16000000");
  }
  int copied = 0;
  if (const int failed = CopyInstallation(dir, args.options.contains("--force"), &copied)) {
    return failed;
  }
  const auto name = StartAccounts(dir);
  if (!name) return 1;
  return MakeClientFile(dir, *name, demo, copied);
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
}  // namespace orv::util
