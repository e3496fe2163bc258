// The system menu's client list of 1,000 and 100,000 demo clients printed
// to a spool folder (the job's bytes, LPTn-....PRN) and to a PDF folder
// (the pages drawn, LPTn-....PDF), through the same Printer as the program
// uses:
//
//   ClientListTo/spool/N   the plain spool job
//   ClientListTo/pdf/N     the PDF of the same job
//
// Each run reports its time, the size of the job file and its peak memory;
// at the end the PDF's time and size are printed beside the spool job's.
// The client files are made once in $ORV_BENCH_DIR (default /tmp/orvbench).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "platform/printer.h"
#include "print/printer.h"
#include "print/reportwalk.h"
#include "sysmenu/clientlist.h"

namespace orv {
namespace {

using bench::SilentUi;

const ReportTitles kTitles{"Orvantis Demo Supply Co.", "December 22, 2026", "Client Name"};

namespace fs = std::filesystem;

constexpr int kNameKey = 0;

// The size of the one file in `folder`.
double JobFileBytes(const std::string& folder) {
  double size = 0;
  for (const auto& e : fs::directory_iterator(folder)) size += double(e.file_size());
  return size;
}

void BM_ClientListTo(benchmark::State& state, bool pdf) {
  const long long n = state.range(0);
  const std::string path = bench::DemoClientFile("REPORTS", n);
  const std::string folder = bench::BenchDir() + (pdf ? "/PDF-REPORTS" : "/SPOOL-PDFBENCH");
  SilentUi ui;
  Printer printer(
      kSystemMenuPrinter, PrinterSettings{"1", "27:15", "27:64", "12", "", "N"}, ui,
      [&](int lpt) { return pdf ? OpenPdfPrinter(lpt, folder) : OpenSpoolPrinter(lpt, folder); });
  long long records = 0;
  double bytes = 0;
  bench::ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
    bench::DirectClients clients(path);
    ClientListRun run{.printer = printer,
                      .titles = kTitles,
                      .progress = [&records](long long k, long long) { records = k; },
                      .on_bad_date = {}};
    printer.SetReportWidth(kReportWidth);
    PrintClientList(clients, kNameKey, run);
    printer.EndJob();
    state.PauseTiming();
    bytes = JobFileBytes(folder);
    state.ResumeTiming();
  }
  fs::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["records"] = static_cast<double>(records);
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["peak_MB"] = bench::PeakMemoryMb();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const long long n : {1000LL, 100000LL}) b->Arg(n);
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
}

BENCHMARK_CAPTURE(BM_ClientListTo, spool, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_ClientListTo, pdf, true)->Apply(Sizes);

// After the table: the PDF beside the spool job of the same clients, by
// the medians of the repetitions.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      const auto file = r.counters.find("file_MB");
      figures_[r.run_name.args][r.run_name.function_name] = {
          r.GetAdjustedRealTime(), file != r.counters.end() ? file->second.value : 0};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nclient list: PDF beside the spool job (median time; file size):\n");
    for (const auto& [size, by_name] : figures_) {
      const auto spool = by_name.find("BM_ClientListTo/spool");
      const auto pdf = by_name.find("BM_ClientListTo/pdf");
      if (spool == by_name.end() || pdf == by_name.end()) continue;
      std::printf("  %8s clients: %9.1f ms / %9.1f ms = %.1f   %7.2f MB / %7.2f MB = %.1f\n",
                  size.c_str(), pdf->second.first, spool->second.first,
                  pdf->second.first / spool->second.first, pdf->second.second, spool->second.second,
                  pdf->second.second / spool->second.second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, std::pair<double, double>>> figures_;
};

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  orv::SideBySide reporter;
  return orv::bench::RunBenchmarks(argc, argv, reporter);
}
