// Three stations calling the clients of one list on a simulated clock,
// with the limits of CALLING.DAT and results drawn at random: no limit is
// ever passed, no client comes back before its retry delay, a final
// result and a bad number are never called again, every call is counted,
// and list recycling then puts back exactly the clients that may be
// called, the same in a dry run as in the real one. On both stores.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "contact/calllistrecycle.h"
#include "platform/files.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

using calling::AttemptCheck;
using calling::CallingLimits;

constexpr int kClients = 200;
constexpr int kStations = 3;
constexpr int64_t kTickSeconds = 30;  // the simulated clock moves this much per try

// The settings of the run, and the same as numbers for the checks below.
const std::vector<std::string> kSettings = {
    "RESULT.1=contact",    "RESULT.2=no-contact,30", "RESULT.3=no-contact,90",
    "RESULT.4=bad-number", "RESULT.5=final",         "LIMIT.DAY=6",
    "LIMIT.24H=8",         "LIMIT.GAP=20",           "LIMIT.NUMBER.DAY=4",
    "LIMIT.NUMBER.24H=5",  "LIMIT.NUMBER.GAP=45",
};
constexpr int kDay = 6, kRolling = 8, kGap = 20 * 60;
constexpr int kNumberDay = 4, kNumberRolling = 5, kNumberGap = 45 * 60;
const std::map<char, int64_t> kRetry = {{'2', 30 * 60}, {'3', 90 * 60}};

std::string Account(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "L%05d", i);
  return buf;
}

std::string Client(int i) {
  std::string r = BlankClientRecord();
  SetField(r, field::kName, "CLIENT " + std::to_string(i));
  SetField(r, field::kAccountKey, Account(i));
  for (int p = 0; p < 3; ++p) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "212 555 %04d", i * 3 + p);
    SetField(r, (int[]){field::kPhone1, field::kPhone2, field::kPhone3}[p], phone);
  }
  return r;
}

// One call a station made: when, to whom, on which phone, with what
// result, and the order among all the stations' steps of its claim's
// beginning and of its result's write.
struct Call {
  int64_t at;
  int client;
  int phone;
  char code;
  int64_t claimed, recorded;
};

class CallingLimitsRunTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), kSettings));
    RecordManager rm(options());
    ASSERT_TRUE(CreateRecordFile(rm, clients_, ClientFileSpec()).ok());
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(clients_).ok());
    for (int i = 0; i < kClients; ++i) ASSERT_TRUE(file.Insert(Client(i)).ok());
    // One client is on the do-not-call list: never recycled.
    calling::DoNotCallList list(rm);
    ASSERT_EQ(list.OpenOrMake(calling::CallingPaths::Beside(clients_).do_not_call), rm::kOk);
    ASSERT_EQ(list.Add({"+12125550000", Account(0), "20270101000000", "T", "test", ""}), rm::kOk);
  }

  // The station's calls until `results` calls are made by all of them:
  // a client at random, a claim at the shared simulated time, a result at
  // random, each call written to the station's log.
  int Station(int s, std::atomic<int64_t>* tick, std::atomic<int64_t>* order,
              std::atomic<int>* made, int results) {
    RecordManager rm(options());
    CallingLimits limits(rm, clients_);
    if (!limits.open_refusal().empty()) return 2;
    std::mt19937 rng(static_cast<unsigned>(s) + 7);
    std::ofstream log(dir_.Path("STATION" + std::to_string(s)));
    const int64_t start = ToEpochSeconds(*ParseDateTime("2027-01-04 08:00:00"));
    while (made->load() < results) {
      const int64_t t = start + tick->fetch_add(1) * kTickSeconds;
      if (t > start + 60 * 86400) return 3;  // stuck: the limits never allowed enough calls
      const int i = 1 + static_cast<int>(rng() % (kClients - 1));
      const std::string client = Client(i);
      // Taken before the claim reads the record: a claim begun after a
      // result was written has seen it.
      const int64_t claimed = order->fetch_add(1);
      const AttemptCheck claim = limits.Claim(client, FromEpochSeconds(t));
      if (!claim.ok()) {
        if (claim.refusal.starts_with("Can't")) return 4;
        continue;
      }
      const unsigned roll = rng() % 1000;
      const char code = roll < 3 ? '5' : roll < 8 ? '4' : roll < 300 ? '1' : roll < 650 ? '2' : '3';
      if (limits.Record(client, {std::string(1, code)}, FromEpochSeconds(t), false, claim.phone) !=
          rm::kOk) {
        return 5;
      }
      const int64_t recorded = order->fetch_add(1);
      log << t << ' ' << i << ' ' << claim.phone << ' ' << code << ' ' << claimed << ' ' << recorded
          << '\n';
      made->fetch_add(1);
    }
    return 0;
  }

  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    for (int s = 0; s < kStations; ++s) {
      std::ifstream in(dir_.Path("STATION" + std::to_string(s)));
      Call c{};
      while (in >> c.at >> c.client >> c.phone >> c.code >> c.claimed >> c.recorded) {
        calls.push_back(c);
      }
    }
    std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.at < b.at; });
    return calls;
  }

  TempDir dir_;
  std::string clients_ = dir_.Path("CLIENTS.BTR");
};

