// A global change over thousands of clients, as the search screen runs it,
// goes in batches (client/clientstorerun): killed at any moment it leaves
// whole batches, their change-log lines only for what was committed, and
// a rerun finishes the change; and another station's own store beside it
// waits for a batch at most. Both stores.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/clienthistory.h"
#include "client/clientstorerun.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "exchange/demodata.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

namespace sf = search_field;

constexpr const char* kChanged = "GLOBAL TYPE";

class GlobalChangeBatchesTest : public ContactScreenTest {
 protected:
  // A client file of `n` demo clients in place of the fixture's three;
  // their account keys in the order the change walks them (by name).
  std::vector<std::string> MakeClients(long long n) {
    RecordManager rm(store_);
    EXPECT_EQ(rm.Remove(StoredClientFile()), rm::kOk);
    EXPECT_EQ(rm.Remove(ClientHistoryPath(StoredClientFile())), rm::kOk);
    EXPECT_EQ(MakeDemoFile(rm, StoredClientFile(), n), rm::kOk);
    std::vector<std::string> order;
    const auto records = testing::ReadAlongKey(store_, StoredClientFile(), kClientRecordLength);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      order.push_back(TrimRight(GetField(r.data, field::kAccountKey)));
    }
    EXPECT_EQ(static_cast<long long>(order.size()), n);
    return order;
  }

  // The search screen's global Replace of field 14 over every client,
  // from the first by name, without a pause.
  void ReplaceType() {
    std::string keys;
    for (int i = 0; i < sf::kLastPlain; ++i) keys += "<Enter>";
    Run(keys + "<Enter>R14<Enter>" + kChanged + "<Enter><Enter>", [](ContactContext& ctx) {
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      ctx.search_form[sf::kPause] = "N";
      ctx.search_form[sf::kScreenListing] = "N";
      ctx.search_form[sf::kOutput] = "R";
      ctx.search_form[sf::kStart] = "F";
      RunSearch(ctx, false);
    });
  }

  // Whether each client of `order` holds the change.
  std::vector<bool> ChangedAlong(const std::vector<std::string>& order) {
    std::set<std::string> changed;
    const auto records = testing::ReadAlongKey(store_, StoredClientFile(), kClientRecordLength);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      if (TrimRight(GetField(r.data, field::kType)) == kChanged) {
        changed.insert(TrimRight(GetField(r.data, field::kAccountKey)));
      }
    }
    std::vector<bool> out;
    for (const std::string& a : order) out.push_back(changed.contains(a));
    return out;
  }

  // The number of clients the change has stored so far: they are the
  // first ones of `order`, so the first unchanged one is found by halving.
  long long StoredSoFar(RecordFile& file, const std::vector<std::string>& order) {
    size_t low = 0, high = order.size();
    while (low < high) {
      const size_t mid = (low + high) / 2;
      file.manager().EndReadSnapshot();
      EXPECT_TRUE(file.Equal(1, order[mid]).ok());
      if (TrimRight(GetField(file.record(), field::kType)) == kChanged) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return static_cast<long long>(low);
  }

  // How many changes from "global change" each account's history holds.
  std::map<std::string, int> HistoryCounts(const std::vector<std::string>& order) {
    RecordManager rm(store_);
    ClientHistory history(rm, ClientHistoryPath(StoredClientFile()), "", [] { return ""; });
    std::map<std::string, int> counts;
    for (const std::string& a : order) {
      std::vector<ClientChange> changes;
      EXPECT_EQ(history.Read(a, &changes), rm::kOk);
      for (const ClientChange& c : changes) counts[a] += c.source == "global change";
    }
    return counts;
  }
};

using GlobalChangeOnEitherStore = OnEitherStore<GlobalChangeBatchesTest>;

