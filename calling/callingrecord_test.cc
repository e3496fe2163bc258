// The side file of calling records on both stores: a client's numbers are
// kept in standard form, a number in any written form finds its client,
// and refreshing keeps the counters and changes nothing when the client
// did not change.

#include "calling/callingrecord.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

std::string Client(const std::string& account, const std::string& phone1,
                   const std::string& phone2 = "", const std::string& country = "") {
  std::string r = BlankClientRecord();
  SetField(r, field::kName, "CLIENT " + account);
  SetField(r, field::kAccountKey, account);
  SetField(r, field::kPhone1, phone1);
  SetField(r, field::kPhone2, phone2);
  SetField(r, field::kCountry1, country);
  return r;
}

class CallingFileTest : public StoreTest {
 protected:
  TempDir dir_;
  std::string path_ = dir_.Path("CLIENTS.CAL");
};

TEST_P(CallingFileTest, NumbersInAnyWrittenFormFindTheirClient) {
  RecordManager rm(options());
  CallingFile file(rm);
  ASSERT_EQ(file.OpenOrMake(path_), rm::kOk);
  CallingRecord r;
  ASSERT_EQ(file.Refresh(Client("A1", "212.555.0123", "030 1234567", "Germany"), "US", &r),
            rm::kOk);
  // Phone 1 has no national meaning in Germany but is read as written there.
  EXPECT_EQ(r.phones[1].number.e164, "+49301234567");
  EXPECT_EQ(r.phones[1].state, NumberState::kValid);
  ASSERT_EQ(file.Refresh(Client("B2", "212 555 0142", "212-555-0123"), "US", &r), rm::kOk);
  EXPECT_EQ(r.phones[1].number.e164, "+12125550123") << r.phones[1].number.written;
  ASSERT_EQ(file.Refresh(Client("C3", "55-01"), "US", &r), rm::kOk);
  EXPECT_EQ(r.phones[0].state, NumberState::kInvalid);
  EXPECT_EQ(r.phones[0].number.written, "55-01");

  for (const char* written : {"+1 212 555 0142", "2125550142", "011 1 212 555 0142"}) {
    EXPECT_EQ(file.FindNumber(NormaliseNumber(written, "", "US").e164),
              std::vector<std::string>{"B2"})
        << written;
  }
  EXPECT_EQ(file.FindNumber("+12125550123"), (std::vector<std::string>{"B2"}));
  EXPECT_EQ(file.FindNumber("+49301234567"), (std::vector<std::string>{"A1"}));
  EXPECT_TRUE(file.FindNumber("+12125550100").empty());

  // Another station sees the records.
  RecordManager other(options());
  CallingFile second(other);
  ASSERT_EQ(second.OpenOrMake(path_), rm::kOk);
  const auto seen = second.Get("C3");
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->phones[0].number.written, "55-01");
}

TEST_P(CallingFileTest, RefreshKeepsCountersAndWritesOnlyChanges) {
  RecordManager rm(options());
  CallingFile file(rm);
  ASSERT_EQ(file.OpenOrMake(path_), rm::kOk);
  CallingRecord r;
  bool written = false;
  ASSERT_EQ(file.Refresh(Client("A1", "2125550123", "2125550124"), "US", &r, &written), rm::kOk);
  EXPECT_TRUE(written);
  ASSERT_EQ(file.Change("A1",
                        [](CallingRecord& c) {
                          c.lifetime_attempts = 3;
                          c.phones[0].lifetime_attempts = 2;
                          c.phones[1].state = NumberState::kBad;
                          c.recent = {"20270101120000", "20270101110000"};
                        }),
            rm::kOk);
  ASSERT_EQ(file.Refresh(Client("A1", "2125550123", "2125550124"), "US", &r, &written), rm::kOk);
  EXPECT_FALSE(written);
  EXPECT_EQ(r.lifetime_attempts, 3);
  EXPECT_EQ(r.phones[0].lifetime_attempts, 2);
  EXPECT_EQ(r.phones[1].state, NumberState::kBad);
  EXPECT_EQ(r.recent.size(), 2u);
  // A changed number starts again: no counts, no "bad number" mark.
  ASSERT_EQ(file.Refresh(Client("A1", "2125550123", "2125550177"), "US", &r, &written), rm::kOk);
  EXPECT_TRUE(written);
  EXPECT_EQ(r.phones[1].state, NumberState::kValid);
  EXPECT_EQ(r.phones[0].lifetime_attempts, 2);
  EXPECT_TRUE(file.FindNumber("+12125550124").empty());
  EXPECT_EQ(file.FindNumber("+12125550177"), (std::vector<std::string>{"A1"}));
}

// A save that leaves a client's numbers and country as they were keeps
// the numbers of its side record without parsing them again; whatever the
// save changed is normalised again, so the record is the one a full
// normalisation of the client gives.
TEST(CallingRecord, ASaveKeepsOnlyTheNumbersItLeftAsTheyWere) {
  const struct {
    std::string before, after;
  } kCases[] = {
      {Client("A1", "299-555-0101", "030 1234567"), Client("A1", "299-555-0101", "030 1234567")},
      {Client("A1", "212-555-0123"), Client("A1", "212-555-0124")},
      {Client("A1", "030 1234567"), Client("A1", "030 1234567", "", "Germany")},
      {Client("A1", "030 1234567", "", "Germany"), Client("A1", "030 1234567")},
      {Client("A1", "212-555-0123", "x"), Client("A1", "212-555-0123", "")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(TrimRight(GetField(c.after, field::kPhone1)));
    const CallingRecord existing = CallingRecordOfClient(c.before, "US", nullptr);
    FieldValues before;
    for (int n = 1; n <= kFieldCount; ++n) before[n] = GetField(c.before, n);
    EXPECT_EQ(CallingRecordOfClient(c.after, "US", &existing, &before).ToBytes(),
              CallingRecordOfClient(c.after, "US", &existing).ToBytes());
  }
}

TEST(CallingRecord, BytesRoundTrip) {
  CallingRecord r;
  r.account = "12345678901234567890";
  r.phones[0].number = NormaliseNumber("+44 20 7946 0018 x12", "", "US");
  r.phones[0].state = NumberState::kValid;
  r.phones[2].number.written = "NOT A NUMBER";
  r.phones[2].state = NumberState::kInvalid;
  r.time_zone = "America/Argentina/ComodRivadavia";
  r.day = "20270102";
  r.day_attempts = 4;
  r.recent = {"20270102101010"};
  const std::string bytes = r.ToBytes();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kCallingRecordLength));
  EXPECT_EQ(CallingRecord::FromBytes(bytes).ToBytes(), bytes);
  EXPECT_EQ(CallingRecord::FromBytes(bytes).phones[0].number.extension, "12");
}

INSTANTIATE_TEST_SUITE_P(Stores, CallingFileTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv::calling
