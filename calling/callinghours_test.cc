// Calling hours in the client's own time. The decisions are checked
// against the C library's own reading of tzdata (localtime_r under each
// zone's TZ), so a wrong offset, a missed daylight-saving change or a
// zone taken from the wrong place shows as a client offered outside its
// hours.

#include "calling/callinghours.h"

#include <date/tz.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "platform/files.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

std::vector<std::string> DataLines(const char* name) {
  return ReadTextLines(std::string(ORV_SOURCE_DIR) + "/data/install/" + name).value();
}

HoursSettings SettingsOf(const std::vector<std::pair<std::string, std::string>>& lines) {
  HoursSettings s;
  for (const auto& [key, value] : lines) {
    std::string why;
    EXPECT_TRUE(ReadHoursSetting(key, value, s, &why)) << key;
    EXPECT_EQ(why, "") << key << "=" << value;
  }
  return s;
}

// Weekdays 08:00-21:00, Saturday 10:00-17:00, Sunday 13:00-17:00.
HoursSettings WeekSettings() {
  return SettingsOf(
      {{"HOURS", "0800-2100"}, {"HOURS.SAT", "1000-1700"}, {"HOURS.SUN", "1300-1700"}});
}

CallingHours HoursWith(const HoursSettings& s) {
  std::vector<std::string> problems;
  CallingHours h = CallingHours::FromLines(DataLines(kZoneTableName), DataLines(kHolidayTableName),
                                           s, "US", &problems);
  EXPECT_EQ(problems, std::vector<std::string>{});
  return h;
}

Instant Utc(int y, int mo, int d, int h, int mi) {
  return Instant(std::chrono::seconds(ToEpochSeconds(DateTime{y, mo, d, h, mi, 0})));
}

std::vector<std::string> Names(const ClientZone& z) {
  std::vector<std::string> out;
  for (const date::time_zone* t : z.zones) out.push_back(t->name());
  return out;
}

// A place clients live in, the zones it must be given and the holiday
// region the oracle uses.
struct Place {
  const char* country;
  const char* state;
  const char* zip;
  const char* phone;
  const char* typed;  // the side record's zone
  std::vector<std::string> zones;
  const char* holidays;  // "US", "CA" or ""
};

const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"", "NY", "10001", "212-555-0100", "", {"America/New_York"}, "US"},
      {"", "IL", "60601", "", "", {"America/Chicago"}, "US"},
      {"", "CO", "80202", "", "", {"America/Denver"}, "US"},
      {"", "CA", "90012", "", "", {"America/Los_Angeles"}, "US"},
      {"", "AZ", "85004", "", "", {"America/Phoenix"}, "US"},   // no daylight saving
      {"", "HI", "96813", "", "", {"Pacific/Honolulu"}, "US"},  // none either
      {"", "AK", "99501", "", "", {"America/Anchorage"}, "US"},
      {"", "FL", "32501", "", "", {"America/Chicago"}, "US"},                       // the panhandle
      {"", "TN", "37402", "", "", {"America/New_York"}, "US"},                      // Chattanooga
      {"", "TN", "37203", "", "", {"America/Chicago"}, "US"},                       // Nashville
      {"", "MI", "49801", "", "", {"America/Detroit", "America/Menominee"}, "US"},  // split
      {"", "KS", "67701", "", "", {"America/Chicago", "America/Denver"}, "US"},     // split
      // No zip: the phone's state, Arizona; then a state split between zones.
      {"", "", "", "602-555-0100", "", {"America/Phoenix"}, "US"},
      {"", "", "", "850-555-0100", "", {"America/New_York", "America/Chicago"}, "US"},
      {"Canada", "ON", "M5V 2T6", "", "", {"America/Toronto"}, "CA"},
      {"Canada", "BC", "V6B 1A1", "", "", {"America/Vancouver"}, "CA"},
      {"Canada", "SK", "S4P 3Y2", "", "", {"America/Regina"}, "CA"},    // no daylight saving
      {"Canada", "NL", "A1C 5M2", "", "", {"America/St_Johns"}, "CA"},  // half an hour off
      {"Canada", "ON", "P9N 1A1", "", "", {"America/Winnipeg"}, "CA"},  // Kenora
      {"Germany", "", "10115", "+49 30 1234567", "", {"Europe/Berlin", "Europe/Busingen"}, ""},
      {"United Kingdom", "", "SW1A 1AA", "+44 20 7946 0000", "", {"Europe/London"}, ""},
      {"Japan", "", "100-0001", "+81 3-1234-5678", "", {"Asia/Tokyo"}, ""},
      // A zone typed for the client wins over its zip code.
      {"", "NY", "10001", "", "Europe/Paris", {"Europe/Paris"}, "US"},
  };
  return places;
}

