#pragma once
// The mailing label (window 44): the five label lines of the client,
// filled from the name and an address, and printed with Ctrl-P.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "contact/context.h"
#include "print/addresslabel.h"

namespace orv {

// Shows the label window over the client page with lines 81 to 85 of the
// edit copy (trailing blanks cut), then runs `edit` (the client edit on
// those lines), or with `view_only` waits for a key. The window is hidden
// again on return.
void MailingLabel(ContactContext& ctx, bool view_only, const std::function<void()>& edit);

// Ctrl-P on the label: asks for the number of lines on a label, then
// prints lines 81 to 85 of `v` and the blank lines that fill the label on
// the printer of control line 62. A printer fault leaves as a RunError.
void PrintLabel(ContactContext& ctx, const FieldValues& v);

// The address lines of a label: common/addresslabel.h (the 5-4 zip form).

// What Tab fills into label line `n` (81 to 85); nullopt leaves it.
std::optional<std::string> LabelLineFill(const FieldValues& v, int n);

}  // namespace orv
