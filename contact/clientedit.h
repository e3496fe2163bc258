#pragma once
// The client edit: the fields of the client page edited with the
// contact manager's keys (Tab fills, Ctrl-L the mailing label, F2 the
// custom window, F1 the help screens, F7 the restore copy, F10 the script
// during a call), the add/update menu at the end of the page, and the
// pages behind the client page (recall, letter, memo pages, field 94).

#include <functional>
#include <string_view>

#include "contact/context.h"
#include "ui/highlightmenu.h"

namespace orv {

// How the client edit was opened and how it ended.
enum class EditMode { kAdding, kUpdating, kCall, kView };
struct ClientEditResult {
  Key last_key;          // the key that ended the editing
  char menu_choice = 0;  // 'S' or 'Q' from the add/update menu
};
// The client edit on fields first..last of the client page from `start`.
ClientEditResult ClientEdit(ContactContext& ctx, EditMode mode, int first, int last, int start);

// One page behind the client page, edited (or only shown, kView) in its
// window: 'M' the memo pages from page 1, 'C' the recall page, 'L' the
// letter page, 'U' field 94 at the right of the header.
void EditClientPage(ContactContext& ctx, EditMode mode, char page);
// The menus over the client page being edited (the add/update menu, the
// call menu) share their items: every choice leaves the menu, and editing
// of the client page goes on at `*field` unless the caller ends it.
struct ClientPageMenu {
  ContactContext& ctx;
  int* field;                                // where editing goes on
  std::function<void(char page)> edit_page;  // M, C, L, U: a page behind the client page
  std::string_view title = {};               // written in the menu's window, if any
};
// H: the history window.
MenuNext ClientMenuHistory(ClientPageMenu& m, char key);
// M, C, L, U: the page, edited.
MenuNext ClientMenuPage(ClientPageMenu& m, char key);
// A cursor letter: editing goes on at its field.
MenuNext ClientMenuCursor(ClientPageMenu& m, char key);
// The letters that end the editing (S, Q, E).
MenuNext ClientMenuEnd(ClientPageMenu& m, char key);
// The field a cursor letter of the add/update and call menus moves to:
// N 1, Y 15, 1 21, 2 26, T 37, O 31; 0 for any other letter.
int MenuCursorField(char letter);
// Fields first..last of the client page edited with the client edit's
// keys, in `attr` (no menu at the end).
ClientEditResult EditClientFields(ContactContext& ctx, EditMode mode, int first, int last,
                                  int start, uint8_t attr);

}  // namespace orv
