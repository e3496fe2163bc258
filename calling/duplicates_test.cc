// The duplicate finder: names, companies and streets compared in their
// usual variations, and on a generated file of 5,000 clients with planted
// duplicates and look-alikes, nearly every duplicate found and nearly
// every proposed pair a real one, each with its reasons.

#include "calling/duplicates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/clientrecord.h"

namespace orv::calling {
namespace {

TEST(Duplicates, NamesComeToOneFormInTheirUsualVariations) {
  const struct {
    std::string (*normalise)(std::string_view);
    const char* a;
    const char* b;
  } kSame[] = {
      {NormaliseCompany, "Acme Tools, Inc.", "ACME TOOLS INCORPORATED"},
      {NormaliseCompany, "Mueller GmbH", "mueller"},
      {NormaliseCompany, "Smith & Sons Ltd", "Smith and Sons Limited"},
      {NormaliseCompany, "O'Brien Co.", "OBrien Company"},
      {NormalisePerson, "Tom Jones", "Thomas Jones"},
      {NormalisePerson, "Bill Gates", "william gates"},
      {NormalisePerson, "Mr. Bob Smith", "Robert Smith"},
      {NormaliseStreet, "12 Main St.", "12 main street"},
      {NormaliseStreet, "5 N. Oak Ave", "5 North Oak Avenue"},
  };
  for (const auto& c : kSame) EXPECT_EQ(c.normalise(c.a), c.normalise(c.b)) << c.a;
  EXPECT_NE(NormalisePerson("Tom Jones"), NormalisePerson("Tim Jones"));
  EXPECT_EQ(EditDistance("kitten", "sitting", 5), 3);
  EXPECT_EQ(EditDistance("kitten", "sitting", 1), 2);  // gave up past the limit
}

std::string Client(const std::string& account, const std::string& company,
                   const std::string& contact, const std::string& phone, const std::string& street,
                   const std::string& zip) {
  std::string r = BlankClientRecord();
  SetField(r, field::kAccountKey, account);
  SetField(r, field::kName, company);
  SetField(r, field::kContact1, contact);
  SetField(r, field::kPhone1, phone);
  SetField(r, field::kAddress1, street);
  SetField(r, field::kZip, zip);
  return r;
}

TEST(Duplicates, PairsOfTheSameClientShowTheirReasons) {
  DuplicateFinder finder("US");
  finder.Add(Client("A1", "Acme Tools, Inc.", "Tom Jones", "212-555-0123", "12 Main St", "10001"));
  finder.Add(Client("A2", "Other Firm", "Ann Lee", "312-555-0188", "9 Elm Rd", "60601"));
  finder.Add(Client("A3", "ACME TOOLS INCORPORATED", "Thomas Jones", "+12125550123", "", "10001"));
  const auto pairs = finder.Pairs();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, "A1");
  EXPECT_EQ(pairs[0].second, "A3");
  EXPECT_EQ(pairs[0].reasons,
            (std::vector<std::string>{"same phone +12125550123", "same company \"acme tools\"",
                                      "same contact \"thomas jones\"", "same zip"}));
}

// One client not in the finder (a new client, a row of an import) against
// the clients added: the same pairs Pairs finds, the added client first; a
// client is never its own duplicate; clients added after the first look
// are compared too; decided pairs are left out.
TEST(Duplicates, MatchesOfOneClientAgainstTheClientsAdded) {
  DuplicateFinder finder("US");
  finder.Add(Client("A1", "Acme Tools, Inc.", "Tom Jones", "212-555-0123", "12 Main St", "10001"));
  finder.Add(Client("A2", "Other Firm", "Ann Lee", "312-555-0188", "9 Elm Rd", "60601"));
  const std::string row =
      Client("", "ACME TOOLS INCORPORATED", "Thomas Jones", "+12125550123", "", "10001");
  auto matches = finder.MatchesOf(row);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].first, "A1");
  EXPECT_EQ(matches[0].score, 100);
  EXPECT_TRUE(
      finder
          .MatchesOf(Client("A1", "Acme Tools", "Tom Jones", "212-555-0123", "12 Main St", "10001"))
          .empty());
  EXPECT_TRUE(finder.MatchesOf(Client("", "Zebra", "Zoe Zed", "", "", "")).empty());
  finder.Add(Client("A9", "Acme Tools", "", "", "", ""));
  matches = finder.MatchesOf(row);
  ASSERT_EQ(matches.size(), 1u) << "A9 shares only the company: 35 is below 60";
  finder.Add(Client("A8", "Acme Tools", "Tom Jones", "", "", ""));
  matches = finder.MatchesOf(row);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[1].first, "A8");
  EXPECT_EQ(WithoutDecided(matches, {DecidedPair("A1 ", "")}).size(), 1u);
  EXPECT_EQ(DecidedPair("B", "A"), std::make_pair(std::string("A"), std::string("B")));
}

