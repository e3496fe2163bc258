// A thousand clients, a hundred of their numbers on the do-not-call list,
// each listed number written national, with +1 or with dots and kept as
// the client's phone 1, 2 or 3: the call-list fill of the contact manager
// leaves out every listed client and counts them in its report, and a
// call result meaning contact for a listed client takes none of the
// hundred numbers off the list; on both stores. On the SQLite files an
// import-csv of the same clients again leaves the list as it was too, and
// the listed client is still refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/resultmeanings.h"
#include "contact/calllistmenu.h"
#include "contact/calllists.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"
#include "tests/dncnumbers.h"

namespace orv {
namespace {

namespace sf = search_field;

using testing::DncDigits;
using testing::DncWritten;

// Client `n` is listed by its phone (n / 10) % 3 when n % 10 == 3.
bool Listed(int n) { return n % 10 == 3; }

// The account key of client `n`.
std::string Account(int n) {
  char out[16];
  std::snprintf(out, sizeof out, "D%06d", n);
  return out;
}

class DoNotCallFillTest : public OnEitherStore<ContactScreenTest> {
 protected:
  void SetUp() override {
    OnEitherStore<ContactScreenTest>::SetUp();
    if (IsSkipped()) return;
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_EQ(file.Open(StoredClientFile()).code(), rm::kOk);
    // The listed clients sort by name before every other client, so the
    // fill meets all hundred before its list of 99 is full.
    for (int n = 0; n < 1000; ++n) {
      std::string rec = BlankClientRecord();
      char name[32];
      std::snprintf(name, sizeof name, "%s %04d", Listed(n) ? "AA LISTED" : "ZZ OPEN", n);
      SetField(rec, field::kName, name);
      SetField(rec, field::kAccountNumber, Account(n));
      SetField(rec, field::kAccountKey, Account(n));
      const int fields[] = {field::kPhone1, field::kPhone2, field::kPhone3};
      for (int p = 0; p < 3; ++p)
        SetField(rec, fields[p], DncWritten(DncDigits(n, p), (n / 10 + p) % 3));
      ASSERT_EQ(file.Insert(rec).code(), rm::kOk) << n;
    }
    file.Close();
    for (int n = 0; n < 1000; ++n) {
      if (Listed(n)) ListDoNotCall("+1" + DncDigits(n, (n / 10) % 3));
    }
  }

  // The numbers on the do-not-call list, read back.
  std::set<std::string> ListedNumbers() {
    RecordManager rm(store_);
    calling::DoNotCallList list(rm);
    EXPECT_EQ(list.OpenOrMake(calling::CallingPaths::Beside(StoredClientFile()).do_not_call),
              rm::kOk);
    std::set<std::string> numbers;
    for (const calling::DoNotCallEntry& e : list.All()) numbers.insert(e.e164);
    return numbers;
  }
};

TEST_P(DoNotCallFillTest, AFillLeavesOutEveryListedClientAndAContactResultKeepsTheList) {
  std::set<std::string> expected;
  for (int n = 0; n < 1000; ++n) {
    if (Listed(n)) expected.insert("+1" + DncDigits(n, (n / 10) % 3));
  }
  ASSERT_EQ(ListedNumbers(), expected);
  WriteTodayList({});

  // The fill over every client, as many as a call list holds (99).
  std::string keys;
  for (int i = 0; i < sf::kLastPlain; ++i) keys += "<Enter>";
  keys += "99<Enter><Enter><Enter><Enter><snap fill report><Enter>";
  std::vector<std::string> accounts;
  Run(keys, [&](ContactContext& ctx) {
    ctx.search_form = InitialSearchForm(ctx.config.control);
    ctx.search_form_set = true;
    ctx.search_form[sf::kOutput] = "";
    ctx.search_form[sf::kStart] = "F";
    FillList(ctx);
    for (const CallListEntry& e : ctx.calls.active.entries) {
      accounts.push_back(TrimRight(e.account_key));
    }
  });
  EXPECT_EQ(TrimRight(Row(snap("fill report"), 25)),
            "100 clients left out: on the do-not-call list--Press <anykey> to continue")
      << snap("fill report");
  // By name: the three of the fixture (no phones), then the open clients
  // in turn up to the list's 99.
  std::vector<std::string> want = {"A3", "A1", "A2"};
  for (int n = 0; want.size() < 99; ++n) {
    if (!Listed(n)) want.push_back(Account(n));
  }
  EXPECT_EQ(accounts, want);
  EXPECT_EQ(Lines("TODAY.CL").size(), 99u * 5 + 1);

  // A call of listed client D000013 whose result 2 means contact.
  ASSERT_TRUE(WriteTextLines(calling::CallingPaths::Beside(dir_.Path("CLIENTS.BTR")).settings,
                             {"RESULT.2=contact"}));
  Run("", [&](ContactContext& ctx) {
    ASSERT_EQ(ctx.file->ReadByAccount(Account(13)), rm::kOk);
    const std::string client = ctx.file->record();
    const DateTime now{2026, 12, 22, 10, 10, 0};
    ASSERT_EQ(calling::RecordCallResults(*ctx.rm, ctx.config.client_file_path, client, {"2"}, now,
                                         true, 1),
              rm::kOk);
    ASSERT_EQ(calling::ApplyResultMeanings(*ctx.rm, ctx.config.client_file_path, client, {"2"},
                                           "XY", now),
              rm::kOk);
    calling::DoNotCallCheck check(*ctx.rm, ctx.config.client_file_path);
    EXPECT_EQ(check.ClientRefusal(client),
              "Do Not Call -- +1" + DncDigits(13, 1) + " is on the list");
  });
  EXPECT_EQ(ListedNumbers(), expected);

  // The same clients imported again with orvautil import-csv (on the
  // SQLite files: the command opens the client file in the data folder).
  if (GetParam() != kSqlite) return;
  std::string csv = "Name,Phone1,Phone2,Phone3,Account\r\n";
  for (int n = 0; n < 1000; ++n) {
    csv += (Listed(n) ? "AA LISTED " : "ZZ OPEN ") + std::to_string(n);
    for (int p = 0; p < 3; ++p) csv += "," + DncWritten(DncDigits(n, p), (n / 10 + p) % 3);
    csv += "," + Account(n) + "\r\n";
  }
  ASSERT_TRUE(WriteTextLines(dir_.Path("S.CSV"), {csv}));
  ASSERT_TRUE(WriteTextLines(
      dir_.Path("S.MAP"), {"Name = 1", "Phone1 = 2", "Phone2 = 6", "Phone3 = 10", "Account = 95"}));
  const std::string command = "cd '" + dir_.path() + "' && '" + std::string(ORV_BINARY_DIR) +
                              "/apps/orvautil' import-csv CLIENTS.BTR S.CSV --map S.MAP >OUT 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Each client found by its account key; the names, written without the
  // leading zeros, are stored again.
  ASSERT_FALSE(Lines("OUT").empty());
  EXPECT_EQ(Lines("OUT")[0], "0 created, 1000 updated, 0 unchanged, 0 refused");
  EXPECT_EQ(ListedNumbers(), expected);
  Run("", [&](ContactContext& ctx) {
    ASSERT_EQ(ctx.file->ReadByAccount(Account(13)), rm::kOk);
    calling::DoNotCallCheck check(*ctx.rm, ctx.config.client_file_path);
    EXPECT_EQ(check.ClientRefusal(ctx.file->record()),
              "Do Not Call -- +1" + DncDigits(13, 1) + " is on the list");
  });
}

INSTANTIATE_TEST_SUITE_P(Stores, DoNotCallFillTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
