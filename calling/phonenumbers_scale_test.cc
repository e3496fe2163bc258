// Ten thousand numbers of several countries, each written in twenty ways,
// come to the E.164 form libphonenumber itself gives them; numbers that are
// not valid are flagged and kept as written, extensions stay apart, the
// standard form normalised again is unchanged, and on both stores any
// written form finds its client through the side file's E.164 keys.

#include <gtest/gtest.h>
#include <phonenumbers/phonenumberutil.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "calling/callingrecord.h"
#include "calling/phonenumbers.h"
#include "client/clientrecord.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

const PhoneNumberUtil& Util() { return *PhoneNumberUtil::GetInstance(); }

// One generated number and what the library makes of it.
struct Sample {
  std::string region;
  PhoneNumber number;
  bool valid = false;  // the library's own verdict
  std::string e164;    // the library's E.164 form
};

std::string Digits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string Replace(std::string text, const std::string& chars, char with) {
  for (char& c : text)
    if (chars.find(c) != std::string::npos) c = with;
  return text;
}

// Numbers from a fixed seed: a region's example numbers with their last
// digits changed, a few in ten shortened so that they are not valid.
std::vector<Sample> Samples(int count, unsigned seed) {
  const char* kRegions[] = {"US", "CA", "GB", "DE", "FR", "JP", "AU", "IT", "ES", "NL"};
  const PhoneNumberUtil::PhoneNumberType kTypes[] = {PhoneNumberUtil::FIXED_LINE,
                                                     PhoneNumberUtil::MOBILE};
  std::mt19937 random(seed);
  std::vector<Sample> out;
  for (int i = 0; i < count; ++i) {
    Sample s;
    s.region = kRegions[random() % std::size(kRegions)];
    PhoneNumber example;
    EXPECT_TRUE(Util().GetExampleNumberForType(s.region, kTypes[random() % 2], &example));
    std::string nsn;
    Util().GetNationalSignificantNumber(example, &nsn);
    for (size_t d = nsn.size() > 4 ? nsn.size() - 4 : 0; d < nsn.size(); ++d)
      nsn[d] = static_cast<char>('0' + random() % 10);
    if (random() % 10 == 0) nsn.resize(nsn.size() - 3);
    EXPECT_EQ(Util().Parse("+" + std::to_string(example.country_code()) + nsn, "ZZ", &s.number),
              PhoneNumberUtil::NO_PARSING_ERROR);
    s.valid = Util().IsValidNumberForRegion(s.number, s.region);
    if (s.valid) Util().Format(s.number, PhoneNumberUtil::E164, &s.e164);
    out.push_back(s);
  }
  return out;
}

struct Form {
  std::string text;
  std::string extension;  // the extension written with it
};

