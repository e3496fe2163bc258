// Two clients made one and the merge undone, on both stores: the call
// lines of both kept in date order (record and history archive), call-list
// entries, call-backs and do-not-call marks moved, the pair decided, and
// the undo restoring both records byte for byte; a merge meeting another
// station's save of one of the two clients.

#include "contact/clientmerge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/duplicatedecisions.h"
#include "client/historyarchive.h"
#include "client/historyundo.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "platform/files.h"
#include "tests/quietui.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

struct Station {
  Station(const std::string& path, const RecordManager::Options& options, Clock& clock)
      : rm(options),
        file(rm, ui, clock, ClientFileSettings{.path = path}),
        history(rm, ClientHistoryPath(path), "TST", [this] { return file.Timestamp(); }) {
    file.SetHistory(&history);
  }
  std::string Image(const std::string& account) {
    rm.EndReadSnapshot();
    return file.ReadByAccount(account) == rm::kOk ? file.record() : "";
  }
  RecordManager rm;
  QuietUi ui;
  ClientFile file;
  ClientHistory history;
};

constexpr const char* kKeep = "D000001";
constexpr const char* kGone = "D000002";

// A call line of day `day` of month `month` 2026 at 09:`minute`.
std::string CallLine(int month, int day, int minute, const std::string& comment) {
  return ZeroPad(month, 2) + "/" + ZeroPad(day, 2) + "/26  09:" + ZeroPad(minute, 2) +
         "  005 TST 1    YNN 1      C------  ----  O   " + comment;
}

// The clients' ten call lines each, interleaved in time: the keep calls on
// odd days, the other on even days.
std::vector<std::string> TenLines(int first_day, const std::string& who) {
  std::vector<std::string> lines;
  for (int i = 0; i < kHistoryLines; ++i) {
    lines.push_back(CallLine(3, first_day + 2 * i, 10, who + " " + std::to_string(i + 1)));
  }
  return lines;
}

class ClientMergeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    MakeFiles(dir_.path());
  }

  // The client file, its call lists and its do-not-call list in `folder`.
  void MakeFiles(const std::string& folder) {
    std::filesystem::create_directories(folder);
    path_ = folder + "/CLIENTS.BTR";
    RecordManager rm(options());
    ASSERT_EQ(MakeDemoFile(rm, path_, 4), rm::kOk);
    RecordFile clients(rm);
    ASSERT_TRUE(clients.Open(path_).ok());
    const std::map<std::string, std::vector<std::string>> lines = {{kKeep, TenLines(1, "keep")},
                                                                   {kGone, TenLines(2, "gone")}};
    for (const auto& [account, ten] : lines) {
      ASSERT_TRUE(clients.Equal(1, account).ok());
      std::string r = clients.record();
      for (int i = 0; i < kHistoryLines; ++i) SetField(r, kFirstHistoryField + i, ten[i]);
      SetHistoryCount(r, kHistoryLines);
      // A call-back the survivor has none of.
      SetField(r, field::kRecallDate, account == kGone ? "27/02/15" : "");
      SetField(r, field::kRecallTime, account == kGone ? "10:30" : "");
      SetField(r, field::kRecallAmPm, account == kGone ? "A" : "");
      ASSERT_TRUE(clients.Update(r, 1).ok());
    }
    // Call lists: SPRING has the merged-away client only, FALL both.
    places_ = {.client_file = path_,
               .call_list_directory = folder + "/",
               .master_list = folder + "/MASTER.CLM"};
    MasterList master = DefaultMasterList();
    master.name(1) = "SPRING";
    master.name(2) = "FALL";
    RecountMasterList(master);
    ASSERT_TRUE(SaveMasterList(places_.master_list, master));
    ASSERT_TRUE(clients.Equal(1, kKeep).ok());
    const std::string keep_name = GetField(clients.record(), field::kName);
    ASSERT_TRUE(clients.Equal(1, kGone).ok());
    const std::string gone_name = GetField(clients.record(), field::kName);
    auto entry = [](const std::string& name, const char* account) {
      return CallListEntry{"", name, "03/01/26 ", "C10:30", FitWidth(account, 20)};
    };
    CallList spring{.name = "SPRING"}, fall{.name = "FALL"};
    AppendEntry(spring, entry(gone_name, kGone));
    AppendEntry(fall, entry(keep_name, kKeep));
    AppendEntry(fall, entry(gone_name, kGone));
    ASSERT_TRUE(SaveCallList(places_.call_list_directory, spring));
    ASSERT_TRUE(SaveCallList(places_.call_list_directory, fall));
    // The merged-away client is on the do-not-call list as a client.
    calling::DoNotCallList dnc(rm);
    ASSERT_EQ(dnc.OpenOrMake(calling::CallingPaths::Beside(path_).do_not_call), rm::kOk);
    ASSERT_EQ(dnc.Add({.e164 = "+12125550199",
                       .account = kGone,
                       .added = "20270101120000",
                       .initials = "TST",
                       .source = "orvautil",
                       .reason = "asked"}),
              rm::kOk);
  }

  std::string ListFile(const std::string& name) {
    return FileContents(CallListPath(places_.call_list_directory, name));
  }

  TempDir dir_;
  std::string path_;
  MergePlaces places_;
  std::unique_ptr<Clock> clock_ = MakeFixedClock(DateTime{2027, 1, 2, 9, 30, 0});
};

