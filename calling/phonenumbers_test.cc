// Numbers written in the many ways people write them come to one E.164
// form, the same as libphonenumber's own parse of the number; numbers that
// are not valid are flagged and kept as written; extensions stay apart.

#include "calling/phonenumbers.h"

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <string>

namespace orv::calling {
namespace {

// libphonenumber's own E.164 form of an international number.
std::string LibraryE164(const std::string& international) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber n;
  EXPECT_EQ(util.Parse(international, "ZZ", &n), PhoneNumberUtil::NO_PARSING_ERROR);
  std::string out;
  util.Format(n, PhoneNumberUtil::E164, &out);
  return out;
}

struct Written {
  const char* text;
  const char* region;     // the client's region
  const char* reference;  // the number as libphonenumber reads it internationally
  const char* extension;  // expected extension
};

TEST(PhoneNumbers, EveryWrittenFormGivesTheLibrarysE164) {
  const Written kCases[] = {
      {"(212) 555-0123", "US", "+1 212 555 0123", ""},
      {"212-555-0123", "US", "+1 212 555 0123", ""},
      {"212.555.0123", "US", "+1 212 555 0123", ""},
      {"2125550123", "US", "+1 212 555 0123", ""},
      {"1-212-555-0123", "US", "+1 212 555 0123", ""},
      {"+1 212 555 0123", "US", "+1 212 555 0123", ""},
      {"+12125550123", "DE", "+1 212 555 0123", ""},
      {"011 1 212 555 0123", "US", "+1 212 555 0123", ""},
      {"001 212 555 0123", "US", "+1 212 555 0123", ""},
      {"001 212 555 0123", "DE", "+1 212 555 0123", ""},
      {"212 555 0123 x45", "US", "+1 212 555 0123", "45"},
      {"212-555-0123 ext. 789", "US", "+1 212 555 0123", "789"},
      {"(212)555-0123 ext 7", "US", "+1 212 555 0123", "7"},
      {"030 1234567", "DE", "+49 30 1234567", ""},
      {"+49 30 1234567", "US", "+49 30 1234567", ""},
      {"0049 30 1234567", "US", "+49 30 1234567", ""},
      {"011 49 30 1234567", "US", "+49 30 1234567", ""},
      {"030/123 45 67", "DE", "+49 30 1234567", ""},
      {"020 7946 0018", "GB", "+44 20 7946 0018", ""},
      {"+44 (0)20 7946 0018", "US", "+44 20 7946 0018", ""},
      {"416.555.0199", "CA", "+1 416 555 0199", ""},
  };
  for (const Written& w : kCases) {
    SCOPED_TRACE(std::string(w.text) + " in " + w.region);
    const CallingNumber n = NormaliseNumber(w.text, "", w.region);
    EXPECT_TRUE(n.valid);
    EXPECT_EQ(n.e164, LibraryE164(w.reference));
    EXPECT_EQ(n.extension, w.extension);
    EXPECT_EQ(n.written, w.text);
    // Normalising the standard form again changes nothing.
    const CallingNumber again = NormaliseNumber(n.e164, n.extension, "US");
    EXPECT_EQ(again.e164, n.e164);
    EXPECT_EQ(again.extension, n.extension);
  }
}

TEST(PhoneNumbers, InvalidNumbersAreFlaggedAndKept) {
  for (const char* text : {"555-01", "12345", "CALL OFFICE", "+1 000 000 0000", "999999999999"}) {
    SCOPED_TRACE(text);
    const CallingNumber n = NormaliseNumber(text, "", "US");
    EXPECT_FALSE(n.valid);
    EXPECT_TRUE(n.e164.empty());
    EXPECT_EQ(n.written, text);
    EXPECT_FALSE(n.Blank());
  }
  const CallingNumber blank = NormaliseNumber("            ", "    ", "US");
  EXPECT_TRUE(blank.Blank());
  EXPECT_FALSE(blank.valid);
}

TEST(PhoneNumbers, TheRecordsExtensionFieldWinsAndKeepsOnlyDigits) {
  EXPECT_EQ(NormaliseNumber("212 555 0123 x45", "12  ", "US").extension, "12");
  EXPECT_EQ(NormaliseNumber("212 555 0123", "x 9", "US").extension, "9");
  EXPECT_EQ(NormaliseNumber("212 555 0123", "9", "US").e164, "+12125550123");
}

// A number normalised once is known again without parsing only when
// parsing it again would give the same: whenever the check says so, a
// fresh normalisation agrees; and it says so for a number saved as it was.
TEST(PhoneNumbers, ANumberSavedAsItWasIsKnownAgainOnlyWhenParsingWouldAgree) {
  const struct {
    const char* written;
    const char* extension;
    const char* region;
    // The save after: what is written then, and where.
    const char* written_after;
    const char* extension_after;
    const char* region_after;
    bool known;
  } kCases[] = {
      {"312-555-0104", "", "US", "312-555-0104", "", "US", true},
      {"  312-555-0104  ", "", "US", "312-555-0104", "", "US", true},
      {"312-555-0104", "12", "US", "312-555-0104", " x12", "US", true},
      {"312-555-0104", "", "US", "312-555-0104", "", "CA", true},  // the same country code
      {"030 1234567", "", "DE", "030 1234567", "", "DE", true},
      {"+49 30 1234567", "", "US", "+49 30 1234567", "", "US", false},  // another code: parsed
      {"312-555-0104", "", "US", "312-555-0105", "", "US", false},
      {"312-555-0104", "12", "US", "312-555-0104", "", "US", false},
      {"312-555-0104", "", "US", "312-555-0104", "7", "US", false},
      {"212 555 0123 x45", "", "US", "212 555 0123 x45", "", "US", false},  // its own extension
      {"0301234567", "", "DE", "0301234567", "", "US", false},
      {"312-555-0104", "", "US", "312-555-0104", "", "DE", false},
      {"12", "", "US", "12", "", "US", false},  // not valid: parsed again
      {"", "", "US", "", "", "US", false},
      {"312-555-0104", "", "US", "312-555-0104", "", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.written) + " in " + c.region + ", then " + c.written_after + " in " +
                 c.region_after);
    const CallingNumber before = NormaliseNumber(c.written, c.extension, c.region);
    const bool known = StillNormalised(before, c.written_after, c.extension_after, c.region_after);
    EXPECT_EQ(known, c.known);
    if (!known) continue;
    const CallingNumber again = NormaliseNumber(c.written_after, c.extension_after, c.region_after);
    EXPECT_EQ(again.written, before.written);
    EXPECT_EQ(again.e164, before.e164);
    EXPECT_EQ(again.extension, before.extension);
    EXPECT_EQ(again.valid, before.valid);
  }
}

TEST(PhoneNumbers, CountryFieldsGiveTheirRegion) {
  const struct {
    const char* country;
    const char* region;
  } kCases[] = {{"", "US"},           {"DE", "DE"},      {"deu", "DE"},           {"Germany", "DE"},
                {"GERMANY   ", "DE"}, {"USA", "US"},     {"United States", "US"}, {"UK", "GB"},
                {"Canada", "CA"},     {"Atlantis", "US"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(RegionOfCountry(c.country, "US"), c.region) << c.country;
  }
  EXPECT_TRUE(KnownRegion("us"));
  EXPECT_FALSE(KnownRegion("QQ"));
}

}  // namespace
}  // namespace orv::calling
