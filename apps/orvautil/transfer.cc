// The ASCII transfer file: export and import.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "calling/callingsettings.h"
#include "calling/duplicates.h"
#include "exchange/asciitransfer.h"
#include "exchange/clientexchange.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

// A failed read of the client file is reported ahead of a failed write, and the count is printed
// only when neither happened.
int CmdExport(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  RecordManager rm(Options());
  const TransferResult r =
      ExportAscii(rm, a[0], a[1], [](const TransferProgress& p) { Progress("of", p); });
  // Blanks 70 columns of the progress line and returns to the first one, so the next message does
  // not run into its remains.
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  if (r.status != rm::kOk) return Fail("cannot read " + a[0] + ": " + StatusText(r.status));
  if (r.file_error) return CannotWrite(a[1]);
  std::printf("%lld records exported\n", r.records);
  return 0;
}

// The account keys of every client of `path` (none when it is not there).
std::set<std::string> AccountsOf(RecordManager& rm, const std::string& path) {
  std::set<std::string> accounts;
  // A load into a file that is not there yet leaves this set empty, so every client found
  // afterwards counts as added.
  if (!RecordFileExists(rm, path)) return accounts;
  ForEachClient(rm, path, [&accounts](const std::string& record) {
    // Trimmed just as PossibleDuplicatesOfLoaded trims it; with its padding a key would not be
    // found there and an old client would pass for an added one.
    accounts.insert(TrimRight(GetField(record, field::kAccountKey)));
    return true;
  });
  return accounts;
}

// The clients a load added that the duplicate finder matches with a
// client the file held before, one line each.
std::vector<std::string> PossibleDuplicatesOfLoaded(RecordManager& rm, const std::string& path,
                                                    const std::set<std::string>& before) {
  std::vector<std::string> problems;
  calling::DuplicateFinder old(
      calling::CallingSettings::Load(calling::CallingPaths::Beside(path).settings, &problems)
          .default_region);
  std::vector<std::string> added;
  // One walk splits the file: known keys feed the finder, the rest are kept whole in memory.
  // Matching waits for the end of the walk, since an old client may come after an added one. Added
  // clients do not enter the finder, so two that match each other are not listed. A client another
  // station stored meanwhile counts as added.
  ForEachClient(rm, path, [&](const std::string& record) {
    if (before.contains(TrimRight(GetField(record, field::kAccountKey)))) {
      old.Add(record);
    } else {
      added.push_back(record);
    }
    return true;
  });
  std::vector<std::string> lines;
  for (const std::string& record : added) {
    const auto pairs = old.MatchesOf(record);
    if (pairs.empty()) continue;
    // Only the first match is shown: a client matching three old ones still gives one line, so the
    // caller counts clients, not pairs.
    lines.push_back(TrimRight(GetField(record, field::kAccountKey)) + " may be " +
                    pairs.front().first + " (score " + std::to_string(pairs.front().score) + ": " +
                    calling::ReasonsText(pairs.front()) + ")");
  }
  return lines;
}

int CmdImport(const Arguments& args) {
  const std::vector<std::string>& files = args.positional;
  int batch = kLoadBatch;
  if (!ReadBatch(args, 1000000, &batch)) return kExitUsage;
  RecordManager rm(Options());
  auto clock = MakeClockFromEnvironment();
  const bool find_duplicates = args.options.contains("--duplicates");
  // Has to be taken before the load, because the walk after it tells old clients from new by this
  // set alone. Without the option that walk is spared.
  const std::set<std::string> before =
      find_duplicates ? AccountsOf(rm, files[0]) : std::set<std::string>();
  ReplacementKeys keys(*clock);
  const TransferResult r = ImportAscii(
      rm, files[0], files[1], "DUPES.ASC", keys,
      [](const TransferProgress& p) { Progress("records added...Total:", p); }, batch);
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  // With nothing added, a file error ends the command here. With 500 records already added it
  // falls through, so the count and the duplicates are printed before the part-way failure is
  // reported.
  if (r.file_error && r.records == 0) return Fail("cannot read " + files[1]);
  std::printf("%lld records added\n", r.records);
  if (r.duplicates > 0) {
    std::printf("Duplicate Record list stored in DUPES.ASC file. # of Duplicates: %lld\n",
                r.duplicates);
  }
  // Beside the account keys, the duplicate finder's view: clients loaded
  // that may be clients the file had. Asked for: it costs a load three
  // times its time (bench/README.md).
  const std::vector<std::string> likely = find_duplicates
                                              ? PossibleDuplicatesOfLoaded(rm, files[0], before)
                                              : std::vector<std::string>();
  if (!likely.empty()) {
    std::printf("%zu clients added may be clients the file had (orvautil duplicates):\n",
                likely.size());
    for (const std::string& line : likely) PrintForUser(ForUser(line, false) + "\n");
  }
  // The failures come after the counts because records added before a stop stay in the file. Just
  // one is reported: record manager status first, then reading, then the list of duplicates.
  if (r.status != rm::kOk) return Fail("loading stopped: " + StatusText(r.status));
  if (r.file_error) return Fail("reading " + files[1] + " failed part way");
  if (r.list_error) {
    return Fail("the list of duplicates could not be written to DUPES.ASC: " + LastWriteError());
  }
  return 0;
}

}  // namespace

const Command kExportCommand = {
    .name = "export",
    .arguments = "FILE ASCII",
    .help =
        "write every record, one line each, to ASCII\n"
        "\n"
        "Writes every record of FILE to the ASCII transfer file ASCII as section 3 F of "
        "the system menu does: the 2482-character record image, one line each.",
    .run = CmdExport,
};

// CmdImport looks up --duplicates by this exact spelling, so the two must change together.
const Command kImportCommand = {
    .name = "import",
    .arguments = "FILE ASCII",
    .options = {{"--batch", "N", kLoadBatchHelp},
                {"--duplicates", "",
                 "list the clients added that the duplicate finder matches with a client FILE "
                 "held (orvautil duplicates)"}},
    .help =
        "load ASCII into FILE, duplicates to DUPES.ASC\n"
        "\n"
        "Adds every line of the ASCII transfer file ASCII to FILE as one client, "
        "repairing account keys and checking recall dates. A client whose key FILE "
        "holds already is stored under a \"[D]-\" key and listed in DUPES.ASC; with "
        "--duplicates a client added that the duplicate finder matches with one FILE held "
        "is listed too. Other "
        "stations may work in FILE meanwhile; a load stopped half way leaves whole "
        "batches in FILE.",
    .run = CmdImport,
};
}  // namespace orv::util
