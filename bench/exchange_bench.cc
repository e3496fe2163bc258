// Loading clients from another tool's CSV (`orvautil import-csv`: read,
// convert, parse with libcsv, check every row against the layout, create
// each client through the client file's own routine with its journal)
// beside the load of the same clients in the system's ASCII transfer form
// (`orvautil import`), in one run:
//
//   Load/Ascii/N     ImportAscii of N demo clients into a new client file
//   Load/Csv/N       the same clients from CSV (every stored field, UTF-8);
//                    $ORV_BENCH_BATCH sets the rows per transaction
//   Export/Csv/N     export-csv of the loaded file
//
// The text files are made once in $ORV_BENCH_DIR (default /tmp/orvbench).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "client/clientrecord.h"
#include "exchange/asciitransfer.h"
#include "exchange/clientexchange.h"
#include "exchange/demodata.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/recordmanager.h"
#include "tests/quietui.h"

namespace orv {
namespace {

using bench::BenchDir;
using bench::CreateClientFile;
using bench::PeakMemoryMb;
using bench::ResetPeakMemory;

void RemoveDatabase(const std::string& path) {
  for (const char* s : {"", "-wal", "-shm", "-journal"}) ::unlink((path + s).c_str());
}

const ExchangeFieldNames& Names() {
  static const ExchangeFieldNames names(std::nullopt);
  return names;
}

// The ASCII and CSV files of demo clients 0 .. n - 1, made once.
std::string TextFile(long long n, bool csv) {
  const std::string path = BenchDir() + "/EXCHANGE-" + std::to_string(n) + (csv ? ".CSV" : ".ASC");
  if (FileExists(path)) return path;
  std::fprintf(stderr, "writing %lld clients to %s\n", n, path.c_str());
  std::ofstream out(path + ".tmp", std::ios::binary);
  DemoClients demo;
  std::vector<std::string> row;
  if (csv) {
    for (int target : Names().Listed()) row.push_back(Names().NameOf(target));
    out << CsvRow(row, ',');
  }
  for (long long i = 0; i < n; ++i) {
    const std::string record = demo.Record(static_cast<uint64_t>(i));
    if (!csv) {
      out << record << "\r\n";
      continue;
    }
    row.clear();
    for (int target : Names().Listed()) {
      row.push_back(Cp437ToExchange(ExchangeValue(record, target, DateStyle::kIso),
                                    ExchangeEncoding::kUtf8, nullptr));
    }
    out << CsvRow(row, ',');
  }
  out.close();
  std::filesystem::rename(path + ".tmp", path);
  return path;
}

void LoadAscii(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string text = TextFile(n, false);
  const std::string path = BenchDir() + "/EXCHANGE-ASC.BTR";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(path);
    RecordManager rm;
    CreateClientFile(rm, path);
    auto clock = MakeClockFromEnvironment();
    ReplacementKeys keys(*clock);
    ResetPeakMemory();
    state.ResumeTiming();
    const TransferResult r =
        ImportAscii(rm, path, text, BenchDir() + "/EXCHANGE-DUPES.ASC", keys, {}, kLoadBatch);
    if (r.records != n) state.SkipWithError("not every client was loaded");
  }
  state.counters["peak_MB"] = PeakMemoryMb();
  state.SetItemsProcessed(state.iterations() * n);
}

void LoadCsv(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string text_path = TextFile(n, true);
  const std::string path = BenchDir() + "/EXCHANGE-CSV.BTR";
  const std::string journal = BenchDir() + "/EXCHANGE.JNL";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveDatabase(path);
    ::unlink(journal.c_str());
    RecordManager rm;
    CreateClientFile(rm, path);
    ResetPeakMemory();
    state.ResumeTiming();
    // What import-csv does with a file: decode, parse, map, check, load.
    const auto bytes = ReadFileBytes(text_path);
    ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
    auto text = DecodeExchangeFile(std::string(bytes->begin(), bytes->end()), &encoding);
    CsvReader reader(*text, ',');
    reader.Next();  // the header
    const std::vector<int>& columns = Names().Listed();
    const auto next = [&](IncomingClient* in) {
      const auto row = reader.Next();
      if (!row) return false;
      *in = IncomingClient{};
      in->line = row->line;
      for (size_t c = 0; c < columns.size(); ++c) {
        auto v = ExchangeToCp437(row->fields[c], ExchangeEncoding::kUtf8, nullptr);
        in->values.emplace_back(columns[c], v.value_or(""));
      }
      return true;
    };
    QuietUi ui;
    auto clock = MakeClockFromEnvironment();
    ClientFileSettings settings;
    settings.path = path;
    ClientFile file(rm, ui, *clock, settings);
    file.Open();
    ImportOptions options;
    options.journal_path = journal;
    options.match = MatchBy::kAccount;
    if (const char* b = std::getenv("ORV_BENCH_BATCH")) options.batch = std::atoi(b);
    const ImportOutcome out = ImportClients(rm, file, next, options);
    file.Close();
    if (out.created != n) state.SkipWithError("not every client was loaded");
  }
  state.counters["peak_MB"] = PeakMemoryMb();
  state.SetItemsProcessed(state.iterations() * n);
}

void ExportCsvBench(benchmark::State& state) {
  const long long n = state.range(0);
  const std::string path = BenchDir() + "/EXCHANGE-CSV.BTR";
  CsvExportOptions options;
  options.columns = Names().Listed();
  for (auto _ : state) {
    RecordManager rm;
    ResetPeakMemory();
    const ExportOutcome r = ExportCsv(rm, path, BenchDir() + "/EXCHANGE-OUT.CSV", Names(), options);
    if (r.records != n) state.SkipWithError("run Load/Csv first");
  }
  state.counters["peak_MB"] = PeakMemoryMb();
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(LoadAscii)->Name("Load/Ascii")->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadCsv)->Name("Load/Csv")->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsvBench)
    ->Name("Export/Csv")
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