// A client's calling record gives the standard form of a number still
// written as the record has it; a number written otherwise since is
// parsed again.
TEST(Duplicates, NumbersComeFromTheCallingRecordWhileWrittenTheSame) {
  CallingRecord known;
  known.account = "A1";
  known.phones[0].number = {.written = "212-555-0123", .e164 = "+13125550188", .valid = true};
  for (const char* written : {"212-555-0123", "212-555-0124"}) {
    DuplicateFinder finder("US");
    finder.Add(Client("A1", "Acme", "Ann Lee", written, "", ""), known);
    const auto by_record = finder.MatchesOf(Client("", "Acme", "", "+13125550188", "", ""));
    const auto by_parse = finder.MatchesOf(Client("", "Acme", "", written, "", ""));
    const bool same = std::string(written) == "212-555-0123";
    EXPECT_EQ(by_record.size(), same ? 1u : 0u) << written;
    EXPECT_EQ(by_parse.size(), same ? 0u : 1u) << written;
  }
}

// A generated client file: originals with made-up names, duplicates of
// some of them written differently, and look-alikes that share one thing
// with an original (the company, a branch of it; the contact's name) but
// are other clients.
class GeneratedFile {
 public:
  GeneratedFile() : random_(20270102) {}

  std::string Syllables(int n) {
    static const char* kParts[] = {"bar", "kel", "mon", "dri", "sto", "van", "lor", "pet",
                                   "gra", "hul", "fen", "tis", "ro",  "mak", "sul", "den",
                                   "vor", "lin", "cha", "bre", "tor", "wes", "qui", "nam"};
    std::string s;
    for (int i = 0; i < n; ++i) s += kParts[Pick(24)];
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }
  size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::string Phone() {
    static const char* kAreas[] = {"212", "312", "415", "617", "713", "206"};
    for (;;) {
      const std::string p = std::string(kAreas[Pick(6)]) + std::to_string(200 + Pick(700)) +
                            std::to_string(1000 + Pick(9000));
      if (phones_.insert(p).second) return p;
    }
  }

  struct Person {
    std::string company, first, last, phone, number, street, zip;
  };
  Person Original() {
    static const char* kKinds[] = {"Supply", "Systems", "Foods", "Motors", "Design", "Partners"};
    static const char* kForms[] = {"Inc.", "Ltd", "Co.", "GmbH", ""};
    static const char* kFirst[] = {"Thomas", "William", "Robert", "James", "Michael",
                                   "Susan",  "Anna",    "Maria",  "Peter", "Karen"};
    Person p;
    p.company = Syllables(2) + " " + kKinds[Pick(6)] + " " + kForms[Pick(5)];
    p.first = kFirst[Pick(10)];
    p.last = Syllables(3);
    p.phone = Phone();
    p.number = std::to_string(1 + Pick(900));
    p.street = Syllables(2) + " St";
    p.zip = std::to_string(10000 + 97 * Pick(300));
    return p;
  }

