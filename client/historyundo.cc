#include "client/historyundo.h"

#include <vector>

#include "formats/text.h"

namespace orv {
namespace {

bool IsHistoryLine(int n) { return n >= kFirstHistoryField && n <= kLastHistoryField; }

// The history lines in use: up to the last that is not blank.
int HistoryLinesOf(const FieldValues& v) {
  int count = 0;
  for (int i = 0; i < kHistoryLines; ++i) {
    if (!TrimRight(v[kFirstHistoryField + i]).empty()) count = i + 1;
  }
  return count;
}

// The newest of the first `later` changes that wrote field `n`, as the
// refusal shows it.
std::string LaterChangeOf(const std::vector<ClientChange>& changes, int later, int n) {
  const int count = static_cast<int>(changes.size());
  for (int i = 0; i < later; ++i) {
    for (const HistoryField& f : changes[static_cast<size_t>(i)].fields) {
      if (f.field == n) {
        return ChangeHeading(changes[static_cast<size_t>(i)], count - i) + ", " +
               FieldChangeText(f);
      }
    }
  }
  return "no change since is in the history";
}

UndoChangeResult Refused(std::string why) { return {rm::kOk, std::move(why)}; }

std::string InFile(const std::string& account) {
  return "a client with account key " + account + " is in the file";
}

UndoChangeResult Restore(ClientFile& file, const std::string& account, const ClientChange& c) {
  const int st = file.ReadByAccount(account);
  if (st == rm::kOk) return Refused(InFile(account));
  if (st != rm::kKeyNotFound) return {st, ""};
  FieldValues values;
  for (const HistoryField& f : c.fields) values[f.field] = f.before;
  std::string& rec = file.record();
  rec = BlankClientRecord();
  for (int n = 1; n <= kFieldCount; ++n) {
    if (Field(n).Stored()) SetField(rec, n, values[n]);
  }
  SetHistoryCount(rec, HistoryLinesOf(values));
  // Another station may put it back between the look and the insert: its
  // key then refuses this insert rather than giving the client a second
  // key.
  file.set_rename_duplicate_keys(false);
  const int inserted =
      file.CallClientFile(kClientSlot, rm::kInsert, file.key_number(), "", site::kSaveNew);
  file.set_rename_duplicate_keys(true);
  if (inserted == rm::kDuplicateKey) return Refused(InFile(account));
  return {inserted, ""};
}

}  // namespace

UndoChangeResult UndoChange(ClientFile& file, std::string_view account_key, int number) {
  const std::string account = TrimRight(account_key);
  if (!file.history()) return Refused("the client file has no change history");
  std::vector<ClientChange> changes;
  if (const int st = file.history()->Read(account, &changes); st != rm::kOk) return {st, ""};
  if (number < 1 || number > static_cast<int>(changes.size())) {
    return Refused("client " + account + " has no change " + NumberText(number) + " (it has " +
                   NumberText(static_cast<long long>(changes.size())) + ")");
  }
  // Numbers count from the oldest change, so a change keeps its number
  // while other stations add theirs: two stations undoing the same change
  // at once undo that one change, the later meeting it in the merge.
  const int index = static_cast<int>(changes.size()) - number;
  const ClientChange& c = changes[static_cast<size_t>(index)];
  // A merge changed two clients, its archive and its lists together: it is
  // undone whole, from the change of the client that stayed, never one of
  // its halves here.
  if (c.source == change_source::kMerge && c.kind == ChangeKind::kChanged && file.merge_undo()) {
    const auto [status, refusal] = file.merge_undo()(account);
    return {status, refusal};
  }
  if (c.source == change_source::kMerge || c.source == change_source::kMergeUndo) {
    return Refused("change " + NumberText(number) +
                   " is part of a merge of two clients, which is undone whole from the change "
                   "of the client that stayed (orvautil merge FILE KEEP --undo)");
  }
  const ChangeSourceScope source(file, change_source::kUndo);
  // A change filed under a key the client had before is undone on the
  // client as it is now; a deletion brings back the client it deleted,
  // under that client's key.
  if (c.kind == ChangeKind::kDeleted) return Restore(file, c.account, c);
  for (const HistoryField& f : c.fields) {
    if (f.field == field::kAccountKey && c.kind == ChangeKind::kChanged) {
      return Refused("the change gave the client another account key");
    }
  }
  int st = file.ReadByAccount(account);
  if (st == rm::kKeyNotFound) return Refused("no client with account key " + account);
  if (st != rm::kOk) return {st, ""};
  // The fields of the change must hold what it wrote; an added client that
  // is to go must hold nothing else either.
  std::vector<int> changed_since;
  if (c.kind == ChangeKind::kAdded) {
    std::string added = BlankClientRecord();
    for (const HistoryField& f : c.fields) SetField(added, f.field, f.after);
    for (const HistoryField& f : FieldDifferences(added, file.record())) {
      changed_since.push_back(f.field);
    }
  } else {
    for (const HistoryField& f : c.fields) {
      if (TrimRight(GetField(file.record(), f.field)) != f.after) changed_since.push_back(f.field);
    }
  }
  if (!changed_since.empty()) {
    const int n = changed_since.front();
    return Refused("field " + ZeroPad(n, 2) +
                   " has changed since: " + LaterChangeOf(changes, index, n));
  }
  if (c.kind == ChangeKind::kAdded) return {file.DeleteShown(), ""};
  file.LoadEditCopy();
  bool history_lines = false;
  for (const HistoryField& f : c.fields) {
    file.edit()[f.field] =
        f.field == field::kRecallDate ? RecallDateForDisplay(f.before) : f.before;
    history_lines = history_lines || IsHistoryLine(f.field);
  }
  if (history_lines) SetHistoryCount(file.record(), HistoryLinesOf(file.edit()));
  st = file.SaveEdited();
  return {st, ""};
}

}  // namespace orv