TEST_P(ClientMergeTest, KeepsEveryCallLineMovesWhatHangsOnTheClientAndUndoesByteForByte) {
  Station s(path_, options(), *clock_);
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const std::string keep_before = s.Image(kKeep), gone_before = s.Image(kGone);
  const std::string spring_before = ListFile("SPRING"), fall_before = ListFile("FALL");
  const MergeProposal p = ProposeMerge(keep_before, gone_before, &s.history);
  EXPECT_EQ(p.side[field::kRecallDate], MergeSide::kGone);
  EXPECT_EQ(p.side[field::kRecallAmPm], MergeSide::kGone);

  const MergeResult r = MergeClients(s.file, places_, p, "TST");
  ASSERT_TRUE(r.Done()) << r.status << " " << r.refusal;
  EXPECT_EQ(r.archived, 10);
  EXPECT_EQ(s.Image(kGone), "");

  // All twenty call lines, in date order: the newest ten in the record,
  // the ten before them in the archive.
  std::vector<std::string> all = TenLines(1, "keep");
  for (const std::string& l : TenLines(2, "gone")) all.push_back(l);
  all = InDateOrder(all);
  const std::string survivor = s.Image(kKeep);
  EXPECT_EQ(HistoryCountValue(survivor), 10);
  for (int i = 0; i < kHistoryLines; ++i) {
    EXPECT_EQ(TrimRight(GetField(survivor, kFirstHistoryField + i)), all[10 + i]) << i;
  }
  // Looked at through a station of its own: a second handle on a file in
  // the merging station would join its transactions.
  auto look = std::make_unique<RecordManager>(options());
  HistoryArchive archive(*look, HistoryArchivePath(path_));
  std::vector<std::string> archived;
  ASSERT_EQ(archive.Lines(kKeep, &archived), rm::kOk);
  EXPECT_EQ(archived, std::vector<std::string>(all.begin(), all.begin() + 10));

  // The call-back, the call-list entries and the do-not-call mark.
  EXPECT_EQ(TrimRight(GetField(survivor, field::kRecallDate)), "27/02/15");
  EXPECT_EQ(TrimRight(GetField(survivor, field::kRecallTime)), "10:30");
  CallList spring, fall;
  ASSERT_TRUE(LoadCallList(places_.call_list_directory, "SPRING", spring));
  ASSERT_TRUE(LoadCallList(places_.call_list_directory, "FALL", fall));
  ASSERT_EQ(spring.count(), 1);
  EXPECT_EQ(TrimRight(spring.entry(1).account_key), kKeep);
  EXPECT_EQ(spring.entry(1).status, "C10:30");
  ASSERT_EQ(fall.count(), 1);
  EXPECT_EQ(TrimRight(fall.entry(1).account_key), kKeep);
  EXPECT_EQ(r.list_entries, 2);
  calling::DoNotCallList dnc(*look);
  ASSERT_EQ(dnc.OpenOrMake(calling::CallingPaths::Beside(path_).do_not_call), rm::kOk);
  EXPECT_TRUE(dnc.FindAccount(kKeep));
  EXPECT_FALSE(dnc.FindAccount(kGone));

  // The pair is decided; the change history says "merge".
  calling::DuplicateDecisions decisions(*look);
  ASSERT_EQ(decisions.OpenOrMake(calling::DuplicateDecisionsPath(path_)), rm::kOk);
  EXPECT_EQ(decisions.Get(kGone, kKeep), calling::PairDecision::kMerged);
  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(kGone, &changes), rm::kOk);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().source, "merge");
  EXPECT_EQ(changes.front().kind, ChangeKind::kDeleted);
  ASSERT_EQ(s.history.Read(kKeep, &changes), rm::kOk);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.front().source, "merge");
  EXPECT_EQ(MergedAwayInto(*look, path_, kKeep), kGone);
  archive.Close();
  dnc.Close();
  decisions.Close();

  // The undo: both clients byte for byte, the lists as they were.
  const MergeResult u = UndoMerge(s.file, places_, kKeep);
  ASSERT_TRUE(u.Done()) << u.status << " " << u.refusal;
  EXPECT_EQ(s.Image(kKeep), keep_before);
  EXPECT_EQ(s.Image(kGone), gone_before);
  look->EndReadSnapshot();
  ASSERT_EQ(archive.Lines(kKeep, &archived), rm::kOk);
  EXPECT_TRUE(archived.empty());
  EXPECT_EQ(ListFile("SPRING"), spring_before);
  EXPECT_EQ(ListFile("FALL"), fall_before);
  ASSERT_EQ(dnc.OpenOrMake(calling::CallingPaths::Beside(path_).do_not_call), rm::kOk);
  EXPECT_TRUE(dnc.FindAccount(kGone));
  ASSERT_EQ(decisions.OpenOrMake(calling::DuplicateDecisionsPath(path_)), rm::kOk);
  EXPECT_FALSE(decisions.Get(kKeep, kGone));
  EXPECT_EQ(MergedAwayInto(*look, path_, kKeep), "");
  const MergeResult again = UndoMerge(s.file, places_, kKeep);
  EXPECT_NE(again.refusal.find("is undone"), std::string::npos) << again.refusal;
}