// The oracle: the C library's local time of `t` in `zone`.
struct tm LocalTm(const std::string& zone, Instant t) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  const time_t secs = static_cast<time_t>(t.time_since_epoch().count());
  struct tm out {};
  ::localtime_r(&secs, &out);
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  return out;
}

// The holidays among the test's moments, by region, as local dates.
bool OracleHoliday(const std::string& region, const struct tm& l) {
  static const std::set<std::tuple<std::string, int, int, int>> days = {
      {"US", 2027, 1, 18},   // Martin Luther King, Jr.
      {"US", 2027, 7, 5},    // Independence Day, observed on the Monday
      {"US", 2027, 11, 25},  // Thanksgiving
  };
  return days.count({region, l.tm_year + 1900, l.tm_mon + 1, l.tm_mday}) > 0;
}

bool OracleAllowed(const Place& p, Instant t) {
  for (const std::string& zone : p.zones) {
    const struct tm l = LocalTm(zone, t);
    const int minute = l.tm_hour * 60 + l.tm_min;
    const int open = l.tm_wday == 0 ? 13 * 60 : l.tm_wday == 6 ? 10 * 60 : 8 * 60;
    const int close = l.tm_wday == 0 || l.tm_wday == 6 ? 17 * 60 : 21 * 60;
    if (minute < open || minute >= close || OracleHoliday(p.holidays, l)) return false;
  }
  return true;
}

std::string ClientAt(const Place& p, int n) {
  std::string c = BlankClientRecord();
  SetField(c, field::kAccountKey, "H" + std::to_string(n));
  SetField(c, field::kName, "Client " + std::to_string(n));
  SetField(c, field::kCountry1, p.country);
  SetField(c, field::kAddress1 + kAddressState, p.state);
  SetField(c, field::kZip, p.zip);
  SetField(c, field::kPhone1, p.phone);
  return c;
}

TEST(CallingHoursData, TheDeliveredTablesLoadAndNameOnlyZonesTzdataKnows) {
  // HoursWith fails on any line that cannot be used or any unknown zone.
  const CallingHours h = HoursWith(WeekSettings());
  const auto first = [&](const char* region, const char* code) {
    const auto z = h.ZonesOfPostal(region, code);
    return z.empty() ? std::string() : z.front()->name() + (z.size() > 1 ? "+" : "");
  };
  EXPECT_EQ(first("US", "85001"), "America/Phoenix");
  EXPECT_EQ(first("US", "96813-1234"), "Pacific/Honolulu");
  EXPECT_EQ(first("US", "79901"), "America/Denver");  // El Paso
  EXPECT_EQ(first("US", "8500"), "");                 // not a zip code
  EXPECT_EQ(first("CA", "t2p 1j9"), "America/Edmonton");
  EXPECT_EQ(first("CA", "P9N 1A1"), "America/Winnipeg");  // longest prefix
  EXPECT_EQ(first("CA", "P3A 1A1"), "America/Toronto");
  EXPECT_EQ(first("DE", "10115"), "");
}

