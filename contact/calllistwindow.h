#pragma once
// The call-list window (windows 39 and 36): the active list's entries ten
// rows at a time, a bar moved with the arrows and the page keys (and the
// mouse wheel), Enter zooming the client of an entry, Esc opening the
// command menu. A click on an entry moves the bar there, a double click
// zooms it as Enter does.

#include <string>

#include "contact/context.h"

namespace orv {

// The window over whatever is on the screen. With `browse_for_list` null
// the window only browses and Esc leaves at once; otherwise Esc opens the
// command menu, whose A runs `browse_for_list` (the client browse that
// adds clients to the list). Returns the entry highlighted when the window
// was left (0 for an empty list).
int BrowseList(ContactContext& ctx, void (*browse_for_list)(ContactContext&));

// The active list's name and count in the status panel (window 39), the
// call-list window's header.
void WriteListHeader(ContactContext& ctx);
// Only the name, `name`, in that header.
void WriteListName(ContactContext& ctx, const std::string& name);

}  // namespace orv
