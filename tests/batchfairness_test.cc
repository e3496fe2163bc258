// A station adding a client while another station runs a long batch write
// gets its client in while the run still goes on, for every batch loop:
// demo data, the ASCII load, the CSV import, the undo of an import, the
// copy of a record file (orvautil migrate), and the call archive's import
// of every history (a station logging a call meanwhile). The runs pause
// between their batches; a run that did not would keep the station out
// until its end.
//
// The station is another process. It waits until the run has begun, adds
// its client, then counts the records of the file the run writes. Had its
// write waited for the end of the run, that count would be the final one;
// it differs, so the station got in while the run was still writing. No
// time is measured; each run is made long enough (about a second here) to
// hold several of the writer's pauses. Both stores: the server store on a
// test database.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/callarchive.h"
#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "exchange/asciitransfer.h"
#include "exchange/clientexchange.h"
#include "exchange/demodata.h"
#include "exchange/importjournal.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "tests/quietui.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

// The other station's part: the file it watches to see the run begin and
// counts afterwards, and the file it adds its client to (the same one,
// except for a copy, which writes a file no station uses yet).
struct Station {
  std::string watch;
  RecordManager::Options watch_options;
  std::string write;
  RecordManager::Options write_options;
  // Whether the watched file's record count says the run has begun.
  std::function<bool(long long records)> begun;
  // A file the run makes once it has begun; when named, the station opens
  // nothing before it is there (a file being made is not opened).
  std::string marker;
  // What the station writes, and the key and value that find it: a client
  // of account key STATION unless said otherwise.
  std::string record = StationClient();
  int key_number = 1;
  std::string key_value = "STATION";

  static std::string StationClient() {
    std::string rec = BlankClientRecord();
    SetField(rec, field::kName, "ANOTHER;STATION");
    SetField(rec, field::kAccountNumber, "STATION");
    SetField(rec, field::kAccountKey, "STATION");
    return rec;
  }
};

class BatchFairnessTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    path_ = dir_.Path("CLIENTS.BTR");
    clock_ = MakeFixedClock(DateTime{2026, 12, 22, 9, 30, 0});
  }

  // The records of a run on this store, and batches of a run of `n`:
  // twenty of them.
  long long Size(long long on_sqlite, long long on_server) const {
    return OnSqlite() ? on_sqlite : on_server;
  }
  static int Batch(long long n) { return static_cast<int>(n / 20); }

  // Loads `n` demo clients from their ASCII lines.
  TransferResult LoadDemoClients(long long n, int batch = kLoadBatch) {
    std::vector<std::string> lines;
    DemoClients demo;
    for (long long i = 0; i < n; ++i) lines.push_back(demo.Record(static_cast<uint64_t>(i)));
    EXPECT_TRUE(WriteTextLines(dir_.Path("LOAD.ASC"), lines));
    RecordManager rm(options());
    ReplacementKeys keys(*clock_);
    return ImportAscii(rm, path_, dir_.Path("LOAD.ASC"), dir_.Path("DUPES.ASC"), keys, {}, batch);
  }

  void CreateClientFile() {
    RecordManager rm(options());
    ASSERT_TRUE(CreateRecordFile(rm, path_, ClientFileSpec()).ok());
  }

  // Runs `run` while the station of `s` adds its client; checks that the
  // station's write went in while the run was still writing.
  void RunBesideAStation(const Station& s, const std::function<void()>& run) {
    int ready[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      ::close(report[0]);
      const long long seen = StationAddsAClient(s, ready[1]);
      ::_exit(::write(report[1], &seen, sizeof seen) == sizeof seen ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(report[1]);
    // The station has reached the store before the run starts.
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    run();
    long long seen = -1;
    const bool reported = ::read(report[0], &seen, sizeof seen) == sizeof seen;
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reported && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(seen, 0) << "the station's write was refused with status " << -seen;

    RecordManager rm(s.watch_options);
    RecordFile watched(rm);
    long long final_count = -1;
    ASSERT_TRUE(watched.Open(s.watch, OpenMode::kReadOnly).ok());
    ASSERT_TRUE(watched.Count(&final_count).ok());
    EXPECT_NE(seen, final_count) << "the station's client went in only after the run had ended";
    RecordManager written_rm(s.write_options);
    RecordFile written(written_rm);
    ASSERT_TRUE(written.Open(s.write, OpenMode::kReadOnly).ok());
    EXPECT_TRUE(written.Equal(s.key_number, s.key_value).ok()) << "the station's record is there";
  }

  // In the station's process: says it is ready on `ready` once it has
  // reached the store, waits for the run, adds a client, and returns the
  // record count of the watched file after that (minus the status when the
  // write was refused).
  static long long StationAddsAClient(const Station& s, int ready) {
    RecordManager watch_rm(s.watch_options), write_rm(s.write_options);
    RecordFile watched(watch_rm), written(write_rm);
    for (int tries = 0;; ++tries) {
      // Both files open before the run has begun, where they are there.
      const bool may_open = s.marker.empty() || FileExists(s.marker);
      if (may_open && !written.IsOpen()) written.Open(s.write);
      long long n = 0;
      if (watched.IsOpen() || (may_open && watched.Open(s.watch, OpenMode::kReadOnly).ok())) {
        if (written.IsOpen() && watched.Count(&n).ok() && s.begun(n)) break;
      }
      if (tries == 0 && ::write(ready, "r", 1) != 1) return -rm::kIoError;
      if (tries > 20000) return -rm::kIoError;  // the run never began
      watch_rm.EndReadSnapshot();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (const RecordStatus st = written.Insert(s.record); !st.ok()) return -st.code();
    watch_rm.EndReadSnapshot();
    long long after = -1;
    watched.Count(&after);
    return after;
  }

  Station OnTheClientFile(std::function<bool(long long)> begun) const {
    return {path_, options(), path_, options(), std::move(begun)};
  }

  // `n` new clients as an import reads them.
  std::vector<IncomingClient> NewClients(long long n) const {
    std::vector<IncomingClient> rows;
    for (long long i = 0; i < n; ++i) {
      rows.push_back({static_cast<int>(i + 2),
                      {{field::kName, "IMPORTED " + std::to_string(i)},
                       {field::kAccountNumber, "I" + std::to_string(i)}},
                      ""});
    }
    return rows;
  }

  // Imports `rows` as orvautil import-csv does, journalled in J.
  ImportOutcome Import(const std::vector<IncomingClient>& rows) {
    RecordManager rm(options());
    QuietUi ui;
    ClientFileSettings settings;
    settings.path = path_;
    ClientFile file(rm, ui, *clock_, settings);
    EXPECT_EQ(file.Open(), rm::kOk);
    ImportOptions import;
    import.batch = Batch(static_cast<long long>(rows.size()));
    import.journal_path = dir_.Path("J");
    const ImportOutcome r = ImportClients(rm, file, rows, import);
    file.Close();
    return r;
  }

  TempDir dir_;
  std::string path_;
  std::unique_ptr<Clock> clock_;
};

TEST_P(BatchFairnessTest, DemoData) {
  const long long n = Size(40000, 1500);
  Station s = OnTheClientFile([](long long records) { return records > 0; });
  s.marker = dir_.Path("BEGUN");
  RunBesideAStation(s, [&] {
    RecordManager rm(options());
    const auto begun = [&](long long) {
      if (!FileExists(s.marker)) WriteTextLines(s.marker, {});
    };
    EXPECT_EQ(MakeDemoFile(rm, path_, n, begun, Batch(n)), rm::kOk);
  });
}

TEST_P(BatchFairnessTest, AsciiLoad) {
  CreateClientFile();
  const long long n = Size(30000, 4000);
  RunBesideAStation(OnTheClientFile([](long long records) { return records > 0; }), [&] {
    const TransferResult r = LoadDemoClients(n, Batch(n));
    EXPECT_EQ(r.status, rm::kOk);
    EXPECT_EQ(r.records, n);
  });
}

TEST_P(BatchFairnessTest, CsvImport) {
  CreateClientFile();
  const auto rows = NewClients(Size(20000, 2000));
  RunBesideAStation(OnTheClientFile([](long long records) { return records > 0; }), [&] {
    const ImportOutcome r = Import(rows);
    EXPECT_EQ(r.status, rm::kOk) << r.stopped;
    EXPECT_EQ(r.created, static_cast<long long>(rows.size()));
  });
}

TEST_P(BatchFairnessTest, UndoOfAnImport) {
  // The journal of an import that created the clients a load put in.
  CreateClientFile();
  const long long n = Size(24000, 6000);
  ASSERT_EQ(LoadDemoClients(n).records, n);
  {
    ImportJournalWriter writer;
    ASSERT_TRUE(writer.Open(dir_.Path("J"), path_));
    RecordManager rm(options());
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(path_, OpenMode::kReadOnly).ok());
    while (file.StepDirect().ok()) writer.Add("", file.record());
    ASSERT_TRUE(writer.WriteBatch() && writer.MarkCommitted() && writer.Close());
  }
  std::string error;
  const auto journal = ReadImportJournal(dir_.Path("J"), &error);
  ASSERT_TRUE(journal) << error;
  RunBesideAStation(OnTheClientFile([n](long long records) { return records < n; }), [&] {
    RecordManager rm(options());
    const UndoOutcome r = UndoImport(rm, *journal);
    EXPECT_EQ(r.status, rm::kOk);
    EXPECT_EQ(r.removed, n);
  });
}

TEST_P(BatchFairnessTest, CopyOfARecordFile) {
  // From a local file, into this store (on the server: migrate
  // --to-server); the station adds its client to the file being copied.
  const std::string from = dir_.Path("FROM.BTR");
  const long long n = Size(30000, 4000);
  {
    RecordManager rm;
    ASSERT_EQ(MakeDemoFile(rm, from, n), rm::kOk);
  }
  CreateClientFile();
  const Station s{path_, options(), from, {}, [](long long records) { return records > 0; }};
  RunBesideAStation(s, [&] {
    RecordManager source_rm, target_rm(options());
    RecordFile source(source_rm), target(target_rm);
    ASSERT_TRUE(source.Open(from, OpenMode::kReadOnly).ok());
    ASSERT_TRUE(target.Open(path_).ok());
    const RecordCopy r = CopyRecords(source, target, {.batch = Batch(n)});
    EXPECT_TRUE(r.status.ok()) << r.status.code();
    EXPECT_GE(r.copied, n);
  });
}

TEST_P(BatchFairnessTest, ImportOfTheCallArchive) {
  // The archive is there already; the station logs a call into it.
  const long long n = Size(20000, 2500);
  const std::string archive = CallArchivePath(path_);
  {
    RecordManager rm(options());
    ASSERT_EQ(MakeDemoFile(rm, path_, n), rm::kOk);
    RecordFile made(rm);
    ASSERT_TRUE(made.OpenOrMake(archive, CallArchiveSpec()).ok());
  }
  ArchivedCall call;
  call.date = "20991231";
  call.time = "23:59";
  call.account = "STATION";
  call.initials = "ST";
  Station s{archive, options(), archive, options(), [](long long records) { return records > 0; }};
  s.record = CallArchiveRecord(call);
  s.key_number = 0;
  s.key_value = call.date + call.time;
  RunBesideAStation(s, [&] {
    RecordManager rm(options());
    const ArchiveImport r = ImportCallArchive(rm, path_, archive);
    EXPECT_EQ(r.status, rm::kOk);
    EXPECT_EQ(r.clients, n);
  });
}

INSTANTIATE_TEST_SUITE_P(Stores, BatchFairnessTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