  // The same client as typed again: two or three of its parts written in
  // another way; at most one of phone and address changed outright.
  Person Duplicate(Person p) {
    static const std::map<std::string, std::string> kNick = {
        {"Thomas", "Tom"},   {"William", "Bill"}, {"Robert", "Bob"}, {"James", "Jim"},
        {"Michael", "Mike"}, {"Susan", "Sue"},    {"Peter", "Pete"}};
    const auto write_phone = [this](const std::string& d) {
      switch (Pick(4)) {
        // The phone fields hold 12 characters.
        case 0:
          return "(" + d.substr(0, 3) + ")" + d.substr(3);
        case 1:
          return "+1" + d;
        case 2:
          return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6);
        default:
          return d;
      }
    };
    const auto typo = [this](std::string s) {
      const size_t at = 1 + Pick(s.size() - 2);
      s[at] = s[at] == 'x' ? 'y' : 'x';
      return s;
    };
    switch (Pick(3)) {
      case 0:
        p.phone = Phone();
        break;  // a new number
      case 1:
        p.zip = std::to_string(99000 + Pick(900));
        break;  // moved
      default:
        break;
    }
    p.phone = write_phone(p.phone);
    if (Pick(2)) {
      for (char& c : p.company) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (Pick(2)) {
      p.company = typo(p.company);
    }
    if (kNick.contains(p.first) && Pick(2)) p.first = kNick.at(p.first);
    if (Pick(3) == 0) p.last = typo(p.last);
    if (Pick(2)) p.street.replace(p.street.size() - 2, 2, "Street");
    return p;
  }

  Person LookAlike(Person p) {
    Person other = Original();
    if (Pick(2)) {
      other.company = p.company;  // another branch: its own contact, phone and address
    } else {
      other.first = p.first;  // the same name at another firm in the same town
      other.last = p.last;
      other.zip = p.zip;
    }
    return other;
  }

  static std::string Record(const std::string& account, const Person& p) {
    return Client(account, p.company, p.first + " " + p.last, p.phone, p.number + " " + p.street,
                  p.zip);
  }

 private:
  std::mt19937 random_;
  std::set<std::string> phones_;
};

TEST(Duplicates, FindsPlantedDuplicatesAmongFiveThousandClients) {
  constexpr int kClients = 5000, kDuplicates = 300, kLookAlikes = 50;
  GeneratedFile gen;
  std::vector<GeneratedFile::Person> originals;
  std::set<std::pair<std::string, std::string>> planted;
  DuplicateFinder finder("US");
  const auto account = [](int n) {
    char key[16];
    std::snprintf(key, sizeof key, "K%05d", n);
    return std::string(key);
  };
  int n = 0;
  for (; n < kClients - kDuplicates - kLookAlikes; ++n) {
    originals.push_back(gen.Original());
    finder.Add(GeneratedFile::Record(account(n), originals.back()));
  }
  std::set<size_t> used;  // each original gets one duplicate at most
  for (int d = 0; d < kDuplicates; ++n, ++d) {
    size_t of = gen.Pick(originals.size());
    while (!used.insert(of).second) of = gen.Pick(originals.size());
    finder.Add(GeneratedFile::Record(account(n), gen.Duplicate(originals[of])));
    planted.emplace(account(static_cast<int>(of)), account(n));
  }
  for (int l = 0; l < kLookAlikes; ++l, ++n)
    finder.Add(GeneratedFile::Record(account(n), gen.LookAlike(originals[gen.Pick(1000)])));

  const auto pairs = finder.Pairs();
  int real = 0, shown = 0;
  for (const DuplicatePair& p : pairs) {
    EXPECT_FALSE(p.reasons.empty());
    if (planted.contains({p.first, p.second})) {
      ++real;
    } else if (shown++ < 5) {
      std::printf("not a duplicate: %s %s %d %s\n", p.first.c_str(), p.second.c_str(), p.score,
                  p.reasons[0].c_str());
    }
  }
  std::printf("planted %d, proposed %zu, real %d\n", kDuplicates, pairs.size(), real);
  EXPECT_GE(real * 100, kDuplicates * 95);
  EXPECT_GE(real * 100, static_cast<int>(pairs.size()) * 95);
}

}  // namespace
}  // namespace orv::calling
