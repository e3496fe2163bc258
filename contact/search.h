#pragma once
// The client search (the browse menu's C, and the filling of a call list):
// the search form (window 46, with window 43 in fill mode), the walk along
// the chosen key from the current or the first client, and what is done
// with every client the conditions select: the client screen with a
// pause, a line of the screen listing, a line of the custom search report,
// a label, a line of AUTOORVA.DAT, an entry of ADDRESS.DAT, a stored form
// letter, a global change stored through the client file's update path,
// or in fill mode a new entry of the active call list.
//
// The form's values are kept in ctx.search_form for the rest of the run.
// On return the client file is on the last client read, in the key order
// it had before, and the caller shows the client screen again. A printer
// failure leaves as PrinterFailure; an export file that cannot be written
// as a RunError.

#include "contact/context.h"

namespace orv {

// Statements a failure of the search is reported with.
inline constexpr int kStatementSearchReport = 2910;
inline constexpr int kStatementSearchLabels = 2911;
inline constexpr int kStatementSearchExport = 2920;

// The export files of the search, in the current directory.
inline constexpr char kAsciiExportFile[] = "AUTOORVA.DAT";
inline constexpr char kAddressExportFile[] = "ADDRESS.DAT";

void RunSearch(ContactContext& ctx, bool fill_mode);

}  // namespace orv
