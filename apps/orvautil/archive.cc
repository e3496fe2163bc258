// orvautil's call archive commands.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "client/callarchive.h"
#include "client/callstats.h"
#include "platform/chart.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::util {

namespace {

// Fills the archive through ImportCallArchive and turns its tallies into one line of output. FILE
// is read from positional[0] without a check, so the command must not run without it.
int CmdArchiveImport(const Arguments& args) {
  const std::string& clients = args.positional[0];
  // A second argument names the archive; without one, CallArchivePath derives the path from the
  // client file.
  const std::string archive =
      args.positional.size() > 1 ? args.positional[1] : CallArchivePath(clients);
  RecordManager rm(Options());
  const ArchiveImport r = ImportCallArchive(rm, clients, archive);
  // A failed import still reports how many calls it had counted, so the user can see how far it
  // came before it stopped.
  if (r.status != rm::kOk) {
    return Fail("archive-import stopped after " + std::to_string(r.calls) +
                " calls: " + StatusText(rm, r.status));
  }
  std::printf("%lld calls of %lld clients added to %s; %lld there already", r.calls, r.clients,
              archive.c_str(), r.present);
  // The line is put together in pieces: the damaged count is added when there is one, and the
  // newline comes last in either case.
  if (r.damaged > 0) std::printf("; %lld history lines without a date left out", r.damaged);
  std::printf("\n");
  return kExitDone;
}

// The length comes from the string's size, not from a terminator, so pictures with zero bytes in
// them are written whole. On false the callers ask LastWriteError for the reason.
bool WriteOut(const std::string& path, const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return WriteFileBytes(path, std::span<const uint8_t>(data, bytes.size()));
}

// Checks the filter and size options before a file is opened, tallies the calls once, then gives a
// single form of output: CSV if asked for, else the first chart named in the order SVG, PNG, PDF,
// else the text table.
int CmdStats(const Arguments& args) {
  StatsFilter filter;
  if (const int st = DateRangeArguments(args, &filter.from, &filter.to); st != kExitDone) return st;
  StatsBy by = StatsBy::kNone;
  // Without --by the value stays kNone and no groups are asked for; a word that ParseStatsBy does
  // not know is an error rather than a silent total.
  if (const std::string b = args.Option("--by"); !b.empty() && !ParseStatsBy(b, &by)) {
    return BadValue("--by must be hour, day, week, salesperson, result or list");
  }
  filter.initials = args.Option("--salesperson");
  filter.list = args.Option("--list");
  if (const std::string r = args.Option("--result"); !r.empty()) {
    // The filter holds a single character, so a longer code such as "12" is refused here instead
    // of being cut to "1".
    if (r.size() != 1) return BadValue("--result must be one result code");
    filter.result = r[0];
  }
  filter.region = args.Option("--region");
  ChartSize size;
  if (const std::string asked = args.Option("--size"); !asked.empty()) {
    char x = 0, rest = 0;
    // The fourth conversion is there to catch trailing text: "800x450" fills three items and
    // passes, "800x450px" fills four and "800x" two, so both are refused. Usable then judges the
    // two numbers.
    if (std::sscanf(asked.c_str(), "%d%c%d%c", &size.width, &x, &size.height, &rest) != 3 ||
        (x != 'x' && x != 'X') || !size.Usable()) {
      return BadValue("--size must be WIDTHxHEIGHT, each " + std::to_string(ChartSize::kSmallest) +
                      " to " + std::to_string(ChartSize::kLargest));
    }
  }
  std::string archive = args.Option("--archive");
  if (archive.empty()) archive = "CLIENTS.ARC";
  std::string clients = args.Option("--clients");
  // The folder and the base name are kept, so "old/CLIENTS.ARC" is paired with "old/CLIENTS.BTR".
  if (clients.empty()) clients = std::filesystem::path(archive).replace_extension(".BTR").string();
  RecordManager rm(Options());
  CallStatistics stats;
  if (const int st = ArchiveStatistics(rm, archive, clients, filter, by, &stats); st != rm::kOk) {
    // The client file is named in the message when a region was asked for, since that is when
    // clients are looked up in it.
    return Fail("cannot read the call archive " + archive +
                (filter.region.empty() ? "" : " or the client file " + clients) + ": " +
                StatusText(rm, st));
  }
  if (const std::string csv = args.Option("--csv"); !csv.empty()) {
    if (!WriteOut(csv, StatsCsv(stats)))
      return Fail("cannot write " + csv + ": " + LastWriteError());
    return kExitDone;
  }
  // The order here settles which chart is drawn when several are asked for: the loop returns after
  // the first one it writes.
  const struct {
    const char* option;
    ChartFormat format;
  } kCharts[] = {
      {"--svg", ChartFormat::kSvg}, {"--png", ChartFormat::kPng}, {"--pdf", ChartFormat::kPdf}};
  for (const auto& chart : kCharts) {
    const std::string path = args.Option(std::string(chart.option));
    if (path.empty()) continue;
    std::vector<ChartBar> bars;
    std::string title;
    if (by == StatsBy::kNone) {
      const StatsCounts& t = stats.total;
      title = "Funnel";
      // The first entry spells out the pair type because the list takes its element type from it;
      // the other entries are then converted to that type.
      for (const auto& [label, n] : {std::pair<const char*, long long>{"calls", t.calls},
                                     {"contacts", t.contacts},
                                     {"meetings", t.meetings},
                                     {"sales", t.sales}}) {
        bars.push_back({label, double(n), std::to_string(n)});
      }
    } else {
      // at() finds the option because by leaves kNone just when --by had a value that could be
      // parsed.
      title = "Calls by " + args.options.at("--by");
      for (const StatsRow& r : stats.rows) {
        bars.push_back({r.label, double(r.counts.calls), std::to_string(r.counts.calls)});
      }
    }
    title += ", " + args.positional[0] + " to " + args.positional[1];
    const std::string picture = DrawBarChart(chart.format, title, bars, size);
    if (picture.empty()) return Fail("the chart could not be drawn");
    if (!WriteOut(path, picture)) return Fail("cannot write " + path + ": " + LastWriteError());
    return kExitDone;
  }
  std::fputs(StatsTable(stats).c_str(), stdout);
  return kExitDone;
}

}  // namespace

