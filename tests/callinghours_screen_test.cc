// Calling hours on the headless front end: the station in New York at
// 10:05 on Tuesday 12/22/26, clients in Chicago (09:05 there), San
// Francisco (07:05) and one typed as Tokyo (Wednesday 00:05, a closed
// day). Call List Control skips the two outside their hours and marks
// when each may be called; a single call says so and asks.

#include <gtest/gtest.h>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "contact/clientbrowse.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

class CallingHoursScreenTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), {"HOURS=0900-2000", "HOURS.WED=closed"}));
    RecordManager rm(store_);
    calling::CallingFile side(rm);
    ASSERT_EQ(side.OpenOrMake(calling::CallingPaths::Beside(StoredClientFile()).side_file),
              rm::kOk);
    ASSERT_EQ(side.Change("A2", [](calling::CallingRecord& r) { r.time_zone = "Asia/Tokyo"; }),
              rm::kOk);
    // San Francisco, Tokyo, Chicago.
    WriteTodayList({{"ADAMS;JOHN", "A3"}, {"Carter Tools Inc", "A2"}, {"BAKER;ANNA", "A1"}});
  }
  // A notice too long for the message line: its words on row 24, the
  // key prompt on row 25.
  static std::string Notice(const std::string& snap) {
    return TrimRight(Row(snap, 24)) + "\n" + TrimRight(Row(snap, 25));
  }
  const ScopedStationZone station_{"America/New_York"};
};

TEST_F(CallingHoursScreenTest, CallListControlSkipsClientsOutsideTheirHoursAndSaysWhen) {
  Run("<Left><Left>B"
      "<snap san francisco>x"
      "<snap tokyo>x"
      "<snap control>"
      "L<snap list><Esc>"
      "R");
  EXPECT_EQ(Notice(snap("san francisco")),
            "Skipped: Outside calling hours -- 07:05 America/Los_Angeles -- callable 12:00--\n"
            "Press <anykey> to continue")
      << snap("san francisco");
  EXPECT_EQ(Notice(snap("tokyo")),
            "Skipped: Outside calling hours -- 00:05 Asia/Tokyo -- callable Wed 19:00--\n"
            "Press <anykey> to continue")
      << snap("tokyo");
  EXPECT_NE(snap("control").find("Call List Control"), std::string::npos) << snap("control");
  EXPECT_NE(snap("control").find("BAKER;ANNA"), std::string::npos) << snap("control");
  // The client's own time, on the empty row under the objectives.
  EXPECT_EQ(Row(snap("control"), 7).rfind("║  Client's time 09:05 America/Chicago   ", 0), 0u)
      << snap("control");
  // The list window shows each mark: the time today, or the day and time.
  const std::string& list = snap("list");
  EXPECT_NE(list.find("ADAMS;JOHN"), std::string::npos) << list;
  const auto row_of = [&](const char* name) {
    for (int r = 1; r <= 24; ++r) {
      if (Row(list, r).find(name) != std::string::npos) return Row(list, r);
    }
    return std::string();
  };
  EXPECT_NE(row_of("ADAMS;JOHN").find("C12:00"), std::string::npos) << list;
  EXPECT_NE(row_of("Carter Tools Inc").find("Wed 19:00  Closed"), std::string::npos) << list;
  // The marks are in the list's file.
  const auto lines = Lines("TODAY.CL");
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(lines[3], "C12:00");
  EXPECT_EQ(lines[7], "Wed 19:00");
  EXPECT_EQ(lines[8], "Closed");
}

// A zip code split between zones: the client is offered because both
// candidates are inside their hours, and the screen says the zone is
// unsure, with the time in the first.
TEST_F(CallingHoursScreenTest, AClientInAnUnsureZoneIsShownSo) {
  {
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_EQ(file.Open(StoredClientFile()).code(), rm::kOk);
    ASSERT_EQ(file.Equal(1, "A1").code(), rm::kOk);
    std::string data = file.record();
    SetField(data, field::kZip, "49801");  // Iron Mountain, Michigan
    ASSERT_EQ(file.Update(data, 1).code(), rm::kOk);
  }
  WriteTodayList({{"BAKER;ANNA", "A1"}});
  Run("<Left><Left>B<snap control>R");
  EXPECT_EQ(Row(snap("control"), 7)
                .rfind("║  Client's time 10:05 America/Detroit or America/Menominee (unsure)", 0),
            0u)
      << snap("control");
}

