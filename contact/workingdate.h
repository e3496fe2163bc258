#pragma once
// The working date and time (window 38, main menu column 2, C): the
// program's day and clock set for this run, without touching the
// machine's clock.

#include "contact/context.h"

namespace orv {

void WorkingDateAndTime(ContactContext& ctx);

}  // namespace orv
