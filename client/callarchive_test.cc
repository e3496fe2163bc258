// The call archive: its records, the call of a history line, appends of
// several stations at once to an archive none of them found, and the
// import from a client file's histories, on both stores.
#include "client/callarchive.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

// Goes through BuildHistoryLine, so the tests read places set by the program's own line writer.
// Objectives and results are the same in all lines; what sets two calls apart must come from the
// arguments or the client.
std::string Line(const std::string& date, const std::string& time, int minutes,
                 const std::string& initials, const std::string& evaluations, char type) {
  HistoryLineParts p;
  p.date = date;
  p.time = time;
  p.minutes = minutes;
  p.initials = initials;
  p.objectives = "123";
  p.evaluations = evaluations;
  p.results = "AB ";
  p.call_type = type;
  return BuildHistoryLine(p);
}

// Puts the lines in consecutive history fields and sets the count to match, because the import
// reads as many lines as the count says. `lines` must not exceed the ten history fields of a
// record.
std::string Client(const std::string& name, const std::string& account,
                   const std::vector<std::string>& lines) {
  std::string rec = BlankClientRecord();
  SetField(rec, field::kName, name);
  SetField(rec, field::kAccountKey, account);
  for (size_t i = 0; i < lines.size(); ++i) {
    SetField(rec, kFirstHistoryField + static_cast<int>(i), lines[i]);
  }
  SetHistoryCount(rec, static_cast<int>(lines.size()));
  return rec;
}

// Follows one call from history line to ArchivedCall to record and back, then tries lines that
// hold no date and the naming of the archive.
TEST(CallArchiveTest, CallOfAHistoryLine) {
  const std::string rec = Client("ADAMS;JOHN", "A000001", {});
  const auto call =
      CallOfHistoryLine(rec, Line("12/22/26", "10:05", 7, "DS", "YPN", 'O'), "TODAY", 'L');
  ASSERT_TRUE(call);
  EXPECT_EQ(call->date, "20261222");
  EXPECT_EQ(call->time, "10:05");
  EXPECT_EQ(call->minutes, 7);
  EXPECT_EQ(call->initials, "DS");
  EXPECT_EQ(call->objectives, "123");
  EXPECT_EQ(call->evaluations, "YPN");
  EXPECT_EQ(call->results, "AB ");
  EXPECT_EQ(call->call_type, 'O');
  EXPECT_EQ(call->list, "TODAY");
  EXPECT_EQ(call->account, "A000001");
  EXPECT_EQ(call->client_name, "ADAMS;JOHN");
  // The record keeps every part.
  const std::string record = CallArchiveRecord(*call);
  ASSERT_EQ(record.size(), size_t(kCallArchiveLength));
  const ArchivedCall back = ParseCallArchiveRecord(record);
  // Writing the parsed call again must give the same bytes, which checks all stored fields at
  // once, the client name and history line among them.
  EXPECT_EQ(CallArchiveRecord(back), record);
  EXPECT_EQ(back.source, 'L');
  // Years of the century window.
  EXPECT_EQ(CallOfHistoryLine(rec, Line("01/02/85", "09:00", 1, "X", "   ", 'I'), "", 'H')->date,
            "19850102");
  // A line without a date is no call.
  for (const std::string bad :
       {std::string(74, ' '), std::string("13/01/26") + std::string(66, ' '),
        std::string("ab/cd/ef") + std::string(66, ' ')}) {
    // The blank line fails for want of slashes, "13/01/26" by its month, and "ab/cd/ef" because
    // its parts are not digits.
    EXPECT_FALSE(CallOfHistoryLine(rec, bad, "", 'H')) << bad;
  }
  EXPECT_EQ(CallArchivePath("/data/CLIENTS.BTR"), "/data/CLIENTS.ARC");
  // The dot in the directory name must not be taken for the start of an extension.
  EXPECT_EQ(CallArchivePath("/da.ta/CLIENTS"), "/da.ta/CLIENTS.ARC");
}

