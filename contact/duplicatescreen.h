#pragma once
// The duplicates screen (the browse menu's F): the pairs of clients that
// may be one client entered twice, best first, with score and reasons; a
// pair opened side by side, field by field, where the person chooses the
// value the client that stays keeps (each defaulting to the newer one that
// is not empty) and merges the pair after confirming it, or marks it as
// not one client, so it is never proposed again. And the question of the
// add screen when a new client may be one the file has already.

#include <string>
#include <vector>

#include "calling/duplicates.h"
#include "contact/clientmerge.h"
#include "contact/context.h"

namespace orv {

void DuplicatesScreen(ContactContext& ctx);

// What a merge at this station moves: the client file's, and the call
// lists of the run (the active list in memory).
MergePlaces MergePlacesOf(ContactContext& ctx);

// Lets the undo of a merge's change in the client's history undo the
// merge whole (ClientFile::SetMergeUndo).
void UndoMergesFromTheHistory(ContactContext& ctx);

// The clients of the file that the client of record image `image` may
// be, best first; pairs a person has decided are left out.
std::vector<calling::DuplicatePair> PossibleDuplicatesOf(ContactContext& ctx,
                                                         const std::string& image);

// Before a new client (the edit copy) is stored: when the file holds
// clients it may be, they are shown with the reasons and the person is
// asked "Add it anyway (Y/N)? ". True when there is none or the answer is
// Y; the screen under the panel is given back.
bool AddDespitePossibleDuplicates(ContactContext& ctx);

enum class PairOutcome { kBack, kMerged, kNotOneClient };

// The pair screen over the whole screen: `first` and `second` (record
// images) side by side, `first` staying by default. Merging asks first.
PairOutcome PairScreen(ContactContext& ctx, const std::string& first, const std::string& second,
                       const calling::DuplicatePair& pair);

}  // namespace orv
