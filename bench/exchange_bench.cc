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
// and `orvautil import-csv` as a user runs it beside its plain baseline,
// each a process of its own, timed from start to exit with its peak
// memory (max RSS) and CPU time:
//
//   Import/Orvautil/N  import-csv of the CSV file of N demo clients into a
//                      new client file (the journal, the report, the change
//                      log and the change history written as always)
//   Import/Shell/N     the sqlite3 shell's .import of the same clients'
//                      rows (each row as the client file stores it: data
//                      and its eight key columns) into a new file with the
//                      same records table and its eight indexes, the same
//                      page size, WAL, synchronous NORMAL and the page
//                      cache of the record manager's bulk load
//
// Every benchmark runs three times, all repetitions in random interleaved
// order (the command line may say otherwise); N is 100,000, and also
// 1,000,000 with ORV_BENCH_MILLION=1. The text files, and the shell's rows
// (taken from a client file import-csv made), are made once in
// $ORV_BENCH_DIR (default /tmp/orvbench).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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
    // What import-csv does with a file: decode, parse, map, check, load,
    // the file read piece by piece.
    ExchangeEncoding encoding = ExchangeEncoding::kUtf8;
    ExchangeFileReader source;
    if (!source.Open(text_path, &encoding)) state.SkipWithError("cannot read the CSV file");
    CsvReader reader([&](std::string* text) { return source.Read(text); }, ',');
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

// The orvautil program beside this benchmark's; with `before`, the one
// $ORV_BENCH_BEFORE names (another build, to measure beside this one).
std::string Orvautil(bool before = false) {
  if (before) return std::getenv("ORV_BENCH_BEFORE");
  return std::string(ORV_BINARY_DIR) + "/apps/orvautil";
}

struct ChildRun {
  double seconds = 0;     // wall clock, start to exit
  double cpu = 0;         // user and system
  double max_rss_mb = 0;  // VmHWM, read every 5 ms
  bool ok = false;
};

// Runs `argv` (standard output and error to `log`) and waits for it.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& log,
                  const std::string& stdin_path = "") {
  ChildRun out;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!std::freopen(log.c_str(), "w", stdout) || ::dup2(1, 2) < 0) ::_exit(126);
    if (!stdin_path.empty() && !std::freopen(stdin_path.c_str(), "r", stdin)) ::_exit(126);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0) return out;
  // The peak is read from the child's own VmHWM while it runs: the max RSS
  // wait4 gives counts the memory this process had when it forked.
  const std::string status_path = "/proc/" + std::to_string(pid) + "/status";
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return out;
    // Until the exec the child is a copy of this process: its figures
    // count only once it bears the program's name.
    std::ifstream in(status_path);
    bool program = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Name:", 0) == 0) program = line.find("exchange_bench") == std::string::npos;
      if (program && line.rfind("VmHWM:", 0) == 0) {
        out.max_rss_mb = std::max(out.max_rss_mb, std::stod(line.substr(6)) / 1024.0);
      }
    }
    ::usleep(5000);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return out;
}

// Removes what an import leaves beside the client file `path` (change
// log, change history, journal, report), and with it the file itself.
void RemoveBeside(const std::string& path) {
  const std::string stem = path.substr(0, path.rfind('.'));
  RemoveDatabase(stem + ".HST");
  for (const char* s : {".CHG", ".JNL", ".RPT"}) ::unlink((stem + s).c_str());
}
void RemoveImported(const std::string& path) {
  RemoveDatabase(path);
  RemoveBeside(path);
}

// The column map of the CSV files: every column to its field.
std::string MapFile() {
  const std::string path = BenchDir() + "/EXCHANGE.MAP";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int target : Names().Listed()) out << Names().NameOf(target) << " = " << target << "\n";
  return path;
}

std::vector<std::string> ImportArgs(const std::string& client, long long n, bool before = false) {
  const std::string stem = client.substr(0, client.rfind('.'));
  return {Orvautil(before), "import-csv", client,        TextFile(n, true), "--map",
          MapFile(),        "--journal",  stem + ".JNL", "--report",        stem + ".RPT"};
}

