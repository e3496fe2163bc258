/*
 * Finds clients likely to have been entered twice by turning record images into normalised
 * summaries, gathering those that share a blocking key and adding up points for what agrees. Pairs
 * compares the added clients among themselves, while MatchesOf holds one outside record against
 * them; both score through Compare and sort the best first. AddClientsOfFile feeds a finder from
 * disk, and WithoutDecided then takes out pairs already settled. MatchesOf is const yet updates
 * the key index and the last summary, which Add reads, so calls on one finder must not overlap.
 */
#include "calling/duplicates.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/phonenumbers.h"
#include "client/clientrecord.h"
#include "formats/text.h"
#include "store/recordfile.h"

namespace orv::calling {
namespace {

// A key shared by more clients than this says nothing about any two of
// them (a chain's head office number, a big zip): it is not compared.
constexpr size_t kLargestBlock = 40;

// Lower-case words of `text`: letters and digits, everything else splits.
std::vector<std::string> Words(std::string_view text) {
  // Bytes from 0x80 up count as letters, so a name with accented letters is not split at them. The
  // unsigned cast is needed because isalnum and tolower are undefined for negative char values.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || u >= 0x80) {
      word += static_cast<char>(std::tolower(u));
    } else if (c == '\'') {
      continue;  // "O'Brien" is "obrien"
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is cleared before the next word is
      // gathered.
      word.clear();
    }
  }
  // The last word has no separator after it to push it.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Forms are dropped wherever they stand in a name. "and" is among them because "&" already
// vanishes as punctuation, so "Smith & Sons" and "Smith and Sons" both become "smith sons".
const std::set<std::string_view>& LegalForms() {
  static const std::set<std::string_view> forms = {
      "inc", "incorporated", "corp", "corporation", "co", "company", "gmbh", "ltd", "limited",
      "llc", "llp",          "plc",  "ag",          "sa", "kg",      "the",  "and", "of"};
  return forms;
}

// Keys must be lower case, as Words yields them. The lookup is made once per word, so a variant
// must map straight to its final form and not to another key.
const std::map<std::string_view, std::string_view>& FirstNameVariants() {
  static const std::map<std::string_view, std::string_view> variants = {
      {"tom", "thomas"},      {"tommy", "thomas"},   {"bill", "william"},
      {"will", "william"},    {"billy", "william"},  {"liam", "william"},
      {"bob", "robert"},      {"rob", "robert"},     {"bobby", "robert"},
      {"robbie", "robert"},   {"jim", "james"},      {"jimmy", "james"},
      {"mike", "michael"},    {"mick", "michael"},   {"dick", "richard"},
      {"rick", "richard"},    {"rich", "richard"},   {"dave", "david"},
      {"joe", "joseph"},      {"joey", "joseph"},    {"chuck", "charles"},
      {"charlie", "charles"}, {"ted", "edward"},     {"ed", "edward"},
      {"eddie", "edward"},    {"ned", "edward"},     {"tony", "anthony"},
      {"steve", "stephen"},   {"steven", "stephen"}, {"chris", "christopher"},
      {"dan", "daniel"},      {"danny", "daniel"},   {"matt", "matthew"},
      {"pat", "patrick"},     {"peggy", "margaret"}, {"maggie", "margaret"},
      {"meg", "margaret"},    {"liz", "elizabeth"},  {"beth", "elizabeth"},
      {"betty", "elizabeth"}, {"kate", "katherine"}, {"kathy", "katherine"},
      {"katie", "katherine"}, {"sue", "susan"},      {"jenny", "jennifer"},
      {"jen", "jennifer"},    {"alex", "alexander"}, {"sam", "samuel"},
      {"ben", "benjamin"},    {"andy", "andrew"},    {"drew", "andrew"},
      {"greg", "gregory"},    {"larry", "lawrence"}, {"jerry", "gerald"},
      {"jack", "john"},       {"johnny", "john"},    {"hank", "henry"},
      {"harry", "henry"},     {"fred", "frederick"}, {"ken", "kenneth"},
      {"ron", "ronald"},      {"don", "donald"},     {"nick", "nicholas"},
      {"pete", "peter"},      {"hans", "johannes"},  {"sepp", "josef"},
      {"fritz", "friedrich"}};
  return variants;
}

// The mapping ignores position: "12 St James St" becomes "12 street james street". That is
// harmless to a comparison, since both sides pass through the same table.
const std::map<std::string_view, std::string_view>& StreetWords() {
  static const std::map<std::string_view, std::string_view> words = {
      {"st", "street"}, {"str", "strasse"},    {"ave", "avenue"},  {"av", "avenue"},
      {"rd", "road"},   {"blvd", "boulevard"}, {"dr", "drive"},    {"ln", "lane"},
      {"ct", "court"},  {"pl", "place"},       {"hwy", "highway"}, {"pkwy", "parkway"},
      {"n", "north"},   {"s", "south"},        {"e", "east"},      {"w", "west"},
      {"ste", "suite"}, {"apt", "apartment"}};
  return words;
}

// The word's replacement in `table`, or the word.
std::string Replaced(const std::string& word,
                     const std::map<std::string_view, std::string_view>& table) {
  const auto it = table.find(word);
  return it == table.end() ? word : std::string(it->second);
}

}  // namespace

