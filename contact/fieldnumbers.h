#pragma once
// The field-number help of the client search: a window listing the client
// record's fields by number with their names, in pages, from which the
// user chooses the number a condition, a search list or a global change
// needs. It opens with Tab on the search form's field-number fields and at
// the prompts "Field  x or x,y  (Tab for Field # Help): ".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contact/context.h"

namespace orv {

// One line of the window: a field number and the name shown beside it.
struct FieldNumberName {
  int field = 0;
  std::string name;
};

// The fields named in FIELDS.LST, in the file's order, each with its name
// (the line without its number, trailing blanks cut). The custom fields 15
// to 20 are named by their configured labels (control lines 18, 20, ...
// 28), as the client page shows them, when those are not blank. With
// `any_phone` (a search condition's field) the list ends with the
// condition field 96, any of the client's phones in any written form.
std::vector<FieldNumberName> FieldNumberNames(const FieldsList& fields, const ControlFile& control,
                                              bool any_phone = false);

// The name the list gives field 96.
inline constexpr std::string_view kAnyPhoneName = "Any Phone, Any Form";

// Shows the window over the screen, on the page that holds field
// `current` (the first page when no line names it), until the user
// chooses a field (Enter) or leaves (Esc); PgUp and PgDn turn the pages
// (round from the last to the first). Returns the field chosen. The screen
// is given back exactly as it was; the message line is left cleared.
std::optional<int> ChooseFieldNumber(ContactContext& ctx, int current, bool any_phone = false);

// The text of a field-number answer after `chosen` was picked from the
// window: the number in place of the whole answer, or of the part after
// its "," ("x,y" answers name two fields).
std::string WithChosenField(std::string_view answer, int chosen);

// The question of the field-number prompts.
inline constexpr std::string_view kFieldNumbersQuestion =
    "Field  x or x,y  (Tab for Field # Help): ";

// Asks `question` on the message line and reads an answer of `width`
// digits and commas, with Tab opening the window (the number chosen goes
// into the answer). nullopt for Esc. The message line is cleared after.
std::optional<std::string> AskFieldNumbers(ContactContext& ctx, std::string_view question,
                                           int width);

}  // namespace orv
