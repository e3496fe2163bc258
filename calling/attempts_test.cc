// The call limits, retry delays, bad numbers and final results: what the
// check says of a side record at a moment, and the same through the side
// file on both stores.

#include "calling/attempts.h"

#include <gtest/gtest.h>

#include "client/clientrecord.h"
#include "platform/files.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

// The parse result is dereferenced unchecked, so the texts passed here must be readable moments
// such as "2027-01-02 10:00:00".
DateTime At(const char* text) { return *ParseDateTime(text); }

TEST(CallingSettings, LimitsAndRetryDelaysAreReadAndBadOnesNamed) {
  TempDir dir;
  const std::string path = dir.Path("CALLING.DAT");
  ASSERT_TRUE(WriteTextLines(
      path, {"RESULT.2=no-contact,30", "RESULT.3=no-contact, 120", "RESULT.4=sale,30",
             "RESULT.5=no-contact,soon", "LIMIT.LIFETIME=12", "LIMIT.DAY=3", "LIMIT.24H=4",
             "LIMIT.GAP=15", "LIMIT.NUMBER.DAY=2", "LIMIT.NUMBER.GAP=60", "LIMIT.24H=11",
             "LIMIT.WEEK=5", "LIMIT.DAY=-1"}));
  std::vector<std::string> problems;
  const CallingSettings s = CallingSettings::Load(path, &problems);
  EXPECT_EQ(s.MeaningOf("2"), ResultMeaning::kNoContact);
  EXPECT_EQ(s.RetryMinutesOf("2"), 30);
  EXPECT_EQ(s.RetryMinutesOf("3"), 120);
  // The refused line leaves neither a delay nor a meaning for result 4.
  EXPECT_EQ(s.RetryMinutesOf("4"), 0);
  EXPECT_EQ(s.MeaningOf("4"), ResultMeaning::kNone);
  // The order is lifetime, day, 24 hours, gap. The refused second LIMIT.24H and LIMIT.DAY lines
  // leave the 4 and the 3 read before them in place.
  EXPECT_EQ(s.client_limits, (AttemptLimits{12, 3, 4, 15}));
  // A limit with no line stays 0, here the lifetime and the 24 hours of a number.
  EXPECT_EQ(s.number_limits, (AttemptLimits{0, 2, 0, 60}));
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "CALLING.DAT line 3: a retry delay goes with no-contact only, not sale",
                "CALLING.DAT line 4: retry delay soon is not a number of minutes",
                "CALLING.DAT line 11: LIMIT.24H 11 is more than 10",
                "CALLING.DAT line 12: unknown limit LIMIT.WEEK (LIFETIME, DAY, 24H or GAP)",
                "CALLING.DAT line 13: LIMIT.DAY -1 is not a whole number",
            }));
}

// A side record with two valid numbers and the calls `calls` (stamps,
// newest first, each with its phone mark).
CallingRecord Record(std::vector<std::string> calls = {}, std::string phones = "") {
  CallingRecord r;
  r.account = "A1";
  // Only the first two phones get a number, so a check has exactly one other phone to move on to.
  for (int p = 0; p < 2; ++p) {
    r.phones[static_cast<size_t>(p)].number =
        NormaliseNumber(p == 0 ? "212 555 0123" : "212 555 0124", "", "US");
    r.phones[static_cast<size_t>(p)].state = NumberState::kValid;
  }
  // The list is newest first, but calls have to be counted in the order they were made, so it is
  // walked from its end. An empty list counts nothing.
  for (size_t i = calls.size(); i-- > 0;) {
    // The mark '1' is phone 0 and '2' is phone 1. Without marks each call is on phone 0; with them
    // `phones` needs one mark per call.
    CountAttempt(r, StampTime(calls[i]), phones.empty() ? 0 : phones[i] - '1');
  }
  return r;
}

