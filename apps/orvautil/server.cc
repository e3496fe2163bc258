// Moving record files to and from a database server: migrate.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "calling/callingsettings.h"
#include "calling/duplicatedecisions.h"
#include "client/callarchive.h"
#include "client/clienthistory.h"
#include "client/config.h"
#include "client/historyarchive.h"
#include "exchange/asciitransfer.h"
#include "formats/text.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

// One side of a migration: a record file at `path`, in the local SQLite
// file of that name (`database` empty) or in the table set of that path on
// the server `database` names.
struct Side {
  std::string path;
  std::string database;
};

std::string Where(const Side& side) {
  return side.database.empty() ? side.path : side.path + " on the database server";
}

// The suffix of the name a migration copies into; the copy takes the
// target's name only once every record is in it.
constexpr char kMigratingSuffix[] = ".MIGRATING";

// One record file's migration from `from` to `to`, with the definition
// (record length, keys, collating sequence) of `from`, step by step. Each
// step returns 0, or 1 after its message.
class Migration {
 public:
  Migration(const Side& from, const Side& to, int batch)
      : from_(from),
        to_(to),
        temp_{to.path + kMigratingSuffix, to.database},
        batch_(batch),
        source_rm_(OptionsOf(from)),
        target_rm_(OptionsOf(to)),
        source_(source_rm_) {}

  // Opens the source and counts its records. A source that is not there
  // sets `missing` (and gives 1 without a message) when `skip_missing`.
  int OpenSource(bool skip_missing, bool* missing) {
    RecordStatus st = source_.Open(from_.path, OpenMode::kReadOnly);
    if (st.IsFileNotFound() && skip_missing) {
      *missing = true;
      return 1;
    }
    if (!st.ok()) {
      return Fail("cannot open " + Where(from_) + ": " + StatusText(source_rm_, st.code()));
    }
    spec_ = *source_.Definition();
    if (!(st = source_.Count(&total_)).ok()) {
      return Fail("cannot count the records of " + Where(from_) + ": " +
                  StatusText(source_rm_, st.code()));
    }
    return 0;
  }

  // The target must be missing, or there without records (a file just
  // made).
  int CheckTarget() {
    RecordFile existing(target_rm_);
    RecordStatus st = existing.Open(to_.path, OpenMode::kReadOnly);
    if (st.ok()) {
      long long held = 0;
      if (!(st = existing.Count(&held)).ok()) {
        return Fail("cannot count the records of " + Where(to_) + ": " +
                    StatusText(target_rm_, st.code()));
      }
      if (held > 0) {
        return Fail(Where(to_) + " holds " + std::to_string(held) +
                    " records already; nothing copied (remove it first to replace it)");
      }
    } else if (!st.IsFileNotFound()) {
      return Fail("cannot look at " + Where(to_) + ": " + StatusText(target_rm_, st.code()) +
                  "; nothing copied");
    }
    return 0;
  }

  // Makes the copy, under the target's name + ".MIGRATING".
  int MakeCopy() {
    if (const RecordStatus st = CreateRecordFile(target_rm_, temp_.path, spec_); !st.ok()) {
      return Fail("cannot make " + Where(temp_) + ": " + StatusText(target_rm_, st.code()));
    }
    return 0;
  }

  // Copies every record into the copy and checks that it holds them all;
  // on any failure the copy is removed again.
  int FillCopy() {
    RecordFile target(target_rm_);
    Step step;
    if ((step.status = target.Open(temp_.path).code()) != rm::kOk) {
      step.stopped = "cannot open " + Where(temp_);
    } else {
      step = CopyInBatches(target);
      if (step.status == rm::kOk) step = CheckCount(target);
    }
    if (ShowProgress()) std::fprintf(stderr, "\r%-70s\r", "");
    if (step.status != rm::kOk) {
      if (target.IsOpen()) target.Close();
      target_rm_.Remove(temp_.path);
      return Fail(step.stopped + ": " + StatusText(target_rm_, step.status) + "; " + Where(to_) +
                  " is unchanged");
    }
    return 0;
  }

