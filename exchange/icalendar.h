#pragma once
// The calendar of a client file: the call-backs (recall dates) and the
// meetings of a date range as an iCalendar file (RFC 5545) for calendar
// programs, made with libical.
//
// A client's recall date is one event: a call-back, or a meeting when the
// call that set it arranged an appointment (follow-up A, or a result code
// meaning a meeting). A recall with a time is an event of that local time
// (written in UTC); one with only a date is an all-day event. A personal
// visit (call type L) of the client's history or of the call archive is a
// meeting held, at its time and for its length.
//
// Each event has a UID made of what names it for good (the client's account
// key; for a visit also its date, time and station), so that a calendar
// program reading a later export updates the events it has instead of
// adding them again: a recall moved to another day moves its event.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/callarchive.h"

namespace orv {

enum class CalendarEventKind { kCallBack, kMeeting, kVisit };

struct CalendarEvent {
  CalendarEventKind kind = CalendarEventKind::kCallBack;
  std::string uid;
  std::string date;  // YYYYMMDD, the station's local date
  std::string time;  // HH:MM on the 24-hour clock; "" for an all-day event
  int minutes = 0;   // how long it takes
  std::string summary;
  std::string description;
  std::string location;  // the client's address, for meetings and visits
  std::string initials;  // the salesperson of the call it comes from
};

struct CalendarRange {
  std::string from, to;  // YYYYMMDD, both days included
  std::string initials;  // only events of this salesperson; "" for all
  // The result codes ("4") that mean a meeting was arranged.
  std::string meeting_results;
};

// How long an event with a time lasts when nothing says it.
inline constexpr int kCallBackMinutes = 15;
inline constexpr int kMeetingMinutes = 60;

// The recall of the client record `client` (recall date in key form, as
// the file keeps it) when it falls in `range`; nullopt otherwise.
std::optional<CalendarEvent> RecallEvent(std::string_view client, const CalendarRange& range);

// The visit `call` (call type L) of the client record `client` when it
// falls in `range`; nullopt otherwise. `client` may be empty for a client
// no longer in the file: the call's own name is used.
std::optional<CalendarEvent> VisitEvent(std::string_view client, const ArchivedCall& call,
                                        const CalendarRange& range);

// The iCalendar file (CR LF lines, folded, UTF-8) in pieces, so that any
// number of events is written one at a time: its beginning, each event
// (`stamp_utc`, seconds since 1970 in UTC, is its DTSTAMP), its end. ""
// when libical could not make a piece.
std::string CalendarBegin();
std::string CalendarEventText(const CalendarEvent& event, int64_t stamp_utc);
std::string CalendarEnd();

}  // namespace orv
