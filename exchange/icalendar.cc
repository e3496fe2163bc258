/*
 * Turns client records and archived calls into calendar events, and events into iCalendar text
 * through libical. RecallEvent reads a client's recall date and newest history line, VisitEvent an
 * archived call, and both return nothing when the event falls outside the asked range or belongs
 * to other initials. CalendarEventText then writes one event by itself. A whole calendar is the
 * text of CalendarBegin, the events one after another and CalendarEnd, so it can be written out
 * without being held in memory. Client text is converted from code page 437 to UTF-8 when the
 * event is made, not when it is written.
 */
#include "exchange/icalendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "client/callline.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "exchange/csvexchange.h"
#include "formats/text.h"
#include "platform/clock.h"

namespace orv {
namespace {

constexpr char kUidDomain[] = "@orvantis";

// A field of the record as UTF-8 text, trailing blanks gone.
std::string Text(std::string_view record, int n) {
  // No lossy flag is asked for, since UTF-8 can hold every character of code page 437.
  return Cp437ToExchange(TrimRight(GetField(record, n)), ExchangeEncoding::kUtf8, nullptr);
}

// Empty text counts as no number, so callers can hand whatever passes to atoi.
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// HH:MM on the 24-hour clock; nullopt for anything else.
std::optional<std::pair<int, int>> HourMinute(std::string_view time) {
  // The size is tested first, which keeps the index and both substr calls within the text.
  if (time.size() != 5 || time[2] != ':' || !Digits(time.substr(0, 2)) ||
      !Digits(time.substr(3, 2))) {
    return std::nullopt;
  }
  const int h = std::atoi(std::string(time.substr(0, 2)).c_str());
  const int m = std::atoi(std::string(time.substr(3, 2)).c_str());
  // "23:59" is the last time taken; "24:00" is refused.
  if (h > 23 || m > 59) return std::nullopt;
  return std::pair{h, m};
}

// The client's name as a person reads it: "BAKER;ANNA" is "ANNA BAKER", a
// company's name stays as it is.
std::string ShownName(const std::string& name) {
  // Only the first semicolon splits the name. With nothing after it, as in "BAKER;", the surname
  // stands alone.
  const size_t semi = name.find(';');
  if (semi == std::string::npos) return name;
  const std::string surname = Trim(name.substr(0, semi)), first = Trim(name.substr(semi + 1));
  return first.empty() ? surname : first + " " + surname;
}

// An extension without a number is dropped. With both, the result reads like "212-555-0100 x12".
std::string Phone(std::string_view client, int number, int extension) {
  const std::string n = Text(client, number), x = Text(client, extension);
  if (n.empty()) return "";
  return x.empty() ? n : n + " x" + x;
}

// Joins the filled parts of the first address on one line and skips empty ones, so no stray commas
// appear. The zip follows a blank instead of a comma: "12 Main Street, Salem, OH 45001".
std::string Address(std::string_view client) {
  std::string out;
  for (int f = field::kAddress1; f <= field::kAddress1Last; ++f) {
    const std::string part = Text(client, f);
    if (part.empty()) continue;
    const bool zip = f == field::kAddress1 + kAddressZip;
    out += out.empty() ? part : (zip ? " " : ", ") + part;
  }
  return out;
}

// The notes a call leaves: its comment and the memo pages its history
// line names (the digits of its memo-pages part).
std::string CallNotes(std::string_view client, const std::string& line) {
  std::string out;
  const std::string comment =
      Cp437ToExchange(Trim(line.substr(call_line::kComment - 1)), ExchangeEncoding::kUtf8, nullptr);
  if (!comment.empty()) out += "Notes: " + comment + "\n";
  // The memo pages are in the client record, so without one only the comment can be given.
  if (client.empty()) return out;
  const std::string pages = line.substr(call_line::kMemoPages - 1, 4);
  std::string seen;
  for (char p : pages) {
    // Dashes and other marks are passed over, and a page named twice is written once: "1-31" gives
    // pages 1 and 3.
    if (p < '1' || p > '4' || seen.find(p) != std::string::npos) continue;
    seen += p;
    for (int l = 0; l < field::kMemoPageLines; ++l) {
      const std::string memo = Text(client, MemoPageField(p - '0') + l);
      if (!memo.empty()) out += "Memo " + std::string(1, p) + ": " + memo + "\n";
    }
  }
  return out;
}

// When a call was made, by whom and how long it took: "01/05/27 10:47 by
// DS, 42 minutes".
std::string CallSummary(const std::string& line) {
  // Takes the 1-based columns of call_line. The cut is made on the code page 437 text, where a
  // character is one byte; after conversion to UTF-8 the columns could shift.
  const auto at = [&line](size_t place, size_t width) {
    return Trim(Cp437ToExchange(line.substr(place - 1, width), ExchangeEncoding::kUtf8, nullptr));
  };
  std::string out = at(call_line::kDate, 8) + " " + at(call_line::kTime, 5);
  if (const std::string who = at(call_line::kInitials, 3); !who.empty()) out += " by " + who;
  const std::string length = at(call_line::kLength, call_line::kLengthWidth);
  // A length that isn't all digits is left out. Passing it through a number drops leading zeros,
  // so "042" shows as 42.
  if (Digits(length)) out += ", " + std::to_string(std::atoi(length.c_str())) + " minutes";
  return out;
}

// What an event says about its client and the call behind it, one item a
// line.
std::string Description(std::string_view client, const std::string& shown_name,
                        const std::string& line) {
  std::string out = "Client: " + shown_name + "\n";
  if (!client.empty()) {
    const std::string contact = Text(client, field::kContact1), title = Text(client, 5);
    if (!contact.empty()) out += "Contact: " + contact + (title.empty() ? "" : ", " + title) + "\n";
    // Each phone field with the field of its extension; a phone without a number adds no line.
    for (const auto& [number, extension] : {std::pair{field::kPhone1, field::kExtension1},
                                            {field::kPhone2, 7},
                                            {field::kPhone3, 11}}) {
      const std::string phone = Phone(client, number, extension);
      if (!phone.empty()) out += "Phone: " + phone + "\n";
    }
    const std::string account = Text(client, field::kAccountNumber);
    if (!account.empty()) out += "Account: " + account + "\n";
  }
  if (!TrimRight(line).empty())
    out += "Call: " + CallSummary(line) + "\n" + CallNotes(client, line);
  // Every item ends with a line break and the client line is always there, so this drops just the
  // last break and never meets an empty string.
  out.pop_back();
  return out;
}

// Compares as text, which gives date order because year, month and day stand in that order at
// fixed width (YYYYMMDD). Both ends belong to the range.
bool InRange(const std::string& date, const CalendarRange& range) {
  return date >= range.from && date <= range.to;
}

// The newest history line of the client record, "" when it has none.
std::string LatestHistoryLine(std::string_view client) {
  const int n = HistoryCountValue(client);
  if (n < 1) return "";
  // Lines are stored oldest first, so with a count of 3 the newest is in the third history field.
  // Fitting it to the full width lets callers cut parts out by column without running past its
  // end.
  return FitWidth(GetField(client, kFirstHistoryField + n - 1), kHistoryWidth);
}

}  // namespace

// Builds the event from what the record holds now. The cheap tests on account, date and initials
// come first, so texts are put together only for events that are kept.
std::optional<CalendarEvent> RecallEvent(std::string_view client, const CalendarRange& range) {
  const std::string account = TrimRight(GetField(client, field::kAccountKey));
  if (account.empty()) return std::nullopt;  // nothing to name its event by for good
  const std::string sort = KeyDateSortText(GetField(client, field::kRecallDate));
  if (sort.size() != 11 || sort[0] != '1') return std::nullopt;  // no recall date
  CalendarEvent e;
  // Takes year, month and day out of the sort text, leaving out its leading "1" and the separators
  // at places 5 and 8: 2027, 01 and 05 become "20270105".
  e.date = sort.substr(1, 4) + sort.substr(6, 2) + sort.substr(9, 2);
  if (!InRange(e.date, range)) return std::nullopt;
  const std::string line = LatestHistoryLine(client);
  // The recall counts as belonging to whoever made the newest call. A client without history has
  // no initials, and so drops out when the range asks for some.
  e.initials = line.empty() ? "" : Trim(line.substr(call_line::kInitials - 1, 3));
  if (!range.initials.empty() && e.initials != range.initials) return std::nullopt;
  // The recall time is kept on the 12-hour clock: "P" adds twelve hours
  // to 1 to 11; midnight is "no time".
  const std::string typed = Trim(GetField(client, field::kRecallTime));
  if (const auto hm = HourMinute(typed)) {
    const bool pm = Trim(GetField(client, field::kRecallAmPm)) == "P";
    // 720 minutes are twelve hours: "03:30" with "P" becomes "15:30", while "12:15" with "P" is
    // already right and stays.
    const std::string time = AddMinutes(typed, pm && hm->first >= 1 && hm->first <= 11 ? 720 : 0);
    if (time != "00:00") e.time = time;
  }
  bool meeting = false;
  if (!line.empty()) {
    const std::string follow_up = line.substr(call_line::kFollowUp - 1, 7);
    const std::string results = line.substr(call_line::kResults - 1, 3);
    // An "A" anywhere in the follow-up part makes it a meeting, and so does any result character
    // the range lists. Blank results are passed over, so a blank in that list matches nothing.
    meeting = follow_up.find('A') != std::string::npos;
    for (char r : results) {
      if (r != ' ' && range.meeting_results.find(r) != std::string::npos) meeting = true;
    }
  }
  const std::string name = Text(client, field::kName);
  e.kind = meeting ? CalendarEventKind::kMeeting : CalendarEventKind::kCallBack;
  e.minutes = meeting ? kMeetingMinutes : kCallBackMinutes;
  // Built from the account alone, without date or time, so a moved recall keeps its uid and a
  // calendar program can update the event it has instead of adding a second.
  e.uid = "recall-" + account + kUidDomain;
  e.summary = std::string(meeting ? "Meeting: " : "Call back: ") + ShownName(name);
  e.description = Description(client, ShownName(name), line);
  if (meeting) e.location = Address(client);
  return e;
}

// The call itself comes from the archive, while the client record, which may be empty, adds the
// current name, contact details and address.
std::optional<CalendarEvent> VisitEvent(std::string_view client, const ArchivedCall& call,
                                        const CalendarRange& range) {
  if (call.call_type != 'L' || call.account.empty() || !InRange(call.date, range)) {
    return std::nullopt;
  }
  if (!range.initials.empty() && call.initials != range.initials) return std::nullopt;
  CalendarEvent e;
  e.kind = CalendarEventKind::kVisit;
  e.date = call.date;
  // A time that is not HH:MM is left out, and CalendarEventText then makes an all-day event.
  if (HourMinute(call.time)) e.time = call.time;
  // A call logged with no length still gets one minute, so the event doesn't have a zero duration.
  e.minutes = call.minutes > 0 ? call.minutes : 1;
  e.initials = call.initials;
  const std::string name = client.empty()
                               ? Cp437ToExchange(call.client_name, ExchangeEncoding::kUtf8, nullptr)
                               : Text(client, field::kName);
  // A client can have many visits, so the uid names the call by date, time and initials as well.
  // The colon goes out of the time, giving for example "visit-D000001-20270105T1047-DS" before the
  // common ending.
  std::string when = call.time;
  when.erase(std::remove(when.begin(), when.end(), ':'), when.end());
  e.uid = "visit-" + call.account + "-" + call.date + "T" + Trim(when) + "-" + call.initials +
          kUidDomain;
  e.summary = "Visit: " + ShownName(name);
  e.description = Description(client, ShownName(name), call.history_line);
  if (!client.empty()) e.location = Address(client);
  return e;
}

namespace {

using Component = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// The text libical writes for `c`; "" when it writes none.
std::string TextOf(icalcomponent* c) {
  // This variant hands over a buffer the caller must free, so the text is copied before the buffer
  // is released.
  char* text = c ? icalcomponent_as_ical_string_r(c) : nullptr;
  if (!text) return "";
  std::string out(text);
  icalmemory_free_buffer(text);
  return out;
}

}  // namespace

std::string CalendarBegin() {
  // The component owns the properties added to it, so freeing it at the end of the scope frees
  // them too.
  Component cal(icalcomponent_new_vcalendar(), icalcomponent_free);
  if (!cal) return "";
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Orvantis//Calls//EN"));
  icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
  // The calendar without its events is its beginning and its end line.
  const std::string whole = TextOf(cal.get());
  const std::string end = CalendarEnd();
  // The size test keeps the subtraction from wrapping. If libical's text doesn't end in exactly
  // the line CalendarEnd gives, the result is empty rather than a beginning that wouldn't fit its
  // end.
  if (whole.size() < end.size() || whole.compare(whole.size() - end.size(), end.size(), end) != 0)
    return "";
  return whole.substr(0, whole.size() - end.size());
}

// Must match libical's own closing line byte for byte, CR LF included, because CalendarBegin cuts
// it off by comparison.
std::string CalendarEnd() { return "END:VCALENDAR\r\n"; }

// Writes a timed event when e.time is a valid HH:MM and an all-day event otherwise. The stamp is
// passed in, not read from the clock here. An empty result means libical could not make the event.
std::string CalendarEventText(const CalendarEvent& e, int64_t stamp_utc) {
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  Component ev(icalcomponent_new_vevent(), icalcomponent_free);
  if (!ev) return "";
  icalcomponent_add_property(ev.get(), icalproperty_new_uid(e.uid.c_str()));
  icalcomponent_add_property(ev.get(), icalproperty_new_dtstamp(icaltime_from_timet_with_zone(
                                           static_cast<time_t>(stamp_utc), 0, utc)));
  DateTime day{std::atoi(e.date.substr(0, 4).c_str()),
               std::atoi(e.date.substr(4, 2).c_str()),
               std::atoi(e.date.substr(6, 2).c_str()),
               0,
               0,
               0};
  if (const auto hm = HourMinute(e.time)) {
    day.hour = hm->first;
    day.minute = hm->second;
    // Date and time are local, and the start is written in UTC, so the calendar needs no time zone
    // definition of its own.
    const time_t start = static_cast<time_t>(LocalToUtcSeconds(day));
    icalcomponent_add_property(
        ev.get(), icalproperty_new_dtstart(icaltime_from_timet_with_zone(start, 0, utc)));
    icalcomponent_add_property(
        ev.get(), icalproperty_new_duration(icaldurationtype_from_int(e.minutes * 60)));
  } else {
    // The end date of an all-day event is the first day after it, so an event on 20270131 ends on
    // 20270201. Going through seconds carries over month and year ends.
    const DateTime next = FromEpochSeconds(ToEpochSeconds(day) + 86400);
    icaltimetype start = icaltime_null_date(), end = icaltime_null_date();
    start.year = day.year;
    start.month = day.month;
    start.day = day.day;
    end.year = next.year;
    end.month = next.month;
    end.day = next.day;
    icalcomponent_add_property(ev.get(), icalproperty_new_dtstart(start));
    icalcomponent_add_property(ev.get(), icalproperty_new_dtend(end));
    // Marks the day as free, so an event without a time doesn't block the whole day.
    icalcomponent_add_property(ev.get(), icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  }
  icalcomponent_add_property(ev.get(), icalproperty_new_summary(e.summary.c_str()));
  if (!e.description.empty()) {
    icalcomponent_add_property(ev.get(), icalproperty_new_description(e.description.c_str()));
  }
  if (!e.location.empty()) {
    icalcomponent_add_property(ev.get(), icalproperty_new_location(e.location.c_str()));
  }
  const char* category = e.kind == CalendarEventKind::kCallBack  ? "Call back"
                         : e.kind == CalendarEventKind::kMeeting ? "Meeting"
                                                                 : "Visit";
  icalcomponent_add_property(ev.get(), icalproperty_new_categories(category));
  return TextOf(ev.get());
}

}  // namespace orv