// A name made up of legal forms alone, such as "The Company", comes out empty; it then gets no
// company key and scores nothing.
std::string NormaliseCompany(std::string_view name) {
  std::vector<std::string> kept;
  for (std::string& w : Words(name))
    if (!LegalForms().contains(w)) kept.push_back(std::move(w));
  return Joined(kept);
}

std::string NormalisePerson(std::string_view name) {
  std::vector<std::string> words = Words(name);
  static const std::set<std::string_view> titles = {"mr", "mrs", "ms", "dr", "herr", "frau"};
  // Titles go first so that words[0] is the first name when it is looked up: "Mr. Bob Smith"
  // becomes "robert smith". Later words are left alone, so a surname such as "Jack" is not turned
  // into "john".
  std::erase_if(words, [](const std::string& w) { return titles.contains(w); });
  if (!words.empty()) words[0] = Replaced(words[0], FirstNameVariants());
  return Joined(words);
}

std::string NormaliseStreet(std::string_view street) {
  std::vector<std::string> words = Words(street);
  for (std::string& w : words) w = Replaced(w, StreetWords());
  return Joined(words);
}

int EditDistance(std::string_view a, std::string_view b, int limit) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  // The distance is at least the difference in length, so the table need not be built here.
  if (std::abs(n - m) > limit) return limit + 1;
  // One row of the table is kept: after round i, row[j] is the distance between the first i bytes
  // of `a` and the first j bytes of `b`.
  std::vector<int> row(static_cast<size_t>(m) + 1);
  for (int j = 0; j <= m; ++j) row[static_cast<size_t>(j)] = j;
  for (int i = 1; i <= n; ++i) {
    int diagonal = row[0];
    row[0] = i;
    int best = row[0];
    for (int j = 1; j <= m; ++j) {
      // The old row[j] is saved before it is overwritten, because it is the diagonal neighbour of
      // the next column.
      const int above = row[static_cast<size_t>(j)];
      row[static_cast<size_t>(j)] =
          std::min({above + 1, row[static_cast<size_t>(j) - 1] + 1,
                    diagonal + (a[static_cast<size_t>(i) - 1] != b[static_cast<size_t>(j) - 1])});
      diagonal = above;
      best = std::min(best, row[static_cast<size_t>(j)]);
    }
    // The smallest value of a row never falls in later rows, so the result cannot come back under
    // the limit. "kitten" and "sitting" with limit 1 stop at the fifth letter, where the row's
    // minimum reaches 2.
    if (best > limit) return limit + 1;
  }
  return std::min(row[static_cast<size_t>(m)], limit + 1);
}

void DuplicateFinder::Add(std::string_view client) {
  clients_.push_back(client == last_image_ ? last_summary_ : Summarise(client));
}

// The summary cached by MatchesOf is not used here: it was made without a calling record, so its
// phones may differ.
void DuplicateFinder::Add(std::string_view client, const CallingRecord& known) {
  clients_.push_back(Summarise(client, &known));
}

DuplicateFinder::Summary DuplicateFinder::Summarise(std::string_view client,
                                                    const CallingRecord* known) const {
  Summary s;
  s.account = TrimRight(GetField(client, field::kAccountKey));
  s.company = NormaliseCompany(GetField(client, field::kName));
  s.contact = NormalisePerson(GetField(client, field::kContact1));
  s.zip = Joined(Words(GetField(client, field::kZip)));
  s.street = NormaliseStreet(GetField(client, field::kAddress1));
  std::string region;
  constexpr int kPhoneFields[] = {field::kPhone1, field::kPhone2, field::kPhone3};
  for (size_t p = 0; p < std::size(kPhoneFields); ++p) {
    const std::string written = TrimRight(GetField(client, kPhoneFields[p]));
    if (written.empty()) continue;
    std::string e164;
    // Phone p of the record belongs to the p-th field in kPhoneFields, so the two orders must
    // agree. A matching number whose kept form is empty is left out, not parsed again.
    if (known != nullptr && known->phones[p].number.written == written) {
      e164 = known->phones[p].number.e164;
    } else {
      // The region is worked out when a number first needs parsing and is kept for the client's
      // other numbers.
      if (region.empty()) region = RegionOfClient(client, region_);
      const CallingNumber n = NormaliseNumber(written, "", region);
      if (n.valid) e164 = n.e164;
    }
    // A number written in two fields is kept once; otherwise MatchesOf would file the client twice
    // under that key and count it twice towards kLargestBlock.
    if (!e164.empty() && std::find(s.phones.begin(), s.phones.end(), e164) == s.phones.end())
      s.phones.push_back(e164);
  }
  return s;
}

