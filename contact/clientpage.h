#pragma once
// The client page: windows 7 to 9 with the screen header and the shown
// client's fields, drawn from the edit copy of the client file.

#include <string>

#include "client/clientrecord.h"
#include "contact/context.h"

namespace orv {

// Writes fields first..last of `v` at their screen places in `attr`;
// fields without a place are passed over.
void ShowFields(ContactContext& ctx, const FieldValues& v, int first, int last, uint8_t attr);

// The client page (windows 7 to 9) with the header and the shown
// client's fields 1 to 38, 92 and 93 from the edit copy.
void ShowClientPage(ContactContext& ctx, const std::string& title);
// Loads the edit copy from the record as read, shows it and remembers its
// position.
void ShowClient(ContactContext& ctx);
// After a save that did not store the client (the client-file routine has
// shown why): the client page again from the edit copy, its title saying
// that the client is not saved, so that the save can be repeated.
void KeepUnsavedEdit(ContactContext& ctx);

}  // namespace orv