// The schema statements of the records table and its indexes in the
// client file at `path`, and its rows as CSV for the shell (made once from
// a client file import-csv loaded).
struct ShellRows {
  std::string schema;
  std::string csv;
};
ShellRows ShellRowsOf(long long n) {
  ShellRows out;
  out.csv = BenchDir() + "/SHELL-" + std::to_string(n) + ".CSV";
  const std::string client = BenchDir() + "/SHELL-SOURCE-" + std::to_string(n) + ".BTR";
  if (!FileExists(out.csv + ".done")) {
    std::fprintf(stderr, "making the shell's rows of %lld clients in %s\n", n, out.csv.c_str());
    RemoveImported(client);
    {
      RecordManager rm;
      CreateClientFile(rm, client);
    }
    if (!RunChild(ImportArgs(client, n), BenchDir() + "/SHELL-SOURCE.LOG").ok) return {};
    const std::string dump = ".once '" + out.csv +
                             "'\nSELECT pos, ver, data, k0, k1, k2, k3, k4, k5, k6, k7 "
                             "FROM records ORDER BY pos;\n";
    std::ofstream(BenchDir() + "/SHELL-DUMP.SQL", std::ios::trunc) << ".mode csv\n" << dump;
    if (!RunChild({"sqlite3", client}, BenchDir() + "/SHELL-DUMP.LOG",
                  BenchDir() + "/SHELL-DUMP.SQL")
             .ok) {
      return {};
    }
    std::ofstream(out.csv + ".done") << "made\n";
    // Only the schema of the client file is needed from now on.
    RemoveBeside(client);
  } else if (!FileExists(client)) {
    return {};
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(client.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM sqlite_master WHERE tbl_name = 'records' "
                       "ORDER BY type DESC, name",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      out.schema += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out.schema += ";\n";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

void Report(benchmark::State& state, const ChildRun& r, long long n) {
  state.counters["max_rss_MB"] = r.max_rss_mb;
  state.counters["cpu_s"] = r.cpu;
  state.SetItemsProcessed(state.iterations() * n);
}

void ImportOrvautil(benchmark::State& state, bool before) {
  const long long n = state.range(0);
  const std::string client = BenchDir() + (before ? "/IMPORT-BEFORE.BTR" : "/IMPORT-OURS.BTR");
  ChildRun r;
  for (auto _ : state) {
    RemoveImported(client);
    {
      RecordManager rm;
      CreateClientFile(rm, client);
    }
    r = RunChild(ImportArgs(client, n, before), BenchDir() + "/IMPORT-OURS.LOG");
    if (!r.ok) state.SkipWithError("import-csv failed: see IMPORT-OURS.LOG");
    state.SetIterationTime(r.seconds);
  }
  RemoveImported(client);
  Report(state, r, n);
}

void ImportShell(benchmark::State& state) {
  const long long n = state.range(0);
  const ShellRows rows = ShellRowsOf(n);
  if (rows.schema.empty()) state.SkipWithError("the shell's rows could not be made");
  const std::string db = BenchDir() + "/IMPORT-SHELL.DB";
  const std::string script = BenchDir() + "/IMPORT-SHELL.SQL";
  std::ofstream(script, std::ios::trunc)
      << "PRAGMA page_size = 8192;\nPRAGMA journal_mode = WAL;\nPRAGMA synchronous = NORMAL;\n"
         "PRAGMA cache_size = -262144;\n"
      << rows.schema << ".import --csv '" << rows.csv << "' records\n";
  ChildRun r;
  for (auto _ : state) {
    RemoveDatabase(db);
    r = RunChild({"sqlite3", db}, BenchDir() + "/IMPORT-SHELL.LOG", script);
    if (!r.ok) state.SkipWithError("the shell's import failed: see IMPORT-SHELL.LOG");
    state.SetIterationTime(r.seconds);
  }
  RemoveDatabase(db);
  Report(state, r, n);
}

void ImportSizes(benchmark::internal::Benchmark* b) {
  b->Arg(100000);
  if (const char* m = std::getenv("ORV_BENCH_MILLION"); m && std::string(m) == "1") {
    b->Arg(1000000);
  }
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(ImportOrvautil, this, false)->Name("Import/Orvautil")->Apply(ImportSizes);
BENCHMARK(ImportShell)->Name("Import/Shell")->Apply(ImportSizes);

BENCHMARK(LoadAscii)->Name("Load/Ascii")->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadCsv)->Name("Load/Csv")->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportCsvBench)
    ->Name("Export/Csv")
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv

int main(int argc, char** argv) {
  // Three repetitions of every benchmark in random interleaved order,
  // unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=3";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  // Import/Before: the orvautil of another build, $ORV_BENCH_BEFORE.
  if (std::getenv("ORV_BENCH_BEFORE")) {
    benchmark::RegisterBenchmark("Import/Before", orv::ImportOrvautil, true)
        ->Apply(orv::ImportSizes);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
