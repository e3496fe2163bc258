// The do-not-call list on both stores: entries kept once, removal only
// with a reason and logged, and a number one station lists refuses the
// dial of another station that had the list open all along.

#include "calling/donotcall.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "calling/callingsettings.h"
#include "calling/dialcheck.h"
#include "calling/resultmeanings.h"
#include "client/clientrecord.h"
#include "platform/files.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

class DoNotCallTest : public StoreTest {
 protected:
  TempDir dir_;
  std::string client_file_ = dir_.Path("CLIENTS.BTR");
  std::string list_path_ = CallingPaths::Beside(client_file_).do_not_call;
  const DateTime now_{2027, 1, 2, 10, 30, 0};
};

TEST_P(DoNotCallTest, AddingKeepsTheFirstEntryAndRemovingNeedsAReason) {
  RecordManager rm(options());
  DoNotCallList list(rm);
  ASSERT_EQ(list.OpenOrMake(list_path_), rm::kOk);
  bool now = false;
  ASSERT_EQ(list.Add({"+12125550123", "D1", Stamp(now_), "AB", "result 07", "asked"}, &now),
            rm::kOk);
  EXPECT_TRUE(now);
  // A later import of the same number changes nothing.
  ASSERT_EQ(list.Add({"+12125550123", "", Stamp(now_), "CD", "import NATIONAL", ""}, &now),
            rm::kOk);
  EXPECT_FALSE(now);
  const auto entry = list.Find("+12125550123");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->source, "result 07");
  EXPECT_EQ(entry->added, "20270102103000");

  EXPECT_EQ(list.Remove("+12125550123", "   ", "CD", now_), rm::kBadOperation);
  EXPECT_TRUE(list.Find("+12125550123").has_value());
  EXPECT_EQ(list.Remove("+12125550199", "wrong", "CD", now_), rm::kKeyNotFound);
  ASSERT_EQ(list.Remove("+12125550123", "consent given in writing", "CD", now_), rm::kOk);
  EXPECT_FALSE(list.Find("+12125550123").has_value());
  const auto log = ReadTextLines(dir_.Path("DONOTCAL.LOG"));
  ASSERT_TRUE(log.has_value());
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ((*log)[0],
            "20270102103000 CD  removed +12125550123 (added 20270102103000 AB result 07: asked) "
            "because: consent given in writing");
}

TEST_P(DoNotCallTest, ANumberListedByOneStationStopsAnothersDialAtOnce) {
  std::string client = BlankClientRecord();
  SetField(client, field::kAccountKey, "D1");
  SetField(client, field::kPhone1, "212-555-0123");
  // This station has the list open and read: the client is on its call list.
  RecordManager rm(options());
  DoNotCallList list(rm);
  ASSERT_EQ(list.OpenOrMake(list_path_), rm::kOk);
  EXPECT_FALSE(list.Find("+12125550123").has_value());
  EXPECT_EQ(DialRefusal(rm, client_file_, client, "212-555-0123"), "");

  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    RecordManager station(options());
    DoNotCallList theirs(station);
    char c = 0;
    if (theirs.OpenOrMake(list_path_) != rm::kOk || read(ready[0], &c, 1) != 1) _exit(1);
    const int st = theirs.Add({"+12125550123", "", Stamp(now_), "XY", "caller asked", ""});
    theirs.Close();
    if (write(done[1], "x", 1) != 1) _exit(1);
    _exit(st == rm::kOk ? 0 : 2);
  }
  ASSERT_EQ(write(ready[1], "x", 1), 1);
  char c = 0;
  ASSERT_EQ(read(done[0], &c, 1), 1);
  // The very next dial, in any written form, is refused.
  EXPECT_EQ(DialRefusal(rm, client_file_, client, "(212)5550123"),
            "Do Not Call -- +12125550123 is on the list");
  EXPECT_TRUE(list.Find("+12125550123").has_value());
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(DialRefusal(rm, client_file_, client, "212-555-0124"), "");
}

