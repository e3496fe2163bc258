// The change history of the clients, written by every store through the
// client file: stations in processes of their own, an import and its undo,
// on both stores.

#include "client/clienthistory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "client/clientfile.h"
#include "client/clientstorerun.h"
#include "client/historyundo.h"
#include "contact/clientmerge.h"
#include "contact/searchconditions.h"
#include "exchange/clientexchange.h"
#include "exchange/demodata.h"
#include "exchange/importjournal.h"
#include "formats/text.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

class QuietUi : public ClientFileUi {
 public:
  void ClearMessageLine() override {}
  void ShowMessage(std::string_view text) override { shown += text; }
  Key WaitKey() override { return Key::Char(' '); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
  std::string shown;
};

// One station: a record manager, the client file and its history.
struct Station {
  Station(const std::string& path, const RecordManager::Options& options, Clock& clock,
          const std::string& initials)
      : rm(options),
        file(rm, ui, clock, ClientFileSettings{.path = path}),
        history(rm, ClientHistoryPath(path), initials, [this] { return file.Timestamp(); }) {
    file.SetHistory(&history);
  }
  RecordManager rm;
  QuietUi ui;
  ClientFile file;
  ClientHistory history;
};

// One field change as the test expects to find it: "account|initials|source|field|before|after".
std::string Entry(const std::string& account, const std::string& initials, std::string_view source,
                  const HistoryField& f) {
  return account + "|" + initials + "|" + std::string(source) + "|" + std::to_string(f.field) +
         "|" + f.before + "|" + f.after;
}

// Runs `run(0)` to `run(n - 1)` in processes of their own, started
// together; what each returns ("" when all went well), "crashed" for one
// that did not end by itself.
std::vector<std::string> RunProcesses(int n, const std::function<std::string(int)>& run,
                                      const TempDir& dir) {
  int gate[2];
  if (::pipe(gate) != 0) return std::vector<std::string>(n, "no pipe");
  std::vector<pid_t> children;
  for (int me = 0; me < n; ++me) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      const std::string error = run(me);
      std::ofstream(dir.Path("process" + std::to_string(me))) << error;
      ::_exit(error.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<std::string> out;
  for (int me = 0; me < n; ++me) {
    int status = 0;
    ::waitpid(children[static_cast<size_t>(me)], &status, 0);
    const auto text = ReadTextLines(dir.Path("process" + std::to_string(me)));
    const bool ended = WIFEXITED(status) && text;
    out.push_back(!ended ? "crashed" : text->empty() ? "" : (*text)[0]);
  }
  return out;
}

std::string Account(int c) { return "D00000" + std::to_string(c); }

class ClientHistoryTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    path_ = dir_.Path("CLIENTS.BTR");
    RecordManager rm(options());
    ASSERT_EQ(MakeDemoFile(rm, path_, kClients), rm::kOk);
  }
  static constexpr int kClients = 6;
  TempDir dir_;
  std::string path_;
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2027, 1, 2, 9, 30, 0});
};