TEST_F(CallingHoursScreenTest, ASingleCallOutsideTheHoursIsMadeOnlyWhenConfirmed) {
  Run("<Left><Left>S"
      "C"
      "adams<Enter>"
      "<snap said>x<snap asked>N<snap refused>"
      "S"
      "C"
      "adams<Enter>"
      "x"
      "Y<snap confirmed>");
  EXPECT_EQ(Notice(snap("said")),
            "Outside calling hours -- 07:05 America/Los_Angeles -- callable 12:00--\n"
            "Press <anykey> to continue")
      << snap("said");
  EXPECT_EQ(TrimRight(Row(snap("asked"), 25)), "Call outside the client's hours (Y/N)?")
      << snap("asked");
  EXPECT_EQ(snap("refused").find("Calling the Client"), std::string::npos) << snap("refused");
  EXPECT_EQ(TrimRight(Row(snap("confirmed"), 25)),
            "Press [Any Key] to begin the call or [ESC] to abort")
      << snap("confirmed");
}

// The zone window (Z on the browse menu): the zone in use and where it
// comes from; a name tzdata does not know is refused, a known one (in any
// capitals) is typed for the client and wins, and clearing it gives the
// zip code's zone back; both are written to the client's calling record.
TEST_F(CallingHoursScreenTest, TheZoneWindowShowsTypesAndClearsTheClientsZone) {
  std::string typed_at_end = "(unread)";
  Run("Z<snap shown>"
      "Tmars/olympus<Enter><snap bad>"
      "Tamerica/denver<Enter><snap typed>"
      "C<snap cleared><Esc><snap closed><Esc>",
      [&](ContactContext& ctx) {
        ASSERT_EQ(ctx.file->ReadByAccount("A1"), rm::kOk);  // BAKER;ANNA, Chicago
        ctx.file->RememberPosition();
        BrowseClients(ctx, {});
        calling::CallingFile side(*ctx.rm);
        ASSERT_EQ(side.OpenOrMake(calling::CallingPaths::Beside(StoredClientFile()).side_file),
                  rm::kOk);
        const auto record = side.Get("A1");
        typed_at_end = record ? record->time_zone : "(no record)";
      });
  const auto row = [&](const char* name, int r) { return TrimRight(Row(snap(name), r)); };
  EXPECT_NE(row("shown", 8).find("Time Zone: BAKER;ANNA (A1)"), std::string::npos) << snap("shown");
  EXPECT_NE(row("shown", 9).find("Zone in use:   America/Chicago"), std::string::npos)
      << snap("shown");
  EXPECT_NE(row("shown", 11).find("Found:         from the zip code"), std::string::npos)
      << snap("shown");
  EXPECT_NE(row("shown", 12).find("Typed zone:    (none)"), std::string::npos) << snap("shown");
  EXPECT_NE(row("shown", 13).find("Client's time: 09:05"), std::string::npos) << snap("shown");
  EXPECT_EQ(row("bad", 25), "mars/olympus is not a time zone of tzdata (such as America/Chicago)")
      << snap("bad");
  EXPECT_NE(row("bad", 12).find("Typed zone:    (none)"), std::string::npos) << snap("bad");
  EXPECT_EQ(row("typed", 25), "The zone America/Denver is typed for the client") << snap("typed");
  EXPECT_NE(row("typed", 9).find("Zone in use:   America/Denver"), std::string::npos)
      << snap("typed");
  EXPECT_NE(row("typed", 11).find("Found:         typed for the client"), std::string::npos)
      << snap("typed");
  EXPECT_NE(row("typed", 12).find("Typed zone:    America/Denver"), std::string::npos)
      << snap("typed");
  EXPECT_NE(row("typed", 13).find("Client's time: 08:05"), std::string::npos) << snap("typed");
  EXPECT_EQ(row("cleared", 25), "The typed zone is cleared") << snap("cleared");
  EXPECT_NE(row("cleared", 9).find("Zone in use:   America/Chicago"), std::string::npos)
      << snap("cleared");
  EXPECT_EQ(snap("closed").find("Time Zone:"), std::string::npos) << snap("closed");
  EXPECT_NE(snap("closed").find("Browse"), std::string::npos) << snap("closed");
  EXPECT_EQ(typed_at_end, "");
}

// A zip code split between zones: the window names every candidate,
// unsure, and where they come from.
TEST_F(CallingHoursScreenTest, TheZoneWindowNamesTheCandidatesOfAnUnsureZone) {
  Run("Z<snap unsure><Esc><Esc>", [&](ContactContext& ctx) {
    ASSERT_EQ(ctx.file->ReadByAccount("A1"), rm::kOk);
    ctx.file->LoadEditCopy();
    ctx.file->edit()[field::kZip] = "49801";  // Iron Mountain, Michigan
    ASSERT_EQ(ctx.file->SaveEdited(), rm::kOk);
    ctx.file->RememberPosition();
    BrowseClients(ctx, {});
  });
  const std::string& unsure = snap("unsure");
  EXPECT_NE(Row(unsure, 9).find("Zone in use:   America/Detroit or America/Menominee (unsure)"),
            std::string::npos)
      << unsure;
  EXPECT_NE(Row(unsure, 11).find("Found:         from the zip code"), std::string::npos) << unsure;
}

}  // namespace
}  // namespace orv
