// orvautil calendar: the recalls and meetings of a range of days as an
// iCalendar file, read back by libical and by two Python readers
// (icalendar and vobject), events and fields checked.

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"
#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

// A history line with its parts at their places.
struct Call {
  const char* date;  // MM/DD/YY
  const char* time;
  const char* length;
  const char* initials;
  const char* results;
  const char* follow_up;
  const char* memo_pages;
  char type;
  const char* comment;

  std::string Line() const {
    std::string l(kHistoryWidth, ' ');
    const auto put = [&l](size_t place, std::string_view text) {
      l.replace(place - 1, text.size(), text);
    };
    put(1, date);
    put(11, time);
    put(18, length);
    put(22, initials);
    put(34, results);
    put(41, follow_up);
    put(50, memo_pages);
    l[55] = type;
    put(60, comment);
    return l;
  }
};

struct Client {
  const char* account;
  const char* name;
  const char* contact;
  const char* phone;
  const char* extension;
  const char* recall;  // key form YY/MM/DD
  const char* time;
  const char* am_pm;
  std::vector<Call> calls;  // oldest first
  const char* memo1 = "";   // memo page 1, line 1
};

// Anna Baker: a recall at 2:30 PM set by a call that arranged an
// appointment (follow-up A) and named memo page 1. Carter Tools: a recall
// with a date only, set by station XY. Mueller: a recall of another month
// and a personal visit (type L) in January. Dunn: result 4, which
// CALLING.DAT says means a meeting; its recall at 00:00, "no time".
const Client kClients[] = {
    {"A1",
     "BAKER;ANNA",
     "",
     "212-555-0123",
     "12",
     "27/01/15",
     "02:30",
     "P",
     {{"01/05/27", "10:47", "042", "DS ", "12 ", "--A----", "1   ", 'O', "bring samples"}},
     "Wants the 2027 catalog"},
    {"A2",
     "Carter Tools Inc",
     "John Smith",
     "415-555-0142",
     "",
     "27/01/20",
     "",
     "",
     {{"01/04/27", "09:00", "005", "XY ", "3  ", "C------", "----", 'O', "call again"}}},
    {"A3",
     "M\x81ller GmbH",
     "Hans M\x81ller",
     "+49 30 12345",
     "",
     "27/03/01",
     "09:00",
     "A",
     {{"12/20/26", "16:00", "010", "DS ", "   ", "-------", "----", 'O', ""},
      {"01/10/27", "09:15", "045", "DS ", "1  ", "-------", "----", 'L', "met the buyer"}}},
    {"A4",
     "DUNN;PAT",
     "",
     "303-555-0199",
     "",
     "27/01/18",
     "00:00",
     "A",
     {{"01/06/27", "11:00", "012", "DS ", "4  ", "-------", "----", 'I', ""}}},
};

class OrvautilCalendarTest : public OrvautilRunTest {
 protected:
  void SetUp() override {
    env_ = "TZ=America/New_York";
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_TRUE(file.OpenOrMake(dir_.Path("CLIENTS.BTR"), ClientFileSpec()).ok());
    for (const Client& c : kClients) {
      std::string r = BlankClientRecord();
      SetField(r, field::kAccountKey, c.account);
      SetField(r, field::kAccountNumber, c.account);
      SetField(r, field::kName, c.name);
      SetField(r, field::kContact1, c.contact);
      SetField(r, field::kPhone1, c.phone);
      SetField(r, field::kExtension1, c.extension);
      SetField(r, field::kRecallDate, c.recall);
      SetField(r, field::kRecallTime, c.time);
      SetField(r, field::kRecallAmPm, c.am_pm);
      SetField(r, MemoPageField(1), c.memo1);
      for (size_t n = 0; n < c.calls.size(); ++n) {
        SetField(r, kFirstHistoryField + static_cast<int>(n), c.calls[n].Line());
      }
      SetHistoryCount(r, static_cast<int>(c.calls.size()));
      ASSERT_TRUE(file.Insert(r).ok()) << c.account;
    }
    Write("CALLING.DAT", "RESULT.4=meeting\r\n");
  }