TEST_P(ClientMergeTest, UndoIsRefusedOnceTheSurvivorChangedNamingTheChange) {
  Station s(path_, options(), *clock_);
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const MergeProposal p = ProposeMerge(s.Image(kKeep), s.Image(kGone), &s.history);
  ASSERT_TRUE(MergeClients(s.file, places_, p, "TST").Done());
  // Half of a merge is never undone as a change of one client.
  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(kGone, &changes), rm::kOk);
  const UndoChangeResult half = UndoChange(s.file, kGone, static_cast<int>(changes.size()));
  EXPECT_NE(half.refusal.find("is part of a merge of two clients"), std::string::npos)
      << half.refusal;
  EXPECT_EQ(s.Image(kGone), "");
  ASSERT_EQ(s.file.ReadByAccount(kKeep), rm::kOk);
  s.file.LoadEditCopy();
  s.file.edit()[field::kType] = "Reseller";
  ASSERT_EQ(s.file.SaveEdited(), rm::kOk);
  const std::string survivor = s.Image(kKeep);
  const MergeResult u = UndoMerge(s.file, places_, kKeep);
  EXPECT_FALSE(u.Done());
  EXPECT_NE(u.refusal.find("has changed since the merge"), std::string::npos) << u.refusal;
  EXPECT_NE(u.refusal.find("screen: changed, 14: "), std::string::npos) << u.refusal;
  EXPECT_NE(u.refusal.find("\"Reseller\""), std::string::npos) << u.refusal;
  EXPECT_EQ(s.Image(kKeep), survivor);
  EXPECT_EQ(s.Image(kGone), "");
}