TEST(CallingHoursData, SettingsThatCannotBeUsedAreNamed) {
  struct Case {
    const char* key;
    const char* value;
    const char* problem;
  };
  const Case cases[] = {
      {"HOURS.MON", "0900-2100", ""},
      {"HOURS.SUN", "closed", ""},
      {"HOURS.XYZ", "0900-2100", "unknown weekday XYZ (SUN, MON, TUE, WED, THU, FRI, SAT)"},
      {"HOURS", "2100-0900", "hours 2100-0900 are not HHMM-HHMM or closed"},
      {"HOURS", "9-21", "hours 9-21 are not HHMM-HHMM or closed"},
      {"HOLIDAY", "US | 13-01 | Nothing",
       "rule 13-01: expected MM-DD, \"4th Thursday of November\", \"last Monday of May\", "
       "\"Monday before 05-25\" or Easter+N"},
      {"HOLIDAY", "US | 12-24", "expected REGION | RULE | NAME"},
      {"NOHOLIDAY", "Columbus Day", "expected NOHOLIDAY=REGION | NAME"},
  };
  for (const Case& c : cases) {
    HoursSettings s;
    std::string why;
    EXPECT_TRUE(ReadHoursSetting(c.key, c.value, s, &why));
    EXPECT_EQ(why, c.problem) << c.key << "=" << c.value;
  }
  HoursSettings s;
  std::string why;
  EXPECT_FALSE(ReadHoursSetting("COUNTRY", "US", s, &why));
  EXPECT_FALSE(s.set);
}

TEST(CallingHoursData, LinesOfTheTablesThatCannotBeUsedAreNamedAndSkipped) {
  std::vector<std::string> problems;
  const CallingHours h = CallingHours::FromLines(
      {"# zones", "ZIP | US | 850-865 | America/Phoenix",
       "ZIP | US | 100 | America/New_York Mars/Olympus", "ZIP | US | 12-1 | America/Chicago",
       "ZONE 100 America/Chicago", "AREA | US | NY | New York | "},
      {"US | 4th Thursday of November | Thanksgiving Day", "US | 5th Someday of May | Nothing"},
      SettingsOf({{"HOURS", "0800-2100"}}), "US", &problems);
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "TIMEZONE.DAT line 3: unknown time zone Mars/Olympus",
                "TIMEZONE.DAT line 4: bad postal prefix 12-1",
                "TIMEZONE.DAT line 5: expected ZIP | REGION | PREFIX | ZONES or AREA | ...",
                "TIMEZONE.DAT line 6: no time zone",
                "HOLIDAYS.DAT line 2: rule 5th Someday of May: expected MM-DD, \"4th Thursday of "
                "November\", \"last Monday of May\", \"Monday before 05-25\" or Easter+N"}));
  EXPECT_EQ(h.ZonesOfPostal("US", "85001").size(), 1u);
  // Not New York alone: the line that named it was left out whole.
  EXPECT_TRUE(h.ZonesOfPostal("US", "10001").empty());
}

// 1,000 clients over the places, the clock at 15 moments: both US
// daylight-saving changes, both European ones, holidays, the edges of
// the day. Nobody is offered outside their hours, in any candidate zone.
TEST(CallingHours, AThousandClientsAreOfferedOnlyInTheirOwnHours) {
  const CallingHours h = HoursWith(WeekSettings());
  const Instant moments[] = {
      Utc(2027, 3, 12, 12, 59),   // Friday: New York 07:59
      Utc(2027, 3, 12, 13, 0),    // New York 08:00
      Utc(2027, 3, 14, 17, 30),   // the US spring change is made: New York 13:30 EDT
      Utc(2027, 3, 14, 20, 30),   // Los Angeles 13:30 PDT, Phoenix 13:30 MST
      Utc(2027, 3, 28, 11, 30),   // the European one: Berlin 13:30 CEST, London 12:30
      Utc(2027, 7, 5, 14, 0),     // Independence Day observed
      Utc(2027, 10, 31, 12, 30),  // back in Europe: Berlin 13:30 CET
      Utc(2027, 11, 7, 17, 30),   // the US fall change: New York 12:30 EST
      Utc(2027, 11, 7, 18, 30),   // New York 13:30, Chicago 12:30
      Utc(2027, 11, 25, 16, 0),   // Thanksgiving
      Utc(2027, 11, 26, 1, 59),   // New York 20:59
      Utc(2027, 11, 26, 2, 0),    // New York 21:00, Chicago 20:00
      Utc(2027, 6, 12, 17, 0),    // Saturday
      Utc(2027, 1, 18, 15, 0),    // Martin Luther King, Jr. Day
      Utc(2027, 9, 1, 23, 30),    // St. John's 21:00 NDT, Halifax 20:30
  };
  int offered = 0, refused = 0;
  for (int n = 0; n < 1000; ++n) {
    const Place& p = Places()[static_cast<size_t>(n) % Places().size()];
    const std::string record = ClientAt(p, n);
    CallingRecord side;
    side.time_zone = p.typed;
    const HoursClient c = h.ClientOf(record, &side);
    ASSERT_EQ(Names(c.zone), p.zones) << "client " << n << " zip " << p.zip;
    EXPECT_EQ(c.zone.Unsure(), p.zones.size() > 1);
    for (const Instant t : moments) {
      const bool want = OracleAllowed(p, t);
      ASSERT_EQ(h.Allowed(c, t), want)
          << "client " << n << " zip " << p.zip << " at " << t.time_since_epoch().count();
      (want ? offered : refused)++;
      if (want || n >= static_cast<int>(Places().size())) continue;
      // The moment it becomes callable is allowed, and the minute before is not.
      const auto next = h.NextAllowed(c, t);
      ASSERT_TRUE(next.has_value()) << p.zip;
      EXPECT_TRUE(OracleAllowed(p, *next)) << p.zip;
      EXPECT_FALSE(OracleAllowed(p, *next - std::chrono::minutes(1))) << p.zip;
    }
  }
  // Both answers were given many times.
  EXPECT_GT(offered, 3000);
  EXPECT_GT(refused, 3000);
}

TEST(CallingHours, UnsureZonesWhoseHoursNeverMeetAreNeverOffered) {
  // Hours of one hour a day: New York and Chicago never share one.
  const CallingHours h = HoursWith(SettingsOf({{"HOURS", "0900-1000"}}));
  const HoursClient c = h.ClientOf(ClientAt(Places()[13], 1), nullptr);
  ASSERT_TRUE(c.zone.Unsure());
  EXPECT_EQ(c.zone.Describe(), "America/New_York or America/Chicago (unsure)");
  for (int hour = 0; hour < 24; ++hour) EXPECT_FALSE(h.Allowed(c, Utc(2027, 3, 10, hour, 30)));
  EXPECT_EQ(h.NextAllowed(c, Utc(2027, 3, 10, 0, 0)), std::nullopt);
}

TEST(CallingHours, NoHoursLinesMeanNothingIsChecked) {
  const CallingHours h = HoursWith(HoursSettings{});
  const HoursClient c = h.ClientOf(ClientAt(Places()[0], 1), nullptr);
  EXPECT_FALSE(h.Enforced());
  EXPECT_TRUE(h.Allowed(c, Utc(2027, 11, 25, 8, 0)));  // 03:00 on Thanksgiving
}

