/*
 * Makes invented client records from a seed and writes them into a new client file.
 * DemoClients::Values draws every field of one client from a generator seeded by the seed and the
 * client's index, so no client depends on another and any index can be made by itself. Record lays
 * those values into a blank record image, with the call history built line by line through
 * BuildHistoryLine. MakeDemoFile creates the file, then inserts the records in index order through
 * a BatchWriter and stops at the first failure. The order of the draws is part of the result: a
 * draw added, dropped or moved changes the values drawn after it.
 */
#include "exchange/demodata.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "client/callline.h"
#include "client/clientrecord.h"
#include "exchange/asciitransfer.h"
#include "formats/text.h"
#include "store/batchwriter.h"

namespace orv {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // Steps the state by a fixed odd constant and returns a scrambled copy of it. The state itself
  // is never scrambled, so even neighbouring seeds give numbers that look unrelated.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Takes the remainder, so the result runs from 0 to n - 1: Below(3) gives 0, 1 or 2. n must be
  // above zero, since zero would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  template <size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& a) {
    return a[static_cast<size_t>(Below(static_cast<int>(N)))];
  }

 private:
  uint64_t state_;
};

// The size of each list goes into Pick's remainder, so adding or removing an entry changes which
// clients a seed gives. A new entry must also fit the field it is stored in.
constexpr std::array<std::string_view, 40> kSurnames = {
    "Miller",     "Johnson",  "Okafor",  "Nguyen",   "Garcia", "Schmidt", "O'Brien",  "Kowalski",
    "Rossi",      "Andersen", "Dubois",  "Yamamoto", "Patel",  "Murphy",  "Fischer",  "Lindqvist",
    "Moreau",     "Costa",    "Novak",   "Brennan",  "Walsh",  "Hughes",  "Castillo", "van Dijk",
    "McAllister", "Sato",     "Ibrahim", "Larsen",   "Kim",    "Haddad",  "Petrov",   "Silva",
    "Chen",       "Baker",    "Carter",  "Ellis",    "Foster", "Grant",   "Holt",     "Irwin"};
constexpr std::array<std::string_view, 30> kFirstNames = {
    "John",  "Mary",    "Ahmed",  "Linh",    "Carlos",  "Heidi",   "Sean",  "Agnieszka",
    "Marco", "Ingrid",  "Claire", "Kenji",   "Priya",   "Patrick", "Jonas", "Astrid",
    "Luc",   "Beatriz", "Pavel",  "Siobhan", "Grace",   "Owen",    "Lucia", "Pieter",
    "Fiona", "Yuki",    "Amina",  "Erik",    "Min-jun", "Rania"};
constexpr std::array<std::string_view, 24> kCompanyWords = {
    "Acme",     "Northwind", "Blue Ridge", "Summit",     "Harbor",    "Pioneer",
    "Lakeside", "Granite",   "Redwood",    "Silverline", "Keystone",  "Meridian",
    "Oakmont",  "Prairie",   "Cascade",    "Beacon",     "Frontier",  "Heritage",
    "Liberty",  "Sterling",  "Union",      "Westgate",   "Evergreen", "Crescent"};
constexpr std::array<std::string_view, 12> kCompanyKinds = {
    "Tools",    "Supply",   "Foods",  "Electric", "Printing", "Motors",
    "Plastics", "Hardware", "Office", "Medical",  "Textiles", "Logistics"};
constexpr std::array<std::string_view, 8> kCompanySuffixes = {"Inc",    "Co.", "Ltd",   "Corp.",
                                                              "& Sons", "LLC", "Group", "GmbH"};
constexpr std::array<std::string_view, 12> kTypes = {
    "Retail",   "Wholesale",  "Manufacturer", "Distributor", "Government", "School",
    "Hospital", "Contractor", "Restaurant",   "Dealer",      "Prospect",   "Former client"};
constexpr std::array<std::string_view, 6> kPriorities = {"A", "B", "C", "1", "2", "3"};
// Names that fit the territory field (16 characters).
constexpr std::array<std::string_view, 8> kTerritories = {
    "North region",   "South region",   "East region",  "West region",
    "Central region", "Coastal region", "Metro region", "Lakes region"};
constexpr std::array<std::string_view, 20> kCities = {
    "Springfield", "Riverside",  "Fairview", "Madison", "Georgetown", "Clinton",    "Salem",
    "Franklin",    "Greenville", "Bristol",  "Oakland", "Ashland",    "Burlington", "Dayton",
    "Lexington",   "Milton",     "Newport",  "Oxford",  "Portland",   "Winchester"};
constexpr std::array<std::string_view, 16> kStates = {
    "IL", "OH", "NY", "CA", "TX", "WA", "MA", "PA", "GA", "MI", "NC", "OR", "MN", "CO", "WI", "VA"};