// Three stations change the same six clients at once, each its own field,
// while their saves meet in the merge; the first saves of all three find
// the history missing and make it at the same moment; then an import updates one client
// and adds another. Every client's history holds exactly the changes made
// to it: each station's in the order it made them, with the value before
// and after, who and through what.
TEST_P(ClientHistoryTest, EveryStoreOfEveryStationIsInItsClientsHistoryOnce) {
  constexpr int kStations = 3, kRounds = 8;
  constexpr int kFields[kStations] = {4, 8, 23};
  // What each client held before the stations started.
  std::map<std::string, std::array<std::string, kStations>> start;
  {
    Station s(path_, options(), *clock_, "TST");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    for (int c = 1; c <= kClients; ++c) {
      ASSERT_EQ(s.file.ReadByAccount(Account(c)), rm::kOk);
      for (int me = 0; me < kStations; ++me) {
        start[Account(c)][me] = TrimRight(GetField(s.file.record(), kFields[me]));
      }
    }
    s.file.Close();
  }
  auto run = [&](int me) -> std::string {
    const std::string initials = "S" + std::to_string(me);
    Station s(path_, options(), *clock_, initials);
    if (s.file.Open() != rm::kOk) return "open failed";
    std::ofstream log(dir_.Path("expected" + std::to_string(me)));
    std::map<std::string, std::string> mine;
    for (int i = 0; i < kRounds; ++i) {
      const std::string account = Account(1 + (i * 5 + me) % kClients);
      s.rm.EndReadSnapshot();
      if (s.file.ReadByAccount(account) != rm::kOk) return "read failed";
      s.file.LoadEditCopy();
      const std::string value = initials + "-" + std::to_string(i);
      s.file.edit()[kFields[me]] = value;
      ::usleep(300);  // the others save meanwhile
      if (const int st = s.file.SaveEdited(); st != rm::kOk) {
        return "status " + std::to_string(st) + " " + s.ui.shown;
      }
      if (!s.ui.shown.empty()) return s.ui.shown;
      const std::string before = mine.count(account) ? mine[account] : start[account][me];
      log << Entry(account, initials, change_source::kScreen, {kFields[me], before, value}) << "\n";
      mine[account] = value;
    }
    s.file.Close();
    return "";
  };
  const std::vector<std::string> errors = RunProcesses(kStations, run, dir_);
  for (int me = 0; me < kStations; ++me) EXPECT_EQ(errors[me], "") << "station " << me;

  // The import: client 1 gets a type, a new client comes in.
  {
    Station s(path_, options(), *clock_, "IMP");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    ImportOptions options;
    options.journal_path = dir_.Path("IMPORT.JNL");
    const std::vector<IncomingClient> rows = {{2, {{12, Account(1)}, {14, "Imported"}}, "", {}},
                                              {3, {{1, "New Client"}, {12, "N-1"}}, "", {}}};
    const ImportOutcome r = ImportClients(s.rm, s.file, rows, options);
    ASSERT_EQ(r.status, rm::kOk) << r.stopped;
    ASSERT_EQ(r.created + r.updated, 2);
    s.file.Close();
  }

  std::map<std::string, std::vector<std::string>> expected;  // per account, oldest first
  for (int me = 0; me < kStations; ++me) {
    const auto lines = ReadTextLines(dir_.Path("expected" + std::to_string(me)));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), static_cast<size_t>(kRounds));
    for (const std::string& line : *lines) expected[line.substr(0, 7)].push_back(line);
  }
  RecordManager rm(options());
  ClientHistory history(rm, ClientHistoryPath(path_), "", [] { return std::string(); });
  int total = 0;
  for (int c = 1; c <= kClients; ++c) {
    std::vector<ClientChange> changes;
    ASSERT_EQ(history.Read(Account(c), &changes), rm::kOk);
    std::vector<std::string> found;  // oldest first
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      EXPECT_EQ(it->account, Account(c));
      EXPECT_EQ(it->kind, ChangeKind::kChanged);
      EXPECT_EQ(it->time, "270102093000");
      for (const HistoryField& f : it->fields) {
        found.push_back(Entry(it->account, it->initials, it->source, f));
      }
    }
    std::vector<std::string> want = expected[Account(c)];
    if (c == 1) {
      ASSERT_FALSE(found.empty());
      EXPECT_EQ(found.back().substr(0, found.back().find('|', 12)), Account(1) + "|IMP|import");
      EXPECT_NE(found.back().find("|14|"), std::string::npos) << found.back();
      EXPECT_TRUE(found.back().ends_with("|Imported")) << found.back();
      found.pop_back();
    }
    // Each station's changes in its own order; the stations' interleaved
    // as they happened to commit.
    for (int me = 0; me < kStations; ++me) {
      const std::string who = "|S" + std::to_string(me) + "|";
      std::vector<std::string> mine_found, mine_want;
      for (const auto& e : found)
        if (e.find(who) != std::string::npos) mine_found.push_back(e);
      for (const auto& e : want)
        if (e.find(who) != std::string::npos) mine_want.push_back(e);
      EXPECT_EQ(mine_found, mine_want) << Account(c) << " station " << me;
    }
    EXPECT_EQ(found.size(), want.size()) << Account(c);
    total += static_cast<int>(found.size());
  }
  EXPECT_EQ(total, kStations * kRounds);

  // The added client: one change with its fields, nothing before.
  std::string added;
  ForEachClient(rm, path_, [&](const std::string& record) {
    if (TrimRight(GetField(record, field::kName)) == "New Client") {
      added = TrimRight(GetField(record, field::kAccountKey));
    }
    return true;
  });
  ASSERT_FALSE(added.empty());
  std::vector<ClientChange> changes;
  ASSERT_EQ(history.Read(added, &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, ChangeKind::kAdded);
  EXPECT_EQ(changes[0].source, "import");
  std::map<int, std::string> values;
  for (const HistoryField& f : changes[0].fields) {
    EXPECT_EQ(f.before, "") << f.field;
    values[f.field] = f.after;
  }
  EXPECT_EQ(values[field::kName], "New Client");
  EXPECT_EQ(values[field::kAccountNumber], "N-1");
}