// Each rule blocks its own day in every year, and not the days around it.
TEST(CallingHours, HolidayRulesBlockTheirDayInEveryYear) {
  struct Case {
    const char* place_zip;
    int y, m, d;
  };
  const Case cases[] = {
      // Thanksgiving, the 4th Thursday of November.
      {"10001", 2024, 11, 28},
      {"10001", 2025, 11, 27},
      {"10001", 2026, 11, 26},
      {"10001", 2027, 11, 25},
      {"10001", 2028, 11, 23},
      // Memorial Day, the last Monday of May.
      {"10001", 2024, 5, 27},
      {"10001", 2025, 5, 26},
      {"10001", 2027, 5, 31},
      // Independence Day on a Saturday, then a Sunday: the Friday, the Monday.
      {"10001", 2026, 7, 3},
      {"10001", 2027, 7, 5},
      {"10001", 2028, 7, 4},
      // New Year's Day 2022 fell on a Saturday: the Friday before, in 2021.
      {"10001", 2021, 12, 31},
      // Victoria Day, the Monday before May 25; Good Friday, two days before Easter.
      {"M5V 2T6", 2024, 5, 20},
      {"M5V 2T6", 2025, 5, 19},
      {"M5V 2T6", 2026, 5, 18},
      {"M5V 2T6", 2027, 5, 24},
      {"M5V 2T6", 2024, 3, 29},
      {"M5V 2T6", 2025, 4, 18},
      {"M5V 2T6", 2027, 3, 26},
      {"M5V 2T6", 2028, 4, 14},
  };
  const CallingHours h = HoursWith(SettingsOf({{"HOURS", "0800-2100"}}));
  for (const Case& c : cases) {
    const Place& p = std::string(c.place_zip) == "10001" ? Places()[0] : Places()[14];
    const HoursClient client = h.ClientOf(ClientAt(p, 1), nullptr);
    // Noon there: 16:00 or 17:00 UTC in Toronto and New York.
    const Instant noon = Utc(c.y, c.m, c.d, 17, 0);
    EXPECT_FALSE(h.Allowed(client, noon)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_TRUE(h.Allowed(client, noon - date::days(1)) || h.Allowed(client, noon + date::days(1)))
        << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(CallingHours, TheSitesOwnRulesAddAndDropHolidays) {
  const CallingHours h = HoursWith(SettingsOf({{"HOURS", "0800-2100"},
                                               {"HOLIDAY", "US | 12-24 | Christmas Eve"},
                                               {"HOLIDAY", "US-NY | 2nd Tuesday of March | Local"},
                                               {"NOHOLIDAY", "US | Columbus Day"}}));
  const HoursClient ny = h.ClientOf(ClientAt(Places()[0], 1), nullptr);
  const HoursClient il = h.ClientOf(ClientAt(Places()[1], 2), nullptr);
  EXPECT_FALSE(h.Allowed(ny, Utc(2027, 12, 24, 17, 0)));
  EXPECT_TRUE(h.Allowed(ny, Utc(2027, 10, 11, 17, 0)));  // Columbus Day, dropped
  EXPECT_FALSE(h.Allowed(ny, Utc(2027, 3, 9, 17, 0)));   // the state's own
  EXPECT_TRUE(h.Allowed(il, Utc(2027, 3, 9, 17, 0)));
}

// "2 p.m. the client's time" comes due at that moment at the station,
// across a change of either side's clocks; a holiday or a closed day
// moves it to the next open day at the same time.
TEST(CallingHours, ACallBackInTheClientsTimeComesDueAtTheStationsMoment) {
  CallingHours h = HoursWith(WeekSettings());
  const HoursClient ny = h.ClientOf(ClientAt(Places()[0], 1), nullptr);
  struct Case {
    const char* station;
    DateTime client_time;
    DateTime due;
  };
  const Case cases[] = {
      // Monday after the US change; Berlin changes two weeks later: 6 hours apart.
      {"Europe/Berlin", {2027, 3, 15, 14, 0, 0}, {2027, 3, 15, 19, 0, 0}},
      {"Europe/Berlin", {2027, 3, 12, 14, 0, 0}, {2027, 3, 12, 20, 0, 0}},  // before it
      {"Europe/Berlin", {2027, 11, 1, 14, 0, 0}, {2027, 11, 1, 19, 0, 0}},  // Berlin changed
      {"Europe/Berlin", {2027, 11, 8, 14, 0, 0}, {2027, 11, 8, 20, 0, 0}},  // both
      {"America/Los_Angeles", {2027, 3, 15, 14, 0, 0}, {2027, 3, 15, 11, 0, 0}},
      {"America/Phoenix", {2027, 3, 12, 14, 0, 0}, {2027, 3, 12, 12, 0, 0}},
      {"America/Phoenix", {2027, 3, 15, 14, 0, 0}, {2027, 3, 15, 11, 0, 0}},
      // Thanksgiving: the Friday; a call-back at 7 a.m.: at the opening.
      {"America/New_York", {2027, 11, 25, 14, 0, 0}, {2027, 11, 26, 14, 0, 0}},
      {"America/New_York", {2027, 3, 15, 7, 0, 0}, {2027, 3, 15, 8, 0, 0}},
      // Sunday evening after its close: Monday's opening.
      {"America/New_York", {2027, 3, 14, 19, 0, 0}, {2027, 3, 15, 8, 0, 0}},
      // A Saturday evening after its close: Sunday's opening.
      {"America/New_York", {2027, 3, 13, 18, 0, 0}, {2027, 3, 14, 13, 0, 0}},
  };
  for (const Case& c : cases) {
    h.set_station(FindZone(c.station));
    const auto due = h.CallBackDue(ny, c.client_time);
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(h.ToStation(*due), c.due)
        << c.station << " " << c.client_time.month << "-" << c.client_time.day;
  }
}

// A station time the spring change skips is the moment the clocks jump;
// one the fall change repeats is the first of the two.
TEST(CallingHours, StationTimesAcrossTheChangesAreOneMomentEach) {
  CallingHours h = HoursWith(WeekSettings());
  h.set_station(FindZone("America/New_York"));
  EXPECT_EQ(h.FromStation({2027, 3, 14, 2, 30, 0}), Utc(2027, 3, 14, 7, 0));
  EXPECT_EQ(h.FromStation({2027, 3, 14, 3, 0, 0}), Utc(2027, 3, 14, 7, 0));
  EXPECT_EQ(h.FromStation({2027, 11, 7, 1, 30, 0}), Utc(2027, 11, 7, 5, 30));
  EXPECT_EQ(h.ToStation(Utc(2027, 11, 7, 6, 30)), (DateTime{2027, 11, 7, 1, 30, 0}));
}

TEST(CallingHours, CallableMomentsAreWrittenForTheStation) {
  const DateTime now{2027, 3, 12, 10, 0, 0};  // a Friday
  EXPECT_EQ(CallableText(now, DateTime{2027, 3, 12, 14, 5, 0}), "14:05");
  EXPECT_EQ(CallableText(now, DateTime{2027, 3, 15, 9, 0, 0}), "Mon 09:00");
  EXPECT_EQ(CallableText(now, DateTime{2027, 3, 22, 9, 0, 0}), "03/22 09:00");
  EXPECT_EQ(CallableText(now, std::nullopt), "none in 28 days");
}

// The zone typed for the client (the side record) and the recall date of
// its record, through the files beside the client file, on both stores.
class HoursFilesTest : public StoreTest {
 protected:
  TempDir dir_;
  std::string client_file_ = dir_.Path("CLIENTS.BTR");
};

TEST_P(HoursFilesTest, TheTypedZoneAndTheRecallDateAreReadBesideTheClientFile) {
  ASSERT_TRUE(WriteTextLines(CallingPaths::Beside(client_file_).settings,
                             {"HOURS=0900-1700", "HOURS.SAT=closed", "HOURS.SUN=closed"}));
  // The tables as a data folder has them after its setup.
  for (const char* name : {kZoneTableName, kHolidayTableName}) {
    ASSERT_TRUE(WriteTextLines(dir_.Path(name), DataLines(name)));
  }
  ::setenv("TZ", "America/Los_Angeles", 1);
  std::string client = ClientAt(Places()[0], 7);  // New York
  RecordManager rm(options());
  const DateTime now{2027, 3, 15, 6, 30, 0};  // 09:30 in New York
  std::optional<DateTime> callable;
  EXPECT_EQ(HoursRefusal(rm, client_file_, client, now, &callable), "");
  CallingFile side(rm);
  ASSERT_EQ(side.OpenOrMake(CallingPaths::Beside(client_file_).side_file), rm::kOk);
  ASSERT_EQ(side.Change("H7", [](CallingRecord& r) { r.time_zone = "America/Chicago"; }), rm::kOk);
  EXPECT_EQ(HoursRefusal(rm, client_file_, client, now, &callable),
            "Outside calling hours -- 08:30 America/Chicago");
  ASSERT_TRUE(callable.has_value());
  EXPECT_EQ(*callable, (DateTime{2027, 3, 15, 7, 0, 0}));
  // Recall 2 p.m. Chicago time on Friday the 19th, key form.
  SetField(client, field::kRecallDate, "27/03/19");
  SetField(client, field::kRecallTime, "02:00");
  SetField(client, field::kRecallAmPm, "P");
  EXPECT_EQ(RecallDue(rm, client_file_, client), (DateTime{2027, 3, 19, 12, 0, 0}));
  // On Saturday: Monday.
  SetField(client, field::kRecallDate, "27/03/20");
  EXPECT_EQ(RecallDue(rm, client_file_, client), (DateTime{2027, 3, 22, 12, 0, 0}));
  SetField(client, field::kRecallTime, "     ");
  EXPECT_EQ(RecallDue(rm, client_file_, client), std::nullopt);
  ::unsetenv("TZ");
}

// A zone typed at one station is the zone another station finds at its
// next look, without opening anything again; two stations typing at the
// same moment leave one of their zones, whole.
TEST_P(HoursFilesTest, AZoneTypedAtOneStationIsSeenAtAnother) {
  for (const char* name : {kZoneTableName, kHolidayTableName}) {
    ASSERT_TRUE(WriteTextLines(dir_.Path(name), DataLines(name)));
  }
  const std::string client = ClientAt(Places()[0], 7);  // New York, H7
  RecordManager rm(options());
  std::string typed = "(unread)";
  ClientZone zone = ZoneOfClient(rm, client_file_, client, &typed);
  EXPECT_EQ(zone.Describe(), "America/New_York");
  EXPECT_EQ(zone.source, ZoneSource::kPostal);
  EXPECT_EQ(typed, "");
  const char* const kZones[] = {"Asia/Tokyo", "America/Denver"};
  ASSERT_TRUE(AtTheSameMoment(2, [&](int station, const std::function<void()>& wait) {
    RecordManager mine(options());
    wait();
    return TypeClientZone(mine, client_file_, client, kZones[station]) == rm::kOk ? 0 : 1;
  }));
  zone = ZoneOfClient(rm, client_file_, client, &typed);
  EXPECT_TRUE(typed == kZones[0] || typed == kZones[1]) << typed;
  EXPECT_EQ(zone.Describe(), typed);
  EXPECT_EQ(zone.source, ZoneSource::kTyped);
  {
    CallingFile side(rm);
    ASSERT_EQ(side.OpenOrMake(CallingPaths::Beside(client_file_).side_file), rm::kOk);
    const auto record = side.Get("H7");
    ASSERT_TRUE(record.has_value());
    EXPECT_NE(record->phones[0].state, NumberState::kBlank) << "the phones stay with the zone";
  }
  ASSERT_TRUE(AtTheSameMoment(1, [&](int, const std::function<void()>& wait) {
    RecordManager mine(options());
    wait();
    return TypeClientZone(mine, client_file_, client, "") == rm::kOk ? 0 : 1;
  }));
  zone = ZoneOfClient(rm, client_file_, client, &typed);
  EXPECT_EQ(typed, "");
  EXPECT_EQ(zone.Describe(), "America/New_York");
}

INSTANTIATE_TEST_SUITE_P(Stores, HoursFilesTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv::calling
