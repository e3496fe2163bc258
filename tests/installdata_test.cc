// The installation's starting files and the demo clients as a new user
// meets them: every value fits the field that shows and edits it, and
// reads as what it is where it is shown.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientrecord.h"
#include "client/config.h"
#include "exchange/demodata.h"
#include "platform/files.h"
#include "print/formletter.h"
#include "sysmenu/setup.h"
#include "tests/orvautil_fixture.h"
#include "tests/recordwalk.h"

namespace orv {
namespace {

// A file of this build's installation data.
std::string Installed(std::string_view name) {
  return std::string(ORV_BINARY_DIR) + "/data/" + std::string(name);
}

// Text a screen shows as it stands: no control character (a carriage
// return left inside a line would show as a note sign).
bool IsText(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

TEST(InstallationDataTest, ControlAndCompanyValuesFitTheConfigurationFields) {
  const auto raw = ReadTextLines(Installed(kControlFileName));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), static_cast<size_t>(ControlFile::kLines));
  const ControlFile control = ControlFile::FromLines(*raw, ControlFile::Reading::kWhole);
  const auto company = ReadTextLines(Installed(kCompanyFileName));
  ASSERT_TRUE(company);
  ASSERT_EQ(company->size(), kCompanyLines);
  for (int n = 1; n <= kConfigurationValues; ++n) {
    const bool company_line = n >= 13 && n < 13 + static_cast<int>(kCompanyLines);
    const std::string value =
        company_line ? (*company)[static_cast<size_t>(n) - kCompanyFirstValue] : control.Line(n);
    EXPECT_LE(value.size(), static_cast<size_t>(ConfigurationWidth(n)))
        << "value " << n << " \"" << value << "\"";
    EXPECT_TRUE(IsText(value)) << "value " << n;
    if (company_line) EXPECT_EQ(control.Line(n), "") << "control line " << n << " is empty";
    // The contact manager splits these lines at commas.
    if (n <= 12 || (n >= 31 && n <= 36)) EXPECT_EQ(value.find(','), std::string::npos) << n;
  }
  // The configuration takes the installed user without "Check the user
  // Initials".
  EXPECT_EQ(ProposeInitials(control.Line(kControlUserName)), control.Line(kControlInitials));
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(control.Line(ControlObjectiveText(i)),
              kDemoObjectiveTexts[static_cast<size_t>(i - 1)])
        << "the demo clients' objective " << i;
  }
}

TEST(InstallationDataTest, FilesTableEntriesFitTheirFields) {
  const auto lines = ReadTextLines(Installed(kFilesTableName));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u * FilesTable::kEntries + 1);
  EXPECT_EQ(lines->back(), "END");
  const FilesTable table = FilesTable::FromLines(*lines, DeviceSettings{});
  for (int e = 1; e <= FilesTable::kEntries; ++e) {
    EXPECT_LE(table.DriveForEditing(e).size(), static_cast<size_t>(kFilesTableDriveWidth)) << e;
    EXPECT_LE(table.PathForEditing(e).size(), static_cast<size_t>(kFilesTableDirectoryWidth)) << e;
    EXPECT_TRUE(IsText(table.Drive(e) + table.Path(e))) << e;
  }
}

TEST(InstallationDataTest, EverySwitchIsReadByTheProgramsAndFitsIt) {
  const auto lines = ReadTextLines(Installed(kSecondaryFileName));
  ASSERT_TRUE(lines);
  for (const std::string& line : *lines) {
    const std::optional<int> n = SecondarySwitches::NumberOfLine(line);
    ASSERT_TRUE(n) << "a line that sets no switch: " << line;
    const SwitchDefinition* s = FindSwitch(*n);
    ASSERT_NE(s, nullptr) << "a switch no program reads: " << line;
    const std::string value = line.substr(line.find('-') + 1);
    EXPECT_EQ(CheckSwitchValue(*s, value), "") << line;
  }
  // Letters are signed by the installation's user: the first line of the
  // default signature is the user's name.
  const SecondarySwitches switches = SecondarySwitches::FromLines(*lines);
  const std::string signature = switches.Get(kSwitchDefaultSignature);
  const auto control = ControlFile::Load(Installed(kControlFileName), ControlFile::Reading::kWhole);
  ASSERT_TRUE(control);
  EXPECT_EQ(signature.substr(0, signature.find(';')), control->Line(kControlUserName));
}

// A date of a history line or a record (MM/DD/YY) as a day.
std::optional<std::chrono::sys_days> DayOf(const std::string& date) {
  static const std::regex kDate(R"((\d\d)/(\d\d)/(\d\d))");
  std::smatch m;
  if (!std::regex_match(date, m, kDate)) return std::nullopt;
  const std::chrono::year_month_day d{std::chrono::year{2000 + std::stoi(m[3])},
                                      std::chrono::month{static_cast<unsigned>(std::stoi(m[1]))},
                                      std::chrono::day{static_cast<unsigned>(std::stoi(m[2]))}};
  if (!d.ok()) return std::nullopt;
  return std::chrono::sys_days{d};
}

