// What Call List Control shows of the call limits on the headless front
// end: a client within its gap skipped with the minute it is callable
// again (and called back then), a client with a final result skipped for
// good, a client whose first number is bad offered its next one; the
// fill leaving out a client over its limits and counting it apart; a
// single call refused.

#include <gtest/gtest.h>

#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

class CallLimitsScreenTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    ASSERT_TRUE(WriteTextLines(
        calling::CallingPaths::Beside(StoredClientFile()).settings,
        {"LIMIT.GAP=60", "RESULT.2=no-contact,120", "RESULT.4=bad-number", "RESULT.5=final"}));
    SetPhones("A1", "312 555 0100", "");
    SetPhones("A2", "212 555 0101", "");
    SetPhones("A3", "212 555 0102", "212 555 0199");
  }

  // A1 called half an hour ago; A2's call ended calling; A3's first
  // number was found bad. The list has them in that order, to call.
  void SeedCalls() {
    Called("A1", {2026, 12, 22, 9, 35, 0}, {});
    Called("A2", {2026, 12, 22, 8, 0, 0}, {"5"});
    Called("A3", {2026, 12, 22, 8, 0, 0}, {"4"});
    WriteTodayList({{"BAKER;ANNA", "A1"}, {"Carter Tools Inc", "A2"}, {"ADAMS;JOHN", "A3"}});
  }

  void SetPhones(const std::string& account, const std::string& phone1, const std::string& phone2) {
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(StoredClientFile()).ok());
    ASSERT_TRUE(file.Equal(1, account).ok());
    std::string rec = file.record();
    SetField(rec, field::kPhone1, phone1);
    SetField(rec, field::kPhone2, phone2);
    ASSERT_TRUE(file.Update(rec).ok());
  }

  // A call to `account` at `when`, counted as it began, with `results`.
  void Called(const std::string& account, const DateTime& when,
              const std::vector<std::string>& results) {
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(StoredClientFile()).ok());
    ASSERT_TRUE(file.Equal(1, account).ok());
    const std::string rec = file.record();
    const calling::AttemptCheck claim = calling::ClaimAttempt(rm, StoredClientFile(), rec, when);
    ASSERT_TRUE(claim.ok()) << claim.refusal;
    ASSERT_EQ(
        calling::RecordCallResults(rm, StoredClientFile(), rec, results, when, false, claim.phone),
        rm::kOk);
  }
};

TEST_F(CallLimitsScreenTest, CallListControlSkipsWhomItMayNotCallAndOffersTheNextNumber) {
  SeedCalls();
  Run("<Left><Left>B<snap gap>x<snap final>x<snap next number>x<snap menu>R");
  EXPECT_EQ(TrimRight(Row(snap("gap"), 25)),
            "Skipped: Gap of 60 min -- callable 10:35--Press <anykey> to continue")
      << snap("gap");
  EXPECT_EQ(TrimRight(Row(snap("final"), 25)),
            "Skipped: Final result recorded -- not called again--Press <anykey> to continue")
      << snap("final");
  EXPECT_NE(snap("next number").find("ADAMS;JOHN"), std::string::npos) << snap("next number");
  EXPECT_EQ(TrimRight(Row(snap("next number"), 25)),
            "Phone1 not to call -- call Phone2: 212 555 0199--Press <anykey> to continue")
      << snap("next number");
  EXPECT_NE(snap("menu").find("Call List Control"), std::string::npos) << snap("menu");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 15u);
  EXPECT_EQ(list[3], "C10:35") << "BAKER;ANNA called back when the gap is over";
  EXPECT_EQ(TrimRight(list[7]), "Final");
  EXPECT_EQ(list[8], "Called");
  EXPECT_EQ(TrimRight(list[13]), "") << "ADAMS;JOHN still to call";
}

TEST_F(CallLimitsScreenTest, ASingleCallWithinTheGapIsRefused) {
  SeedCalls();
  Run("<Left><Left>SCbaker<Enter><snap no call>x<snap after>");
  EXPECT_NE(snap("no call").find("No call: Gap of 60 min -- callable 10:35--"), std::string::npos)
      << snap("no call");
  EXPECT_EQ(snap("after").find("Calling the Client"), std::string::npos) << snap("after");
}

// A cold call's number is typed in during the call: once its field is
// left it is checked against the do-not-call list, before it is dialled
// by hand. A number not listed says nothing.
TEST_F(CallLimitsScreenTest, AColdCallsListedNumberIsSaidBeforeItIsDialled) {
  ListDoNotCall("+12125550123");
  Run("<Left><Left>NZENITH;ZOE<Enter>212-555-0123<Enter><snap warned>x<snap on>"
      "212-555-0177<Enter><snap quiet><Esc>E");
  EXPECT_EQ(TrimRight(Row(snap("warned"), 25)),
            "Do Not Call -- +12125550123 is on the list--Press <anykey> to continue")
      << snap("warned");
  EXPECT_NE(snap("on").find("Cold Call to Client"), std::string::npos) << snap("on");
  EXPECT_EQ(snap("quiet").find("Do Not Call"), std::string::npos) << snap("quiet");
}

// P of Call List Control puts back on the list the clients called
// without contact whose retry delay has run out: BAKER, called at 7:00
// with no contact (two hours), goes back; Carter, at 9:00, waits.
TEST_F(CallLimitsScreenTest, PutBackTheCallableRecyclesTheListFromCallListControl) {
  Called("A1", {2026, 12, 22, 7, 0, 0}, {"2"});
  Called("A2", {2026, 12, 22, 9, 0, 0}, {"2"});
  WriteTodayList({{"BAKER;ANNA", "A1", "12/22/26 ", "Called"},
                  {"Carter Tools Inc", "A2", "12/22/26 ", "Called"},
                  {"ADAMS;JOHN", "A3"}});
  Run("<Left><Left>B<snap menu>P<snap recycled>x<snap next>R");
  EXPECT_NE(snap("menu").find("│ Put Back the Callable    │"), std::string::npos) << snap("menu");
  EXPECT_NE(snap("menu").find("ADAMS;JOHN"), std::string::npos) << snap("menu");
  EXPECT_EQ(TrimRight(Row(snap("recycled"), 25)),
            "1 client back on the list--Press <anykey> to continue")
      << snap("recycled");
  EXPECT_NE(snap("next").find("BAKER;ANNA"), std::string::npos) << "the first entry to call\n"
                                                                << snap("next");
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 15u);
  EXPECT_EQ(list[3], "      ");
  EXPECT_EQ(list[8], "Called");
}

}  // namespace
}  // namespace orv