  // The events of an .ics file as the two Python readers print them; the
  // test fails when they disagree.
  std::string ReadInPython(const std::string& name) {
    if (std::system("/usr/bin/python3 -c 'import icalendar, vobject' 2>/dev/null") != 0) {
      ADD_FAILURE() << "python3-icalendar and python3-vobject are needed (scripts/packages.txt)";
      return "";
    }
    const std::string cmd = "/usr/bin/python3 '" + std::string(ORV_SOURCE_DIR) +
                            "/tests/calendar_read.py' '" + dir_.Path(name) + "' > '" +
                            dir_.Path("READ.TXT") + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << File("READ.TXT");
    return File("READ.TXT");
  }
};

// The events of an iCalendar text as libical parses it, by UID: each
// property's name and value as libical writes it.
std::map<std::string, std::map<std::string, std::string>> ParsedByLibical(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> events;
  std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> cal(
      icalparser_parse_string(text.c_str()), icalcomponent_free);
  if (!cal) return events;
  for (icalcomponent* ev = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT); ev;
       ev = icalcomponent_get_next_component(cal.get(), ICAL_VEVENT_COMPONENT)) {
    auto& props = events[icalcomponent_get_uid(ev)];
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_ANY_PROPERTY)) {
      props[icalproperty_get_property_name(p)] = icalproperty_get_value_as_string(p);
    }
    if (icalcomponent_count_errors(ev) > 0) props["ERROR"] = "libical found errors";
  }
  return events;
}

TEST_F(OrvautilCalendarTest, RecallsAndVisitsOfTheDaysAreEventsEveryReaderReads) {
  const Outcome r = Util("calendar 2027-01-01 01/31/27 CLIENTS.BTR --out CAL.ics");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_EQ(r.out, "4 events written to CAL.ics\n");
  const std::string text = File("CAL.ics");
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", 0), 0u) << text;

  const auto events = ParsedByLibical(text);
  ASSERT_EQ(events.size(), 4u) << text;
  // 2:30 PM in New York in January is 19:30 UTC; a meeting lasts an hour.
  const auto& baker = events.at("recall-A1@orvantis");
  EXPECT_EQ(baker.at("DTSTART"), "20270115T193000Z");
  EXPECT_EQ(baker.at("DURATION"), "PT1H");
  EXPECT_EQ(baker.at("SUMMARY"), "Meeting: ANNA BAKER");
  EXPECT_EQ(baker.at("CATEGORIES"), "Meeting");
  EXPECT_EQ(baker.count("ERROR"), 0u);
  // A recall with a date only: an all-day event of that day.
  const auto& carter = events.at("recall-A2@orvantis");
  EXPECT_EQ(carter.at("DTSTART"), "20270120");
  EXPECT_EQ(carter.at("DTEND"), "20270121");
  EXPECT_EQ(carter.at("SUMMARY"), "Call back: Carter Tools Inc");
  // The visit at its time and for its length; the recall in March is not
  // in the range.
  const auto& visit = events.at("visit-A3-20270110T0915-DS@orvantis");
  EXPECT_EQ(visit.at("DTSTART"), "20270110T141500Z");
  EXPECT_EQ(visit.at("DURATION"), "PT45M");
  EXPECT_EQ(events.count("recall-A3@orvantis"), 0u);
  // Result 4 means a meeting; 00:00 is a recall without a time.
  const auto& dunn = events.at("recall-A4@orvantis");
  EXPECT_EQ(dunn.at("SUMMARY"), "Meeting: PAT DUNN");
  EXPECT_EQ(dunn.at("DTSTART"), "20270118");

  // Both Python readers see the same events with every field, in the
  // order of the clients' account keys.
  EXPECT_EQ(ReadInPython("CAL.ics"),
            "UID recall-A1@orvantis\n"
            "START 20270115T193000Z\n"
            "END 20270115T203000Z\n"
            "SUMMARY Meeting: ANNA BAKER\n"
            "DESCRIPTION Client: ANNA BAKER\n"
            "DESCRIPTION Phone: 212-555-0123 x12\n"
            "DESCRIPTION Account: A1\n"
            "DESCRIPTION Call: 01/05/27 10:47 by DS, 42 minutes\n"
            "DESCRIPTION Notes: bring samples\n"
            "DESCRIPTION Memo 1: Wants the 2027 catalog\n"
            "UID recall-A2@orvantis\n"
            "START 20270120\n"
            "END 20270121\n"
            "SUMMARY Call back: Carter Tools Inc\n"
            "DESCRIPTION Client: Carter Tools Inc\n"
            "DESCRIPTION Contact: John Smith\n"
            "DESCRIPTION Phone: 415-555-0142\n"
            "DESCRIPTION Account: A2\n"
            "DESCRIPTION Call: 01/04/27 09:00 by XY, 5 minutes\n"
            "DESCRIPTION Notes: call again\n"
            "UID visit-A3-20270110T0915-DS@orvantis\n"
            "START 20270110T141500Z\n"
            "END 20270110T150000Z\n"
            "SUMMARY Visit: Müller GmbH\n"
            "DESCRIPTION Client: Müller GmbH\n"
            "DESCRIPTION Contact: Hans Müller\n"
            "DESCRIPTION Phone: +49 30 12345\n"
            "DESCRIPTION Account: A3\n"
            "DESCRIPTION Call: 01/10/27 09:15 by DS, 45 minutes\n"
            "DESCRIPTION Notes: met the buyer\n"
            "UID recall-A4@orvantis\n"
            "START 20270118\n"
            "END 20270119\n"
            "SUMMARY Meeting: PAT DUNN\n"
            "DESCRIPTION Client: PAT DUNN\n"
            "DESCRIPTION Phone: 303-555-0199\n"
            "DESCRIPTION Account: A4\n"
            "DESCRIPTION Call: 01/06/27 11:00 by DS, 12 minutes\n");
}