// One change of a client as the test expects to find it, every field of
// it: "account|time|initials|source|kind|field|before|after".
std::string Line(const std::string& account, const std::string& time, const std::string& initials,
                 std::string_view source, ChangeKind kind, const HistoryField& f) {
  return account + "|" + time + "|" + initials + "|" + std::string(source) + "|" +
         std::to_string(static_cast<int>(kind)) + "|" + std::to_string(f.field) + "|" + f.before +
         "|" + f.after;
}

// The search's global Replace of field `n` with `text` over `accounts`,
// the way the search stores it: the clients of a batch read and kept with
// the file open to the others, then stored in one transaction of
// `batch`, each meeting and merging what another station saved since.
std::string GlobalReplace(ClientFile& file, RecordManager& rm,
                          const std::vector<std::string>& accounts, int n, const std::string& text,
                          long long batch) {
  const ChangeSourceScope source(file, change_source::kGlobalChange);
  ClientStoreRun run(file, rm, batch);
  const GlobalChange change{.action = ChangeAction::kReplace, .a = n, .text = text};
  for (size_t at = 0; at < accounts.size();) {
    std::vector<RecordManager::CurrentRecord> kept;
    for (; at < accounts.size() && static_cast<long long>(kept.size()) < batch; ++at) {
      rm.EndReadSnapshot();
      if (file.ReadByAccount(accounts[at]) != rm::kOk) return "read failed " + accounts[at];
      kept.emplace_back();
      if (!file.KeepShown(&kept.back())) return "not kept " + accounts[at];
    }
    if (const int st = run.Begin(); st != rm::kOk) return "begin " + std::to_string(st);
    for (const RecordManager::CurrentRecord& k : kept) {
      if (file.ShowKept(k) != rm::kOk) return "not shown";
      file.LoadEditCopy();
      if (ApplyGlobalChange(change, false, file.edit()) != ChangeOutcome::kStore) return "no store";
      if (const int st = file.StoreEdited(site::kSaveEdited, false); st != rm::kOk) {
        return "store " + std::to_string(st);
      }
      if (const int st = run.Stored(); st != rm::kOk) return "batch " + std::to_string(st);
    }
    if (const int st = run.EndBatch(); st != rm::kOk) return "end batch " + std::to_string(st);
  }
  return "";
}

