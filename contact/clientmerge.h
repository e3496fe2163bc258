#pragma once
// Merging two clients that are one client entered twice, and undoing such
// a merge. The person chooses, field by field, which client's value the
// survivor keeps; the call lines of both stay, in date order: the newest
// ten in the survivor's record, the older ones in the history archive
// (client/historyarchive). The client merged away is deleted; its call-list
// entries, its do-not-call mark and the pair's decision move to the
// survivor. Both changes go to the change history with the source "merge".
//
// Every merge is kept in the merge log beside the client file (its name
// with ".MRG"): both clients as they were, the survivor as written and
// what moved, so that the merge can be undone, restoring both clients
// byte for byte, until one of them is changed again.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "contact/calllistfile.h"

namespace orv {

enum class MergeSide : char { kKeep = 'K', kGone = 'G' };

// Whether a person chooses field `n` in a merge: every stored field but
// the call lines (kept from both), the search scratch, and the account
// number, account key and change number, which stay the survivor's own
// (the account key follows the account number when the client is saved).
bool ChosenInMerge(int n);

// Fields that go together: the recall time and its Am/Pm follow the recall
// date, so a call-back moves whole. The field that leads `n`'s group.
int MergeGroupOf(int n);

struct MergeProposal {
  std::string keep;  // the survivor as the person was shown it (record image)
  std::string gone;  // the client merged into it, as shown
  std::array<MergeSide, kFieldCount + 1> side{};  // per field; kKeep where none is chosen
};

// The proposal for merging `gone` into `keep`: each field from the newer
// non-empty value. A value is newer when the change history shows it
// written later; where it says nothing, the client changed (or called)
// last is the newer. `history` may be null.
MergeProposal ProposeMerge(std::string keep, std::string gone, ClientHistory* history);

// The survivor's record image: `keep` with the chosen fields of `gone`,
// the call lines of both in date order, the newest ten in the record; the
// older ones go to `*archived`, oldest first.
std::string MergedImage(const MergeProposal& p, std::vector<std::string>* archived);

// Where a merge finds what it moves.
struct MergePlaces {
  std::string client_file;
  std::string call_list_directory;  // files-table entry 2; lists are skipped when master is ""
  std::string master_list;          // the master list of call lists
  // The active call list of the contact manager that merges, held in
  // memory and saved by it; its file is not touched. Null elsewhere.
  CallList* active_list = nullptr;
};

std::string MergeLogPath(const std::string& client_path);

struct MergeResult {
  int status = rm::kOk;  // a read or write that failed
  std::string refusal;   // why nothing was merged (or undone); empty when it was
  long long archived = 0;
  int list_entries = 0;  // call-list entries moved
  int do_not_call = 0;   // do-not-call entries given to the survivor
  std::string stamp;     // the merge in the log: its time (YYMMDDHHMMSS) and a serial
  std::string survivor;  // the survivor as written
  bool Done() const { return status == rm::kOk && refusal.empty(); }
};

// Merges `p.gone` into `p.keep` through `file` (open, its history set),
// after the person confirmed it. Refused when either client is not as it
// was shown (the change that came between is named); the survivor is
// written with the client file's merge, so a change another station makes
// to it meanwhile is kept.
MergeResult MergeClients(ClientFile& file, const MergePlaces& places, const MergeProposal& p,
                         std::string_view initials);

// Undoes the newest merge into the client `keep` not undone yet: both
// clients come back as they were, byte for byte, with their call lines,
// call-list entries and do-not-call entries. Refused, naming the change,
// when the survivor has changed since the merge, and while a client with
// the merged-away client's account key is in the file.
MergeResult UndoMerge(ClientFile& file, const MergePlaces& places, std::string_view keep);

// The account key of the client merged into `keep` by its newest merge
// not undone, "" when there is none.
std::string MergedAwayInto(RecordManager& rm, const std::string& client_path,
                           std::string_view keep);

}  // namespace orv
