#pragma once
// The client browse (main menu column 3, S, and the filling of a call
// list): the client file in key order on the client page under the browse
// menu (window 19): next, previous, first, last, find by key, the client's
// pages, E its change history (contact/changehistory), Z its time zone
// (contact/zonewindow), and A, which runs the action the caller gives on
// the client shown and moves on to the next one.

#include "contact/context.h"

namespace orv {

struct BrowseOptions {
  // What A does with the client shown (the record buffer, as last read).
  void (*add)(ContactContext&) = nullptr;
  // The message line says what A does.
  bool add_prompt = false;
};

void BrowseClients(ContactContext& ctx, const BrowseOptions& options);

}  // namespace orv