// About a thousand saves of three stations over two dozen clients, each
// station its own field and its own clock, while a global change of the
// type walks them all in small batches; then two of the clients are
// merged. Every client's history holds exactly its changes, each with who,
// when, through what and the values before and after: the stations' in
// the order each made them, the global change's one, and on the two
// merged clients the merge's change of the survivor and deletion of the
// other.
TEST_P(ClientHistoryTest, AThousandChangesOfStationsAGlobalChangeAndAMergeAreEachInTheHistory) {
  constexpr int kMany = 24, kStations = 3, kRounds = 333, kBatch = 5;
  constexpr int kFields[kStations] = {4, 8, 23};
  const auto account = [](int c) { return "D" + ZeroPad(c, 6); };
  {
    RecordManager rm(options());
    ASSERT_EQ(rm.Remove(path_), rm::kOk);
    ASSERT_EQ(rm.Remove(ClientHistoryPath(path_)), rm::kOk);
    ASSERT_EQ(MakeDemoFile(rm, path_, kMany), rm::kOk);
  }
  std::vector<std::string> accounts;
  std::map<std::string, std::map<int, std::string>> now;  // what each client holds, kept along
  {
    Station s(path_, options(), *clock_, "TST");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    for (int c = 1; c <= kMany; ++c) {
      accounts.push_back(account(c));
      ASSERT_EQ(s.file.ReadByAccount(account(c)), rm::kOk);
      for (const int n : {4, 8, 23, 14}) {
        now[account(c)][n] = TrimRight(GetField(s.file.record(), n));
      }
      ASSERT_NE(now[account(c)][14], "GLOBAL TYPE");
    }
    s.file.Close();
  }
  const auto log_path = [&](int me) { return dir_.Path("expected" + std::to_string(me)); };
  auto run = [&](int me) -> std::string {
    std::ofstream log(log_path(me));
    if (me == kStations) {  // the global change
      // It starts once the first station is well on, to meet the
      // stations' saves in its batches.
      for (int tries = 0; tries < 20000; ++tries) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(log_path(0), ec);
        if (!ec && size >= 100 * 40) break;
        ::usleep(200);
      }
      const auto clock = MakeFixedClock(DateTime{2027, 1, 2, 11, 0, 0});
      Station s(path_, options(), *clock, "GLB");
      if (s.file.Open() != rm::kOk) return "open failed";
      const std::string error = GlobalReplace(s.file, s.rm, accounts, 14, "GLOBAL TYPE", kBatch);
      for (const std::string& a : accounts) {
        log << Line(a, s.file.Timestamp(), "GLB", change_source::kGlobalChange,
                    ChangeKind::kChanged, {14, now[a][14], "GLOBAL TYPE"})
            << "\n";
      }
      return error;
    }
    const std::string initials = "S" + std::to_string(me);
    const auto clock = MakeFixedClock(DateTime{2027, 1, 2, 10, 0, 0});
    Station s(path_, options(), *clock, initials);
    if (s.file.Open() != rm::kOk) return "open failed";
    for (int i = 0; i < kRounds; ++i) {
      clock->Advance(1);
      const std::string a = account(1 + (i * 5 + me * 7) % kMany);
      s.rm.EndReadSnapshot();
      if (s.file.ReadByAccount(a) != rm::kOk) return "read failed";
      s.file.LoadEditCopy();
      const std::string value = initials + "-" + std::to_string(i);
      s.file.edit()[kFields[me]] = value;
      if (const int st = s.file.SaveEdited(); st != rm::kOk) {
        return "status " + std::to_string(st) + " " + s.ui.shown;
      }
      if (!s.ui.shown.empty()) return s.ui.shown;
      std::string& before = now[a][kFields[me]];
      log << Line(a, s.file.Timestamp(), initials, change_source::kScreen, ChangeKind::kChanged,
                  {kFields[me], before, value})
          << "\n"
          << std::flush;
      before = value;
    }
    s.file.Close();
    return "";
  };
  const std::vector<std::string> errors = RunProcesses(kStations + 1, run, dir_);
  EXPECT_EQ(errors, std::vector<std::string>(kStations + 1, ""));

  // What each process logged, per client, oldest first; and what the
  // clients hold at the end of it (the processes kept it in copies of
  // their own).
  std::map<std::string, std::vector<std::string>> expected;
  size_t logged = 0;
  for (int me = 0; me <= kStations; ++me) {
    const auto lines = ReadTextLines(log_path(me));
    ASSERT_TRUE(lines);
    logged += lines->size();
    for (const std::string& line : *lines) {
      expected[line.substr(0, 7)].push_back(line);
      // Each field has one writer: its newest logged value is the client's.
      std::vector<std::string> cells;
      std::istringstream in(line + "|");
      for (std::string p; std::getline(in, p, '|');) cells.push_back(p);
      ASSERT_EQ(cells.size(), 8u) << line;
      now[cells[0]][std::stoi(cells[5])] = cells[7];
    }
  }
  ASSERT_EQ(logged, static_cast<size_t>(kStations * kRounds + kMany));

  // The merge of client 2 into client 1: the type and field 4 from the
  // one merged away, the rest the survivor's own.
  const std::string keep = account(1), gone = account(2);
  {
    const auto clock = MakeFixedClock(DateTime{2027, 1, 2, 12, 0, 0});
    Station s(path_, options(), *clock, "MRG");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    std::string keep_image, gone_image;
    ASSERT_EQ(s.file.ReadByAccount(keep), rm::kOk);
    keep_image = s.file.record();
    ASSERT_EQ(s.file.ReadByAccount(gone), rm::kOk);
    gone_image = s.file.record();
    MergeProposal p = ProposeMerge(keep_image, gone_image, &s.history);
    for (int n = 1; n <= kFieldCount; ++n) {
      if (ChosenInMerge(n)) p.side[static_cast<size_t>(n)] = MergeSide::kKeep;
    }
    p.side[4] = MergeSide::kGone;
    const MergePlaces places{.client_file = path_};
    const MergeResult r = MergeClients(s.file, places, p, "MRG");
    ASSERT_TRUE(r.Done()) << r.status << " " << r.refusal;
    const std::string time = s.file.Timestamp();
    // The survivor's change: field 4 from the other client, and the call
    // lines of both in date order where they differ from its own.
    const HistoryField four{4, TrimRight(GetField(keep_image, 4)),
                            TrimRight(GetField(gone_image, 4))};
    ASSERT_EQ(four.before, now[keep][4]) << "the survivor as the stations left it";
    ASSERT_EQ(four.after, now[gone][4]);
    ASSERT_NE(four.before, four.after);
    bool four_seen = false;
    for (const HistoryField& f : FieldDifferences(keep_image, r.survivor)) {
      EXPECT_TRUE(f.field == 4 ||
                  (f.field >= kFirstHistoryField && f.field < kFirstHistoryField + kHistoryLines))
          << "field " << f.field << " was not chosen from the other client";
      four_seen = four_seen || (f.field == 4 && f.before == four.before && f.after == four.after);
      expected[keep].push_back(
          Line(keep, time, "MRG", change_source::kMerge, ChangeKind::kChanged, f));
    }
    EXPECT_TRUE(four_seen);
    // The client merged away: deleted with every field it held.
    int held = 0;
    for (int n = 1; n <= kFieldCount; ++n) {
      if (n == field::kSearchValue || !Field(n).Stored()) continue;
      const std::string value = TrimRight(GetField(gone_image, n));
      if (value.empty()) continue;
      ++held;
      expected[gone].push_back(
          Line(gone, time, "MRG", change_source::kMerge, ChangeKind::kDeleted, {n, value, ""}));
    }
    EXPECT_GT(held, 10);
    s.file.Close();
  }

  RecordManager rm(options());
  ClientHistory history(rm, ClientHistoryPath(path_), "", [] { return std::string(); });
  size_t total = 0;
  for (const std::string& a : accounts) {
    std::vector<ClientChange> changes;
    ASSERT_EQ(history.Read(a, &changes), rm::kOk);
    std::vector<std::string> found;  // oldest first
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
      EXPECT_EQ(it->account, a);
      for (const HistoryField& f : it->fields) {
        found.push_back(Line(it->account, it->time, it->initials, it->source, it->kind, f));
      }
    }
    const std::vector<std::string>& want = expected[a];
    // Each writer's changes in its own order (the stations' and the global
    // change's interleave as they happened to commit); the merge last.
    for (const std::string who : {"|S0|", "|S1|", "|S2|", "|GLB|", "|MRG|"}) {
      std::vector<std::string> mine_found, mine_want;
      for (const auto& e : found)
        if (e.find(who) != std::string::npos) mine_found.push_back(e);
      for (const auto& e : want)
        if (e.find(who) != std::string::npos) mine_want.push_back(e);
      EXPECT_EQ(mine_found, mine_want) << a << " " << who;
    }
    EXPECT_EQ(found.size(), want.size()) << a;
    if (a == keep || a == gone) {
      ASSERT_FALSE(changes.empty());
      EXPECT_EQ(changes.front().source, "merge") << a;
      EXPECT_EQ(changes.front().kind, a == gone ? ChangeKind::kDeleted : ChangeKind::kChanged);
    }
    total += found.size();
  }
  size_t want_total = 0;
  for (const auto& [a, lines] : expected) want_total += lines.size();
  EXPECT_EQ(total, want_total);
}

