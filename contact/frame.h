#pragma once
// The frame every screen of the contact manager stands in: the screen
// header with the title, the blinking title of a save in progress, the
// item a menu opens on, and the notice for a command that is not available
// yet.

#include <initializer_list>
#include <string_view>

#include "contact/context.h"

namespace orv {

// The seven texts of the screen header, in the highlight colour, with the
// current title.
void WriteScreenHeader(ContactContext& ctx);

// `text` blinking in the title's place while a record is being saved.
void ShowSavingTitle(ContactContext& ctx, std::string_view text);

// The item a menu opens on, from control line `line`: its value 1, 2, ...
// chooses among `items`; anything else takes the first.
int DefaultMenuItem(const ContactContext& ctx, int line, std::initializer_list<int> items);

}  // namespace orv