// A client is listed when its account key was listed as a whole or any of
// its phones is, in whatever form it is written now: a phone typed since
// the client's side record was made counts, with no side record at all.
// The check a station keeps open from client to client (Call List Control,
// the fill): a client another process lists after the check opened the
// list is refused at its very next check, by a number or as a whole, and
// a change of CALLING.DAT's country is read at the next check too.
TEST_P(DoNotCallTest, AKeptCheckSeesAnotherStationsAdditionAndNewSettingsAtOnce) {
  std::string client = BlankClientRecord();
  SetField(client, field::kAccountKey, "D1");
  SetField(client, field::kPhone1, "030 1234567");
  RecordManager rm(options());
  DoNotCallCheck check(rm, client_file_);
  EXPECT_EQ(check.ClientRefusal(client), "");  // the list is open now
  const auto other_station_adds = [&](const DoNotCallEntry& entry, bool whole) {
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      RecordManager station(options());
      DoNotCallList theirs(station);
      if (theirs.OpenOrMake(list_path_) != rm::kOk) _exit(1);
      const int st = whole ? theirs.AddClient(entry) : theirs.Add(entry);
      theirs.Close();
      _exit(st == rm::kOk ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  };
  // Read in the default region (US) the number is not the German one.
  ASSERT_NO_FATAL_FAILURE(
      other_station_adds({"+49301234567", "", Stamp(now_), "XY", "caller asked", ""}, false));
  EXPECT_EQ(check.ClientRefusal(client), "");
  ASSERT_TRUE(WriteTextLines(CallingPaths::Beside(client_file_).settings, {"COUNTRY=DE"}));
  EXPECT_EQ(check.ClientRefusal(client), "Do Not Call -- +49301234567 is on the list");
  // Another client, listed as a whole by the other station.
  std::string second = BlankClientRecord();
  SetField(second, field::kAccountKey, "D2");
  EXPECT_EQ(check.ClientRefusal(second), "");
  ASSERT_NO_FATAL_FAILURE(other_station_adds({"", "D2", Stamp(now_), "XY", "letter", ""}, true));
  EXPECT_EQ(check.ClientRefusal(second), "Do Not Call -- client D2 is on the list");
  EXPECT_EQ(check.DialRefusal(client, "+49 30 1234567"),
            "Do Not Call -- +49301234567 is on the list");
}

TEST_P(DoNotCallTest, AClientIsListedByItsAccountOrAnyOfItsPhones) {
  RecordManager rm(options());
  {
    DoNotCallList list(rm);
    ASSERT_EQ(list.OpenOrMake(list_path_), rm::kOk);
    ASSERT_EQ(list.Add({"+12125550123", "", Stamp(now_), "AB", "orvautil", ""}), rm::kOk);
    ASSERT_EQ(list.Add({"+13125550100", "W1", Stamp(now_), "AB", "result 07", ""}), rm::kOk);
  }
  const struct {
    const char* account;
    const char* phone1;
    const char* phone3;
    const char* country;
    const char* refusal;
  } kCases[] = {
      {"C1", "", "", "", ""},
      {"C2", "415-555-0101", "", "", ""},
      {"C3", "415-555-0101", "(212)5550123", "", "Do Not Call -- +12125550123 is on the list"},
      {"C4", "+12125550123", "", "DE", "Do Not Call -- +12125550123 is on the list"},
      {"C5", "212-555-0123", "", "DE", ""},  // a German number, not the listed one
      {"W1", "415-555-0101", "", "", "Do Not Call -- client W1 is on the list"},
      {"C6", "not a number", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.account);
    std::string client = BlankClientRecord();
    SetField(client, field::kAccountKey, c.account);
    SetField(client, field::kPhone1, c.phone1);
    SetField(client, field::kPhone3, c.phone3);
    SetField(client, field::kCountry1, c.country);
    EXPECT_EQ(ClientRefusal(rm, client_file_, client), c.refusal);
  }
}

// A do-not-call result on a client with no valid phone lists the client
// by its account key: refused at once and still refused once it has a
// valid phone. Account keys too long for the number field are listed
// each on its own, even when they begin alike; a second such result adds
// nothing, and a client without an account key is said to be unlisted.
TEST_P(DoNotCallTest, ADoNotCallResultListsAClientWithoutAValidPhoneByItsAccount) {
  ASSERT_TRUE(
      WriteTextLines(CallingPaths::Beside(client_file_).settings, {"RESULT.7=do-not-call"}));
  RecordManager rm(options());
  const struct {
    const char* account;
    const char* phone1;
  } kCases[] = {
      {"N1", "555 01"},
      {"LONGACCOUNTKEY00001A", ""},
      {"LONGACCOUNTKEY00001B", "not a number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.account);
    std::string client = BlankClientRecord();
    SetField(client, field::kAccountKey, c.account);
    SetField(client, field::kPhone1, c.phone1);
    ASSERT_EQ(ClientRefusal(rm, client_file_, client), "");
    ResultListing listing;
    ASSERT_EQ(ApplyResultMeanings(rm, client_file_, client, {"7"}, "AB", now_, &listing), rm::kOk);
    EXPECT_TRUE(listing.whole_client);
    EXPECT_EQ(listing.numbers, 0);
    const std::string refusal =
        "Do Not Call -- client " + std::string(c.account) + " is on the list";
    EXPECT_EQ(ClientRefusal(rm, client_file_, client), refusal);
    SetField(client, field::kPhone1, "415-555-0101");
    EXPECT_EQ(ClientRefusal(rm, client_file_, client), refusal) << "a valid phone typed later";
  }
  DoNotCallList list(rm);
  ASSERT_EQ(list.OpenOrMake(list_path_), rm::kOk);
  std::string client = BlankClientRecord();
  SetField(client, field::kAccountKey, "N1");
  ASSERT_EQ(ApplyResultMeanings(rm, client_file_, client, {"7"}, "CD", now_), rm::kOk);
  const auto all = list.All();
  ASSERT_EQ(all.size(), 3u);
  for (const DoNotCallEntry& e : all) {
    EXPECT_TRUE(IsClientEntry(e)) << e.e164;
    EXPECT_EQ(e.source, "result 7");
    EXPECT_EQ(e.initials, "AB") << "the first entry stays";
  }
  ResultListing none;
  ASSERT_EQ(ApplyResultMeanings(rm, client_file_, BlankClientRecord(), {"7"}, "AB", now_, &none),
            rm::kOk);
  EXPECT_TRUE(none.unlisted);
  EXPECT_EQ(list.All().size(), 3u);
}

// Four stations list the same two clients as a whole at once (one key
// fits the number field, one is hashed): each client ends with one entry.
TEST_P(DoNotCallTest, StationsListingOneClientAtOnceLeaveOneEntry) {
  constexpr int kStations = 4;
  const char* const kAccounts[] = {"N1", "LONGACCOUNTKEY00001A"};
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> stations;
  for (int i = 0; i < kStations; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RecordManager rm(options());
      DoNotCallList list(rm);
      char c = 0;
      if (list.OpenOrMake(list_path_) != rm::kOk || read(go[0], &c, 1) != 1) _exit(1);
      for (const char* account : kAccounts) {
        if (list.AddClient({"", account, Stamp(now_), "S" + std::to_string(i), "result 7", ""}) !=
            rm::kOk) {
          _exit(2);
        }
      }
      list.Close();
      _exit(0);
    }
    stations.push_back(pid);
  }
  ASSERT_EQ(write(go[1], std::string(kStations, 'x').data(), kStations), kStations);
  for (pid_t pid : stations) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1: no list, 2: not added";
  }
  RecordManager rm(options());
  DoNotCallList list(rm);
  ASSERT_EQ(list.OpenOrMake(list_path_), rm::kOk);
  std::map<std::string, int> entries;
  for (const DoNotCallEntry& e : list.All()) {
    EXPECT_TRUE(IsClientEntry(e)) << e.e164;
    ++entries[e.account];
  }
  EXPECT_EQ(entries, (std::map<std::string, int>{{"LONGACCOUNTKEY00001A", 1}, {"N1", 1}}));
}

INSTANTIATE_TEST_SUITE_P(Stores, DoNotCallTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv::calling