using DemoFileTest = OrvautilRunTest;

// A demo file made as a user makes one: every value the generator makes
// is stored whole, telephone numbers are whole numbers, objectives carry
// the key words of their numbers, and the history runs in date order
// about those objectives.
TEST_F(DemoFileTest, EveryDemoValueFitsItsFieldAndReadsAsWhatItIs) {
  constexpr int kClients = 400;
  ASSERT_EQ(Util("demo CLIENTS.BTR " + std::to_string(kClients)).status, 0) << Err();
  const auto records =
      testing::ReadAlongKey({}, dir_.Path("CLIENTS.BTR"), kClientRecordLength, /*account key*/ 1);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), static_cast<size_t>(kClients));
  const auto control = ControlFile::Load(Installed(kControlFileName), ControlFile::Reading::kWhole);
  ASSERT_TRUE(control);
  const std::regex kPhone(R"(\d{3}-555-\d{4})"), kFax(R"(fax 555-\d{4})");
  const DemoClients demo;
  int faxes = 0, long_histories = 0;
  for (int i = 0; i < kClients; ++i) {
    const std::string& rec = (*records)[static_cast<size_t>(i)].data;
    const FieldValues values = demo.Values(static_cast<uint64_t>(i));
    const std::string who = "client " + DemoClients::Account(static_cast<uint64_t>(i));
    ASSERT_EQ(TrimRight(GetField(rec, field::kAccountKey)), values[field::kAccountKey]) << who;
    for (int n = 1; n <= kFieldCount; ++n) {
      const std::string& v = values[static_cast<size_t>(n)];
      if (!Field(n).Stored()) {
        EXPECT_EQ(v, "") << who << " field " << n << " is not stored";
        continue;
      }
      EXPECT_LE(v.size(), static_cast<size_t>(Field(n).width))
          << who << " field " << n << ": " << v;
      EXPECT_EQ(TrimRight(GetField(rec, n)), TrimRight(v)) << who << " field " << n;
    }
    for (const int n : {field::kPhone1, field::kPhone2}) {
      const std::string phone = TrimRight(GetField(rec, n));
      if (!phone.empty()) EXPECT_TRUE(std::regex_match(phone, kPhone)) << who << ": " << phone;
    }
    if (const std::string fax = TrimRight(GetField(rec, field::kPhone3)); !fax.empty()) {
      EXPECT_TRUE(std::regex_match(fax, kFax)) << who << ": " << fax;
      ++faxes;
    }
    std::string numbers;  // the objective numbers as a history line lists them
    for (int o = 0; o < 3; ++o) {
      const std::string number = Trim(GetField(rec, field::kObjective1 + 2 * o));
      const std::string words = Trim(GetField(rec, field::kObjective1 + 2 * o + 1));
      numbers += number.empty() ? " " : number;
      if (number.empty()) {
        EXPECT_EQ(words, "") << who;
      } else {
        EXPECT_EQ(words, control->Line(ControlObjectiveText(std::stoi(number)))) << who;
      }
    }
    const int calls = HistoryCountValue(rec);
    if (calls >= 2) ++long_histories;
    std::optional<std::chrono::sys_days> previous;
    for (int c = 0; c < calls; ++c) {
      const std::string line = GetField(rec, kFirstHistoryField + c);
      const auto day = DayOf(line.substr(0, 8));
      ASSERT_TRUE(day) << who << " history " << c + 1 << ": " << line;
      if (previous) EXPECT_GE(*day, *previous) << who << " history " << c + 1 << ": " << line;
      previous = day;
      EXPECT_EQ(line.substr(25, 3), numbers) << who << " history " << c + 1;
      for (size_t o = 0; o < 3; ++o) {
        const char evaluation = line[29 + o];
        EXPECT_TRUE(numbers[o] == ' '
                        ? evaluation == ' '
                        : std::string_view("YNP").find(evaluation) != std::string_view::npos)
            << who << " history " << c + 1 << ": " << line;
      }
    }
    if (const int letter = FormLetterNumber(GetField(rec, field::kLetterNumber)); letter > 0) {
      EXPECT_TRUE(FileExists(Installed(LetterBodyName(letter)))) << who << " letter " << letter;
    }
    for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) {
      EXPECT_EQ(GetField(rec, n).find(';'), std::string::npos) << who << " label line " << n;
    }
  }
  EXPECT_GT(faxes, 20);
  EXPECT_GT(long_histories, 50);
}

}  // namespace
}  // namespace orv
