/*
 * Finds clients that may have been entered twice and lets the user compare a pair, merge it or
 * rule it out. DuplicatesScreen walks the whole file and lists the pairs page by page; a chosen
 * one goes to PairScreen, where a side is picked for each field before MergeClients does the
 * merge. AddDespitePossibleDuplicates checks a client not yet saved, with CandidatesFor looking up
 * likely matches through the keys. On each path pairs already decided are taken out before the
 * rest are shown. Pairs name clients by account key alone, so maps from that key lead back to the
 * record images and names.
 */
#include "contact/duplicatescreen.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/duplicatedecisions.h"
#include "calling/phonenumbers.h"
#include "contact/clientmerge.h"
#include "exchange/clientexchange.h"
#include "formats/text.h"
#include "store/recordfile.h"
#include "ui/picklist.h"

namespace orv {
namespace {

// Code page 437 frame characters.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kLine = '\xC4', kSide = '\xB3';
constexpr char kChosenMark = '\x10';  // the triangle that points at the value kept

constexpr uint8_t kFrameAttr = 0x1F;
constexpr uint8_t kTextAttr = 0x1F;
constexpr uint8_t kBarAttr = 0x70;
constexpr uint8_t kHeadAttr = 0x1E;

// The list: one pair a row from row 4, nineteen a page.
constexpr int kFirstPairRow = 4;
// Rows 4 to 22, which leaves row 23 for the key help and row 24 for the bottom of the frame.
constexpr int kPairsPerPage = 19;
constexpr int kScoreColumn = 3, kFirstColumn = 8, kSecondColumn = 33, kReasonsColumn = 58;
// Score 5, name 24, blank, name 24, blank and reasons 21 make 76 characters, from column 3 to 78.
// That puts the second name in column 33 and the reasons in column 58, so a changed width moves
// the column constants too.
constexpr int kNameWidth = 24, kReasonsWidth = 21;

// The pair screen: one field a row from row 5.
constexpr int kFirstFieldRow = 5;
constexpr int kFieldRows = 17;
constexpr int kLabelColumn = 3, kLabelWidth = 18;
// Each value has a one-character mark before it, so a side takes 28 columns: 22 to 49 and 51 to
// 78.
constexpr int kStayColumn = 22, kGoColumn = 51, kValueWidth = 27;

// A frame over rows `top` to `bottom`, columns `left` to `right`, with
// `title` in its top line; the inside cleared.
void DrawPanel(ContactContext& ctx, int top, int bottom, int left, int right,
               std::string_view title) {
  const int width = right - left + 1;
  std::string line(static_cast<size_t>(width), kLine);
  line.front() = kTopLeft;
  line.back() = kTopRight;
  // Takes out as many characters as it puts in, so the top line keeps its width; the title must be
  // short enough to leave both corners standing.
  if (!title.empty()) line.replace(2, title.size() + 2, " " + std::string(title) + " ");
  ctx.kit.WriteAt(line, top, left, kFrameAttr);
  const std::string inside = std::string(1, kSide) +
                             std::string(static_cast<size_t>(width - 2), ' ') +
                             std::string(1, kSide);
  for (int r = top + 1; r < bottom; ++r) ctx.kit.WriteAt(inside, r, left, kTextAttr);
  line.assign(static_cast<size_t>(width), kLine);
  line.front() = kBottomLeft;
  line.back() = kBottomRight;
  ctx.kit.WriteAt(line, bottom, left, kFrameAttr);
}

std::string NameOf(const std::string& image) { return TrimRight(GetField(image, field::kName)); }
std::string AccountOf(const std::string& image) {
  return TrimRight(GetField(image, field::kAccountKey));
}

// Every client of the file, read through a handle of its own.
std::vector<std::string> AllClients(ContactContext& ctx) {
  std::vector<std::string> clients;
  ctx.rm->EndReadSnapshot();
  ForEachClient(*ctx.rm, ctx.config.client_file_path, [&clients](const std::string& record) {
    // A record without an account key could not be found again from a pair, so it is left out.
    if (!TrimRight(GetField(record, field::kAccountKey)).empty()) clients.push_back(record);
    return true;
  });
  return clients;
}

// Builds a finder over the given clients with the default region of the calling settings. Problems
// met in loading the settings are collected but not shown here.
calling::DuplicateFinder FinderOf(ContactContext& ctx, const std::vector<std::string>& clients) {
  std::vector<std::string> problems;
  calling::DuplicateFinder finder(
      calling::CallingSettings::Load(
          calling::CallingPaths::Beside(ctx.config.client_file_path).settings, &problems)
          .default_region);
  for (const std::string& c : clients) finder.Add(c);
  return finder;
}

std::vector<calling::DuplicatePair> Undecided(ContactContext& ctx,
                                              std::vector<calling::DuplicatePair> pairs) {
  // Read afresh on each call, so a decision just stored takes effect the next time the pairs are
  // worked out.
  std::set<std::pair<std::string, std::string>> decided;
  calling::ReadDecidedPairs(*ctx.rm, ctx.config.client_file_path, &decided);
  return calling::WithoutDecided(std::move(pairs), decided);
}

// The clients a new client may be, found through the keys instead of a
// walk of the whole file: those whose name begins with its name's first
// word (key 0), those of its zip code (key 2), and those with one of its
// telephone numbers (the calling records, kept in step with every save).
// At most kCandidatesPerKey by each way.
std::vector<std::string> CandidatesFor(ContactContext& ctx, const std::string& image) {
  constexpr int kCandidatesPerKey = 200;
  std::map<std::string, std::string> found;  // by account key
  ctx.rm->EndReadSnapshot();
  RecordFile clients(*ctx.rm);
  if (!clients.Open(ctx.config.client_file_path, OpenMode::kReadOnly).ok()) return {};
  // Starts at the first record at or after `from` and follows the key until the first `match`
  // characters differ or 200 records are read. The first word of "SMITH;JOHN" is SMITH, which also
  // brings in SMITHSON.
  const auto take = [&](int key, const std::string& from, size_t match) {
    RecordStatus st = clients.GreaterOrEqual(key, from);
    for (int n = 0; st.ok() && n < kCandidatesPerKey; ++n, st = clients.Next(key)) {
      const std::string r = clients.record();
      const int field = key == 0 ? field::kName : field::kZip;
      if (UpperAscii(TrimRight(GetField(r, field))).substr(0, match) != from.substr(0, match)) {
        break;
      }
      // Held by account key, so a client met by name, zip code and telephone number is in the
      // result once.
      found[AccountOf(r)] = r;
    }
  };
  const std::string name = UpperAscii(TrimRight(GetField(image, field::kName)));
  const std::string first_word = name.substr(0, name.find_first_of(" ;,."));
  // A single letter would bring in the names that merely start with it, and an empty word would
  // match any name, so neither is looked up.
  if (first_word.size() >= 2) take(0, first_word, first_word.size());
  const std::string zip = TrimRight(GetField(image, field::kZip));
  if (!zip.empty()) take(2, zip, zip.size());
  const calling::CallingPaths paths = calling::CallingPaths::Beside(ctx.config.client_file_path);
  // Asked first because OpenOrMake would otherwise create the calling records just for a look-up.
  if (RecordFileExists(*ctx.rm, paths.side_file)) {
    std::vector<std::string> problems;
    const std::string region = calling::RegionOfClient(
        image, calling::CallingSettings::Load(paths.settings, &problems).default_region);
    calling::CallingFile side(*ctx.rm);
    if (side.OpenOrMake(paths.side_file) == rm::kOk) {
      for (int f : {field::kPhone1, field::kPhone2, field::kPhone3}) {
        const calling::CallingNumber n = calling::NormaliseNumber(GetField(image, f), "", region);
        if (!n.valid) continue;
        for (const std::string& account : side.FindNumber(n.e164)) {
          // This limit is on the whole map, not on one number's finds: the name and zip steps add
          // at most 400 clients, so the numbers can still add 200 before the map passes 600.
          if (found.size() > 3 * kCandidatesPerKey) break;
          // Key 1 is the account key; an account that the client file does not hold is passed
          // over.
          if (clients.Equal(1, account).ok()) found[account] = clients.record();
        }
      }
      side.Close();
    }
  }
  clients.Close();
  std::vector<std::string> out;
  for (auto& [account, record] : found) out.push_back(std::move(record));
  return out;
}

// --- The pair screen ---------------------------------------------------------------

// The value of field `n` as the pair screen shows it: the recall date in
// display form with its time.
std::string Shown(const std::string& image, int n) {
  if (n == field::kRecallDate) {
    const std::string date = TrimRight(GetField(image, n));
    // Without a date the time is not shown either, so ShownFields counts the recall as empty.
    if (date.empty()) return "";
    return RecallDateForDisplay(date) + " " + TrimRight(GetField(image, field::kRecallTime)) +
           TrimRight(GetField(image, field::kRecallAmPm));
  }
  return TrimRight(GetField(image, n));
}

// `at` and `top` are positions in `fields`, not field numbers. The keys in PairScreen may push
// `at` out of range; the loop brings both back before they are used.
struct PairState {
  MergeProposal proposal;
  std::vector<int> fields;  // the fields shown: a value on either side
  int at = 0;               // the field the bar is on
  int top = 0;              // the first field shown
};

std::vector<int> ShownFields(const MergeProposal& p) {
  std::vector<int> fields;
  for (int n = 1; n <= kFieldCount; ++n) {
    // Fields that are chosen together get one row, that of the field whose number is also the
    // group's. A group whose leading field is empty on both sides gets no row.
    if (!ChosenInMerge(n) || MergeGroupOf(n) != n) continue;
    if (Shown(p.keep, n).empty() && Shown(p.gone, n).empty()) continue;
    fields.push_back(n);
  }
  return fields;
}

int CallLineCount(const std::string& image) {
  int count = 0;
  for (int n = kFirstHistoryField; n <= kLastHistoryField; ++n) {
    count += !TrimRight(GetField(image, n)).empty();
  }
  return count;
}

void DrawPair(ContactContext& ctx, const PairState& s, const calling::DuplicatePair& pair,
              const ExchangeFieldNames& names) {
  const MergeProposal& p = s.proposal;
  DrawPanel(ctx, 1, 24, 1, 80, "Merge Two Clients");
  ctx.kit.WriteAt(
      FitWidth("Score " + std::to_string(pair.score) + ": " + calling::ReasonsText(pair), 76), 2, 3,
      kHeadAttr);
  ctx.kit.WriteAt(FitWidth("Field", kLabelWidth), 4, kLabelColumn, kHeadAttr);
  ctx.kit.WriteAt(FitWidth("Stays: " + AccountOf(p.keep), kValueWidth + 1), 4, kStayColumn,
                  kHeadAttr);
  ctx.kit.WriteAt(FitWidth("Goes: " + AccountOf(p.gone), kValueWidth + 1), 4, kGoColumn, kHeadAttr);
  for (int row = 0; row < kFieldRows; ++row) {
    const int i = s.top + row;
    const int r = kFirstFieldRow + row;
    if (i >= static_cast<int>(s.fields.size())) {
      ctx.kit.WriteAt(std::string(76, ' '), r, kLabelColumn, kTextAttr);
      continue;
    }
    const int n = s.fields[static_cast<size_t>(i)];
    // Both sides are drawn from this one choice: the mark and the heading colour go to the value
    // kept. The bar is laid on the label only, so the choice can still be seen on the current row.
    const bool gone = p.side[static_cast<size_t>(n)] == MergeSide::kGone;
    ctx.kit.WriteAt(FitWidth(names.NameOf(n), kLabelWidth), r, kLabelColumn,
                    i == s.at ? kBarAttr : kTextAttr);
    ctx.kit.WriteAt(
        std::string(1, gone ? ' ' : kChosenMark) + FitWidth(Shown(p.keep, n), kValueWidth), r,
        kStayColumn, gone ? kTextAttr : kHeadAttr);
    ctx.kit.WriteAt(
        std::string(1, gone ? kChosenMark : ' ') + FitWidth(Shown(p.gone, n), kValueWidth), r,
        kGoColumn, gone ? kHeadAttr : kTextAttr);
  }
  const int lines = CallLineCount(p.keep) + CallLineCount(p.gone);
  // The record has room for kHistoryLines call lines; the rest are counted for the archive, and
  // that difference cannot fall below 0.
  const int in_record = std::min(lines, kHistoryLines);
  ctx.kit.WriteAt(FitWidth("Call lines: " + std::to_string(CallLineCount(p.keep)) + " + " +
                               std::to_string(CallLineCount(p.gone)) +
                               ", all kept: " + std::to_string(in_record) + " in the record, " +
                               std::to_string(lines - in_record) + " in the history archive",
                           76),
                  22, 3, kTextAttr);
  ctx.kit.WriteAt(
      FitWidth(
          "[\x18][\x19] field  [\x1B][\x1A] value  [S]wap  [M]erge  [N]ot one client  [Esc] back",
          76),
      23, 3, kHeadAttr);
}

// A station whose client file is read only changes nothing here, and says
// so as every save of it does.
bool ReadOnly(ContactContext& ctx) {
  if (!ctx.file->settings().read_only) return false;
  ctx.line.Notice("Read Only - Changes not saved--");
  return true;
}

// True only when the merge was carried out. A read-only file, a No from the user or a failure in
// MergeClients gives false, and PairScreen then stays open with the choices as they were.
bool Merge(ContactContext& ctx, const MergeProposal& p) {
  if (ReadOnly(ctx)) return false;
  const std::string question = "Merge " + NameOf(p.gone) + " into " + NameOf(p.keep) + " (Y/N)? ";
  if (!ctx.line.AskYesNo(FitWidth(question, 79), ctx.data_colour)) {
    ctx.line.ClearMessageLine();
    return false;
  }
  const MergeResult r = MergeClients(*ctx.file, MergePlacesOf(ctx), p, ctx.config.initials);
  if (!r.Done()) {
    ctx.line.Notice(r.status != rm::kOk ? "Not merged (status " + std::to_string(r.status) + ") "
                                        : "Not merged: " + r.refusal + " ");
    return false;
  }
  ctx.line.Notice("Merged: " + std::to_string(r.archived) + " call lines archived, " +
                  std::to_string(r.list_entries) + " list entries moved ");
  return true;
}

}  // namespace

// active_list points into ctx, so the result must not outlive it.
MergePlaces MergePlacesOf(ContactContext& ctx) {
  return MergePlaces{.client_file = ctx.config.client_file_path,
                     .call_list_directory = ctx.calls.directory,
                     .master_list = ctx.calls.master_path,
                     .active_list = &ctx.calls.active};
}

void UndoMergesFromTheHistory(ContactContext& ctx) {
  // The callback keeps a reference to ctx, which must live as long as the callback can run. The
  // places are gathered when an undo runs, so they are the ones in force then and not those at
  // set-up.
  ctx.file->SetMergeUndo([&ctx](std::string_view keep) {
    const MergeResult r = UndoMerge(*ctx.file, MergePlacesOf(ctx), keep);
    return std::make_pair(r.status, r.refusal);
  });
}

// `first` starts as the client that stays. Each turn brings the position into range, draws, reads
// one key and acts on it; Esc, a completed merge and a confirmed "not one client" are the ways
// out.
PairOutcome PairScreen(ContactContext& ctx, const std::string& first, const std::string& second,
                       const calling::DuplicatePair& pair) {
  const ExchangeFieldNames names(ctx.config.fields, &ctx.config.control);
  PairState s;
  s.proposal = ProposeMerge(first, second, ctx.history.get());
  s.fields = ShownFields(s.proposal);
  for (;;) {
    s.at = std::clamp(s.at, 0, std::max(0, static_cast<int>(s.fields.size()) - 1));
    // Scrolls just enough to keep the bar within the 17 rows: with `at` 20 and `top` 0 the range
    // is 4 to 20, so `top` becomes 4 and the bar stands on the last row.
    s.top = std::clamp(s.top, std::max(0, s.at - kFieldRows + 1), s.at);
    DrawPair(ctx, s, pair, names);
    ctx.line.ClearMessageLine();
    const Key k = ctx.keys.ReadKey();
    const int n = s.fields.empty() ? 0 : s.fields[static_cast<size_t>(s.at)];
    // Sets every field of the group, as only its leading field has a row; setting that one alone
    // would split values that belong together between the two clients. With no field shown, n is 0
    // and nothing changes.
    auto choose = [&](MergeSide side) {
      for (int f = 1; f <= kFieldCount; ++f) {
        if (n != 0 && MergeGroupOf(f) == n) s.proposal.side[static_cast<size_t>(f)] = side;
      }
    };
    if (k == Key::Char(kEscChar)) return PairOutcome::kBack;
    if (k == Key::Extended(scan::kUp)) --s.at;
    if (k == Key::Extended(scan::kDown)) ++s.at;
    if (k == Key::Extended(scan::kPgUp)) s.at -= kFieldRows;
    if (k == Key::Extended(scan::kPgDn)) s.at += kFieldRows;
    if (k == Key::Extended(scan::kLeft)) choose(MergeSide::kKeep);
    if (k == Key::Extended(scan::kRight)) choose(MergeSide::kGone);
    if (k.IsExtended()) continue;
    const char c = static_cast<char>(std::toupper(k.ch));
    if (c == ' ') {
      choose(s.proposal.side[static_cast<size_t>(n)] == MergeSide::kGone ? MergeSide::kKeep
                                                                         : MergeSide::kGone);
    } else if (c == 'S') {
      // Proposes anew with the two clients exchanged, so sides picked by hand before the swap are
      // dropped.
      s.proposal = ProposeMerge(s.proposal.gone, s.proposal.keep, ctx.history.get());
      s.fields = ShownFields(s.proposal);
    } else if (c == 'M') {
      if (Merge(ctx, s.proposal)) return PairOutcome::kMerged;
    } else if (c == 'N') {
      if (ReadOnly(ctx)) continue;
      if (!ctx.line.AskYesNo("Not one client: never propose this pair again (Y/N)? ",
                             ctx.data_colour)) {
        continue;
      }
      calling::DuplicateDecisions decisions(*ctx.rm);
      if (decisions.OpenOrMake(calling::DuplicateDecisionsPath(ctx.config.client_file_path)) ==
          rm::kOk) {
        // The accounts are those passed in, not those of the proposal, so an earlier swap makes no
        // difference to the pair recorded.
        decisions.Set(AccountOf(first), AccountOf(second), calling::PairDecision::kNotDuplicate,
                      "20" + ctx.file->Timestamp(), ctx.config.initials);
        decisions.Close();
      }
      return PairOutcome::kNotOneClient;
    }
  }
}

std::vector<calling::DuplicatePair> PossibleDuplicatesOf(ContactContext& ctx,
                                                         const std::string& image) {
  const std::vector<std::string> clients = CandidatesFor(ctx, image);
  return Undecided(ctx, FinderOf(ctx, clients).MatchesOf(image));
}

bool AddDespitePossibleDuplicates(ContactContext& ctx) {
  // The new client is still only in the edit copy, so a record image is built from its fields to
  // compare with the file.
  std::string image = BlankClientRecord();
  for (int n = 1; n <= kFieldCount; ++n)
    SetField(image, n, ctx.file->edit()[static_cast<size_t>(n)]);
  // These are the steps of PossibleDuplicatesOf, done here because the candidates are needed again
  // for their names.
  const std::vector<std::string> candidates = CandidatesFor(ctx, image);
  const std::vector<calling::DuplicatePair> pairs =
      Undecided(ctx, FinderOf(ctx, candidates).MatchesOf(image));
  if (pairs.empty()) return true;
  std::map<std::string, std::string> names;
  for (const std::string& c : candidates) names[AccountOf(c)] = NameOf(c);
  // Below the name and the telephone numbers the person has just typed.
  constexpr int kTop = 16, kShown = 3;
  const int shown = std::min<int>(kShown, static_cast<int>(pairs.size()));
  // Two rows a pair plus the frame: three pairs reach from row 16 to row 23, one pair to row 19.
  const int bottom = kTop + 2 * shown + 1;
  KeptCells under(ctx.video, kTop, bottom, 2, 79);
  DrawPanel(ctx, kTop, bottom, 2, 79, "This client may be in the file already");
  for (int i = 0; i < shown; ++i) {
    const calling::DuplicatePair& p = pairs[static_cast<size_t>(i)];
    ctx.kit.WriteAt(
        FitWidth(p.first + "  " + names[p.first] + "  (score " + std::to_string(p.score) + ")", 74),
        kTop + 1 + 2 * i, 4, kHeadAttr);
    ctx.kit.WriteAt(FitWidth(calling::ReasonsText(p), 74), kTop + 2 + 2 * i, 4, kTextAttr);
  }
  const bool go_on = ctx.line.AskYesNo("Add it anyway (Y/N)? ", ctx.data_colour);
  ctx.line.ClearMessageLine();
  return go_on;
}

void DuplicatesScreen(ContactContext& ctx) {
  KeptCells screen(ctx.video, 1, 25, 1, 80);
  int page = 0, item = 1;
  for (;;) {
    // The file is walked again on every turn, page turns included, since a merge or a decision in
    // PairScreen changes the pairs.
    const std::vector<std::string> clients = AllClients(ctx);
    std::map<std::string, std::string> images;
    for (const std::string& c : clients) images[AccountOf(c)] = c;
    const std::vector<calling::DuplicatePair> pairs =
        Undecided(ctx, FinderOf(ctx, clients).Pairs());
    if (pairs.empty()) {
      ctx.line.Notice("No clients that may be one client entered twice ");
      return;
    }
    // Rounds up: 19 pairs give 37 / 19 = 1 page, 20 pairs give 38 / 19 = 2.
    const int pages = (static_cast<int>(pairs.size()) + kPairsPerPage - 1) / kPairsPerPage;
    // `page` can be out of range after a page key at either end, or when the last pair of the last
    // page has gone.
    page = std::clamp(page, 0, pages - 1);
    const int first = page * kPairsPerPage;
    const int count = std::min<int>(kPairsPerPage, static_cast<int>(pairs.size()) - first);
    DrawPanel(ctx, 1, 24, 1, 80, "Possible Duplicates");
    ctx.kit.WriteAt(
        FitWidth(std::to_string(pairs.size()) + (pairs.size() == 1 ? " pair" : " pairs") +
                     ", page " + std::to_string(page + 1) + " of " + std::to_string(pages),
                 40),
        2, kScoreColumn, kTextAttr);
    ctx.kit.WriteAt("Score", 3, kScoreColumn - 1, kHeadAttr);
    ctx.kit.WriteAt("First client", 3, kFirstColumn, kHeadAttr);
    ctx.kit.WriteAt("Second client", 3, kSecondColumn, kHeadAttr);
    ctx.kit.WriteAt("Reasons", 3, kReasonsColumn, kHeadAttr);
    for (int i = 0; i < count; ++i) {
      const calling::DuplicatePair& p = pairs[static_cast<size_t>(first + i)];
      const int r = kFirstPairRow + i;
      std::string row = FitWidth(std::to_string(p.score), kFirstColumn - kScoreColumn) +
                        FitWidth(NameOf(images[p.first]), kNameWidth) + " " +
                        FitWidth(NameOf(images[p.second]), kNameWidth) + " " +
                        FitWidth(calling::ReasonsText(p), kReasonsWidth);
      ctx.kit.WriteAt(row, r, kScoreColumn, kTextAttr);
    }
    ctx.kit.WriteAt(FitWidth("[\x18][\x19] pair  [Enter] side by side  [PgUp][PgDn] page  "
                             "[Esc] back",
                             76),
                    23, 3, kHeadAttr);
    ctx.line.ClearMessageLine();
    const PickListLayout layout = {.items = count,
                                   .current_attr = kBarAttr,
                                   .other_attr = kTextAttr,
                                   .column = kScoreColumn,
                                   .base_row = kFirstPairRow - 2,
                                   .letters = "",
                                   .width = 76,
                                   .paged = true};
    const PickResult r = RunPickList(ctx.station, layout, item);
    item = r.item;
    if (r.Escaped()) return;
    if (r.Paged() != 0) {
      page += r.Paged();
      item = 1;
      continue;
    }
    // r.item counts from 1 within the page: on the second page `first` is 19, so item 3 is index
    // 21.
    const calling::DuplicatePair& p = pairs[static_cast<size_t>(first + r.item - 1)];
    // The outcome is not needed, as the next turn works out the list again: a pair that was merged
    // or recorded as not one client is then gone, and one left with Esc is still there.
    PairScreen(ctx, images[p.first], images[p.second], p);
  }
}

}  // namespace orv