// The undo of an import is a change of its own: the updated client goes
// back, the added one is deleted with its last image.
TEST_P(ClientHistoryTest, AnImportsUndoIsInTheHistoryWithTheDeletedClientsLastImage) {
  Station s(path_, options(), *clock_, "IMP");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  ImportOptions options;
  options.journal_path = dir_.Path("IMPORT.JNL");
  const std::vector<IncomingClient> rows = {{2, {{12, Account(2)}, {23, "Undone City"}}, "", {}},
                                            {3, {{1, "Gone Client"}, {12, "G-1"}}, "", {}}};
  const ImportOutcome r = ImportClients(s.rm, s.file, rows, options);
  ASSERT_EQ(r.status, rm::kOk) << r.stopped;
  s.file.Close();
  std::string error;
  const auto journal = ReadImportJournal(options.journal_path, &error);
  ASSERT_TRUE(journal) << error;
  ClientHistory undo_history(s.rm, ClientHistoryPath(path_), "UND",
                             [] { return std::string("270102100000"); });
  const UndoOutcome u = UndoImport(s.rm, *journal, &undo_history);
  ASSERT_EQ(u.status, rm::kOk);
  ASSERT_EQ(u.restored + u.removed, 2);

  std::vector<ClientChange> changes;
  ASSERT_EQ(undo_history.Read(Account(2), &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].source, "import undo");
  EXPECT_EQ(changes[0].initials, "UND");
  ASSERT_EQ(changes[0].fields.size(), 1u);
  EXPECT_EQ(changes[0].fields[0].field, 23);
  EXPECT_EQ(changes[0].fields[0].before, "Undone City");
  EXPECT_EQ(changes[0].fields[0].after, changes[1].fields[0].before);
  EXPECT_EQ(changes[1].source, "import");

  std::string gone;
  for (const JournalEntry& e : journal->entries) {
    if (e.created) gone = e.account;
  }
  ASSERT_EQ(undo_history.Read(gone, &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, ChangeKind::kDeleted);
  EXPECT_EQ(changes[1].kind, ChangeKind::kAdded);
  // The deletion holds every field the addition gave it.
  ASSERT_EQ(changes[0].fields.size(), changes[1].fields.size());
  for (size_t i = 0; i < changes[0].fields.size(); ++i) {
    EXPECT_EQ(changes[0].fields[i].before, changes[1].fields[i].after);
    EXPECT_EQ(changes[0].fields[i].after, "");
  }
}

// Sets fields of one client through the client file, as a station saves
// it.
void Change(Station& s, const std::string& account, std::vector<std::pair<int, std::string>> v) {
  s.rm.EndReadSnapshot();
  ASSERT_EQ(s.file.ReadByAccount(account), rm::kOk);
  s.file.LoadEditCopy();
  for (const auto& [n, value] : v) s.file.edit()[n] = value;
  ASSERT_EQ(s.file.SaveEdited(), rm::kOk);
}

std::string Stored(Station& s, const std::string& account, int n) {
  s.rm.EndReadSnapshot();
  if (s.file.ReadByAccount(account) != rm::kOk) return "(gone)";
  return TrimRight(GetField(s.file.record(), n));
}

// An undo puts back the old values of its change only: a later change of
// another field stays; the undo is the newest change, from "undo". A
// change whose field has changed since is refused, naming the later one.
TEST_P(ClientHistoryTest, AnUndoPutsBackItsFieldsAndIsRefusedWhenOneChangedSince) {
  Station s(path_, options(), *clock_, "JD");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const std::string a = Account(3);
  const std::string type = Stored(s, a, 14), city = Stored(s, a, 23);
  // Numbers count from the oldest change.
  Change(s, a, {{14, "Lead"}, {23, "Undo City"}});  // change 1
  Change(s, a, {{8, "Other Field"}});               // 2
  Change(s, a, {{23, "Later City"}});               // 3

  UndoChangeResult r = UndoChange(s.file, a, 1);
  EXPECT_EQ(r.status, rm::kOk);
  EXPECT_EQ(r.refusal,
            "field 23 has changed since: 3 01/02/27 09:30:00 JD screen: changed, "
            "23: \"Undo City\" -> \"Later City\"");
  EXPECT_EQ(Stored(s, a, 14), "Lead") << "a refused undo changes nothing";

  r = UndoChange(s.file, a, 2);
  ASSERT_TRUE(r.Done()) << r.refusal << " " << r.status;
  EXPECT_EQ(Stored(s, a, 8), "");
  EXPECT_EQ(Stored(s, a, 23), "Later City");
  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(a, &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].source, "undo");
  ASSERT_EQ(changes[0].fields.size(), 1u);
  EXPECT_EQ(FieldChangeText(changes[0].fields[0]), "08: \"Other Field\" -> \"\"");

  // Once the later change is undone too, the first one can go.
  ASSERT_TRUE(UndoChange(s.file, a, 3).Done());  // "Later City" back to "Undo City"
  r = UndoChange(s.file, a, 1);
  ASSERT_TRUE(r.Done()) << r.refusal;
  EXPECT_EQ(Stored(s, a, 14), type);
  EXPECT_EQ(Stored(s, a, 23), city);
  EXPECT_EQ(UndoChange(s.file, a, 9).refusal, "client " + a + " has no change 9 (it has 6)");
}