// The merge's change of the survivor, undone from the change history,
// undoes the merge whole through the file's merge undo.
TEST_P(ClientMergeTest, UndoingTheMergesChangeInTheHistoryUndoesTheMerge) {
  Station s(path_, options(), *clock_);
  ASSERT_EQ(s.file.Open(), rm::kOk);
  s.file.SetMergeUndo([&](std::string_view keep) {
    const MergeResult r = UndoMerge(s.file, places_, keep);
    return std::make_pair(r.status, r.refusal);
  });
  const std::string keep = s.Image(kKeep), gone = s.Image(kGone);
  ASSERT_TRUE(MergeClients(s.file, places_, ProposeMerge(keep, gone, &s.history), "TST").Done());
  std::vector<ClientChange> changes;
  ASSERT_EQ(s.history.Read(kKeep, &changes), rm::kOk);
  ASSERT_FALSE(changes.empty());
  const UndoChangeResult r = UndoChange(s.file, kKeep, static_cast<int>(changes.size()));
  EXPECT_TRUE(r.Done()) << r.status << " " << r.refusal;
  EXPECT_EQ(s.Image(kKeep), keep);
  EXPECT_EQ(s.Image(kGone), gone);
}

TEST_P(ClientMergeTest, AClientChangedSinceItWasShownIsNotMerged) {
  Station s(path_, options(), *clock_);
  ASSERT_EQ(s.file.Open(), rm::kOk);
  const MergeProposal p = ProposeMerge(s.Image(kKeep), s.Image(kGone), &s.history);
  {
    Station other(path_, options(), *clock_);
    ASSERT_EQ(other.file.Open(), rm::kOk);
    ASSERT_EQ(other.file.ReadByAccount(kGone), rm::kOk);
    other.file.LoadEditCopy();
    other.file.edit()[field::kContact1] = "Someone Else";
    ASSERT_EQ(other.file.SaveEdited(), rm::kOk);
  }
  const std::string gone_now = s.Image(kGone), keep_now = s.Image(kKeep);
  const MergeResult r = MergeClients(s.file, places_, p, "TST");
  EXPECT_FALSE(r.Done());
  EXPECT_NE(r.refusal.find("client D000002 has changed since it was shown"), std::string::npos)
      << r.refusal;
  EXPECT_NE(r.refusal.find("\"Someone Else\""), std::string::npos) << r.refusal;
  EXPECT_EQ(s.Image(kGone), gone_now);
  EXPECT_EQ(s.Image(kKeep), keep_now);
}

