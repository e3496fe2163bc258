// The calling room over a million demo clients:
//
//   DuplicateFinder/N     every client of a demo file of N clients read along
//                         the account key and given to the duplicate finder,
//                         then its pairs; the clients per second and the peak
//                         memory (VmHWM, reset before the run)
//   ClientRefusal/N       the do-not-call check Call List Control and the
//                         call-list fill make for each client (ClientRefusal:
//                         the account key and the client's three phones
//                         against the list), for clients spread over the
//                         file of N, with 100,000 numbers listed; the time
//                         per client
//   KeptCheck/N           the same checks through one DoNotCallCheck, as the
//                         contact manager makes them: the list kept open,
//                         CALLING.DAT read again only when it changed
//   CheckedWalk/N         the same clients read, nothing checked: the base
//   ServerClientRefusal, ServerKeptCheck
//                         the two checks with the list on a PostgreSQL
//                         server of the run's own (10,000 numbers listed;
//                         the clients' records are the same)
//
// The files are made once in $ORV_BENCH_DIR (default /tmp/orvbench) and
// kept: demo-N.BTR (the demo generator's clients), and beside a copy of it
// in calling-N/ the do-not-call list.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "calling/callingsettings.h"
#include "calling/dialcheck.h"
#include "calling/donotcall.h"
#include "calling/duplicates.h"
#include "calling/phonenumbers.h"
#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"
#include "tests/pgtestdb.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using bench::BenchDir;
using bench::DemoClientFile;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr long long kListed = 100'000;
constexpr int kCheckedClients = 2'000;  // clients checked per iteration

void BM_DuplicateFinder(benchmark::State& state) {
  const std::string path = DemoClientFile("demo", state.range(0));
  size_t pairs = 0;
  double peak = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    RecordManager rm;
    RecordFile clients(rm);
    if (!clients.Open(path, OpenMode::kReadOnly).ok()) {
      state.SkipWithError("cannot open the demo file");
      return;
    }
    calling::DuplicateFinder finder("US");
    for (RecordStatus st = clients.First(1); st.ok(); st = clients.Next(1)) {
      finder.Add(clients.record());
    }
    pairs = finder.Pairs().size();
    peak = PeakMemoryMb();
  }
  state.counters["clients/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["peak_MB"] = peak;
}

// The data folder calling-N: the demo file of N clients (a link to the
// kept one) and a do-not-call list of kListed numbers, every tenth of
// them a demo client's own phone 1.
std::string CallingFolder(long long n) {
  const std::string dir = BenchDir() + "/calling-" + std::to_string(n);
  const std::string client_file = dir + "/CLIENTS.BTR";
  if (FileExists(dir + "/.made")) return client_file;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_symlink(DemoClientFile("demo", n), client_file);
  RecordManager rm;
  calling::DoNotCallList list(rm);
  RecordFile clients(rm);
  if (list.OpenOrMake(calling::CallingPaths::Beside(client_file).do_not_call) != rm::kOk ||
      !clients.Open(client_file, OpenMode::kReadOnly).ok()) {
    std::fprintf(stderr, "cannot make %s\n", dir.c_str());
    std::exit(1);
  }
  RecordStatus st = clients.First(1);
  clients.BeginTransaction();
  for (long long i = 0; i < kListed; ++i) {
    std::string number = "+1999" + std::to_string(1'000'000 + i);
    if (i % 10 == 0 && st.ok()) {
      const calling::CallingNumber own =
          calling::NormaliseNumber(GetField(clients.record(), field::kPhone1), "", "US");
      if (own.valid) number = own.e164;
      for (int skip = 0; skip < 97 && st.ok(); ++skip) st = clients.Next(1);
    }
    list.Add({number, "", "20270101000000", "BEN", "bench", ""});
    if (i % 1000 == 999) {
      clients.EndTransaction();
      clients.BeginTransaction();
    }
  }
  clients.EndTransaction();
  std::ofstream(dir + "/.made") << "made\n";
  return client_file;
}

// The clients checked: kCheckedClients records spread over the file,
// read once before the run.
std::vector<std::string> SpreadClients(RecordManager& rm, const std::string& path, long long n) {
  std::vector<std::string> out;
  RecordFile clients(rm);
  if (!clients.Open(path, OpenMode::kReadOnly).ok()) return out;
  const long long step = std::max(1LL, n / kCheckedClients);
  long long i = 0;
  for (RecordStatus st = clients.First(1); st.ok() && out.size() < kCheckedClients;
       st = clients.Next(1), ++i) {
    if (i % step == 0) out.push_back(clients.record());
  }
  return out;
}