// A deleted client comes back whole from its last image, under its
// account key; undoing that addition deletes it again, refused while a
// field holds something the addition did not write.
TEST_P(ClientHistoryTest, ADeletedClientComesBackWithItsLastImage) {
  Station s(path_, options(), *clock_, "JD");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const std::string a = Account(4);
  const std::string type = Stored(s, a, 14);
  Change(s, a, {{field::kRecallDate, "03/15/27"}, {70, "a memo line"}});
  ASSERT_EQ(s.file.ReadByAccount(a), rm::kOk);
  const std::string image = s.file.record();
  ASSERT_EQ(s.file.DeleteShown(), rm::kOk);
  EXPECT_EQ(Stored(s, a, field::kName), "(gone)");

  UndoChangeResult r = UndoChange(s.file, a, 2);  // the deletion
  ASSERT_TRUE(r.Done()) << r.refusal << " " << r.status;
  ASSERT_EQ(s.file.ReadByAccount(a), rm::kOk);
  for (int n = 1; n <= kFieldCount; ++n) {
    if (n != field::kSearchValue) EXPECT_EQ(GetField(s.file.record(), n), GetField(image, n)) << n;
  }
  EXPECT_EQ(HistoryCount(s.file.record()), HistoryCount(image));
  EXPECT_EQ(UndoChange(s.file, a, 2).refusal, "a client with account key " + a + " is in the file");

  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(a, &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].kind, ChangeKind::kAdded);
  EXPECT_EQ(changes[0].source, "undo");
  Change(s, a, {{14, "Changed"}});  // change 4
  EXPECT_EQ(UndoChange(s.file, a, 3).refusal,
            "field 14 has changed since: 4 01/02/27 09:30:00 JD screen: changed, 14: \"" + type +
                "\" -> \"Changed\"");
  ASSERT_TRUE(UndoChange(s.file, a, 4).Done());
  ASSERT_TRUE(UndoChange(s.file, a, 3).Done()) << "the addition, with nothing changed since";
  EXPECT_EQ(Stored(s, a, field::kName), "(gone)");
}