// The calls of one client (or one of its numbers) against one set of limits.
void ExpectWithin(const std::vector<Call>& calls, int day, int rolling, int64_t gap,
                  const std::string& what) {
  for (size_t k = 0; k < calls.size(); ++k) {
    const int64_t t = calls[k].at;
    if (k > 0) EXPECT_GE(t - calls[k - 1].at, gap) << what << " gap at " << t;
    int in_day = 0, in_24h = 0;
    for (size_t j = 0; j <= k; ++j) {
      in_day += calls[j].at / 86400 == t / 86400;
      in_24h += calls[j].at > t - 86400;
    }
    EXPECT_LE(in_day, day) << what << " day of " << t;
    EXPECT_LE(in_24h, rolling) << what << " 24 hours to " << t;
  }
}

TEST_P(CallingLimitsRunTest, ThreeStationsNeverPassALimitAndRecyclingPutsBackOnlyTheCallable) {
  const int results = OnSqlite() ? 10000 : 2500;
  auto* shared = static_cast<std::atomic<int64_t>*>(
      ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(shared, MAP_FAILED);
  std::atomic<int64_t>* tick = new (shared) std::atomic<int64_t>(0);
  std::atomic<int64_t>* order = new (shared + 1) std::atomic<int64_t>(0);
  std::atomic<int>* made = new (shared + 2) std::atomic<int>(0);
  ASSERT_TRUE(AtTheSameMoment(kStations, [&](int s, const std::function<void()>& wait) {
    wait();
    return Station(s, tick, order, made, results);
  }));
  const int64_t end =
      ToEpochSeconds(*ParseDateTime("2027-01-04 08:00:00")) + tick->load() * kTickSeconds;
  ::munmap(shared, 4096);

  const std::vector<Call> calls = Calls();
  ASSERT_GE(calls.size(), static_cast<size_t>(results));
  std::map<int, std::vector<Call>> by_client;
  for (const Call& c : calls) by_client[c.client].push_back(c);

  RecordManager rm(options());
  CallingLimits limits(rm, clients_);
  std::set<int> ended;  // a final result or every number bad
  for (const auto& [client, mine] : by_client) {
    const std::string what = Account(client);
    ExpectWithin(mine, kDay, kRolling, kGap, what);
    std::map<int, std::vector<Call>> by_phone;
    for (const Call& c : mine) by_phone[c.phone].push_back(c);
    for (const auto& [phone, on_it] : by_phone) {
      ASSERT_GE(phone, 0) << what;
      ExpectWithin(on_it, kNumberDay, kNumberRolling, kNumberGap,
                   what + " phone " + std::to_string(phone + 1));
    }
    // A number's bad result counts from its write, as every result does:
    // a call claimed before it was written did not know it yet.
    std::map<int, int64_t> bad;  // phone: when its bad result was written
    for (size_t k = 0; k < mine.size(); ++k) {
      const Call& c = mine[k];
      const auto marked = bad.find(c.phone);
      EXPECT_FALSE(marked != bad.end() && c.claimed >= marked->second)
          << what << ": a bad number called again at " << c.at;
      if (c.code == '4') bad.emplace(c.phone, c.recorded);
      if (k + 1 == mine.size()) break;
      // A result counts from its write: a station whose claim began
      // while this call was still going on (the gap allowed it; a
      // station held up in a lock wait lets the simulated clock run on)
      // did not know it yet.
      if (mine[k + 1].claimed < c.recorded) continue;
      EXPECT_NE(c.code, '5') << what << ": called again after a final result";
      if (kRetry.contains(c.code)) {
        EXPECT_GE(mine[k + 1].at - c.at, kRetry.at(c.code)) << what << ": back before its retry";
      }
    }
    // Every call counted once, at whichever station.
    const calling::CallingRecord r = limits.Current(Client(client));
    EXPECT_EQ(r.lifetime_attempts, static_cast<long>(mine.size())) << what;
    if (mine.back().code == '5' || bad.size() == 3) ended.insert(client);
  }

  // Recycling at the end of the run: the list holds every client, called.
  CallList list;
  list.name = "RUN";
  for (int i = 0; i < kClients; ++i) {
    list.entries.push_back({ShownCount(i + 1), FitWidth("CLIENT", 30), "01/04/27 ",
                            std::string(kStatusCalled), FitWidth(Account(i), 20)});
  }
  const DateTime now = FromEpochSeconds(end);
  std::vector<std::string> problems;
  const std::vector<RecycledEntry> dry = PlanRecycle(rm, clients_, list, now, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  std::set<int> expected;
  for (const auto& [client, mine] : by_client) {
    const calling::CallingRecord r = limits.Current(Client(client));
    if (kRetry.contains(mine.back().code) && limits.Check(Client(client), now).ok() &&
        client != 0) {
      expected.insert(client + 1);
    }
  }
  std::set<int> planned;
  for (const RecycledEntry& e : dry) {
    planned.insert(e.entry);
    EXPECT_FALSE(ended.contains(e.entry - 1)) << e.account;
    EXPECT_NE(e.entry, 1) << "a do-not-call client recycled";
  }
  EXPECT_EQ(planned, expected);
  EXPECT_FALSE(planned.empty());
  CallList real = list;
  ApplyRecycle(real, PlanRecycle(rm, clients_, list, now));
  for (int k = 1; k <= real.count(); ++k) {
    EXPECT_EQ(real.entry(k).status == kStatusUnmarked, planned.contains(k)) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, CallingLimitsRunTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
