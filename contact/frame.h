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

// The box of a screen of its own (the statistics, the change history):
// rows 1 to 24 framed in single lines, `title` in the top line, a line
// across at each row of `dividers`, in `attr`, the inside blank.
void DrawScreenBox(ContactContext& ctx, std::string_view title, std::initializer_list<int> dividers,
                   uint8_t attr);
// The box's bottom line, `mark` (when not empty) near its right end.
void DrawBoxBottom(ContactContext& ctx, std::string_view mark, uint8_t attr);
// Blanks the inside of row `row` of the box.
void BlankBoxRow(ContactContext& ctx, int row, uint8_t attr);

}  // namespace orv