constexpr std::array<std::string_view, 16> kStreets = {
    "Main Street",   "Oak Avenue",    "Maple Drive", "Industrial Pkwy", "Lake Road",  "Elm Street",
    "Commerce Blvd", "Mill Lane",     "Cedar Court", "Park Place",      "Harbor Way", "River Road",
    "Station Road",  "Market Street", "Hill Street", "Bridge Street"};
// BuildHistoryLine gives the comment 15 characters, and the longest of these has 14.
constexpr std::array<std::string_view, 12> kComments = {
    "wants samples", "call after 2pm", "budget in Q2",   "spoke w/ buyer",
    "left message",  "very pleased",   "price too high", "new manager",
    "send brochure", "on vacation",    "ordered 40 pcs", "asked for demo"};
constexpr std::array<std::string_view, 6> kInitials = {"JS", "MK", "ABT", "LR", "PW", "DN"};

std::string Digits(Random& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.Below(10));
  return s;
}

// Comes to 12 characters in each case, because the first part runs from 200 to 999.
std::string Phone(Random& r) { return std::to_string(200 + r.Below(800)) + "-555-" + Digits(r, 4); }

// The date `days` days after 01/01/26, as a history line shows it
// (MM/DD/YY).
std::string DateIn2026(int days) {
  using namespace std::chrono;
  // Counting in sys_days carries over month ends: 0 is 01/01/26, 31 is 02/01/26 and 58 is
  // 02/28/26.
  const year_month_day d{sys_days{year{2026} / January / 1} + std::chrono::days{days}};
  char b[16];
  std::snprintf(b, sizeof b, "%02u/%02u/%02d", static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()), static_cast<int>(d.year()) % 100);
  return b;
}

// Two digits with a leading zero: 7 gives "07". The remainder keeps a larger number to two digits,
// so 100 would give "00".
std::string Two(int n) {
  char b[4];
  std::snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

// Overwrites part of the line from a 1-based position. Text running past the end is cut, so the
// line keeps its length and the columns after the part stay where they are.
void Put(std::string& line, size_t position, std::string_view text) {
  for (size_t i = 0; i < text.size() && position - 1 + i < line.size(); ++i) {
    line[position - 1 + i] = text[i];
  }
}

}  // namespace

// Starts from a line of blanks and puts each part at its own column, so the order of the calls
// doesn't matter and a part left empty stays blank. The columns come from call_line, which the
// readers of history lines use too.
std::string BuildHistoryLine(const HistoryLineParts& p) {
  std::string line(kHistoryWidth, ' ');
  Put(line, call_line::kDate, p.date.substr(0, 8));
  Put(line, call_line::kTime, p.time.substr(0, 5));
  Put(line, call_line::kLength, ZeroPad(p.minutes, call_line::kLengthWidth));
  Put(line, call_line::kInitials, FitWidth(p.initials, 3));
  Put(line, call_line::kObjectives, FitWidth(p.objectives, 3));
  Put(line, call_line::kEvaluations, FitWidth(p.evaluations, 3));
  Put(line, call_line::kResults, FitWidth(p.results, 3));
  Put(line, call_line::kLetter, FitWidth(p.letter, 2));
  Put(line, call_line::kFollowUp, FitWidth(p.follow_up, 7));
  Put(line, call_line::kMemoPages, FitWidth(p.memo_pages, 4));
  Put(line, call_line::kCallType, std::string(1, p.call_type));
  Put(line, call_line::kComment, FitWidth(p.comment, 15));
  return line;
}

DemoClients::DemoClients(uint64_t seed) : seed_(seed) {}

std::string DemoClients::Account(uint64_t index) {
  // The number is one above the index, so index 0 becomes 1. The size test below is needed because
  // 6 - size() is unsigned and would wrap to a huge count of zeros from seven digits on.
  const std::string number = std::to_string(index + 1);
  return "D" + std::string(number.size() < 6 ? 6 - number.size() : 0, '0') + number;
}