// The leading letter keeps the kinds apart, so a company called "thomas jones" does not meet a
// contact of that name. Zip 10001 with "12 Main St" gives "A10001 12"; without a street the key is
// "A10001 ", which meets only clients that also lack one.
std::vector<std::string> DuplicateFinder::BlockKeys(const Summary& s) {
  std::vector<std::string> keys;
  for (const std::string& phone : s.phones) keys.push_back("P" + phone);
  if (!s.zip.empty()) {
    const std::vector<std::string> street = Words(s.street);
    keys.push_back("A" + s.zip + " " + (street.empty() ? "" : street[0]));
  }
  if (!s.company.empty()) keys.push_back("C" + s.company);
  if (!s.contact.empty()) keys.push_back("N" + s.contact);
  return keys;
}

std::vector<DuplicatePair> DuplicateFinder::MatchesOf(std::string_view client,
                                                      int min_score) const {
  // indexed_ is the first client not yet filed, so a later call files just the newcomers. The
  // positions held in index_ stay valid because clients_ is only appended to.
  for (; indexed_ < clients_.size(); ++indexed_) {
    for (std::string& k : BlockKeys(clients_[indexed_])) index_[std::move(k)].push_back(indexed_);
  }
  const Summary c = Summarise(client);
  last_image_ = std::string(client);
  last_summary_ = c;
  std::vector<size_t> candidates;
  for (const std::string& k : BlockKeys(c)) {
    const auto it = index_.find(k);
    // A block of 40 added clients is still compared and one of 41 is not; `client` itself is not
    // counted.
    if (it == index_.end() || it->second.size() > kLargestBlock) continue;
    candidates.insert(candidates.end(), it->second.begin(), it->second.end());
  }
  // A client reached through several keys must be compared once. Sorting by position also leaves
  // equal scores in the order of adding, which the stable sort below preserves.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<DuplicatePair> pairs;
  for (size_t i : candidates) {
    const Summary& s = clients_[i];
    // A blank account, as on a new client, excludes nobody.
    if (!c.account.empty() && s.account == c.account) continue;
    DuplicatePair p = Compare(s, c);
    if (p.score >= min_score) pairs.push_back(std::move(p));
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const DuplicatePair& a, const DuplicatePair& b) {
    return a.score > b.score;
  });
  return pairs;
}

namespace {

// How alike two normalised names are: 2 the same, 1 a small typo apart
// (one edit in eight letters, at most two), 0 otherwise or blank.
int Likeness(const std::string& a, const std::string& b) {
  // This must come before the equality test, or two blank fields would count as the same name.
  if (a.empty() || b.empty()) return 0;
  if (a == b) return 2;
  // The shorter name sets the limit: "acme" has 4 / 8 + 1 = 1 edit, "acme tools" has 10 / 8 + 1 =
  // 2.
  const int limit = std::min<int>(2, static_cast<int>(std::min(a.size(), b.size())) / 8 + 1);
  return EditDistance(a, b, limit) <= limit ? 1 : 0;
}

}  // namespace

// Against the default minimum of 60, a shared phone (45) is not enough alone, while the same
// company and contact (35 + 25) just reach it. Phone, company and contact together make 105, which
// is capped at 100.
DuplicatePair DuplicateFinder::Compare(const Summary& a, const Summary& b) const {
  DuplicatePair p{a.account, b.account, 0, {}};
  for (const std::string& phone : a.phones) {
    if (std::find(b.phones.begin(), b.phones.end(), phone) == b.phones.end()) continue;
    p.score += 45;
    p.reasons.push_back("same phone " + phone);
    // Further shared numbers add nothing, so phones count for 45 at most.
    break;
  }
  const auto names = [&p](const std::string& x, const std::string& y, const char* what, int same,
                          int near) {
    const int l = Likeness(x, y);
    if (l == 0) return;
    p.score += l == 2 ? same : near;
    p.reasons.push_back(std::string(l == 2 ? "same " : "near ") + what + " \"" + y + "\"");
  };
  names(a.company, b.company, "company", 35, 25);
  names(a.contact, b.contact, "contact", 25, 15);
  if (!a.zip.empty() && a.zip == b.zip) {
    const int street = Likeness(a.street, b.street);
    // An equal zip with a blank or different street earns no points but is still listed as a
    // reason.
    p.score += street == 2 ? 30 : street == 1 ? 20 : 0;
    p.reasons.push_back(street == 2   ? "same zip and street"
                        : street == 1 ? "same zip, near street"
                                      : "same zip");
  }
  p.score = std::min(p.score, 100);
  return p;
}