// A merge while another station saves one of the two clients, in two
// processes started together: the other station's change is never lost.
// Either the merge comes first (the survivor's save is merged onto the
// survivor; a save of the merged-away client fails and says so), or the
// save does and the merge is refused, naming it.
TEST_P(ClientMergeTest, AMergeWhileAnotherStationSavesOneOfTheTwoLosesNothing) {
  for (const char* edited : {kKeep, kGone}) {
    SCOPED_TRACE(edited);
    MakeFiles(dir_.Path(edited));
    MergeProposal p;
    {
      Station s(path_, options(), *clock_);
      ASSERT_EQ(s.file.Open(), rm::kOk);
      p = ProposeMerge(s.Image(kKeep), s.Image(kGone), &s.history);
    }
    const std::string outcome = dir_.Path(std::string("outcome-") + edited);
    const bool ok = AtTheSameMoment(2, [&](int station, const std::function<void()>& wait) {
      Station s(path_, options(), *clock_);
      if (s.file.Open() != rm::kOk) return 2;
      if (station == 0) {
        wait();
        const MergeResult r = MergeClients(s.file, places_, p, "TST");
        AppendLineLocked(outcome, r.Done() ? "merged" : "refused " + r.refusal);
        return r.status == rm::kOk ? 0 : 4;
      }
      if (s.file.ReadByAccount(edited) != rm::kOk) return 5;
      s.file.LoadEditCopy();
      s.file.edit()[field::kType] = "Edited";
      wait();
      const int st = s.file.SaveEdited();
      AppendLineLocked(outcome, "saved " + std::to_string(st));
      return 0;
    });
    ASSERT_TRUE(ok);
    const auto lines = ReadTextLines(outcome);
    ASSERT_TRUE(lines && lines->size() == 2);
    const bool merged = std::find(lines->begin(), lines->end(), "merged") != lines->end();
    const bool saved = std::find(lines->begin(), lines->end(), "saved 0") != lines->end();
    Station s(path_, options(), *clock_);
    ASSERT_EQ(s.file.Open(), rm::kOk);
    const std::string keep = s.Image(kKeep), gone = s.Image(kGone);
    if (merged) {
      EXPECT_EQ(gone, "");
      if (edited == std::string(kKeep)) {
        EXPECT_TRUE(saved);
        EXPECT_EQ(TrimRight(GetField(keep, field::kType)), "Edited");
      }
      // A save of the merged-away client either came first (then the
      // merge would have been refused) or failed.
      if (edited == std::string(kGone)) EXPECT_FALSE(saved);
    } else {
      EXPECT_TRUE(saved);
      EXPECT_EQ(TrimRight(GetField(edited == std::string(kKeep) ? keep : gone, field::kType)),
                "Edited");
      EXPECT_NE(gone, "");
    }
  }
}

TEST(MergeProposalTest, EachFieldTakesTheNewerValueThatIsNotEmpty) {
  std::string keep = BlankClientRecord(), gone = BlankClientRecord();
  SetField(keep, field::kAccountKey, "K");
  SetField(gone, field::kAccountKey, "G");
  struct Case {
    int field;
    const char* keep;
    const char* gone;
    MergeSide expected;
  };
  // Without a change history the client called last is the newer: here
  // the merged-away one.
  SetField(keep, kFirstHistoryField, CallLine(3, 1, 0, "keep"));
  SetField(gone, kFirstHistoryField, CallLine(4, 1, 0, "gone"));
  const Case cases[] = {
      {field::kContact1, "Ann", "", MergeSide::kKeep},      // empty never wins
      {field::kPhone2, "", "555-0101", MergeSide::kGone},   // nor does empty over a value
      {field::kType, "Dealer", "Lead", MergeSide::kGone},   // both: the newer client's
      {field::kPriority, "A", "A", MergeSide::kKeep},       // the same value
      {field::kRecallTime, "", "10:30", MergeSide::kKeep},  // follows the recall date (empty)
  };
  for (const Case& c : cases) {
    SetField(keep, c.field, c.keep);
    SetField(gone, c.field, c.gone);
  }
  const MergeProposal p = ProposeMerge(keep, gone, nullptr);
  for (const Case& c : cases) EXPECT_EQ(p.side[c.field], c.expected) << c.field;
  EXPECT_FALSE(ChosenInMerge(field::kAccountKey));
  EXPECT_FALSE(ChosenInMerge(kFirstHistoryField));
  EXPECT_FALSE(ChosenInMerge(field::kSearchValue));
}

TEST(CallLineOrderTest, SortsThroughTheCenturyWindowAndPutsDamagedLinesFirst) {
  EXPECT_EQ(CallLineOrder("03/05/27  14:02  001"), "202703051402");
  EXPECT_EQ(CallLineOrder("12/31/99  23:59"), "199912312359");
  EXPECT_EQ(CallLineOrder("no date here"), "000000000000");
  EXPECT_EQ(InDateOrder({"01/02/27  10:00 b", "12/31/99  10:00 a", "junk", "01/02/27  10:00 c"}),
            (std::vector<std::string>{"junk", "12/31/99  10:00 a", "01/02/27  10:00 b",
                                      "01/02/27  10:00 c"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, ClientMergeTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv
