#pragma once
// Calling hours in the client's own local time. A client may be called
// only in the hours CALLING.DAT allows on the client's weekday, in the
// client's time zone, and not on a holiday of the client's country or
// region. The zone comes, in this order, from:
//   1. the zone typed for the client: the side record's time zone
//      (`orvautil zone KEY ZONE`);
//   2. the zip or postal code: TIMEZONE.DAT, ZIP lines (US three-digit
//      prefixes, Canadian postal areas by their first letters);
//   3. the first valid phone: the place libphonenumber's geocoder names
//      for it (a state or province: TIMEZONE.DAT, AREA lines), else the
//      number's country;
//   4. the client's country: the zones tzdata lists for it (zone.tab);
//   5. none of these: the station's own zone.
// A zone may be unsure (a postal area or state split between zones, a
// country with several): every candidate is kept, and the client is
// callable only when the hour is allowed in each of them.
//
// The zone rules and the clocks are tzdata's, through the date library
// (date/tz.h); no offset is kept here. Times of the station are its civil
// clock (platform/clock's DateTime) in the station's zone: $TZ when it
// names a zone, else the machine's.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "store/recordmanager.h"

namespace date {
class time_zone;
}

namespace orv::calling {

struct CallingRecord;
class CallingFile;

inline constexpr char kZoneTableName[] = "TIMEZONE.DAT";
inline constexpr char kHolidayTableName[] = "HOLIDAYS.DAT";

using Instant = std::chrono::sys_seconds;

// The hours of one weekday, in minutes of the client's day: calls from
// `open` up to (not at) `close`. A closed day has close <= open.
struct DayHours {
  int open = 0;
  int close = 0;
  bool Open() const { return close > open; }
};

// The hours settings of CALLING.DAT:
//   HOURS=0800-2100       every day (a later HOURS.DAY line wins for its day)
//   HOURS.MON=0900-2100   one weekday (SUN MON TUE WED THU FRI SAT)
//   HOURS.SUN=closed      no calls that day
//   HOLIDAY=US | 12-24 | Christmas Eve     a holiday rule of this site
//   NOHOLIDAY=US | Columbus Day            drops the rule of that name
// Without any HOURS line nothing is checked: the folder has not said its
// hours.
struct HoursSettings {
  bool set = false;
  std::array<DayHours, 7> days{};             // Sunday first
  std::vector<std::string> holidays_added;    // rule lines as HOLIDAYS.DAT writes them
  std::vector<std::string> holidays_removed;  // "REGION | NAME"
};

// Reads one CALLING.DAT setting into `s`. False when `key` is not an
// hours setting; true otherwise, with `problem` set when the value cannot
// be used (the setting is then skipped).
bool ReadHoursSetting(std::string_view key, std::string_view value, HoursSettings& s,
                      std::string* problem);

// One holiday rule: "REGION | RULE | NAME". REGION is a country ("US") or
// a country and its state or province ("CA-QC"). RULE is one of
//   "12-25"                       a fixed date (MM-DD)
//   "12-25 observed"              and, when it falls on a Saturday, the
//                                 Friday before; on a Sunday, the Monday after
//   "4th Thursday of November"    the nth weekday of a month (1st to 5th)
//   "last Monday of May"          the last such weekday of a month
//   "Monday before 05-25"         the last such weekday before a date
//   "Easter-2", "Easter+1"        days from Western Easter Sunday
struct HolidayRule {
  enum class Kind { kFixed, kNthWeekday, kLastWeekday, kWeekdayBefore, kEaster };
  std::string region;
  std::string name;
  Kind kind = Kind::kFixed;
  int month = 1;
  int day = 1;
  int weekday = 0;  // 0 Sunday
  int nth = 1;
  int offset = 0;  // days from Easter
  bool observed = false;

  // Whether the civil date falls on this holiday.
  bool Falls(int year, int month, int day) const;
};

// Parses a rule line; nullopt with `problem` set when it cannot be used.
std::optional<HolidayRule> ParseHolidayRule(std::string_view line, std::string* problem);

// Where a client's zone came from.
enum class ZoneSource { kTyped, kPostal, kPhone, kCountry, kStation };

struct ClientZone {
  std::vector<const date::time_zone*> zones;  // never empty
  ZoneSource source = ZoneSource::kStation;
  bool Unsure() const { return zones.size() > 1; }
  // "America/Chicago", or "America/New_York or America/Chicago (unsure)".
  std::string Describe() const;
};

// A client as the hours check sees it.
struct HoursClient {
  ClientZone zone;
  std::vector<std::string> regions;  // holiday regions: "US", "US-TX"
};

// Where a zone came from, as orvautil zone and the zone window say it:
// "typed for the client", "from the zip code", ...
const char* ZoneSourceText(ZoneSource source);

// The zone named `name` in tzdata; nullptr when there is none.
const date::time_zone* FindZone(std::string_view name);
// The tzdata name of the zone `typed` names, in any capitals ("" when
// tzdata has none): "AMERICA/CHICAGO" is "America/Chicago".
std::string TzdataZoneName(std::string_view typed);
// Why `name` cannot be typed as a client's zone, "" when tzdata has it
// (in any capitals).
std::string ZoneNameProblem(std::string_view name);
// The station's zone: $TZ when it names a zone, else the machine's.
const date::time_zone* StationZone();

// The hours check of one data folder: its settings, holiday rules and
// zone table, loaded once.
class CallingHours {
 public:
  // The data files are read from `data_folder` when it holds them, else
  // from the installation folder; a missing file gives an empty table.
  // Lines that cannot be used are named in `problems` and skipped.
  static CallingHours Load(const std::string& data_folder, const HoursSettings& settings,
                           std::string_view default_region, std::vector<std::string>* problems);
  // The same from texts (each a file's lines), for tests and tools.
  static CallingHours FromLines(const std::vector<std::string>& zone_table,
                                const std::vector<std::string>& holidays,
                                const HoursSettings& settings, std::string_view default_region,
                                std::vector<std::string>* problems);

