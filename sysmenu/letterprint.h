#pragma once
// The system menu's form letters: printing the letters the contact manager
// stored (all of them, one, or a range) and clearing them, and editing the
// names of the nine form letters (window 18).

#include "sysmenu/context.h"

namespace orv {

// Section 2 F: the Form Letter Options screen on rows 24 and 25.
void FormLetterOptions(SystemMenuContext& ctx);

// Section 5 F: the nine names of FORMLIST.DAT edited in window 18 and,
// when the user says so, written back.
void EditFormLetterNames(SystemMenuContext& ctx);

}  // namespace orv
