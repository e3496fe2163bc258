#pragma once
// The view menu over the client's pages (window 41): the history, the
// letter page, the recall page and the memo pages, read-only.

#include "contact/context.h"

namespace orv {

void ViewClientPages(ContactContext& ctx);

}  // namespace orv
