// zone: the time zone a client is called in, typed for the client or
// found from its zip code, phone or country, and whether it may be called
// now.

#include <cstdio>
#include <filesystem>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "calling/callinghours.h"
#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/clock.h"

namespace orv::util {
namespace {

using calling::CallingFile;
using calling::CallingHours;
using calling::CallingPaths;
using calling::CallingRecord;
using calling::CallingSettings;

// Finds one client by account key, stores or clears a typed zone if asked, then reports the
// client's zone and whether a call is allowed at this moment. CmdZone settles contradictory or
// unusable arguments before it opens a file, and stores the zone before it loads the hours, so the
// answer printed already follows the change. Problems met while reading the settings and the hours
// collect in one list that goes to stderr without ending the command. Clock shortens the client's
// local time for the two answers.
std::string Clock(const DateTime& t) { return SystemTimeText(t).substr(0, 5); }

// zone KEY [ZONE] [--clear] [--file FILE]
int CmdZone(const Arguments& args) {
  const std::string account = Trim(args.positional[0]);
  const std::string typed = args.positional.size() > 1 ? Trim(args.positional[1]) : "";
  // An empty zone counts as a bad name only when something was typed; the two checks below keep
  // that case apart from giving no ZONE.
  const std::string zone = calling::TzdataZoneName(typed);
  const bool clear = !args.Option("--clear").empty();
  if (clear && !typed.empty()) return BadValue("zone takes ZONE or --clear, not both");
  if (!typed.empty() && zone.empty()) return BadValue(calling::ZoneNameProblem(typed));
  const auto client_file = ClientFileOf(args.Option("--file"));
  if (!client_file) return kExitFailed;
  RecordManager rm(Options());
  RecordFile clients(rm);
  // Read-only is enough here: a typed zone goes into the side file, not into the client record.
  int st = clients.Open(*client_file, OpenMode::kReadOnly).code();
  if (st != rm::kOk) return Fail("cannot open " + *client_file + ": status " + std::to_string(st));
  st = clients.Equal(1, account).code();
  if (st == rm::kKeyNotFound) return Fail("no client has the account key " + account);
  if (st != rm::kOk) return Fail("reading " + *client_file + ": status " + std::to_string(st));
  const std::string client = clients.record();
  const CallingPaths paths = CallingPaths::Beside(*client_file);
  CallingFile side(rm);
  // Needed even when the zone is only shown, since a zone typed earlier is read from this file.
  st = side.OpenOrMake(paths.side_file);
  if (st != rm::kOk)
    return Fail("cannot open " + paths.side_file + ": status " + std::to_string(st));
  std::vector<std::string> problems;
  const CallingSettings settings = CallingSettings::Load(paths.settings, &problems);
  std::optional<CallingRecord> record = side.Get(account);
  if (!zone.empty() || clear) {
    CallingRecord written;
    st = calling::TypeClientZone(side, client, settings.default_region, zone, &written);
    if (st != rm::kOk) {
      return Fail("cannot write " + paths.side_file + ": status " + std::to_string(st));
    }
    // The record just written replaces the one read above, so the zone printed below is the new
    // one.
    record = written;
  }
  const std::string folder = std::filesystem::path(paths.settings).parent_path().string();
  const CallingHours hours =
      CallingHours::Load(folder, settings.hours, settings.default_region, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "orvautil: %s\n", p.c_str());
  // A client without a calling record is passed as null, and the zone then has to come from the
  // client record alone.
  const calling::HoursClient c = hours.ClientOf(client, record ? &*record : nullptr);
  std::printf("%s\t%s\t%s\n", account.c_str(), c.zone.Describe().c_str(),
              calling::ZoneSourceText(c.zone.source));
  // The zone line is already out; without set hours there is nothing to judge, and that is no
  // failure.
  if (!hours.Enforced()) {
    std::printf("no calling hours set (HOURS= in %s)\n", paths.settings.c_str());
    return kExitDone;
  }
  const DateTime now = MakeClockFromEnvironment()->Now();
  // The station's clock reading becomes an instant first, so both zones describe the same moment:
  // 12:00 at a New York station is shown as 11:00 for a client in Chicago.
  const calling::Instant t = hours.FromStation(now);
  const std::string there = Clock(hours.ClientTime(c, t));
  if (hours.Allowed(c, t)) {
    std::printf("%s there: callable now\n", there.c_str());
    return kExitDone;
  }
  const auto next = hours.NextAllowed(c, t);
  // There may be no next allowed time; the empty value is passed on for CallableText to put into
  // words.
  const std::optional<DateTime> at =
      next ? std::optional<DateTime>(hours.ToStation(*next)) : std::nullopt;
  std::printf("%s there: outside calling hours; callable %s (the station's time)\n", there.c_str(),
              calling::CallableText(now, at).c_str());
  // A client outside calling hours still gives the status for done; a script has to read the text
  // to tell the two answers apart.
  return kExitDone;
}

}  // namespace

const Command kZoneCommand = {
    .name = "zone",
    .arguments = "ACCOUNTKEY [ZONE]",
    .options = {{"--clear", "", "forget the zone typed for the client"},
                {"--file", "FILE", "the client file (default: the data directory's)"}},
    .help =
        "the time zone a client is called in\n"
        "\n"
        "Shows the client's zone, where it comes from and whether the client may be called "
        "now in its own time; with ZONE (a tzdata name such as America/Chicago) types that "
        "zone for the client first, kept in its calling record (FILE.CAL), and --clear "
        "forgets it. Without a typed zone it comes from the zip or postal code "
        "(TIMEZONE.DAT), else the place of the first phone, else the country; a place "
        "split between zones gives every candidate, marked unsure, and the client is "
        "called only in hours allowed in all of them. The hours are HOURS= lines of "
        "CALLING.DAT, the holidays HOLIDAYS.DAT.",
    .run = CmdZone,
};

}  // namespace orv::util
