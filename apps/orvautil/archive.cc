// orvautil's call archive commands.
#include <cstdio>
#include <string>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "client/callarchive.h"
#include "store/recordmanager.h"

namespace orv::util {

namespace {

int CmdArchiveImport(const Arguments& args) {
  const std::string& clients = args.positional[0];
  const std::string archive =
      args.positional.size() > 1 ? args.positional[1] : CallArchivePath(clients);
  RecordManager rm(Options());
  const ArchiveImport r = ImportCallArchive(rm, clients, archive);
  if (r.status != rm::kOk) {
    return Fail("archive-import stopped after " + std::to_string(r.calls) +
                " calls: " + StatusText(rm, r.status));
  }
  std::printf("%lld calls of %lld clients added to %s; %lld there already", r.calls, r.clients,
              archive.c_str(), r.present);
  if (r.damaged > 0) std::printf("; %lld history lines without a date left out", r.damaged);
  std::printf("\n");
  return kExitDone;
}

}  // namespace

const Command kArchiveImportCommand = {
    .name = "archive-import",
    .arguments = "FILE [ARCHIVE]",
    .help =
        "fill the call archive from the histories\n"
        "\n"
        "Adds the call of every history line of every client of the client file FILE to "
        "its call archive (ARCHIVE, by default FILE's name with .ARC, the file the contact "
        "manager appends every logged call to; made when it is missing). A call that is "
        "in the archive already, logged as it was made or imported before, is not added "
        "again, so the archive is filled once however often this runs. History lines "
        "without a valid date are left out and counted.",
    .run = CmdArchiveImport,
};

}  // namespace orv::util
