// merge FILE KEEP GONE: two clients that are one made one, for scripts;
// the person running it confirms with --yes. merge FILE KEEP --undo: the
// newest merge into KEEP undone.

#include <cstdio>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "contact/clientmerge.h"
#include "platform/clock.h"

namespace orv::util {
namespace {

// Merges one client into another of the same file, or takes the newest such merge back, through a
// ClientFile that has its change history attached before it is opened. For a merge, CmdMerge reads
// both records and has ProposeMerge choose a side for each field; that one proposal is either
// listed through FieldLine or handed to MergeClients. An undo needs only the kept account key and
// goes straight to UndoMerge. Both ways end in a MergeResult, whose status reports a failure and
// whose refusal reports a merge or undo that was declined.
std::string FieldLine(int n, const MergeProposal& p) {
  // The field number indexes side directly, without subtracting one. Field 5 taken from the second
  // client prints as 5, GONE and that client's value, parted by tabs.
  const bool gone = p.side[static_cast<size_t>(n)] == MergeSide::kGone;
  return std::to_string(n) + "\t" + (gone ? "GONE" : "KEEP") + "\t" +
         ForUser(TrimRight(GetField(gone ? p.gone : p.keep, n)), false);
}

int CmdMerge(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  const bool undo = args.options.contains("--undo");
  // FILE counts as a positional argument too, so an undo has two and a merge three.
  if (undo ? a.size() != 2 : a.size() != 3) {
    return BadValue(undo ? "merge FILE KEEP --undo takes no GONE"
                         : "merge takes FILE KEEP GONE (or FILE KEEP --undo)");
  }
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  std::string initials;
  ClientFileSettings settings = DataDirectorySettings(a[0], &initials);
  ClientFile file(rm, ui, *clock, settings);
  // The history asks file for its timestamps through the callback, so file has to be constructed
  // first and stay alive while the history is used.
  ClientHistory history(rm, ClientHistoryPath(a[0]), UtilityInitials(),
                        [&file] { return file.Timestamp(); });
  file.SetHistory(&history);
  const MergePlaces places = MergePlacesOf(a[0]);
  MergeResult r;
  try {
    if (const int st = file.Open(); st != rm::kOk) {
      return Fail("cannot open " + a[0] + ": " + StatusText(rm, st));
    }
    KeepSideRecords(file, rm, a[0]);
    if (undo) {
      r = UndoMerge(file, places, a[1]);
    } else {
      std::string images[2];
      // The first pass reads a[1], the client that stays, and the second a[2], the one that goes.
      // Each record is copied out because the next read moves file to another client.
      for (int i = 0; i < 2; ++i) {
        const int st = file.ReadByAccount(a[static_cast<size_t>(i + 1)]);
        if (st == rm::kKeyNotFound) return Fail("no client with account key " + a[i + 1]);
        if (st != rm::kOk) return Fail("cannot read " + a[0] + ": " + StatusText(rm, st));
        images[i] = file.record();
      }
      const MergeProposal p = ProposeMerge(images[0], images[1], &history);
      if (!args.options.contains("--yes")) {
        // What the merge would keep, for the person to look at first.
        for (int n = 1; n <= kFieldCount; ++n) {
          // Trailing blanks are ignored, so two values that differ only in padding are not listed.
          const bool differ = TrimRight(GetField(p.keep, n)) != TrimRight(GetField(p.gone, n));
          if (ChosenInMerge(n) && differ) std::printf("%s\n", FieldLine(n, p).c_str());
        }
        std::printf("not merged: add --yes to merge %s into %s\n", a[2].c_str(), a[1].c_str());
        // A preview ends with the status for refusals, so a script cannot take it for a finished
        // merge.
        return kExitRefusals;
      }
      // The initials come from the data directory's settings; UTL stands in when those gave none.
      r = MergeClients(file, places, p, initials.empty() ? "UTL" : initials);
    }
    file.Close();
  } catch (const ProgramEnd&) {
    return kExitFailed;
  }
  // The status is tested first: a refusal is reported only when no file operation failed.
  if (r.status != rm::kOk) {
    return Fail(std::string(undo ? "not undone: " : "not merged: ") + StatusText(rm, r.status));
  }
  if (!r.refusal.empty()) {
    std::fprintf(stderr, "orvautil: %s: %s\n", undo ? "not undone" : "not merged",
                 ForUser(r.refusal, false).c_str());
    return kExitRefusals;
  }
  if (undo) {
    std::printf("merge into %s undone: %d call-list entries and %d do-not-call entries back\n",
                a[1].c_str(), r.list_entries, r.do_not_call);
  } else {
    std::printf(
        "%s merged into %s: %lld call lines archived, %d call-list entries and %d do-not-call "
        "entries moved\n",
        a[2].c_str(), a[1].c_str(), r.archived, r.list_entries, r.do_not_call);
  }
  return kExitDone;
}

}  // namespace

// Both options are plain switches, tested by their presence. An undo does not look at --yes and
// runs at once.
const Command kMergeCommand = {
    .name = "merge",
    .arguments = "FILE KEEP [GONE]",
    .options = {{"--yes", "", "merge: without it the fields the merge would keep are only shown"},
                {"--undo", "", "undo the newest merge into KEEP instead"}},
    .synopsis = "FILE KEEP GONE [--yes]\nFILE KEEP --undo",
    .help =
        "merge two clients that are one; undo a merge\n"
        "\n"
        "Merges the client GONE into the client KEEP of FILE (account keys): each field "
        "takes the newer value that is not empty (the change history says which is newer), "
        "the call lines of both stay in date order (the newest ten in the record, the older "
        "ones in the history archive, FILE's name with .HLA), and GONE's call-list entries "
        "and do-not-call entries go to KEEP; GONE is deleted. Without --yes nothing is "
        "written: the fields that differ are listed with the client each would come from "
        "(exit status 3). Both changes are in the change history (source merge), the merge "
        "in the merge log (FILE's name with .MRG), and the pair is never proposed as "
        "duplicates again.\n"
        "\n"
        "With --undo the newest merge into KEEP is undone: both clients come back byte for "
        "byte with their call lines, call-list entries and do-not-call entries; refused "
        "(exit status 3), naming the change, once KEEP has been changed since.",
    .run = CmdMerge,
};

}  // namespace orv::util
