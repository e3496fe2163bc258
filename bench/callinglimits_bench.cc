// The call limits' check at 1,000,000 clients: the check alone over side
// records in memory, and the check, the claim and the do-not-call check
// (the one made beside it at every step, as the base) through the files
// beside a client file of a million side records, clients taken in random
// order. The files are made once in $ORV_BENCH_DIR/limits and kept.

#include <random>

#include "bench/bench_support.h"
#include "calling/attempts.h"
#include "calling/callingrecord.h"
#include "calling/dialcheck.h"
#include "calling/donotcall.h"
#include "store/batchwriter.h"

namespace orv::bench {
namespace {

constexpr long long kClients = 1000000;
const DateTime kNow{2027, 1, 4, 11, 0, 0};

std::string Account(long long i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "L%07lld", i);
  return buf;
}

std::string Phone(long long i, int p) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "+1 212 %03lld %04lld", 200 + (i * 3 + p) / 10000 % 800,
                (i * 3 + p) % 10000);
  return buf;
}

std::string Client(long long i) {
  std::string r = BlankClientRecord();
  SetField(r, field::kName, "CLIENT " + std::to_string(i));
  SetField(r, field::kAccountKey, Account(i));
  SetField(r, field::kPhone1, Phone(i, 0));
  SetField(r, field::kPhone2, Phone(i, 1));
  SetField(r, field::kPhone3, Phone(i, 2));
  return r;
}

// The side record of client `i`: a few calls of the last days.
calling::CallingRecord SideRecord(long long i) {
  calling::CallingRecord r =
      calling::CallingRecordOfClient(Client(i), "US", nullptr);
  for (int k = static_cast<int>(i % 7); k > 0; --k) {
    calling::CountAttempt(r, FromEpochSeconds(ToEpochSeconds(kNow) - k * 5 * 3600), k % 3);
  }
  if (i % 5 == 0) r.next_allowed = "20270104113000";
  return r;
}

calling::CallingSettings Settings() {
  calling::CallingSettings s;
  s.client_limits = {30, 4, 6, 60};
  s.number_limits = {0, 2, 3, 120};
  s.results[1] = calling::ResultMeaning::kNoContact;
  s.retry_minutes[1] = 90;
  return s;
}

// The client file path whose side records the files beside hold.
std::string LimitsClientFile() {
  const std::string dir = BenchDir() + "/limits";
  std::filesystem::create_directories(dir);
  const std::string client_file = dir + "/LIMITS.BTR";
  const calling::CallingPaths paths = calling::CallingPaths::Beside(client_file);
  const std::string done = paths.side_file + ".done";
  if (FileExists(done)) return client_file;
  for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(paths.side_file + s);
  WriteTextLines(paths.settings, {"RESULT.2=no-contact,90", "LIMIT.LIFETIME=30", "LIMIT.DAY=4",
                                  "LIMIT.24H=6", "LIMIT.GAP=60", "LIMIT.NUMBER.DAY=2",
                                  "LIMIT.NUMBER.24H=3", "LIMIT.NUMBER.GAP=120"});
  RecordManager rm;
  RecordFile file(rm);
  if (!file.OpenOrMake(paths.side_file, calling::CallingFileSpec()).ok()) std::exit(1);
  BatchWriter batch(file, {.batch = kLoadBatch, .bulk_load = true});
  for (long long i = 0; i < kClients; ++i) {
    if (!batch.Begin().ok() || !file.Insert(SideRecord(i).ToBytes()).ok() || !batch.Wrote().ok()) {
      std::fprintf(stderr, "cannot write %s\n", paths.side_file.c_str());
      std::exit(1);
    }
  }
  if (!batch.Finish().ok()) std::exit(1);
  std::ofstream(done) << "made\n";
  return client_file;
}

// The pure check over side records in memory, one client after another.
void BM_CheckAttemptInMemory(benchmark::State& state) {
  // Made once: the benchmark runs this function more than once.
  static const std::vector<calling::CallingRecord> records = [] {
    std::vector<calling::CallingRecord> all;
    all.reserve(kClients);
    for (long long i = 0; i < kClients; ++i) all.push_back(SideRecord(i));
    return all;
  }();
  const calling::CallingSettings s = Settings();
  size_t at = 0;
  long long allowed = 0;
  for (auto _ : state) {
    allowed += calling::CheckAttempt(records[at], s, kNow).ok();
    if (++at == records.size()) at = 0;
  }
  benchmark::DoNotOptimize(allowed);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckAttemptInMemory)->Unit(benchmark::kMicrosecond);

// Clients in random order over the million, with their records made
// before the timing.
struct RandomClients {
  std::vector<std::string> records;
  size_t at = 0;
  RandomClients() {
    std::mt19937_64 rng(42);
    for (int k = 0; k < 4096; ++k) records.push_back(Client(static_cast<long long>(rng() % kClients)));
  }
  const std::string& Next() {
    const std::string& r = records[at];
    at = (at + 1) % records.size();
    return r;
  }
};

void BM_CheckThroughSideFile(benchmark::State& state) {
  const std::string client_file = LimitsClientFile();
  RecordManager rm;
  calling::CallingLimits limits(rm, client_file);
  RandomClients clients;
  for (auto _ : state) benchmark::DoNotOptimize(limits.Check(clients.Next(), kNow));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckThroughSideFile)->Unit(benchmark::kMicrosecond);

// The check as each step makes it: the files opened for the question.
void BM_AttemptRefusalEachStep(benchmark::State& state) {
  const std::string client_file = LimitsClientFile();
  RecordManager rm;
  RandomClients clients;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calling::AttemptRefusal(rm, client_file, clients.Next(), kNow));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttemptRefusalEachStep)->Unit(benchmark::kMicrosecond);

// The base: the do-not-call check made beside it at every step.
void BM_DoNotCallCheckEachStep(benchmark::State& state) {
  const std::string client_file = LimitsClientFile();
  RecordManager rm;
  RandomClients clients;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calling::ClientRefusal(rm, client_file, clients.Next()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoNotCallCheckEachStep)->Unit(benchmark::kMicrosecond);

// The claim: the check and the count in one write. Run on a copy so the
// kept side file stays as made.
void BM_ClaimThroughSideFile(benchmark::State& state) {
  const std::string client_file = LimitsClientFile();
  RecordManager rm;
  calling::CallingLimits limits(rm, client_file);
  RandomClients clients;
  int64_t t = ToEpochSeconds(kNow);
  for (auto _ : state) {
    benchmark::DoNotOptimize(limits.Claim(clients.Next(), FromEpochSeconds(t)));
    t += 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClaimThroughSideFile)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
}  // namespace orv::bench

BENCHMARK_MAIN();