// Works through the client roughly in field order, holding on to the values that later fields
// repeat, such as the name, street, city, state, zip and objectives. Fields not set stay empty,
// and Record then leaves the blank image as it is there.
FieldValues DemoClients::Values(uint64_t index) const {
  // Each index gets its own starting state, so client 500 can be made without making the 499
  // before it.
  Random r(seed_ * 0x100000001B3ULL + index);
  FieldValues values{};
  auto set = [&](int n, std::string_view v) { values[static_cast<size_t>(n)] = v; };

  const bool company = r.Below(3) == 0;
  // Drawn for companies as well, where the two names become the contact in field 4 and the first
  // line of the mailing label.
  const std::string surname(r.Pick(kSurnames));
  const std::string first(r.Pick(kFirstNames));
  std::string name;
  if (company) {
    name = std::string(r.Pick(kCompanyWords)) + " " + std::string(r.Pick(kCompanyKinds)) + " " +
           std::string(r.Pick(kCompanySuffixes));
  } else {
    // Mostly "SURNAME;FIRST NAME" in capitals, some in mixed case.
    name = r.Below(4) == 0 ? surname + ";" + first : UpperAscii(surname) + ";" + UpperAscii(first);
  }
  set(field::kName, name);
  set(2, Phone(r));
  if (r.Below(3) == 0) set(3, Digits(r, 3));
  set(4, company ? first + " " + surname : "");
  set(5, company ? (r.Below(2) ? "Buyer" : "Owner") : "");
  if (r.Below(2) == 0) set(6, Phone(r));
  // The draw is made only for companies, as && stops at the first false part, so people and
  // companies run through different sequences from here on.
  if (company && r.Below(2) == 0) {
    set(8, std::string(r.Pick(kFirstNames)) + " " + std::string(r.Pick(kSurnames)));
    set(9, "Accounts");
  }
  // The number goes into the field behind a "fax" mark, for about one client in five.
  if (r.Below(5) == 0) set(10, "fax 555-" + Digits(r, 4));  // a local number: 12 characters
  // Number and key get the same text, and as it is built from the index no two clients of a file
  // share a key.
  const std::string account = Account(index);
  set(field::kAccountNumber, account);
  set(field::kAccountKey, account);
  set(field::kPriority, r.Pick(kPriorities));
  set(field::kType, r.Pick(kTypes));
  set(15, Two(r.Below(100)));
  set(16, r.Below(2) ? "Y" : "N");
  set(17, "R" + Digits(r, 2));
  set(18, std::to_string(1 + r.Below(500)));
  set(19, r.Pick(kTerritories));
  set(20, r.Below(3) == 0 ? "trade show" : "referral");
  const std::string city(r.Pick(kCities));
  const std::string state(r.Pick(kStates));
  const std::string street =
      std::to_string(10 + r.Below(9890)) + " " + std::string(r.Pick(kStreets));
  set(21, street);
  if (r.Below(4) == 0) set(22, "Suite " + std::to_string(100 + r.Below(800)));
  set(23, city);
  set(24, state);
  const std::string zip = r.Below(4) == 0 ? Digits(r, 9) : Digits(r, 5);
  set(25, zip);
  // The second address is filled as a whole or left out as a whole, for about one client in three.
  if (r.Below(3) == 0) {
    set(26, "P.O. Box " + std::to_string(1 + r.Below(9999)));
    set(28, r.Pick(kCities));
    set(29, r.Pick(kStates));
    set(30, Digits(r, 5));
  }
  // Objectives by number with their key words, as the program fills them
  // in when only the number is typed.
  std::array<int, 3> objectives{};  // 0: none
  for (int o = 0; o < 3; ++o) {
    // A skipped objective leaves 0 in its slot, and the history lines below turn that into a blank
    // in the same column. The fields of the three slots are 31 and 32, 33 and 34, 35 and 36.
    if (r.Below(3) == 0) continue;
    objectives[static_cast<size_t>(o)] = 1 + r.Below(9);
    set(31 + 2 * o, std::to_string(objectives[static_cast<size_t>(o)]));
    set(32 + 2 * o,
        kDemoObjectiveTexts[static_cast<size_t>(objectives[static_cast<size_t>(o)] - 1)]);
  }
  set(37, Digits(r, 3));
  // Recall dates from late 2026 into 2027, some without one.
  if (r.Below(8) != 0) {
    // The days below stop at 28, so the date exists in every month, February included.
    const int year = 26 + r.Below(2);
    set(field::kRecallDate, Two(year) + "/" + Two(1 + r.Below(12)) + "/" + Two(1 + r.Below(28)));
    // Hours on the 12-hour clock: 8 to 11 are morning, 12 and 1 to 7 afternoon, so recalls fall
    // between 8:00 in the morning and 7:45 in the evening.
    const int hour = 1 + r.Below(12);
    set(field::kRecallTime, Two(hour) + ":" + Two(r.Below(4) * 15));
    set(field::kRecallAmPm, hour >= 8 && hour <= 11 ? "A" : "P");
  }
  // One of the three form letters the installation brings.
  if (r.Below(4) == 0) set(field::kLetterNumber, Two(1 + r.Below(3)));
  set(46, company ? first : "");
  set(50, r.Below(5) == 0 ? "2" : "1");
  // A call history for about two clients in five: the oldest call first,
  // as the wrap-up adds them, from a day in January or February 2026 every
  // 4 to 30 days (ten calls end by November), each about the client's
  // objectives with an evaluation of every one.
  const int calls = r.Below(5) < 2 ? 1 + r.Below(10) : 0;
  // 0 to 58, which is 01/01/26 to 02/28/26. With nine steps of at most 30 days the last call falls
  // on day 328 at the latest, 11/25/26.
  int day = r.Below(59);
  for (int c = 0; c < calls; ++c) {
    if (c > 0) day += 4 + r.Below(27);
    HistoryLineParts p;
    p.date = DateIn2026(day);
    // From 08:00 to 17:59, on the 24-hour clock, unlike the recall time above.
    p.time = Two(8 + r.Below(10)) + ":" + Two(r.Below(60));
    p.minutes = 1 + r.Below(45);
    p.initials = r.Pick(kInitials);
    p.objectives.clear();
    p.evaluations.clear();
    // One character goes to each string per slot, so an evaluation stands in the column of its
    // objective: objectives 3, none and 7 give "3 7" and, say, "Y N".
    for (const int number : objectives) {
      p.objectives += number == 0 ? ' ' : static_cast<char>('0' + number);
      p.evaluations += number == 0 ? ' ' : "YNP"[r.Below(3)];
    }
    p.results = std::to_string(1 + r.Below(9)) + std::to_string(1 + r.Below(9)) + " ";
    p.follow_up = "-------";
    // Each mark has its own place among the seven, and a dash means it is not set.
    if (r.Below(2)) p.follow_up[0] = 'C';
    if (r.Below(3) == 0) p.follow_up[1] = 'L';
    if (r.Below(4) == 0) p.follow_up[4] = 'N';
    p.call_type = "OOOIL"[r.Below(5)];
    p.comment = r.Pick(kComments);
    set(kFirstHistoryField + c, BuildHistoryLine(p));
  }
  if (r.Below(3) == 0) {
    set(65, "Prefers calls in the morning.");
    set(66, std::string("Interested in ") + std::string(r.Pick(kCompanyKinds)));
  }
  // The mailing label of some: the person, the company below its contact,
  // the street and the city line.
  if (r.Below(4) == 0) {
    std::vector<std::string> label = {first + " " + surname};
    if (company) label.push_back(name);
    label.push_back(street);
    // A nine-digit zip is cut to its first five digits here, while field 25 keeps it whole.
    label.push_back(city + ", " + state + " " + zip.substr(0, 5));
    for (size_t i = 0; i < label.size(); ++i)
      set(field::kLabelFirst + static_cast<int>(i), label[i]);
  }
  if (r.Below(6) == 0) set(86, "Custom note: visit at the trade fair");
  // The addresses are in the United States; some name the country.
  set(field::kCountry1, r.Below(6) == 0 ? "USA" : "");
  if (r.Below(3) == 0) set(field::kChangeNumber, std::to_string(1 + r.Below(9999)));
  return values;
}