  // Whether hours are checked at all (HOURS lines in CALLING.DAT).
  bool Enforced() const { return settings_.set; }
  const date::time_zone* station() const { return station_; }
  void set_station(const date::time_zone* zone) { station_ = zone; }

  // The client record's zone and holiday regions; `side` (may be null)
  // gives the typed zone.
  HoursClient ClientOf(std::string_view client, const CallingRecord* side) const;

  // Whether a call is allowed at `t` in every zone of the client.
  bool Allowed(const HoursClient& c, Instant t) const;
  // The first moment from `t` on (t itself when allowed) at which a call
  // is allowed in every zone of the client; nullopt when there is none
  // in the next 28 days.
  std::optional<Instant> NextAllowed(const HoursClient& c, Instant t) const;

  // The moment a call-back set for the client's own civil date and time
  // comes due: that local moment, or when that day is a holiday or closed
  // (or the time is outside its hours), the same time on the next open
  // day, kept within that day's hours. A time that a spring change skips
  // is taken as the moment the clocks jump. With several candidate zones
  // the first is used. nullopt when no open day comes in 28 days.
  std::optional<Instant> CallBackDue(const HoursClient& c, const DateTime& client_time) const;

  // The candidate zones of a zip or postal code of `region`; empty when
  // the table has none.
  std::vector<const date::time_zone*> ZonesOfPostal(std::string_view region,
                                                    std::string_view postal) const;

  // The client's civil clock at `t`, in its first zone.
  DateTime ClientTime(const HoursClient& c, Instant t) const;

  // Conversions between the station's civil clock and instants.
  Instant FromStation(const DateTime& t) const;
  DateTime ToStation(Instant t) const;

 private:
  bool OpenIn(const date::time_zone* z, const std::vector<std::string>& regions, Instant t) const;
  std::optional<Instant> NextOpenIn(const date::time_zone* z,
                                    const std::vector<std::string>& regions, Instant t) const;
  bool Holiday(const std::vector<std::string>& regions, int y, int m, int d) const;
  // The hours of a civil day, closed on a holiday.
  DayHours HoursOfDay(const std::vector<std::string>& regions, int y, int m, int d) const;
  std::vector<const date::time_zone*> ZonesOfPhone(std::string_view client,
                                                   std::string_view region) const;
  std::vector<const date::time_zone*> ZonesOfCountry(std::string_view region) const;

  HoursSettings settings_;
  std::string default_region_ = "US";
  std::vector<HolidayRule> holidays_;
  // Postal prefixes by region ("US" -> "850" -> zones), and states and
  // provinces by region, by code and by name in upper case.
  std::map<std::string, std::map<std::string, std::vector<const date::time_zone*>>> postal_;
  std::map<std::string, std::map<std::string, std::vector<const date::time_zone*>>> areas_;
  size_t longest_postal_ = 0;
  const date::time_zone* station_ = nullptr;
};

// The check made at every step that leads to a call, beside the
// do-not-call check: why the client record `client` may not be called at
// the station's moment `now`, or "" when it may (also when the folder
// sets no hours). When it may not, `callable` (if not null) gets the next
// allowed moment in the station's time, or nullopt when none comes within
// 28 days. CALLING.DAT, the tables and the client's side record beside
// `client_file_path` are read afresh (the tables again only when their
// files changed).
std::string HoursRefusal(RecordManager& rm, const std::string& client_file_path,
                         std::string_view client, const DateTime& now,
                         std::optional<DateTime>* callable);

// The client's own clock at the station's moment `now`, for the screen:
// "09:05 America/Chicago" ("... (unsure)" with several zones, the time in
// the first); "" when the folder sets no calling hours.
std::string ClientClock(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const DateTime& now);

// The zone of the client record `client` as the checks find it, also
// when the folder sets no calling hours; `typed` (when not null) gets the
// zone typed for the client, "" for none.
ClientZone ZoneOfClient(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string* typed);

// Types `zone` (a tzdata name, ZoneNameProblem's check made) for the
// client record `client` in its calling record in `side`; "" forgets the
// typed zone. A client without a calling record gets one made from its
// record, its phones read for `default_region`. The record as written
// goes to `written` (when not null). Returns the status.
int TypeClientZone(CallingFile& side, std::string_view client, std::string_view default_region,
                   std::string_view zone, CallingRecord* written);
// The same in the side file beside `client_file_path`, for the default
// region of the CALLING.DAT there.
int TypeClientZone(RecordManager& rm, const std::string& client_file_path, std::string_view client,
                   std::string_view zone);

// When the recall date and time of `client` (fields 42 to 44, in the
// client's own time) come due, in the station's time: CallBackDue. A
// recall without a date or a time gives nullopt, and so does a folder
// that sets no calling hours (its recall times are the station's).
std::optional<DateTime> RecallDue(RecordManager& rm, const std::string& client_file_path,
                                  std::string_view client);

// A moment for a station's message: "14:00" on the day of `now`, "Tue
// 09:00" in the six days after, "01/12 09:00" later; "none in 28 days".
std::string CallableText(const DateTime& now, const std::optional<DateTime>& at);

}  // namespace orv::calling