// Two stations undo the same change at the same moment: the field gets
// its old value once, and the history holds one undo.
TEST_P(ClientHistoryTest, TwoStationsUndoingOneChangeAtOnceUndoItOnce) {
  const std::string a = Account(5);
  std::string before;
  {
    Station s(path_, options(), *clock_, "JD");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    before = Stored(s, a, 14);
    Change(s, a, {{14, "Twice"}});
  }
  const std::vector<std::string> errors = RunProcesses(
      2,
      [&](int me) -> std::string {
        Station s(path_, options(), *clock_, "S" + std::to_string(me));
        if (s.file.Open() != rm::kOk) return "open failed";
        const UndoChangeResult r = UndoChange(s.file, a, 1);
        if (r.status != rm::kOk) return "status " + std::to_string(r.status);
        // The slower one finds the undo done, or meets it in the merge.
        if (!r.Done() && r.refusal.find("has changed since") == std::string::npos) {
          return r.refusal;
        }
        return "";
      },
      dir_);
  EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
  Station s(path_, options(), *clock_, "JD");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  EXPECT_EQ(Stored(s, a, 14), before);
  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(a, &changes), rm::kOk);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].source, "undo");
}

// Three stations delete two clients each at the same moment; the list of
// deletions then holds all six, whole, newest first, as many as asked;
// two stations restoring the same client at once bring it back once.
TEST_P(ClientHistoryTest, DeletionsOfSeveralStationsAreListedAndRestoredOnce) {
  std::vector<std::string> names(kClients + 1);
  {
    Station s(path_, options(), *clock_, "JD");
    ASSERT_EQ(s.file.Open(), rm::kOk);
    for (int c = 1; c <= kClients; ++c) names[static_cast<size_t>(c)] = Stored(s, Account(c), 1);
  }
  const std::vector<std::string> deleted = RunProcesses(
      3,
      [&](int me) -> std::string {
        Station s(path_, options(), *clock_, "S" + std::to_string(me));
        if (s.file.Open() != rm::kOk) return "open failed";
        for (const int c : {me + 1, me + 4}) {
          if (s.file.ReadByAccount(Account(c)) != rm::kOk) return "read failed";
          if (const int st = s.file.DeleteShown(); st != rm::kOk) {
            return "delete failed " + std::to_string(st);
          }
        }
        return "";
      },
      dir_);
  EXPECT_EQ(deleted, (std::vector<std::string>{"", "", ""}));

  Station s(path_, options(), *clock_, "JD");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  std::vector<ClientChange> all;
  ASSERT_EQ(s.history.ReadDeletions(100, &all), rm::kOk);
  ASSERT_EQ(all.size(), 6u);
  std::set<std::string> accounts;
  for (const ClientChange& d : all) {
    EXPECT_EQ(d.kind, ChangeKind::kDeleted);
    accounts.insert(d.account);
    // The whole last image: the name, and the account key among its fields.
    const int c = std::stoi(d.account.substr(Account(0).size() - 1));
    bool name = false, key = false;
    for (const HistoryField& f : d.fields) {
      name = name || (f.field == 1 && f.before == names[static_cast<size_t>(c)]);
      key = key || (f.field == field::kAccountKey && f.before == d.account);
    }
    EXPECT_TRUE(name && key) << d.account;
  }
  EXPECT_EQ(accounts.size(), 6u);
  std::vector<ClientChange> newest;
  ASSERT_EQ(s.history.ReadDeletions(2, &newest), rm::kOk);
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(newest[0].account, all[0].account);
  EXPECT_EQ(newest[1].account, all[1].account);

  const std::string a = Account(2);
  const std::vector<std::string> restored = RunProcesses(
      2,
      [&](int me) -> std::string {
        Station t(path_, options(), *clock_, "R" + std::to_string(me));
        if (t.file.Open() != rm::kOk) return "open failed";
        const UndoChangeResult r = UndoChange(t.file, a, 1);
        if (r.status != rm::kOk) return "status " + std::to_string(r.status);
        return r.Done() ? "restored" : r.refusal;
      },
      dir_);
  std::vector<std::string> sorted = restored;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a client with account key " + a + " is in the file",
                                              "restored"}));
  EXPECT_EQ(Stored(s, a, 1), names[2]);
  // Once: no second copy under a fresh key.
  RecordManager rm(options());
  RecordFile file(rm);
  ASSERT_TRUE(file.Open(path_, OpenMode::kReadOnly).ok());
  long long clients = -1;
  ASSERT_TRUE(file.Count(&clients).ok());
  EXPECT_EQ(clients, kClients - 6 + 1);
}