TEST_F(OrvautilCalendarTest, AMovedRecallKeepsItsUidAndOneSalespersonGetsTheirsAlone) {
  ASSERT_EQ(Util("calendar 2027-01-01 2027-01-31 CLIENTS.BTR --out FIRST.ics").status, 0) << Err();
  ASSERT_EQ(Util("set CLIENTS.BTR A2 42=01/22/27").status, 0) << Err();
  // Without --out the calendar goes to standard output.
  const Outcome again = Util("calendar 2027-01-01 2027-01-31 CLIENTS.BTR");
  ASSERT_EQ(again.status, 0) << Err();
  const auto first = ParsedByLibical(File("FIRST.ics")), second = ParsedByLibical(again.out);
  ASSERT_EQ(second.size(), first.size());
  for (const auto& [uid, props] : first) EXPECT_EQ(second.count(uid), 1u) << uid;
  EXPECT_EQ(second.at("recall-A2@orvantis").at("DTSTART"), "20270122");

  const Outcome xy = Util("calendar 2027-01-01 2027-01-31 CLIENTS.BTR --salesperson XY");
  ASSERT_EQ(xy.status, 0) << Err();
  const auto mine = ParsedByLibical(xy.out);
  ASSERT_EQ(mine.size(), 1u) << xy.out;
  EXPECT_EQ(mine.begin()->first, "recall-A2@orvantis");
}

TEST_F(OrvautilCalendarTest, VisitsOlderThanTheHistoryComeFromTheArchiveOnce) {
  ASSERT_EQ(Util("archive-import CLIENTS.BTR").status, 0) << Err();
  // In the history and in the archive: one event.
  const Outcome both = Util("calendar 2027-01-01 2027-01-31 CLIENTS.BTR");
  ASSERT_EQ(both.status, 0) << Err();
  EXPECT_EQ(both.out.find("visit-A3"), both.out.rfind("visit-A3")) << both.out;
  // The history no longer holds the visit; the archive does.
  ASSERT_EQ(Util("set CLIENTS.BTR A3 56=").status, 0) << Err();
  const Outcome r = Util("calendar 2027-01-01 2027-01-31 CLIENTS.BTR");
  ASSERT_EQ(r.status, 0) << Err();
  const auto events = ParsedByLibical(r.out);
  EXPECT_EQ(events.size(), 4u) << r.out;
  EXPECT_EQ(events.count("visit-A3-20270110T0915-DS@orvantis"), 1u) << r.out;
}

TEST_F(OrvautilCalendarTest, BadRangesAreUsageErrorsAndNothingIsWritten) {
  for (const char* bad : {"calendar 2027-13-01 2027-01-31 CLIENTS.BTR --out BAD.ics",
                          "calendar 2027-01-31 2027-01-01 CLIENTS.BTR --out BAD.ics",
                          "calendar 2027-01-01 CLIENTS.BTR --out BAD.ics"}) {
    EXPECT_EQ(Util(bad).status, 2) << bad;
  }
  EXPECT_EQ(Util("calendar 2027-01-01 2027-01-31 NONE.BTR --out BAD.ics").status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("BAD.ics")));
}

}  // namespace
}  // namespace orv