class CallArchiveStoreTest : public StoreTest {
 protected:
  // Every record of the archive, in date and time order.
  std::vector<ArchivedCall> Calls(RecordManager& rm, const std::string& path) {
    std::vector<ArchivedCall> calls;
    PositionBlock block;
    // `key` carries the path for the open and then serves as the key buffer of the reads.
    std::string data(kCallArchiveLength, ' '), key = path + '\0';
    uint16_t length = kCallArchiveLength;
    EXPECT_EQ(rm.Call(rm::kOpen, block, data, length, key, rm::kOpenReadOnly), rm::kOk);
    // Reads along key 0, date and time, so a test can say which call stands at which index.
    for (int st = rm.Call(rm::kGetFirst, block, data, length, key, 0); st == rm::kOk;
         st = rm.Call(rm::kGetNext, block, data, length, key, 0)) {
      calls.push_back(ParseCallArchiveRecord(data));
    }
    rm.Call(rm::kClose, block, data, length, key, 0);
    return calls;
  }

  // Returns void because the ASSERT macros leave the function with a plain return.
  void MakeClients(RecordManager& rm, const std::string& path,
                   const std::vector<std::string>& records) {
    PositionBlock block;
    ASSERT_EQ(OpenOrCreateRecordFile(rm, block, path, ClientFileSpec(), rm::kOpenNormal), rm::kOk);
    for (std::string rec : records) {
      std::string key(64, ' ');
      uint16_t length = kClientRecordLength;
      ASSERT_EQ(rm.Call(rm::kInsert, block, rec, length, key, 0), rm::kOk);
    }
    std::string data, key;
    uint16_t length = 0;
    rm.Call(rm::kClose, block, data, length, key, 0);
  }

  TempDir dir_;
};

// Stations logging calls at the same moment into an archive that is not
// there yet: one makes it, every call of every station is in it.
TEST_P(CallArchiveStoreTest, StationsAppendingAtOnceLoseNoCall) {
  // Nothing makes this file beforehand, so the first appends have to create it.
  const std::string path = dir_.Path("CLIENTS.ARC");
  constexpr int kStations = 3, kCalls = 15;
  ASSERT_TRUE(AtTheSameMoment(kStations, [&](int station, const std::function<void()>& wait) {
    // Each station has a record manager of its own, so they share nothing but the store.
    RecordManager rm(options());
    const std::string rec = Client("STATION", "S" + std::to_string(station), {});
    // The manager and client record are made before the wait, to bring the first appends as close
    // together as possible.
    wait();
    for (int i = 0; i < kCalls; ++i) {
      // Time and length change with `i`, account and initials with the station, so all 45 calls
      // have different keys: for i = 3 it is 10:03 and 4 minutes. None can drop out as a
      // duplicate, and a lower count means a lost call.
      const std::string time = "10:" + ZeroPad(i, 2);
      const auto call = CallOfHistoryLine(
          rec, Line("12/22/26", time, 1 + i, "S" + std::to_string(station), "Y  ", 'O'), "TODAY",
          'L');
      if (AppendCallArchive(rm, path, *call) != rm::kOk) return 1;
    }
    return 0;
  }));
  RecordManager rm(options());
  const auto calls = Calls(rm, path);
  EXPECT_EQ(calls.size(), size_t(kStations * kCalls));
  // The very same call again is kept once.
  const auto again = CallOfHistoryLine(
      Client("STATION", "S0", {}), Line("12/22/26", "10:00", 1, "S0", "Y  ", 'O'), "TODAY", 'L');
  // This is station 0's first call built anew. The append reports kOk though nothing is added, and
  // the count below stays at 45.
  EXPECT_EQ(AppendCallArchive(rm, path, *again), rm::kOk);
  EXPECT_EQ(Calls(rm, path).size(), size_t(kStations * kCalls));
}