// A client whose account key changed keeps its history: the changes
// filed under the old key, up to the change of key, are among its own, down
// a chain of keys; the old key's later changes (another client's) are not.
// A chain that comes back to a key it left ends, each change once. An
// undo of a change from before the key changed works on the client as it
// is now.
TEST_P(ClientHistoryTest, AChangedAccountKeyKeepsTheChangesOfTheKeysBefore) {
  Station s(path_, options(), *clock_, "JD");
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const std::string old_key = Account(1), type = Stored(s, old_key, 14);
  const std::string city = Stored(s, old_key, 23), other_type = Stored(s, Account(2), 14);
  const auto step = [&](const std::string& account, std::vector<std::pair<int, std::string>> v) {
    clock_->Advance(60);
    Change(s, account, std::move(v));
  };
  // The account key follows the account number (field 12).
  const auto rename = [&](const std::string& account, const std::string& key) {
    step(account, {{field::kAccountNumber, key}});
  };
  step(old_key, {{14, "Before Key"}});       // 09:31, filed under D000001
  rename(old_key, "NEWKEY");                 // 09:32, under NEWKEY
  step("NEWKEY", {{23, "After Key City"}});  // 09:33
  rename(Account(2), old_key);               // 09:34: another client takes the old key
  step(old_key, {{14, "Other Client"}});     // 09:35
  // "account time field before after" of each change, newest first.
  const auto read = [&](const std::string& account) {
    std::vector<ClientChange> changes;
    EXPECT_EQ(s.history.Read(account, &changes), rm::kOk);
    std::vector<std::string> out;
    for (const ClientChange& c : changes) {
      for (const HistoryField& f : c.fields) {
        if (f.field == field::kAccountNumber) continue;
        out.push_back(c.account + " " + c.time.substr(6, 4) + " " + FieldChangeText(f));
      }
    }
    return out;
  };
  const std::string moved = "NEWKEY 0932 95: \"" + old_key + "\" -> \"NEWKEY\"";
  const std::string first = old_key + " 0931 14: \"" + type + "\" -> \"Before Key\"";
  EXPECT_EQ(read("NEWKEY"),
            (std::vector<std::string>{"NEWKEY 0933 23: \"" + city + "\" -> \"After Key City\"",
                                      moved, first}));
  // The old key's own stretch, and the client that took it since with
  // what it had before under its own key.
  const std::vector<std::string> taken = read(old_key);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0], old_key + " 0935 14: \"" + other_type + "\" -> \"Other Client\"");
  EXPECT_EQ(taken[1], old_key + " 0934 95: \"" + Account(2) + "\" -> \"" + old_key + "\"");
  EXPECT_EQ(taken[2], first);

  // Away and back: C -> LOOP -> C reads each change once and ends.
  const std::string c = Account(3);
  rename(c, "LOOP");              // 09:36
  step("LOOP", {{8, "Looped"}});  // 09:37
  rename("LOOP", c);              // 09:38
  EXPECT_EQ(read(c), (std::vector<std::string>{
                         c + " 0938 95: \"LOOP\" -> \"" + c + "\"",
                         "LOOP 0937 08: \"\" -> \"Looped\"",
                         "LOOP 0936 95: \"" + c + "\" -> \"LOOP\"",
                     }));
  EXPECT_EQ(read("LOOP").size(), 2u);

  // Change 1 of NEWKEY is filed under the old key: undone on the client.
  UndoChangeResult r = UndoChange(s.file, "NEWKEY", 1);
  ASSERT_TRUE(r.Done()) << r.refusal << " " << r.status;
  EXPECT_EQ(Stored(s, "NEWKEY", 14), type);
  EXPECT_EQ(Stored(s, old_key, 14), "Other Client") << "the client under the old key now stays";
  EXPECT_EQ(UndoChange(s.file, "NEWKEY", 2).refusal,
            "the change gave the client another account key");
  EXPECT_EQ(read("NEWKEY").size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ClientHistoryTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