// 2 January 2027 is a Saturday, so a day limit met then ends at "Sun 00:00". The other moments
// follow from the stamps: a call at 09:50 with a gap of 30 minutes gives 10:20, and of the calls
// at 12:00 yesterday and 08:00 today the older leaves the 24 hours at 12:00.
TEST(CheckAttempt, EachLimitSaysWhenTheClientIsCallableAgain) {
  // Every case runs with this limit of two calls a day on each number, beside its own client
  // limits. Cases that test a client limit therefore spread their calls over both phones, so that
  // the number limit does not answer first.
  const AttemptLimits kNumberDay2{0, 2, 0, 0};
  const struct {
    const char* what;
    AttemptLimits client;
    CallingRecord record;
    const char* now;
    const char* refusal;  // "" allowed
    int phone;            // the phone to call
  } kCases[] = {
      {"no calls yet", {5, 3, 2, 30}, Record(), "2027-01-02 10:00:00", "", 0},
      {"within the gap",
       {0, 0, 0, 30},
       Record({"20270102095000"}),
       "2027-01-02 10:00:00",
       "Gap of 30 min -- callable 10:20",
       0},
      {"gap over", {0, 0, 0, 30}, Record({"20270102093000"}), "2027-01-02 10:00:00", "", 0},
      {"two in 24 hours",
       {0, 0, 2, 0},
       Record({"20270102080000", "20270101120000"}, "21"),
       "2027-01-02 10:00:00",
       "24-hour limit (2) -- callable 12:00",
       0},
      {"the older one out of the 24 hours",
       {0, 0, 2, 0},
       Record({"20270102080000", "20270101090000"}, "21"),
       "2027-01-02 10:00:00",
       "",
       0},
      {"day limit",
       {0, 3, 0, 0},
       Record({"20270102090000", "20270102060000", "20270102010000"}, "212"),
       "2027-01-02 23:00:00",
       "Day limit (3) -- callable Sun 00:00",
       0},
      {"the day before does not count",
       {0, 3, 0, 0},
       Record({"20270101230000", "20270101220000", "20270101210000"}, "212"),
       "2027-01-02 00:01:00",
       "",
       0},
      {"phone 1 at its day limit: phone 2 next",
       {0, 0, 0, 0},
       Record({"20270102060000", "20270102010000"}, "11"),
       "2027-01-02 12:00:00",
       "",
       1},
      {"both phones at their day limit",
       {0, 0, 0, 0},
       Record({"20270102070000", "20270102060000", "20270102030000", "20270102010000"}, "2121"),
       "2027-01-02 12:00:00",
       "Phone 1 day limit (2) -- callable Sun 00:00",
       0},
      {"lifetime",
       {5, 0, 0, 0},
       Record({"20270106000000", "20270105000000", "20270104000000", "20270103000000",
               "20270102000000"},
              "12121"),
       "2027-01-09 10:00:00",
       "Lifetime limit (5) -- not called again",
       0},
  };
  for (const auto& c : kCases) {
    CallingSettings s;
    s.client_limits = c.client;
    s.number_limits = kNumberDay2;
    const AttemptCheck check = CheckAttempt(c.record, s, At(c.now));
    EXPECT_EQ(check.refusal, c.refusal) << c.what;
    EXPECT_EQ(check.phone, c.phone) << c.what;
    // The lifetime case is refused without a callable moment, so it has nothing to probe.
    if (!check.ok() && !check.callable_at.empty()) {
      // Callable from then on, not a minute earlier.
      const int64_t at = ToEpochSeconds(StampTime(check.callable_at));
      EXPECT_TRUE(CheckAttempt(c.record, s, FromEpochSeconds(at)).ok()) << c.what;
      EXPECT_FALSE(CheckAttempt(c.record, s, FromEpochSeconds(at - 60)).ok()) << c.what;
    }
  }
}

