#pragma once
// Undoing one change of a client's history through the client file, so
// that what other stations changed meanwhile in other fields stays (the
// client file's merge), and the undo is itself a change in the history
// (source "undo").

#include <string>
#include <string_view>

#include "client/clientfile.h"
#include "client/clienthistory.h"

namespace orv {

struct UndoChangeResult {
  int status = rm::kOk;  // the status of a read or write that failed
  std::string refusal;   // why the change was not undone; empty when it was
  bool Done() const { return status == rm::kOk && refusal.empty(); }
};

// Undoes change `number` (counted from the oldest: 1 is the client's first
// change, so a change keeps its number as later ones are added) of the client with account key
// `account`, through `file` (open, its history set):
// - a change of fields puts their old values back, refused when one of
//   them holds another value now (the later change that wrote it is
//   named) or when the change moved the account key;
// - a deletion adds the client again with its last image, refused while a
//   client with its account key is in the file;
// - a change from before the client's account key changed (filed under
//   the old key, ClientHistory::Read) is undone on the client under its
//   key now, by the same rules: an addition under the old key is refused,
//   the key having changed since;
// - an addition deletes the client, refused when it has changed since;
// - the change a merge made to the client that stayed undoes the merge
//   whole, through the file's merge undo (ClientFile::SetMergeUndo); any
//   other change of a merge (the deletion of the client merged away, a
//   merge's undo) is refused.
UndoChangeResult UndoChange(ClientFile& file, std::string_view account, int number);

}  // namespace orv
