#pragma once
// The client screens: showing the current client, browsing the client file
// in key order, finding a client by key, adding, updating and deleting, and
// the client edit with the pages behind the client page (recall, letter,
// memo pages, mailing label, custom window).

#include <string>
#include <vector>

#include "common/clientrecord.h"
#include "contact/context.h"

namespace orv {

// Main menu column 3.
void AddClient(ContactContext& ctx);
void BrowseClients(ContactContext& ctx);
// The browse menu for filling the active call list: A adds the shown
// client to the list and moves on to the next one.
void BrowseClientsForList(ContactContext& ctx);
void UpdateClient(ContactContext& ctx);
void DeleteClient(ContactContext& ctx);

// The client page (windows 7 to 9) with the header and the shown client's
// fields 1 to 38, 92 and 93 from the edit copy.
void ShowClientPage(ContactContext& ctx, const std::string& title);
// Loads the edit copy from the record as read, shows it and remembers its
// position.
void ShowClient(ContactContext& ctx);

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
// The field a cursor letter of the add/update and call menus moves to:
// N 1, Y 15, 1 21, 2 26, T 37, O 31; 0 for any other letter.
int MenuCursorField(char letter);
// Fields first..last of the client page edited with the client edit's
// keys, in `attr` (no menu at the end).
ClientEditResult EditClientFields(ContactContext& ctx, EditMode mode, int first, int last,
                                  int start, uint8_t attr);
// The view menu over the client's pages (window 41: history, letter page,
// recall page, memo pages), read-only.
void ViewClientPages(ContactContext& ctx);
// Find by key (the key menu and the search value); false when left with
// Esc.
bool ChooseClientByKey(ContactContext& ctx);
// The save steps of a new client (label lines, account number, Insert).
// False when nothing was stored (no name, or the insert failed).
bool SaveNewClient(ContactContext& ctx);

// The address lines of a label: the name with its halves swapped at ";",
// address line 1, line 2 when not blank, the city line, the country when
// given. `first_field` is 21 (address 1) or 26 (address 2); `country` 0 for
// none.
std::vector<std::string> BuildLabelLines(const FieldValues& v, int first_field, int country);
// The name as a label shows it: "SMITH;JOHN" -> "JOHN SMITH".
std::string SwappedName(std::string_view name);
// City, ", ", state, one blank, zip (a 9-digit zip as 5-4).
std::string CityLine(const FieldValues& v, int first_field, std::string_view between = " ");
// What Tab fills into label line `n` (81 to 85); nullopt leaves it.
std::optional<std::string> LabelLineFill(const FieldValues& v, int n);

}  // namespace orv
