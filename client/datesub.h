#pragma once
// Dates and times as the programs keep them. A date is an eight-character
// text in one of two forms: the display form MM/DD/YY for screens and
// reports, and the key form YY/MM/DD that records store and keys use.
// Empty text or eight blanks mean "no date".
//
// Years are two digits with a century window: 80-99 are 1980-1999 and
// 00-79 are 2000-2079. Typed four-digit years 1980-2079 are accepted and
// kept as their last two digits. Because 00-31 are now valid years, a text
// that is known to be in key form must be converted with the key-form
// routines (KeyToDisplay, IsKeyFormDate), never by re-checking it as typed
// text, and key-form dates must be ordered with CompareKeyDates (or
// KeyDateSortText), never as plain text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace orv {

enum class DateForm { kDisplay, kKey };  // MM/DD/YY  or  YY/MM/DD

struct DateCheck {
  std::string text;
  bool bad = false;
};

// First and last full year of the century window.
inline constexpr int kFirstWindowYear = 1980;
inline constexpr int kLastWindowYear = 2079;

// The full year of a stored two-digit year 0..99.
int FullYear(int two_digit_year);

// The free-form check of typed (and imported) text. Every character that
// is not a digit separates; the text needs at least two separators; the
// three numbers are month, day and year, or year, month and day when the
// first is above 31. The year is 0-99 (windowed) or 1980-2079 and must have
// at least one digit; a day of 0 is let through. Accepted: the date in
// `form`. Refused: bad and the text is `old`. Empty text or eight blanks
// come back unchanged and are never bad.
DateCheck CheckDate(std::string_view typed, DateForm form, std::string_view old);

// The contact manager's procedure: `date` is replaced by the result, `bad`
// becomes 0 or -1; form -1 asks for the display form, any other value for
// the key form.
void Datesub(std::string& date, int& bad, int form, const std::string& old);

// The contact manager's date entry. Trailing blanks of the typed text are
// ignored. A leading number above 32767 (read with blanks between digits
// skipped, so "12 31 89" is 123189) is refused at once; a text of 1 to 5
// characters gets "/" and the current year (from `today_display`,
// MM/DD/YY) appended; then the free-form check. A refused date comes back
// as `today_display` with bad set; the caller shows "Bad Date!!" and
// sounds the tones.
DateCheck ContactDateEntry(std::string_view typed, DateForm form, std::string_view today_display);

// The system menu's check. Without `display` the result is the key form.
// Refused and not `quiet`: `on_refused_message` is called (it shows the
// message and waits for a key) and the text is `old`, but with `display`
// on the refused numbers themselves are written back in display form, so a
// report column shows what was there. Refused and `quiet`: bad with `old`,
// nothing else is done.
DateCheck MenuDateCheck(std::string_view typed, bool display, bool quiet, std::string_view old,
                        const std::function<void()>& on_refused_message);

// True when `text` is exactly YY/MM/DD with a month 1-12 and a day that
// month has in that (windowed) year; day 00 is let through as the date
// check lets it through.
bool IsKeyFormDate(std::string_view text);

// A key-form date in display form: "26/12/31" -> "12/31/26". Empty or
// blank text gives "". Anything that is not a key-form date gives nullopt.
std::optional<std::string> KeyToDisplay(std::string_view key);

// For imported text only: an eight-character NN/NN/NN that is a valid
// key-form date is taken as it stands; anything else goes through the
// free-form check without a message. Blank text comes back unchanged;
// a refused date is bad with eight blanks as text.
DateCheck ImportedDateToKey(std::string_view text);

// The comparison of key-form dates: <0, 0 or >0 in time order, with
// 80-99 before 00-79. Blank dates sort first, then texts that are not
// key-form dates (by text), then dates.
int CompareKeyDates(std::string_view a, std::string_view b);

// A text whose byte order is the order of CompareKeyDates, for keys that
// compare bytes: "" for a blank date, "0" + text for malformed text,
// "1" + the four-digit year + "/MM/DD" for a key-form date.
std::string KeyDateSortText(std::string_view key);

std::string DisplayDate(const DateTime& t);  // MM/DD/YY
std::string KeyDate(const DateTime& t);      // YY/MM/DD

// "12-31-1989" -> "December 31, 1989". A text whose month is not 1-12
// comes back unchanged.
std::string LongDate(std::string_view system_date);

// HH:MM (seconds after a second ":" are ignored) plus `minutes`, on the
// 24-hour clock: hours wrap past midnight (23:30 + 120 = 01:30), and so
// do negative results. An hour or minute number outside the 16-bit range
// gives "12:00"; a time without ":" is whole hours.
std::string AddMinutes(std::string_view time, int minutes);

}  // namespace orv