  // The complete copy takes the target's name.
  int Rename() {
    if (const int st = target_rm_.Rename(temp_.path, to_.path); st != rm::kOk) {
      target_rm_.Remove(temp_.path);
      return Fail("the copy could not take the name " + Where(to_) + ": " +
                  StatusText(target_rm_, st) + "; nothing changed");
    }
    std::printf("%lld records of %s copied to %s\n", copied_, Where(from_).c_str(),
                Where(to_).c_str());
    return 0;
  }

 private:
  // How a step of the copy ended: rm::kOk, or the failing status and what
  // stopped.
  struct Step {
    int status = rm::kOk;
    std::string stopped;
  };

  static RecordManager::Options OptionsOf(const Side& side) {
    RecordManager::Options options = Options();
    options.database = side.database;
    return options;
  }

  // The records in physical order (CopyRecords), in transactions of
  // `batch_` under the bulk-load setting, with the pauses for waiting
  // stations between them.
  Step CopyInBatches(RecordFile& target) {
    const RecordCopy r =
        CopyRecords(source_, target, {.batch = batch_, .progress = [this](long long copied) {
                                        if (!ShowProgress()) return;
                                        std::fprintf(stderr, "\r%-30s %lld of %lld",
                                                     from_.path.c_str(), copied, total_);
                                      }});
    copied_ = r.copied;
    switch (r.stopped) {
      case RecordCopy::Stop::kNone:
        return {};
      case RecordCopy::Stop::kReading:
        return {r.status.code(), "reading " + Where(from_) + " stopped"};
      case RecordCopy::Stop::kRecord:
        return {r.status.code(), "record " + std::to_string(copied_ + 1) + " could not be written"};
      case RecordCopy::Stop::kWriting:
        break;
    }
    return {r.status.code(), "writing " + Where(temp_) + " stopped"};
  }

  // The copy is complete when it holds every record of the source.
  Step CheckCount(RecordFile& target) {
    long long held = 0;
    const RecordStatus counted = target.Count(&held);
    if (counted.ok() && held == copied_ && copied_ == total_) return {};
    return {
        counted.ok() ? rm::kIoError : counted.code(),
        "the copy holds " + std::to_string(held) + " of " + std::to_string(total_) + " records"};
  }

  const Side from_, to_, temp_;
  const int batch_;
  RecordManager source_rm_, target_rm_;
  RecordFile source_;
  FileSpec spec_;
  long long total_ = 0;
  long long copied_ = 0;
};

// Copies the record file `from` to `to`. Refuses a target that holds
// records. The copy is made under the target's name + ".MIGRATING" and
// takes the target's name only when it is complete; on any failure it is
// removed again. `missing` is set (and 1 returned, with no message) when
// `from` is not there and `skip_missing`.
int MigrateFile(const Side& from, const Side& to, int batch, bool skip_missing, bool* missing) {
  if (from.path.empty() || to.path.empty()) return Fail("migrate needs two file names");
  if (from.database == to.database && from.path == to.path) {
    return Fail(Where(from) + " is both FROM and TO");
  }
  Migration migration(from, to, batch);
  if (const int failed = migration.OpenSource(skip_missing, missing)) return failed;
  if (const int failed = migration.CheckTarget()) return failed;
  if (const int failed = migration.MakeCopy()) return failed;
  if (const int failed = migration.FillCopy()) return failed;
  return migration.Rename();
}

// The server a --from-server / --to-server / --from-database /
// --to-database option names; nullopt after a message when it is refused.
std::optional<std::string> ServerOf(const Arguments& args, const std::string& direction,
                                    bool* named) {
  const bool station = args.options.contains("--" + direction + "-server");
  const auto it = args.options.find("--" + direction + "-database");
  *named = station || it != args.options.end();
  if (station && it != args.options.end()) {
    Fail("--" + direction + "-server and --" + direction + "-database name one side twice");
    return std::nullopt;
  }
  if (station) {
    if (!Station().error.empty()) {
      Fail(Station().error);
      return std::nullopt;
    }
    if (Station().options.database.empty()) {
      Fail("the device settings (" + DeviceSettings::FileToLoad() + ") name no DATABASE for --" +
           direction + "-server");
      return std::nullopt;
    }
    return Station().options.database;
  }
  if (it == args.options.end()) return std::string();
  DeviceSettings given;
  given.Set("DATABASE", it->second);
  std::string error;
  auto database = given.Database(&error);
  if (!database || database->empty()) {
    const std::string setting = "DATABASE in " + std::string(kDeviceFileName);
    if (const size_t at = error.find(setting); at != std::string::npos) {
      error.replace(at, setting.size(), "--" + direction + "-database");
    }
    Fail(error.empty() ? "--" + direction + "-database takes a connection string" : error);
    return std::nullopt;
  }
  return database;
}

