#pragma once
// The change history screen (the browse menu's key E): the changes of the
// client shown (client/clienthistory), newest first, one field a line -
// when, the station's initials, where the change came from, the field by
// its FIELDS.LST name, what it held and what it holds - a page at a time,
// with the whole of both values of the highlighted line below the list.
// U undoes the highlighted line's change through UndoChange (the refusal,
// naming the later change, on the message line); the undo is a change of
// its own and can be undone in turn. D lists the clients deleted lately,
// each with its last image, and restores the one chosen.

#include <string>
#include <vector>

#include "client/clienthistory.h"
#include "client/config.h"
#include "contact/context.h"

namespace orv {

// One line of the list: a field of a change.
struct ChangeListLine {
  int number = 0;    // the change's number, counted from the oldest (UndoChange's)
  std::string text;  // 76 characters
  std::string before, after;
};

// The lines of `changes` (newest first, as ClientHistory::Read gives
// them), the fields named by `names` (the field number where no line of
// FIELDS.LST names it).
std::vector<ChangeListLine> ChangeListLines(const std::vector<ClientChange>& changes,
                                            const FieldsList& names);

// A line of the deleted clients' list: when, initials, account key and the
// name of the last image.
std::string DeletedClientLine(const ClientChange& deletion);

inline constexpr int kChangeListRows = 16;  // lines a page
inline constexpr size_t kDeletedClientsShown = 200;

// The screen over the client in the client file's record buffer. Leaves
// the client file positioned as it found it (or on its first client, when
// an undo took the client away).
void ChangeHistoryScreen(ContactContext& ctx);

}  // namespace orv
