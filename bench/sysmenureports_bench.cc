// The system menu's client list and summary of contacts over files of
// 1,000, 100,000 and 1,000,000 demo clients, beside a plain walk of the
// same records along the same key (client name):
//
//   ClientList/N   PrintClientList: every client on a line, a heading
//                  every 57, the halt check after each, to a printer that
//                  counts the bytes it is sent
//   Summary/N      PrintSummary: the latest call of every client, the
//                  legend every 48, the totals and the statistics section
//   Walk/N         Get First and Get Next through the record manager,
//                  nothing formatted or printed
//   ClientListInProgram/N
//                  the client list as the program runs it: through the
//                  station of the headless front end (the progress line on
//                  the message line, the halt check looking at the
//                  keyboard) into a spool folder, as LPT1 prints by default
//   LabelsInProgram/N, ClientListToCommand/N
//                  the same for mailing labels (six lines each) into the
//                  spool folder, and for the client list into a command
//                  printer (`cat > /dev/null`)
//
// Each run reports its time and its peak memory (VmHWM, reset before the
// run); at the end each report's time is printed against the walk's of the
// same file, and its peak memory beside the walk's.
//
// The client files are made once in $ORV_BENCH_DIR (default /tmp/orvbench)
// and kept; the million takes a minute or two the first time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "exchange/demodata.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"
#include "print/printer.h"
#include "print/reportwalk.h"
#include "store/recordmanager.h"
#include "sysmenu/clientlist.h"
#include "sysmenu/context.h"
#include "sysmenu/labelsforms.h"
#include "sysmenu/summary.h"
#include "ui/screenprinterui.h"

namespace orv {
namespace {

using bench::SilentUi;

const ReportTitles kTitles{"Orvantis Demo Supply Co.", "December 22, 2026", "Client Name"};

using bench::BenchDir;
using bench::CountingPrinter;
using bench::DirectClients;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

constexpr int kNameKey = 0;

// The file of `n` demo clients, made once.
std::string ClientFilePath(long long n) { return bench::DemoClientFile("REPORTS", n); }

// The control file the legend reads: the shipped objective and result texts.
ControlFile Control() {
  ControlFile c;
  const std::string dir = std::string(ORV_SOURCE_DIR) + "/data/install/";
  if (auto loaded = ControlFile::Load(dir + "ORVACNTR.DAT", ControlFile::Reading::kWhole)) {
    c = std::move(*loaded);
  }
  return c;
}

enum class Report { kClientList, kSummary };

void BM_Report(benchmark::State& state, Report report) {
  const long long n = state.range(0);
  const std::string path = ClientFilePath(n);
  SilentUi ui;
  long long bytes = 0;
  Printer printer(kSystemMenuPrinter, PrinterSettings{"1", "27:15", "27:64", "12", "", "N"}, ui,
                  [&bytes](int) { return std::make_unique<CountingPrinter>(&bytes); });
  const ControlFile control = Control();
  long long records = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    DirectClients clients(path);
    long long seen = 0;
    if (report == Report::kClientList) {
      ClientListRun run{.printer = printer,
                        .titles = kTitles,
                        .progress = [&seen](long long k, long long) { seen = k; },
                        .on_bad_date = {}};
      PrintClientList(clients, kNameKey, run);
    } else {
      SummaryRun run{.printer = printer,
                     .control = control,
                     .titles = kTitles,
                     .progress = [&seen](long long k, long long) { seen = k; }};
      PrintSummary(clients, kNameKey, run);
    }
    printer.EndJob();
    records = seen;
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["bytes"] = static_cast<double>(bytes / state.iterations());
  state.counters["peak_MB"] = PeakMemoryMb();
}

void BM_Walk(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string path = ClientFilePath(n);
  long long records = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    DirectClients clients(path);
    if (!clients.Open()) state.SkipWithError("cannot open");
    records = 0;
    RecordFile& file = clients.file();
    for (RecordStatus st = file.First(kNameKey); st.ok(); st = file.Next(kNameKey)) ++records;
    benchmark::DoNotOptimize(records);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_MB"] = PeakMemoryMb();
}

// The client list and mailing labels (6 lines each) through the station
// into a spool folder, and the client list into a command printer (`cat`
// writing to /dev/null), as the program runs them.
enum class InProgram { kClientList, kLabels, kClientListToCommand };

void BM_InProgram(benchmark::State& state, InProgram what) {
  const long long n = state.range(0);
  const std::string path = ClientFilePath(n);
  const std::string spool = BenchDir() + "/SPOOL-REPORTS";
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
  HeadlessTerminal terminal(ParseKeyScript("", "bench"), *clock);
  SystemMenuContext ctx(terminal, *clock,
                        DeviceSettings::FromText(what == InProgram::kClientListToCommand
                                                     ? "LPT1=command:cat > /dev/null"
                                                     : "LPT1=spool:" + spool));
  PrinterUiOver<ScreenPrinterUi> ui(ctx.kit, ctx.keys);
  Printer printer(kSystemMenuPrinter, PrinterSettings{"1", "27:15", "27:64", "12", "", "N"}, ui,
                  Printer::DevicesOf(ctx.devices));
  long long records = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    std::filesystem::remove_all(spool);
    DirectClients clients(path);
    const auto progress = [&ctx, &records](long long k, long long total) {
      records = k;
      ctx.line.Say(PrintingRecordText(k, total));
    };
    if (what == InProgram::kLabels) {
      LabelRun run{.printer = printer, .lines_per_label = 6, .progress = progress};
      PrintMailingLabels(clients, kNameKey, run);
    } else {
      ClientListRun run{
          .printer = printer, .titles = kTitles, .progress = progress, .on_bad_date = {}};
      PrintClientList(clients, kNameKey, run);
    }
    printer.EndJob();
  }
  std::filesystem::remove_all(spool);
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["peak_MB"] = PeakMemoryMb();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const long long n : {1000LL, 100000LL, 1000000LL}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}

BENCHMARK(BM_Walk)->Name("Walk")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Report, client_list, Report::kClientList)->Name("ClientList")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Report, summary, Report::kSummary)->Name("Summary")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_InProgram, client_list, InProgram::kClientList)
    ->Name("ClientListInProgram")
    ->Apply(Sizes);
BENCHMARK_CAPTURE(BM_InProgram, labels, InProgram::kLabels)->Name("LabelsInProgram")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_InProgram, command, InProgram::kClientListToCommand)
    ->Name("ClientListToCommand")
    ->Apply(Sizes);

// After the table: each report against the walk of the same file, by the
// medians of the repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;
      const std::string size = r.run_name.args;
      auto peak = r.counters.find("peak_MB");
      figures_[size][name] = {r.GetAdjustedRealTime(),
                              peak != r.counters.end() ? peak->second.value : 0};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nreport / plain walk of the same records (median time; peak memory):\n");
    for (const auto& [size, by_name] : figures_) {
      const auto walk = by_name.find("Walk");
      if (walk == by_name.end()) continue;
      for (const char* report : {"ClientList", "Summary", "ClientListInProgram", "LabelsInProgram",
                                 "ClientListToCommand"}) {
        const auto it = by_name.find(report);
        if (it == by_name.end()) continue;
        std::printf("  %-19s %8s clients: %9.1f ms / %9.1f ms = %.2f   %5.0f MB / %5.0f MB\n",
                    report, size.c_str(), it->second.first, walk->second.first,
                    it->second.first / walk->second.first, it->second.second, walk->second.second);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::pair<double, double>>> figures_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::RatioReporter reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