void BM_ClientRefusal(benchmark::State& state) {
  const std::string path = CallingFolder(state.range(0));
  RecordManager rm;
  const std::vector<std::string> clients = SpreadClients(rm, path, state.range(0));
  long long refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (const std::string& client : clients) {
      refused += !calling::ClientRefusal(rm, path, client).empty();
    }
  }
  state.counters["refused"] = static_cast<double>(refused);
  state.counters["us/client"] = benchmark::Counter(
      static_cast<double>(clients.size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KeptCheck(benchmark::State& state) {
  const std::string path = CallingFolder(state.range(0));
  RecordManager rm;
  const std::vector<std::string> clients = SpreadClients(rm, path, state.range(0));
  calling::DoNotCallCheck check(rm, path);
  long long refused = 0;
  for (auto _ : state) {
    refused = 0;
    for (const std::string& client : clients) refused += !check.ClientRefusal(client).empty();
  }
  state.counters["refused"] = static_cast<double>(refused);
  state.counters["us/client"] = benchmark::Counter(
      static_cast<double>(clients.size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The base: the same clients read by account key, as Call List Control
// reads each client before its check.
void BM_CheckedWalk(benchmark::State& state) {
  const std::string path = CallingFolder(state.range(0));
  RecordManager rm;
  const std::vector<std::string> clients = SpreadClients(rm, path, state.range(0));
  RecordFile file(rm);
  if (!file.Open(path, OpenMode::kReadOnly).ok()) {
    state.SkipWithError("cannot open the client file");
    return;
  }
  for (auto _ : state) {
    for (const std::string& client : clients) {
      benchmark::DoNotOptimize(file.Equal(1, TrimRight(GetField(client, field::kAccountKey))));
    }
  }
  state.counters["us/client"] = benchmark::Counter(
      static_cast<double>(clients.size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A list of 10,000 numbers on a server of the run's own, made at the
// first use; nullptr (and `why`) when there is no server.
testing::TestDatabase* ServerList(std::string* why) {
  static std::unique_ptr<testing::TestDatabase> db;
  static bool tried = false;
  if (!tried) {
    tried = true;
    db = std::make_unique<testing::TestDatabase>(testing::kOwnServer);
    if (db->Available()) {
      RecordManager rm(RecordManager::Options{.database = db->Conninfo()});
      calling::DoNotCallList list(rm);
      if (list.OpenOrMake(calling::CallingPaths::Beside("CLIENTS.BTR").do_not_call) != rm::kOk) {
        db.reset();
      } else {
        for (long long i = 0; i < 10'000; ++i) {
          list.Add(
              {"+1999" + std::to_string(1'000'000 + i), "", "20270101000000", "BEN", "bench", ""});
        }
      }
    }
  }
  if (!db || !db->Available()) {
    *why = db ? db->Why() : "the list cannot be made on the server";
    return nullptr;
  }
  return db.get();
}

// One of the two checks of `kept` with the list on the server.
void ServerCheck(benchmark::State& state, bool kept) {
  std::string why;
  testing::TestDatabase* db = ServerList(&why);
  if (!db) {
    state.SkipWithError(why.c_str());
    return;
  }
  RecordManager local;
  const std::vector<std::string> clients =
      SpreadClients(local, CallingFolder(state.range(0)), state.range(0));
  RecordManager rm(RecordManager::Options{.database = db->Conninfo()});
  calling::DoNotCallCheck check(rm, "CLIENTS.BTR");
  for (auto _ : state) {
    for (size_t i = 0; i < clients.size(); i += 10) {  // a tenth: each check is a few round trips
      benchmark::DoNotOptimize(kept ? check.ClientRefusal(clients[i])
                                    : calling::ClientRefusal(rm, "CLIENTS.BTR", clients[i]));
    }
  }
  state.counters["us/client"] = benchmark::Counter(
      static_cast<double>((clients.size() + 9) / 10) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_ServerClientRefusal(benchmark::State& state) { ServerCheck(state, false); }
void BM_ServerKeptCheck(benchmark::State& state) { ServerCheck(state, true); }

BENCHMARK(BM_DuplicateFinder)
    ->Name("DuplicateFinder")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_CheckedWalk)
    ->Name("CheckedWalk")
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientRefusal)
    ->Name("ClientRefusal")
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeptCheck)
    ->Name("KeptCheck")
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerClientRefusal)
    ->Name("ServerClientRefusal")
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerKeptCheck)
    ->Name("ServerKeptCheck")
    ->Arg(1'000'000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
