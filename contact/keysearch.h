#pragma once
// The key search: the key menu (window 20), the search value typed in the
// key's field of the client page, and the first client at or after it.

#include "contact/context.h"

namespace orv {

// Chooses the key, reads the search value and shows the client found (the
// first client for an empty value). False when the key menu was left with
// Esc.
bool ChooseClientByKey(ContactContext& ctx);

}  // namespace orv
