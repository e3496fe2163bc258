// The client search over demo client files, each beside its plain twin:
//
//   Search/1000000         the search as a user runs it (the contact manager
//                          on the headless front end, the form filled,
//                          condition 1: field 1 "$$" "ZZQ", no output, from
//                          the first client by name), over a million clients
//   Walk/1000000           the same records read along the same key through
//                          the same client file, nothing tested
//   GlobalReplace/100000   a global Replace of field 14 over every one of
//                          100,000 clients as the search screen runs it
//                          (change history, change log and side records
//                          written; the history and the log removed
//                          before each run)
//   BatchedUpdate/100000   the record manager's own Update of field 14 of the
//                          same clients along the same key, 1,000 to a
//                          transaction
//
// Each run reports its records per second and its peak memory (VmHWM, reset
// before the run); at the end each is set against its twin.
//
// The data directories are made once in $ORV_BENCH_DIR (default
// /tmp/orvbench) and kept: search-1000000 and search-100000.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "contact/clientpage.h"
#include "contact/context.h"
#include "contact/main.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using bench::BenchDir;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

// A data directory with the installation's files and `clients` demo clients.
std::string DataDirectory(long long clients) {
  const std::string dir = BenchDir() + "/search-" + std::to_string(clients);
  const std::string done = dir + "/.made";
  if (FileExists(done)) return dir;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(std::string(ORV_BINARY_DIR) + "/data")) {
    fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
  }
  RecordManager rm;
  if (MakeDemoFile(rm, dir + "/CLIENTS.BTR", clients) != rm::kOk) {
    std::fprintf(stderr, "cannot make the clients of %s\n", dir.c_str());
    std::exit(1);
  }
  std::ofstream(done) << "made\n";
  return dir;
}

// The contact manager started in `dir` on the headless front end with
// `keys`, running `screen`; the current directory comes back afterwards.
void RunInDirectory(const std::string& dir, const std::string& keys,
                    const std::function<void(ContactContext&)>& screen) {
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
  HeadlessTerminal terminal(ParseKeyScript(keys, "bench"), *clock);
  {
    ContactContext ctx(terminal, *clock, DeviceSettings{});
    ctx.console.AddPreWaitHook([&ctx] {
      if (ctx.rm) ctx.rm->EndReadSnapshot();
    });
    try {
      if (StartContactManager(ctx)) screen(ctx);
    } catch (const KeysExhausted&) {
    }
  }
  fs::current_path(old);
}

std::string FormKeys() {
  std::string keys;
  for (int i = 0; i < search_field::kLastPlain; ++i) keys += "<Enter>";
  return keys;
}

// The form of a search from the first client, no pause, no listing.
void SetForm(ContactContext& ctx, const std::map<int, std::string>& values) {
  ctx.search_form = InitialSearchForm(ctx.config.control);
  ctx.search_form_set = true;
  ctx.search_form[search_field::kPause] = "N";
  ctx.search_form[search_field::kScreenListing] = "N";
  ctx.search_form[search_field::kOutput] = "";
  ctx.search_form[search_field::kStart] = "F";
  for (const auto& [n, v] : values) ctx.search_form[static_cast<size_t>(n)] = v;
}

void BM_Search(benchmark::State& state) {
  const std::string dir = DataDirectory(state.range(0));
  long long walked = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    RunInDirectory(dir, FormKeys() + "<Enter><Enter>", [&](ContactContext& ctx) {
      SetForm(ctx, {{search_field::kField1, "1"},
                    {search_field::kOperator1, "$$"},
                    {search_field::kValue1, "ZZQ"}});
      RunSearch(ctx, false);
      walked = ctx.file->client_count();
    });
  }
  state.SetItemsProcessed(state.iterations() * walked);
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_Walk(benchmark::State& state) {
  const std::string dir = DataDirectory(state.range(0));
  long long walked = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    RunInDirectory(dir, "", [&](ContactContext& ctx) {
      ClientFile& f = *ctx.file;
      f.set_key_number(0);
      walked = 0;
      for (int st = f.First(); st == rm::kOk; st = f.Next()) ++walked;
      benchmark::DoNotOptimize(walked);
    });
  }
  state.SetItemsProcessed(state.iterations() * walked);
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_GlobalReplace(benchmark::State& state) {
  const std::string dir = DataDirectory(state.range(0));
  long long changed = 0;
  int round = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    // Every run starts without a change history or change log, so that
    // runs one after another write the same.
    state.PauseTiming();
    {
      RecordManager rm;
      rm.Remove(dir + "/CLIENTS.HST");
    }
    std::filesystem::remove(dir + "/CLIENTS.CHG");
    state.ResumeTiming();
    // Another text each round, so that every client is really written.
    const std::string text = "Replaced " + std::to_string(++round);
    RunInDirectory(dir, FormKeys() + "<Enter>R14<Enter>" + text + "<Enter><Enter>",
                   [&](ContactContext& ctx) {
                     SetForm(ctx, {{search_field::kOutput, "R"}});
                     RunSearch(ctx, false);
                     changed = ctx.file->client_count();
                   });
  }
  state.SetItemsProcessed(state.iterations() * changed);
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_BatchedUpdate(benchmark::State& state) {
  const std::string path = DataDirectory(state.range(0)) + "/CLIENTS.BTR";
  long long changed = 0;
  int round = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    bench::ClientFileHandle h;
    if (h.Open(path) != rm::kOk) std::exit(1);
    const std::string text = "Batched " + std::to_string(++round);
    changed = 0;
    h.file.BeginTransaction();
    for (RecordStatus st = h.file.First(0); st.ok(); st = h.file.Next(0)) {
      SetField(h.file.record(), field::kType, text);
      if (!h.file.Update(h.file.record()).ok()) std::exit(1);
      if (++changed % 1000 == 0) {
        h.file.EndTransaction();
        h.file.BeginTransaction();
      }
    }
    h.file.EndTransaction();
  }
  state.SetItemsProcessed(state.iterations() * changed);
  state.counters["peak_MB"] = PeakMemoryMb();
}

BENCHMARK(BM_Search)
    ->Name("Search")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(2);
BENCHMARK(BM_Walk)
    ->Name("Walk")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kSecond)
    ->Iterations(2);
BENCHMARK(BM_GlobalReplace)
    ->Name("GlobalReplace")
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_BatchedUpdate)
    ->Name("BatchedUpdate")
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// After the table: each run against its twin.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find('/'));
      auto peak = r.counters.find("peak_MB");
      seconds_[name] = r.GetAdjustedRealTime();
      peak_[name] = peak != r.counters.end() ? peak->second.value : 0;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto pair = [&](const char* a, const char* b) {
      if (!seconds_.contains(a) || !seconds_.contains(b) || seconds_[b] <= 0) return;
      std::printf("%s / %s: %.2f s / %.2f s = %.2f   peak %.0f MB / %.0f MB\n", a, b, seconds_[a],
                  seconds_[b], seconds_[a] / seconds_[b], peak_[a], peak_[b]);
    };
    std::printf("\n");
    pair("Search", "Walk");
    pair("GlobalReplace", "BatchedUpdate");
  }

 private:
  std::map<std::string, double> seconds_, peak_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::RatioReporter reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