TEST_P(CallArchiveStoreTest, ImportTakesEveryHistoryLineOnce) {
  RecordManager rm(options());
  const std::string clients = dir_.Path("CLIENTS.BTR"), archive = CallArchivePath(clients);
  // Kept in a variable because the same line goes into the client's history and into the live
  // append; any difference in a key field would make it two calls.
  const std::string logged = Line("12/22/26", "10:05", 4, "DS", "Y  ", 'O');
  MakeClients(
      rm, clients,
      {Client("ADAMS;JOHN", "A1",
              {Line("12/01/26", "09:00", 3, "DS", "YPN", 'I'), logged, std::string(74, ' ')}),
       Client("BAKER;ANNA", "B2", {}),
       Client("CARTER", "C3", {Line("11/30/26", "16:45", 12, "MK", "N  ", 'L')})});
  // A call logged as it was made is in the history too.
  ASSERT_EQ(
      AppendCallArchive(rm, archive,
                        *CallOfHistoryLine(Client("ADAMS;JOHN", "A1", {}), logged, "TODAY", 'L')),
      rm::kOk);

  const ArchiveImport first = ImportCallArchive(rm, clients, archive);
  EXPECT_EQ(first.status, rm::kOk);
  // Clients without history count too. Of the four lines, 12/01 and 11/30 are added, 12/22 is
  // there from the live append, and the blank one is damaged.
  EXPECT_EQ(first.clients, 3);
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(first.present, 1);
  EXPECT_EQ(first.damaged, 1);
  const auto calls = Calls(rm, archive);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].date + calls[0].account + calls[0].source, "20261130C3H");
  EXPECT_EQ(calls[1].date + calls[1].account + calls[1].source, "20261201A1H");
  // Source L and list TODAY show that the import left the logged record as it was and did not
  // write its own copy over it.
  EXPECT_EQ(calls[2].date + calls[2].account + calls[2].source + calls[2].list, "20261222A1LTODAY");

  // Once: a second import adds nothing.
  const ArchiveImport second = ImportCallArchive(rm, clients, archive);
  EXPECT_EQ(second.status, rm::kOk);
  EXPECT_EQ(second.calls, 0);
  // All three dated lines now meet their own records, the two imported ones and the logged one.
  EXPECT_EQ(second.present, 3);
  EXPECT_EQ(Calls(rm, archive).size(), 3u);

  // The failed open of the client file is the status of the whole import.
  EXPECT_EQ(ImportCallArchive(rm, dir_.Path("MISSING.BTR"), archive).status, rm::kFileNotFound);
}

// Two stations import at once while a third logs calls: no call is lost
// and none is there twice.
TEST_P(CallArchiveStoreTest, ImportsAndLoggedCallsAtOnce) {
  const std::string clients = dir_.Path("CLIENTS.BTR"), archive = CallArchivePath(clients);
  long long history_lines = 0;
  {
    // An import with no other station at work shows how many different calls the demo file holds.
    // It goes to a separate archive, so the one under test is still missing when the stations
    // start.
    RecordManager rm(options());
    ASSERT_EQ(MakeDemoFile(rm, clients, 1200), rm::kOk);
    ASSERT_EQ(ImportCallArchive(rm, clients, dir_.Path("COUNT.ARC")).status, rm::kOk);
    history_lines = static_cast<long long>(Calls(rm, dir_.Path("COUNT.ARC")).size());
  }
  // With only a few lines the stations would hardly overlap, and the test would show little.
  ASSERT_GT(history_lines, 1000);
  constexpr int kLogged = 20;
  ASSERT_TRUE(AtTheSameMoment(3, [&](int station, const std::function<void()>& wait) {
    RecordManager rm(options());
    wait();
    // Stations 0 and 1 import the same client file; station 2 goes on to log its calls.
    if (station < 2) return ImportCallArchive(rm, clients, archive).status == rm::kOk ? 0 : 1;
    const std::string rec = Client("LIVE", "LIVE1", {});
    for (int i = 0; i < kLogged; ++i) {
      // The minute runs from 11:00 to 11:19, which keeps the 20 logged calls apart.
      const auto call = CallOfHistoryLine(
          rec, Line("12/23/26", "11:" + ZeroPad(i, 2), 2, "LV", "Y  ", 'O'), "TODAY", 'L');
      if (AppendCallArchive(rm, archive, *call) != rm::kOk) return 1;
    }
    return 0;
  }));
  RecordManager rm(options());
  // Both importers offer the same lines, so what one inserts the other finds present. A lower
  // total means a lost call, a higher one a call kept twice.
  EXPECT_EQ(static_cast<long long>(Calls(rm, archive).size()), history_lines + kLogged);
}

// The TEST_P cases run once per store. The plain TEST above needs no store and runs once.
INSTANTIATE_TEST_SUITE_P(Stores, CallArchiveStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
