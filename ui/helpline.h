#pragma once
// Help lines on the message line, and the authoring key that rewrites an
// item's line in the help document.

#include "ui/station.h"

namespace orv {

// Clears the message line and shows the help record of (menu, item) from
// the station's help image; nothing while row 25 is held in sight until
// the next key (Console::HoldMessageRow).
void ShowHelpLine(Station& station, int menu, int item);

// Lets the user rewrite the record of (menu, item) in HELPLINE.DOC (in the
// current directory). Esc keeps the old text. The help image is not
// changed: menus go on showing its text.
void EditHelpLine(Station& station, int menu, int item);

}  // namespace orv