TEST(CheckAttempt, ResultsMarkBadNumbersSetRetryDelaysAndEndCalling) {
  CallingSettings s;
  // The arrays count from 0 and the codes from "1": index 1 is the result "2" applied below, index
  // 3 is "4" and index 4 is "5".
  s.results[1] = ResultMeaning::kNoContact;
  s.retry_minutes[1] = 120;
  s.results[3] = ResultMeaning::kBadNumber;
  s.results[4] = ResultMeaning::kFinal;
  s.results[0] = ResultMeaning::kContact;
  // The delay of 120 minutes runs from 10:00 to 12:00, so `later` is its last closed minute and
  // `after` the first moment a call may begin.
  const DateTime t = At("2027-01-02 10:00:00");
  const DateTime later = At("2027-01-02 11:59:00");
  const DateTime after = At("2027-01-02 12:00:00");

  CallingRecord r = Record({"20270102100000"});
  // No phone is given, so the result belongs to the phone of the call counted last, which `Record`
  // put on phone 0.
  ApplyResults(r, s, {"2"}, t);
  EXPECT_EQ(r.last_meaning, ResultMeaning::kNoContact);
  EXPECT_EQ(CheckAttempt(r, s, later).refusal, "Retry delay -- callable 12:00");
  EXPECT_EQ(CheckAttempt(r, s, later).reason, AttemptCheck::Reason::kRetryDelay);
  EXPECT_TRUE(CheckAttempt(r, s, after).ok());

  // The number of the latest call is marked bad: phone 2 is next, and
  // phone 1 asked for by name is refused.
  ApplyResults(r, s, {"4"}, t);
  EXPECT_EQ(r.phones[0].state, NumberState::kBad);
  EXPECT_EQ(CheckAttempt(r, s, after).phone, 1);
  EXPECT_EQ(CheckAttempt(r, s, after, 0).refusal, "Phone 1 marked bad -- not called again");
  // The call on phone 1 is counted first so that the next result, again given without a phone,
  // marks that one and not phone 0 a second time.
  CountAttempt(r, after, 1);
  ApplyResults(r, s, {"4"}, after);
  EXPECT_EQ(CheckAttempt(r, s, after).refusal, "Every number marked bad -- not called again");
  EXPECT_EQ(CheckAttempt(r, s, after).reason, AttemptCheck::Reason::kBadNumbers);

  CallingRecord f = Record({"20270102100000"});
  // The final result stands between two weaker ones, so neither the first nor the last result of
  // the call may decide the meaning that is kept.
  ApplyResults(f, s, {"1", "5", "2"}, t);
  EXPECT_TRUE(f.final);
  EXPECT_EQ(f.last_meaning, ResultMeaning::kFinal);
  EXPECT_EQ(CheckAttempt(f, s, At("2030-01-01 00:00:00")).reason, AttemptCheck::Reason::kFinal);
  // A later contact does not open it again.
  ApplyResults(f, s, {"1"}, t);
  EXPECT_FALSE(CheckAttempt(f, s, At("2030-01-01 00:00:00")).ok());
  // The marks survive the record's bytes.
  EXPECT_EQ(CallingRecord::FromBytes(f.ToBytes()).ToBytes(), f.ToBytes());
  EXPECT_TRUE(CallingRecord::FromBytes(f.ToBytes()).final);
  EXPECT_EQ(CallingRecord::FromBytes(r.ToBytes()).recent_phones, r.recent_phones);
}

// Builds a client record in memory with the phones as typed. The tests hand it straight to the
// checks, so changing a number means passing another such record.
std::string Client(const std::string& account, const std::string& phone1,
                   const std::string& phone2) {
  std::string r = BlankClientRecord();
  SetField(r, field::kName, "CLIENT " + account);
  SetField(r, field::kAccountKey, account);
  SetField(r, field::kPhone1, phone1);
  SetField(r, field::kPhone2, phone2);
  return r;
}

class AttemptsFileTest : public StoreTest {
 protected:
  // The base set-up runs first because it may skip the test. A skip there returns from that
  // function only, so this one has to look for it before going on.
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"),
                               {"RESULT.1=contact", "RESULT.2=no-contact,60", "RESULT.4=bad-number",
                                "RESULT.5=final", "LIMIT.DAY=3", "LIMIT.NUMBER.DAY=2"}));
  }
  // Declared before `clients_`, whose initialiser asks it for a path; members are initialised in
  // this order.
  TempDir dir_;
  // Used as the path beside which CALLING.DAT and the side file lie.
  std::string clients_ = dir_.Path("CLIENTS.BTR");
};

