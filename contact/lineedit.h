#pragma once
// An answer typed on the message line over a default that is shown and can
// be edited, as the questions with a default answer need (the call-back
// time, the memo pages of a call, a help line being rewritten).

#include <optional>
#include <string>

#include "common/datesub.h"
#include "contact/context.h"

namespace orv {

// Edits `initial` in a field of `width` characters of class `cls` at row 25,
// `column`; nullopt when the user pressed Esc. The message line is left as
// it is (the caller has written the question before `column`).
std::optional<std::string> EditOnMessageLine(ContactContext& ctx, int column, int width, int cls,
                                             std::string initial);

// The contact manager's date entry: `typed` checked against today's date;
// a refused date shows "Bad Date!!" with its two tones and comes back as
// today's date with the bad flag set.
DateCheck CheckEnteredDate(ContactContext& ctx, std::string_view typed, DateForm form);

}  // namespace orv