// The run is killed at a random moment after its first batch is in: the
// clients stored are whole batches from the start of the walk, each with
// its history (a kill between the two files' commits may leave the last
// batch's missing), the change log names only clients that are stored,
// and the change run again stores the rest.
TEST_P(GlobalChangeOnEitherStore, AKilledRunLeavesWholeBatchesAndARerunFinishesIt) {
  const long long n = 3 * kClientStoreBatch + 400;
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<std::string> order = MakeClients(n);
    fs::remove(dir_.Path("CLIENTS.CHG"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ReplaceType();
      ::_exit(0);
    }
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(StoredClientFile(), OpenMode::kReadOnly).ok());
    for (int tries = 0; StoredSoFar(file, order) == 0; ++tries) {
      ASSERT_LT(tries, 100000) << "the change never stored a batch";
      ::usleep(200);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 150000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    file.Close();

    const std::vector<bool> changed = ChangedAlong(order);
    const auto stored = static_cast<long long>(std::count(changed.begin(), changed.end(), true));
    EXPECT_TRUE(stored % kClientStoreBatch == 0 || stored == n) << stored << " clients stored";
    EXPECT_TRUE(std::all_of(changed.begin(), changed.begin() + stored, [](bool c) { return c; }))
        << "the clients stored are not the first ones of the walk";
    const auto counts = HistoryCounts(order);
    long long with_history = 0;
    for (long long i = 0; i < n; ++i) {
      const auto it = counts.find(order[static_cast<size_t>(i)]);
      const int c = it == counts.end() ? 0 : it->second;
      EXPECT_LE(c, changed[static_cast<size_t>(i)] ? 1 : 0) << order[static_cast<size_t>(i)];
      with_history += c;
    }
    EXPECT_GE(with_history, stored - kClientStoreBatch);
    for (const std::string& line : Lines("CLIENTS.CHG")) {
      const std::string account = TrimRight(line.substr(0, 20));
      const auto at = std::find(order.begin(), order.end(), account) - order.begin();
      ASSERT_LT(at, n) << line;
      EXPECT_TRUE(changed[static_cast<size_t>(at)]) << "logged but not stored: " << account;
    }

    ReplaceType();
    const std::vector<bool> after = ChangedAlong(order);
    EXPECT_EQ(std::count(after.begin(), after.end(), true), n);
  }
}

// Station 2 stores a client again and again while station 1's change
// runs: each of its stores goes in, and while it waited station 1 stored
// no more than one batch.
TEST_P(GlobalChangeOnEitherStore, AnotherStationsStoreWaitsForOneBatchAtMost) {
  const long long n = !store_.database.empty() ? 3 * kClientStoreBatch : 8 * kClientStoreBatch;
  const std::vector<std::string> order = MakeClients(n);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReplaceType();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  RecordManager rm(store_);
  RecordFile file(rm);
  ASSERT_TRUE(file.Open(StoredClientFile()).ok());
  for (int tries = 0; StoredSoFar(file, order) == 0; ++tries) {
    ASSERT_LT(tries, 100000) << "the change never stored a batch";
    ::usleep(200);
  }
  long long most = 0, stores = 0;
  int status = 0;
  // The last client of the walk, which station 1 reaches only at its end.
  const std::string& mine = order.back();
  for (;;) {
    if (StoredSoFar(file, order) == n || ::waitpid(child, &status, WNOHANG) == child) break;
    rm.EndReadSnapshot();
    ASSERT_TRUE(file.Equal(1, mine).ok());
    std::string data = file.record();
    SetField(data, field::kPhone1, "555-" + std::to_string(1000 + stores % 9000));
    // Counted just before the store; the count reads do not wait.
    RecordManager count_rm(store_);
    RecordFile count_file(count_rm);
    ASSERT_TRUE(count_file.Open(StoredClientFile(), OpenMode::kReadOnly).ok());
    const long long before = StoredSoFar(count_file, order);
    const RecordStatus st = file.Update(data, 1);
    // Station 1 may have stored this client meanwhile, at its end: read
    // again and store again.
    if (st.code() == rm::kConflict) continue;
    ASSERT_TRUE(st.ok()) << "station 2's store was refused with status " << st.code();
    ++stores;
    most = std::max(most, StoredSoFar(count_file, order) - before);
  }
  if (!WIFEXITED(status)) ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(stores, 0);
  // The count before a store is read a moment before the store asks for
  // the file: a batch may commit in between when this process is put
  // aside on a loaded machine, and is then counted without having been
  // waited for. So one batch more than the store waited for can show;
  // a store that waited for two batches shows three.
  EXPECT_LE(most, 2 * kClientStoreBatch) << "station 2 waited for more than one batch";
  const std::vector<bool> after = ChangedAlong(order);
  EXPECT_EQ(std::count(after.begin(), after.end(), true), n);
}

INSTANTIATE_TEST_SUITE_P(Stores, GlobalChangeOnEitherStore, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