int CmdMigrate(const Arguments& args) {
  bool from_named = false, to_named = false;
  const auto from_db = ServerOf(args, "from", &from_named);
  if (!from_db) return 1;
  const auto to_db = ServerOf(args, "to", &to_named);
  if (!to_db) return 1;
  int batch = kLoadBatch;
  if (!ReadBatch(args, 1000000, &batch)) return kExitUsage;
  if (args.positional.size() == 2) {
    bool missing = false;
    return MigrateFile({args.positional[0], *from_db}, {args.positional[1], *to_db}, batch, false,
                       &missing);
  }
  if (!args.positional.empty())
    return UsageError(kMigrateCommand, "migrate takes FROM and TO, or no file at all");
  if (from_named == to_named) {
    return UsageError(kMigrateCommand, "migrate without files takes --to-server or --from-server");
  }
  const auto paths = DataDirectoryFiles();
  if (!paths) {
    return Fail("no data directory here (ORVAFILE.DAT and ORVACNTR.DAT); name FROM and TO");
  }
  bool missing = false;
  int st = MigrateFile({paths->first, *from_db}, {paths->first, *to_db}, batch, false, &missing);
  if (st != 0) return st;
  // The record files kept beside the client file go with it when they are
  // there: the daily log, the change history, the call archive, the
  // calling records, the do-not-call list, and what merges of clients
  // keep: the history archive, the merge log and the pair decisions.
  const calling::CallingPaths calling = calling::CallingPaths::Beside(paths->first);
  const struct {
    std::string path;
    const char* what;
  } beside[] = {{paths->second, "daily log"},
                {ClientHistoryPath(paths->first), "change history"},
                {CallArchivePath(paths->first), "call archive"},
                {calling.side_file, "calling records"},
                {calling.do_not_call, "do-not-call list"},
                {HistoryArchivePath(paths->first), "history archive"},
                {MergeLogPath(paths->first), "merge log"},
                {calling::DuplicateDecisionsPath(paths->first), "pair decisions"}};
  for (const auto& [path, what] : beside) {
    missing = false;
    st = MigrateFile({path, *from_db}, {path, *to_db}, batch, true, &missing);
    if (missing) {
      std::printf("no %s %s to copy\n", what, Where({path, *from_db}).c_str());
    } else if (st != 0) {
      return st;
    }
  }
  return 0;
}

}  // namespace

const Command kMigrateCommand = {
    .name = "migrate",
    .arguments = "[FROM TO]",
    .options = {{"--from-server", "", "FROM is on the database server DATABASE= names"},
                {"--from-database", "CONN",
                 "FROM is on the database server CONN names (a connection string without a "
                 "password)"},
                {"--to-server", "", "TO is on the database server DATABASE= names"},
                {"--to-database", "CONN", "TO is on the database server CONN names"},
                {"--batch", "N", kLoadBatchHelp}},
    .synopsis =
        "(--to-server | --to-database CONN) [--batch N]\n"
        "(--from-server | --from-database CONN) [--batch N]\n"
        "FROM TO [--from-server | --from-database CONN] [--to-server | --to-database "
        "CONN] [--batch N]",
    .help =
        "copy record files to or from a database server\n"
        "\n"
        "Without FROM and TO, copies the client file, the daily log and the change history "
        "(.HST), the call archive (.ARC), the calling records (.CAL) and the do-not-call list of "
        "the data directory that is the current directory to the server (or from "
        "it), under the names the stations open. With them, copies one record file (a "
        "client file, a daily log, a change history); a plain name is a local file, the options "
        "put that side on a "
        "server.\n"
        "\n"
        "The copy has the definition of FROM and its records in their order. A target "
        "that holds records is not replaced; the copy is made as TO.MIGRATING and takes "
        "the name TO only when it is complete. Run it while no station works.",
    .run = CmdMigrate,
};
}  // namespace orv::util
