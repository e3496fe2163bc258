// The change history of a big client file: a history file of ten million
// change lines (100,000 clients, each with 20 changes of 5 fields), made
// once in $ORV_BENCH_DIR (default /tmp/orvbench) through ClientHistory in
// transactions of 20,000 lines (the batch writer), then:
//
//   HistoryFirstPage     what the change history screen does before it
//                        draws: the history file opened, one client's
//                        changes read along the key and made into the
//                        screen's lines (its first page is then drawn)
//   OrvautilHistory      `orvautil history FILE KEY` for one client, the
//                        whole program as a process (its output to
//                        /dev/null)
//   ReadDeletions        the list of deleted clients: a walk through
//                        every line of the file
//
// Each run reports its peak memory (VmHWM, reset before the run).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "client/clienthistory.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "contact/changehistory.h"
#include "formats/text.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

extern char** environ;

namespace orv {
namespace {

using bench::BenchDir;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr int kClients = 100000;
constexpr int kChangesEach = 20;
constexpr int kFieldsEach = 5;            // 100,000 x 20 x 5 = 10,000,000 lines
const std::string kAccount = "H0050000";  // a client in the middle

std::string AccountOf(int i) { return "H" + ZeroPad(i, 7); }

// The client file beside the history (orvautil history names the client
// file; the history is its name with ".HST"), and the history made once.
std::string ClientFile() {
  const std::string path = BenchDir() + "/HIST-10M.BTR";
  const std::string history = ClientHistoryPath(path);
  const std::string done = history + ".done";
  if (std::filesystem::exists(done)) return path;
  for (const std::string& p : {path, history}) {
    for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p + s);
  }
  RecordManager rm;
  if (const RecordStatus st = CreateRecordFile(rm, path, ClientFileSpec()); !st.ok()) {
    std::fprintf(stderr, "cannot make %s: status %d\n", path.c_str(), st.code());
    std::exit(1);
  }
  long long second = 0;
  // Times one second apart, in the order written: the account key leads
  // the key, and each client's changes follow one another.
  ClientHistory h(rm, history, "BN", [&] {
    const long long s = second++;
    return "26" + ZeroPad(1 + s / 2678400 % 12, 2) + ZeroPad(1 + s / 86400 % 28, 2) +
           ZeroPad(s / 3600 % 24, 2) + ZeroPad(s / 60 % 60, 2) + ZeroPad(s % 60, 2);
  });
  if (const int st = h.Open(); st != rm::kOk) {
    std::fprintf(stderr, "cannot make %s: status %d\n", history.c_str(), st);
    std::exit(1);
  }
  // The history's own handle is inside ClientHistory: batches of the
  // record manager's transactions, which its writes join.
  BatchWriter writer(rm, {.batch = kLoadBatch});
  const int kFields[kFieldsEach] = {field::kPhone1, field::kType, 23, field::kZip, 66};
  for (int i = 0; i < kClients; ++i) {
    std::string before = BlankClientRecord();
    SetField(before, field::kName, "CLIENT " + std::to_string(i));
    SetField(before, field::kAccountKey, AccountOf(i));
    for (int c = 0; c < kChangesEach; ++c) {
      std::string after = before;
      for (const int n : kFields)
        SetField(after, n, "value " + std::to_string(c) + " of " + ZeroPad(n, 2));
      if (!writer.Begin().ok()) std::abort();
      if (h.Record(before, after, change_source::kScreen) != rm::kOk) std::abort();
      for (int f = 0; f < kFieldsEach; ++f) {
        if (!writer.Wrote().ok()) std::abort();
      }
      before = std::move(after);
    }
  }
  if (!writer.Finish().ok()) std::abort();
  std::ofstream(done) << "made\n";
  return path;
}

void HistoryFirstPage(benchmark::State& state) {
  const std::string path = ClientHistoryPath(ClientFile());
  const FieldsList names = FieldsList::FromLines({});
  ResetPeakMemory();
  size_t lines = 0;
  for (auto _ : state) {
    RecordManager rm;
    ClientHistory h(rm, path, "BN", [] { return std::string("260101000000"); });
    std::vector<ClientChange> changes;
    if (h.Read(kAccount, &changes) != rm::kOk) state.SkipWithError("read failed");
    lines = ChangeListLines(changes, names).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(HistoryFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void OrvautilHistory(benchmark::State& state) {
  const std::string path = ClientFile();
  const std::string program = std::string(ORV_BINARY_DIR) + "/apps/orvautil";
  std::vector<std::string> args = {program, "history", path, kAccount};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start orvautil");
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("orvautil failed");
  }
}
BENCHMARK(OrvautilHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadDeletions(benchmark::State& state) {
  const std::string path = ClientHistoryPath(ClientFile());
  ResetPeakMemory();
  for (auto _ : state) {
    RecordManager rm;
    ClientHistory h(rm, path, "BN", [] { return std::string("260101000000"); });
    std::vector<ClientChange> deletions;
    if (h.ReadDeletions(kDeletedClientsShown, &deletions) != rm::kOk) {
      state.SkipWithError("walk failed");
    }
    benchmark::DoNotOptimize(deletions);
  }
  state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(ReadDeletions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