// The synopsis separates --csv and the chart options with bars because CmdStats writes one of them
// and returns; a second one has no effect.
const Command kStatsCommand = {
    .name = "stats",
    .arguments = "FROM TO",
    .options = {{"--by", "GROUP", "hour, day, week, salesperson, result or list"},
                {"--salesperson", "INITIALS", "only the calls of these initials"},
                {"--list", "LIST", "only the calls made from this call list"},
                {"--result", "CODE", "only the calls with this result code"},
                {"--region", "REGION",
                 "only the calls of clients in this state, or zip codes starting with these "
                 "digits"},
                {"--archive", "ARCHIVE", "the call archive (default CLIENTS.ARC)"},
                {"--clients", "FILE",
                 "the client file a region is looked up in (default the archive's name with "
                 ".BTR)"},
                {"--csv", "FILE", "write the figures to FILE as CSV"},
                {"--svg", "FILE", "draw the chart into FILE as SVG"},
                {"--png", "FILE", "draw the chart into FILE as PNG"},
                {"--pdf", "FILE", "draw the chart into FILE as PDF"},
                {"--size", "WxH",
                 "the chart's width and height in pixels (PNG) or points (default 800x450)"}},
    .synopsis =
        "FROM TO [--by GROUP] [--salesperson INITIALS] [--list LIST] [--result CODE] "
        "[--region REGION] [--archive ARCHIVE] [--clients FILE] [--csv FILE | --svg FILE | --png "
        "FILE | --pdf FILE] [--size WxH]",
    .help =
        "call statistics of the call archive\n"
        "\n"
        "Counts the archived calls from FROM to TO (YYYY-MM-DD or MM/DD/YY, both days "
        "included): calls; contacts (a result code entered, or an objective met totally "
        "or partly); meetings (personal visits, call type L); sales (an objective met "
        "totally); their rates per call and the average length, in total and, with --by, "
        "for each hour, day, ISO week, salesperson, result code or call list; then the "
        "funnel from calls to sales. A region is the state of a client's first address "
        "(letters, any case) or the start of its zip code (digits), looked up in the "
        "client file by the call's account key. --csv writes the figures as CSV instead; --svg, "
        "--png "
        "and --pdf draw a bar chart of the calls of each group, or of the funnel without "
        "--by, 800 by 450 pixels (PNG) or points unless --size asks for another size.",
    .run = CmdStats,
};

const Command kArchiveImportCommand = {
    .name = "archive-import",
    .arguments = "FILE [ARCHIVE]",
    .help =
        "fill the call archive from the call histories\n"
        "\n"
        "Adds the call of every history line of every client of the client file FILE to "
        "its call archive (ARCHIVE, by default FILE's name with .ARC, the file the contact "
        "manager appends every logged call to; made when it is missing). A call that is "
        "in the archive already, logged as it was made or imported before, is not added "
        "again, so the archive is filled once however often this runs. History lines "
        "without a valid date are left out and counted.",
    .run = CmdArchiveImport,
};

}  // namespace orv::util
