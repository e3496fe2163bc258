#pragma once
// Input on the message line: a question with a one-line answer, an answer
// typed over a default that is shown and can be edited, as the questions with a default answer need
// (the call-back time, the memo pages of a call, a help line being rewritten), and the date entry
// with its refusal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/datesub.h"
#include "ui/fieldeditor.h"
#include "ui/station.h"

namespace orv {

// A question on the cleared message line and the one-line answer typed
// behind it (LineInput: `width` characters of class `cls`, Tab recalls the
// previous answer); nullopt when the user pressed Esc. An answer of the
// station's case_as_typed_class is typed with Caps Lock off.
std::optional<std::string> AskLine(Station& station, std::string_view question, int width, int cls);

// Edits `initial` in a field of `width` characters of class `cls` at row 25,
// `column`; nullopt when the user pressed Esc. The message line is left as
// it is (the caller has written the question before `column`). `key_hook`,
// when given, is the field's key hook (EditOptions::key_hook): a key the
// answer gives a meaning of its own, such as Tab opening a list to choose
// from.
std::optional<std::string> EditOnMessageLine(
    Station& station, int column, int width, int cls, std::string initial,
    std::function<KeyHookResult(EditState&, Key)> key_hook = {});

// The date entry: `typed` checked against today's date (`today_display`,
// MM/DD/YY) by the station's date-entry rules; a refused date shows the
// rules' refusal with their error tones and comes back as the check gives
// it, with the bad flag set.
DateCheck CheckEnteredDate(Station& station, std::string_view typed, DateForm form,
                           std::string_view today_display);

}  // namespace orv
