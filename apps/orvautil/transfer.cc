// The ASCII transfer file: export and import.

#include <cstdio>
#include <string>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "exchange/asciitransfer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

int CmdExport(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  RecordManager rm(Options());
  const TransferResult r =
      ExportAscii(rm, a[0], a[1], [](const TransferProgress& p) { Progress("of", p); });
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  if (r.status != rm::kOk) return Fail("cannot read " + a[0] + ": " + StatusText(r.status));
  if (r.file_error) return CannotWrite(a[1]);
  std::printf("%lld records exported\n", r.records);
  return 0;
}

int CmdImport(const Arguments& args) {
  const std::vector<std::string>& files = args.positional;
  int batch = kLoadBatch;
  if (!ReadBatch(args, 1000000, &batch)) return kExitUsage;
  RecordManager rm(Options());
  auto clock = MakeClockFromEnvironment();
  ReplacementKeys keys(*clock);
  const TransferResult r = ImportAscii(
      rm, files[0], files[1], "DUPES.ASC", keys,
      [](const TransferProgress& p) { Progress("records added...Total:", p); }, batch);
  if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
  if (r.file_error && r.records == 0) return Fail("cannot read " + files[1]);
  std::printf("%lld records added\n", r.records);
  if (r.duplicates > 0) {
    std::printf("Duplicate Record list stored in DUPES.ASC file. # of Duplicates: %lld\n",
                r.duplicates);
  }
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

const Command kImportCommand = {
    .name = "import",
    .arguments = "FILE ASCII",
    .options = {{"--batch", "N", kLoadBatchHelp}},
    .help =
        "load ASCII into FILE, duplicates to DUPES.ASC\n"
        "\n"
        "Adds every line of the ASCII transfer file ASCII to FILE as one client, "
        "repairing account keys and checking recall dates. A client whose key FILE "
        "holds already is stored under a \"[D]-\" key and listed in DUPES.ASC. Other "
        "stations may work in FILE meanwhile; a load stopped half way leaves whole "
        "batches in FILE.",
    .run = CmdImport,
};
}  // namespace orv::util
