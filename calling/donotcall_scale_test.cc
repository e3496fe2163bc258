// A thousand clients, a hundred of their numbers on the do-not-call list,
// each listed number written one of three ways and kept as the client's
// phone 1, 2 or 3: the check a station keeps open from client to client
// refuses exactly those hundred, each for its own number, on both stores.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "calling/callingsettings.h"
#include "calling/dialcheck.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "tests/dncnumbers.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv::calling {
namespace {

class DoNotCallScaleTest : public StoreTest {
 protected:
  TempDir dir_;
  std::string client_file_ = dir_.Path("CLIENTS.BTR");
};

using testing::DncDigits;
using testing::DncWritten;

TEST_P(DoNotCallScaleTest, TheKeptCheckRefusesExactlyTheListedClientsEachForItsNumber) {
  RecordManager rm(options());
  std::set<int> listed;
  {
    DoNotCallList list(rm);
    ASSERT_EQ(list.OpenOrMake(CallingPaths::Beside(client_file_).do_not_call), rm::kOk);
    // Every tenth client, one of its phones in turn.
    for (int n = 3; n < 1000; n += 10) {
      listed.insert(n);
      const int phone = (n / 10) % 3;
      ASSERT_EQ(
          list.Add({"+1" + DncDigits(n, phone), "", "20270102103000", "XY", "caller asked", ""}),
          rm::kOk);
    }
    ASSERT_EQ(list.All().size(), 100u);
    list.Close();
  }
  DoNotCallCheck check(rm, client_file_);
  int refused = 0;
  for (int n = 0; n < 1000; ++n) {
    std::string client = BlankClientRecord();
    SetField(client, field::kAccountKey, "A" + std::to_string(1000 + n));
    const int fields[] = {field::kPhone1, field::kPhone2, field::kPhone3};
    for (int p = 0; p < 3; ++p)
      SetField(client, fields[p], DncWritten(DncDigits(n, p), (n / 10 + p) % 3));
    const std::string reason = check.ClientRefusal(client);
    if (!listed.count(n)) {
      EXPECT_EQ(reason, "") << n;
      continue;
    }
    ++refused;
    const int phone = (n / 10) % 3;
    EXPECT_EQ(reason, "Do Not Call -- +1" + DncDigits(n, phone) + " is on the list") << n;
    EXPECT_EQ(check.DialRefusal(client, DncWritten(DncDigits(n, phone), n % 3)), reason) << n;
  }
  EXPECT_EQ(refused, 100);
}

INSTANTIATE_TEST_SUITE_P(Stores, DoNotCallScaleTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv::calling