// The third claim moves to phone 2 because phone 1 has its two calls for the day. The fourth meets
// the client's own limit of three, which no other phone can get round.
TEST_P(AttemptsFileTest, ClaimsCountAtEveryStationAndResultsStay) {
  // Two record managers on the same store stand for two stations.
  RecordManager rm(options());
  RecordManager other(options());
  const DateTime t = At("2027-01-02 10:00:00");
  std::string client = Client("A1", "212 555 0123", "212.555.0124");
  // Two calls on phone 1, the third moves to phone 2, at another station.
  for (int i = 0; i < 2; ++i) {
    const AttemptCheck c = ClaimAttempt(rm, clients_, client, t);
    ASSERT_TRUE(c.ok()) << c.refusal;
    EXPECT_EQ(c.phone, 0);
  }
  const AttemptCheck third = ClaimAttempt(other, clients_, client, t);
  ASSERT_TRUE(third.ok()) << third.refusal;
  EXPECT_EQ(third.phone, 1);
  EXPECT_EQ(ClaimAttempt(rm, clients_, client, t).refusal, "Day limit (3) -- callable Sun 00:00");
  // The number dialled counts for its phone, in any written form.
  const DateTime next_day = At("2027-01-03 09:00:00");
  ASSERT_TRUE(ClaimDialledAttempt(rm, clients_, client, "+1 212-555-0124", next_day).ok());
  // The claim above counted the call, so `count_now` is false. No phone is given either: the other
  // station finds phone 2 as the one called last from the stored record.
  ASSERT_EQ(RecordCallResults(other, clients_, client, {"4"}, next_day, false), rm::kOk);
  CallingLimits limits(rm, clients_);
  EXPECT_EQ(limits.Current(client).phones[1].state, NumberState::kBad);
  // Dialling a number asks for that very phone, so a bad mark refuses it although phone 1 could
  // still be called, as the next check shows.
  EXPECT_EQ(ClaimDialledAttempt(rm, clients_, client, "2125550124", next_day).refusal,
            "Phone 2 marked bad -- not called again");
  EXPECT_EQ(AttemptRefusal(rm, clients_, client, next_day).phone, 0);
  // A new number in the client record is called again.
  client = Client("A1", "212 555 0123", "212 555 0199");
  // Only the record passed in has changed. Bringing the side record in step with it drops the bad
  // mark of the old number.
  EXPECT_EQ(limits.Current(client).phones[1].state, NumberState::kValid);
  // A cold call counts when it is recorded; its no-contact keeps it back.
  const std::string cold = Client("C9", "212 555 0150", "");
  // Nothing claimed this call, so `count_now` is true and the attempt is counted together with its
  // result.
  ASSERT_EQ(RecordCallResults(rm, clients_, cold, {"2"}, t, true), rm::kOk);
  EXPECT_EQ(limits.Current(cold).lifetime_attempts, 1);
  EXPECT_EQ(AttemptRefusal(other, clients_, cold, t).reason, AttemptCheck::Reason::kRetryDelay);
  ASSERT_EQ(RecordCallResults(rm, clients_, cold, {"5"}, t, true), rm::kOk);
  EXPECT_EQ(AttemptRefusal(other, clients_, cold, At("2028-01-01 00:00:00")).refusal,
            "Final result recorded -- not called again");
}

// One CallingLimits kept open from client to client, as the contact
// manager keeps it, sees another station's claim at once and CALLING.DAT
// once it changes.
TEST_P(AttemptsFileTest, AKeptCheckSeesOtherStationsAndChangedSettings) {
  // The client has one number on file, so the number limit cannot be passed by moving to another
  // phone.
  RecordManager rm(options());
  RecordManager other(options());
  CallingLimits kept(rm, clients_);
  const std::string client = Client("K1", "212 555 0160", "");
  const DateTime t = At("2027-01-02 10:00:00");
  ASSERT_TRUE(kept.Check(client, t).ok());
  ASSERT_TRUE(ClaimAttempt(other, clients_, client, t).ok());
  ASSERT_TRUE(ClaimAttempt(other, clients_, client, t).ok());
  // Two calls are below LIMIT.DAY=3, so the refusal comes from LIMIT.NUMBER.DAY=2.
  EXPECT_EQ(kept.Check(client, t).refusal, "Phone 1 day limit (2) -- callable Sun 00:00");
  // The new file drops the number limit and lowers the client's to two calls. The gap of 5 minutes
  // would end at 10:05, so the refusal names the day limit, the later of the two waits.
  ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), {"LIMIT.DAY=2", "LIMIT.GAP=5"}));
  EXPECT_EQ(kept.Check(client, t).refusal, "Day limit (2) -- callable Sun 00:00");
}

// Each test of the fixture runs once on either store, since counting under a version check has to
// work alike on both.
INSTANTIATE_TEST_SUITE_P(Stores, AttemptsFileTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv::calling