// Twenty ways people write the number in its own country.
std::vector<Form> Forms(const Sample& s) {
  std::string national, international, nsn;
  Util().Format(s.number, PhoneNumberUtil::NATIONAL, &national);
  Util().Format(s.number, PhoneNumberUtil::INTERNATIONAL, &international);
  Util().GetNationalSignificantNumber(s.number, &nsn);
  const std::string cc = std::to_string(s.number.country_code());
  const bool nanp = cc == "1";
  const std::string idd = nanp ? "011" : "00";
  // The international form without "+CC ".
  const std::string rest = international.substr(cc.size() + 2);
  std::vector<Form> out = {
      {national, ""},
      {Digits(national), ""},
      {"+" + cc + nsn, ""},
      {international, ""},
      {"00" + cc + nsn, ""},
      {"00 " + cc + " " + rest, ""},
      {idd + " " + cc + " " + rest, ""},
      {Replace(national, " -", '.'), ""},
      {Replace(national, " .", '-'), ""},
      {Replace(national, "-.", ' '), ""},
      {"+" + cc + " (" + nsn.substr(0, 3) + ") " + nsn.substr(3), ""},
      {"+" + cc + "." + Replace(rest, " -", '.'), ""},
      {"+" + cc + "-" + Replace(rest, " .", '-'), ""},
      {national + " ext. 12", "12"},
      {national + " x12", "12"},
      {international + " ext. 345", "345"},
      {"+" + cc + nsn + " x7", "7"},
      {"   " + national, ""},
      {national + "     ", ""},
      {"  " + international + "  ", ""},
  };
  if (nanp) out[1].text = "1" + nsn;  // 1 and the ten digits, as dialled
  return out;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

TEST(PhoneNumbersAtScale, EveryWrittenFormGivesTheLibrarysE164) {
  const std::vector<Sample> samples = Samples(10000, 20270102);
  int valid = 0, invalid = 0;
  for (const Sample& s : samples) {
    (s.valid ? valid : invalid)++;
    for (const Form& f : Forms(s)) {
      const CallingNumber n = NormaliseNumber(f.text, "", s.region);
      ASSERT_EQ(n.valid, s.valid) << "'" << f.text << "' in " << s.region;
      ASSERT_EQ(n.e164, s.e164) << "'" << f.text << "' in " << s.region;
      ASSERT_EQ(n.written, Trimmed(f.text));
      if (s.valid) ASSERT_EQ(n.extension, f.extension) << "'" << f.text << "' in " << s.region;
    }
    if (!s.valid) continue;
    // The stored form normalised again, here or abroad, changes nothing.
    for (const char* region : {"US", "DE"}) {
      const CallingNumber again = NormaliseNumber(s.e164, "12", region);
      ASSERT_EQ(again.e164, s.e164);
      ASSERT_EQ(again.extension, "12");
      ASSERT_TRUE(again.valid);
    }
  }
  // The seed gives both kinds in number.
  EXPECT_GT(valid, 8000);
  EXPECT_GT(invalid, 500);
}

class PhoneNumbersAtScaleStore : public StoreTest {
 protected:
  TempDir dir_;
};

// Every client's numbers go to the side file; every form of every number
// finds exactly its client; refreshing again writes nothing and leaves the
// records byte for byte as they were.
TEST_P(PhoneNumbersAtScaleStore, AnyWrittenFormFindsItsClient) {
  RecordManager rm(options());
  CallingFile file(rm);
  ASSERT_EQ(file.OpenOrMake(dir_.Path("CLIENTS.CAL")), rm::kOk);
  std::vector<Sample> samples;
  std::set<std::string> seen;
  for (const Sample& s : Samples(2000, 7))
    if (s.valid && seen.insert(s.e164).second && samples.size() < 300) samples.push_back(s);
  std::vector<std::string> clients, accounts, bytes;
  for (size_t i = 0; i < samples.size(); ++i) {
    // The forms that fit the phone field, each client one of them.
    std::vector<Form> forms;
    for (const Form& f : Forms(samples[i]))
      if (static_cast<int>(f.text.size()) <= Field(field::kPhone1).width) forms.push_back(f);
    ASSERT_FALSE(forms.empty());
    std::string r = BlankClientRecord();
    const std::string account = "A" + std::to_string(10000 + i);
    SetField(r, field::kName, "CLIENT " + account);
    SetField(r, field::kAccountKey, account);
    SetField(r, field::kPhone1, forms[i % forms.size()].text);
    SetField(r, field::kCountry1, samples[i].region);
    CallingRecord out;
    ASSERT_EQ(file.Refresh(r, "US", &out), rm::kOk);
    ASSERT_EQ(out.phones[0].number.e164, samples[i].e164) << forms[i % forms.size()].text;
    ASSERT_EQ(out.phones[0].state, NumberState::kValid);
    clients.push_back(r);
    accounts.push_back(account);
    bytes.push_back(out.ToBytes());
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    for (const Form& f : Forms(samples[i])) {
      ASSERT_EQ(file.FindNumber(NormaliseNumber(f.text, "", samples[i].region).e164),
                std::vector<std::string>{accounts[i]})
          << f.text;
    }
  }
  // A second pass over the same clients changes nothing.
  for (size_t i = 0; i < clients.size(); ++i) {
    CallingRecord out;
    bool written = true;
    ASSERT_EQ(file.Refresh(clients[i], "US", &out, &written), rm::kOk);
    EXPECT_FALSE(written) << accounts[i];
    const auto stored = file.Get(accounts[i]);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->ToBytes(), bytes[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, PhoneNumbersAtScaleStore, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv::calling