// Stores the non-empty values in field order and counts the history lines among them. Values fills
// those without gaps from the first history field, so the count also tells where the newest line
// is.
std::string DemoClients::Record(uint64_t index) const {
  const FieldValues values = Values(index);
  std::string rec = BlankClientRecord();
  int calls = 0;
  for (int n = 1; n <= kFieldCount; ++n) {
    const std::string& v = values[static_cast<size_t>(n)];
    if (v.empty()) continue;
    SetField(rec, n, v);
    if (n >= kFirstHistoryField && n <= kLastHistoryField) ++calls;
  }
  // The count has to match the lines stored, because readers find the newest call by it.
  SetHistoryCount(rec, calls);
  return rec;
}

// The first status that is not ok ends the work and is the one returned. With n at zero or below
// the loop is passed over and the file holds no clients.
int MakeDemoFile(RecordManager& rm, const std::string& path, long long n,
                 const std::function<void(long long)>& progress, int records_per_transaction) {
  RecordStatus st = CreateRecordFile(rm, path, ClientFileSpec());
  if (!st.ok()) return st.code();
  RecordFile file(rm);
  if (!(st = file.Open(path)).ok()) return st.code();
  // The default seed is used, so every run with the same n makes the same clients.
  DemoClients demo;
  BatchWriter batch(file, {.batch = records_per_transaction,
                           .bulk_load = true,
                           .inserts_at_commit = true,
                           .progress = progress});
  for (long long i = 0; i < n; ++i) {
    // Each record goes through Begin, Insert and Wrote in this order, and st carries the outcome
    // out of the loop.
    if (!(st = batch.Begin()).ok()) break;
    if (!(st = file.Insert(demo.Record(static_cast<uint64_t>(i)))).ok()) {
      // A failed record ends the run; the batches before it are kept.
      batch.Abort();
      break;
    }
    if (!(st = batch.Wrote()).ok()) break;
  }
  // Finish runs only when every record went in, so it can't replace the status of an earlier
  // failure.
  if (st.ok()) st = batch.Finish();
  return st.code();
}

}  // namespace orv
