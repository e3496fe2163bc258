// The calling-hours check (calling/callinghours) over 1,000,000 clients:
// the client's zone found from its record (typed, zip code, phone,
// country) and the check at one moment, with the next allowed moment for
// those outside their hours. The clients are drawn from a pool of 10,000
// records of places over the US, Canada and three other countries.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "calling/callinghours.h"
#include "calling/callingrecord.h"
#include "client/clientrecord.h"
#include "platform/files.h"

namespace orv::calling {
namespace {

constexpr long kClients = 1000000;
constexpr size_t kPool = 10000;

std::vector<std::string> DataLines(const char* name) {
  return ReadTextLines(std::string(ORV_SOURCE_DIR) + "/data/install/" + name)
      .value_or(std::vector<std::string>{});
}

const CallingHours& Hours() {
  static const CallingHours hours = [] {
    HoursSettings s;
    std::string why;
    ReadHoursSetting("HOURS", "0800-2100", s, &why);
    ReadHoursSetting("HOURS.SAT", "1000-1700", s, &why);
    ReadHoursSetting("HOURS.SUN", "closed", s, &why);
    return CallingHours::FromLines(DataLines(kZoneTableName), DataLines(kHolidayTableName), s, "US",
                                   nullptr);
  }();
  return hours;
}

struct Client {
  std::string record;
  CallingRecord side;
};

// 80 in 100 by zip or postal code, 10 by phone alone, 5 typed, 5 by
// country (Germany, the United Kingdom, Japan, Australia).
const std::vector<Client>& Pool() {
  static const std::vector<Client> pool = [] {
    std::mt19937 random(7);
    const char* areas[] = {"212", "312", "415", "602", "808", "907", "850", "317", "615", "720"};
    const char* postal[] = {"M5V 2T6", "V6B 1A1", "S4P 3Y2", "A1C 5M2", "H2X 1Y4", "T2P 1J9"};
    const char* countries[] = {"Germany", "United Kingdom", "Japan", "Australia"};
    const char* typed[] = {"America/Chicago", "Europe/Paris", "Pacific/Honolulu"};
    std::vector<Client> out;
    for (size_t i = 0; i < kPool; ++i) {
      Client c;
      c.record = BlankClientRecord();
      SetField(c.record, field::kAccountKey, "B" + std::to_string(i));
      const unsigned kind = random() % 100;
      if (kind < 70) {
        char zip[6];
        std::snprintf(zip, sizeof zip, "%05u", 1000 + static_cast<unsigned>(random() % 98000));
        SetField(c.record, field::kZip, zip);
      } else if (kind < 80) {
        SetField(c.record, field::kCountry1, "Canada");
        SetField(c.record, field::kZip, postal[random() % 6]);
      } else if (kind < 90) {
        SetField(
            c.record, field::kPhone1,
            std::string(areas[random() % 10]) + "-555-01" + std::to_string(10 + random() % 90));
      } else if (kind < 95) {
        c.side.time_zone = typed[random() % 3];
      } else {
        SetField(c.record, field::kCountry1, countries[random() % 4]);
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return pool;
}

// Monday 03/15/27 14:30 UTC, the day after the US change: 10:30 in New
// York, 07:30 in Los Angeles, 04:30 in Honolulu, 15:30 in Berlin, 23:30 in
// Tokyo; some clients are inside their hours, some outside.
Instant Moment() { return Instant(std::chrono::seconds(ToEpochSeconds({2027, 3, 15, 14, 30, 0}))); }

// The whole check: the zone from the record, then the hours.
void BM_HoursOfAMillionClients(benchmark::State& state) {
  const CallingHours& hours = Hours();
  const auto& pool = Pool();
  const Instant t = Moment();
  long refused = 0;
  for (auto _ : state) {
    for (long i = 0; i < kClients; ++i) {
      const Client& c = pool[static_cast<size_t>(i) % pool.size()];
      const HoursClient client = hours.ClientOf(c.record, &c.side);
      if (!hours.Allowed(client, t)) {
        ++refused;
        benchmark::DoNotOptimize(hours.NextAllowed(client, t));
      }
    }
  }
  state.counters["us_per_client"] =
      benchmark::Counter(static_cast<double>(kClients) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["refused"] =
      static_cast<double>(refused) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_HoursOfAMillionClients)->Unit(benchmark::kMillisecond)->Iterations(1);

// The hours alone, the zones found once (as a call list walked again).
void BM_HoursOfAMillionClientsZonesKnown(benchmark::State& state) {
  const CallingHours& hours = Hours();
  std::vector<HoursClient> clients;
  for (const Client& c : Pool()) clients.push_back(hours.ClientOf(c.record, &c.side));
  const Instant t = Moment();
  for (auto _ : state) {
    for (long i = 0; i < kClients; ++i) {
      const HoursClient& client = clients[static_cast<size_t>(i) % clients.size()];
      if (!hours.Allowed(client, t)) benchmark::DoNotOptimize(hours.NextAllowed(client, t));
    }
  }
  state.counters["us_per_client"] =
      benchmark::Counter(static_cast<double>(kClients) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_HoursOfAMillionClientsZonesKnown)->Unit(benchmark::kMillisecond)->Iterations(3);

// The base, in the same run: what every step that leads to a call does
// already for each client, its phones brought to E.164 (the calling
// record made from the client record, as the do-not-call check does).
void BM_BasePhonesOfAMillionClients(benchmark::State& state) {
  const auto& pool = Pool();
  for (auto _ : state) {
    for (long i = 0; i < kClients; ++i) {
      const Client& c = pool[static_cast<size_t>(i) % pool.size()];
      benchmark::DoNotOptimize(CallingRecordOfClient(c.record, "US", nullptr));
    }
  }
  state.counters["us_per_client"] =
      benchmark::Counter(static_cast<double>(kClients) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kClients);
}
BENCHMARK(BM_BasePhonesOfAMillionClients)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace orv::calling

BENCHMARK_MAIN();