std::vector<DuplicatePair> DuplicateFinder::Pairs(int min_score) const {
  // Every (key, client) once; clients sharing a key stand together after
  // the sort.
  std::vector<std::pair<std::string, size_t>> keys;
  // The keys are built afresh here, leaving index_ and indexed_ untouched.
  for (size_t i = 0; i < clients_.size(); ++i) {
    for (std::string& k : BlockKeys(clients_[i])) keys.emplace_back(std::move(k), i);
  }
  // Within a key the clients come out in ascending position, so i is before j below and a pair's
  // first client is the one added earlier.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<std::pair<size_t, size_t>> candidates;
  for (size_t from = 0; from < keys.size();) {
    size_t to = from + 1;
    while (to < keys.size() && keys[to].first == keys[from].first) ++to;
    // The limit also bounds the work: a full block of 40 gives 40 * 39 / 2 = 780 pairs, and a
    // larger one gives none.
    if (to - from <= kLargestBlock) {
      for (size_t i = from; i < to; ++i)
        for (size_t j = i + 1; j < to; ++j) candidates.emplace_back(keys[i].second, keys[j].second);
    }
    from = to;
  }
  std::sort(candidates.begin(), candidates.end());
  // Two clients sharing both a phone and a company were listed once for each key.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<DuplicatePair> pairs;
  for (const auto& [i, j] : candidates) {
    DuplicatePair p = Compare(clients_[i], clients_[j]);
    if (p.score >= min_score) pairs.push_back(std::move(p));
  }
  std::stable_sort(pairs.begin(), pairs.end(), [](const DuplicatePair& a, const DuplicatePair& b) {
    return a.score > b.score;
  });
  return pairs;
}

int AddClientsOfFile(RecordManager& rm, const std::string& client_path, DuplicateFinder* finder) {
  std::map<std::string, CallingRecord> known;
  const std::string side_path = CallingPaths::Beside(client_path).side_file;
  // The calling records merely save parsing, so a side file that is absent or cannot be opened is
  // no error: the numbers are then parsed from the client records.
  if (RecordFileExists(rm, side_path)) {
    RecordFile side(rm);
    if (side.Open(side_path, OpenMode::kReadOnly).ok()) {
      for (RecordStatus st = side.First(0); st.ok(); st = side.Next(0)) {
        CallingRecord r = CallingRecord::FromBytes(side.record());
        // The map's key is copied from r.account before `r` is moved into the value. Should an
        // account occur twice, the first record stays.
        known.emplace(r.account, std::move(r));
      }
      side.Close();
    }
  }
  RecordFile clients(rm);
  RecordStatus st = clients.Open(client_path, OpenMode::kReadOnly);
  if (!st.ok()) return st.code();
  for (st = clients.First(1); st.ok(); st = clients.Next(1)) {
    const std::string& client = clients.record();
    const std::string account = TrimRight(GetField(client, field::kAccountKey));
    // Pairs name their clients by account key, so a client without one could not be identified in
    // the result.
    if (account.empty()) continue;
    const auto it = known.find(account);
    if (it == known.end()) {
      finder->Add(client);
    } else {
      finder->Add(client, it->second);
    }
  }
  clients.Close();
  // Reaching the end, or finding no record, is the normal way out of the loop. On another status
  // the clients read so far remain in the finder.
  return st.IsEndOfFile() || st.IsNotFound() ? rm::kOk : st.code();
}

std::string ReasonsText(const DuplicatePair& pair) {
  std::string out;
  for (const std::string& r : pair.reasons) out += (out.empty() ? "" : "; ") + r;
  return out;
}

std::pair<std::string, std::string> DecidedPair(std::string_view a, std::string_view b) {
  // Trailing blanks are cut before ordering, so "A1 " and "A1" give the same pair. An empty key
  // sorts first: "A1 " with "" becomes ("", "A1").
  std::string x = TrimRight(a), y = TrimRight(b);
  if (y < x) std::swap(x, y);
  return {x, y};
}

std::vector<DuplicatePair> WithoutDecided(
    std::vector<DuplicatePair> pairs,
    const std::set<std::pair<std::string, std::string>>& decided) {
  // A DuplicatePair stands in the order of adding, not of keys, so it goes through DecidedPair
  // before the lookup. The pairs left keep their best-first order.
  std::erase_if(pairs, [&](const DuplicatePair& p) {
    return decided.contains(DecidedPair(p.first, p.second));
  });
  return pairs;
}

}  // namespace orv::calling
