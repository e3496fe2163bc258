#pragma once
// Clients that may be one client entered twice. Each client is kept as a
// small summary (normalised company, contact, phones, zip and street) and
// filed under a few blocking keys: each phone in E.164, the zip with the
// house number, the company and the contact in normalised form. Only
// clients that share a key are compared, so memory and time stay flat
// over large files; keys shared by very many clients are skipped.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calling/callingrecord.h"
#include "store/recordmanager.h"

namespace orv::calling {

struct DuplicatePair {
  std::string first;                 // account key of the earlier client in the file
  std::string second;                // account key of the later one
  int score = 0;                     // 0 to 100
  std::vector<std::string> reasons;  // e.g. "same phone +12125550123"
};

// Company and person names in the form they are compared in: lower case,
// punctuation gone, the legal form ("Inc.", "GmbH", "Ltd", "Co.") dropped,
// the first name's usual variants brought to one ("Bill" -> "william").
std::string NormaliseCompany(std::string_view name);
std::string NormalisePerson(std::string_view name);
std::string NormaliseStreet(std::string_view street);

// Levenshtein distance, giving up (returning limit + 1) past `limit`.
int EditDistance(std::string_view a, std::string_view b, int limit);

class DuplicateFinder {
 public:
  explicit DuplicateFinder(std::string default_region) : region_(std::move(default_region)) {}

  // Adds one client record image (its account key field 95 names it).
  void Add(std::string_view client);
  // The same with the client's calling record: a number still written as
  // the record has it is taken in the standard form kept there instead of
  // being parsed again (the parse is most of the finder's time).
  void Add(std::string_view client, const CallingRecord& known);

  // The pairs scoring at least `min_score`, best first.
  std::vector<DuplicatePair> Pairs(int min_score = kDefaultMinScore) const;

  // The clients added that `client` (a record image not added) may be
  // entered twice with, scoring at least `min_score`, best first: each
  // pair has the added client first and `client` second. A client with
  // the same account key as `client` is not compared with it.
  std::vector<DuplicatePair> MatchesOf(std::string_view client,
                                       int min_score = kDefaultMinScore) const;

  static constexpr int kDefaultMinScore = 60;

 private:
  struct Summary {
    std::string account, company, contact, zip, street;
    std::vector<std::string> phones;
  };
  Summary Summarise(std::string_view client, const CallingRecord* known = nullptr) const;
  DuplicatePair Compare(const Summary& a, const Summary& b) const;
  static std::vector<std::string> BlockKeys(const Summary& s);

  std::string region_;
  std::vector<Summary> clients_;
  // The clients by blocking key, for MatchesOf; made as it is first
  // needed and kept up with the clients added since.
  mutable std::unordered_map<std::string, std::vector<size_t>> index_;
  mutable size_t indexed_ = 0;
  // The client MatchesOf summarised last: added next as it is (an import
  // adds the row it has just looked up), it is not summarised again.
  mutable std::string last_image_;
  mutable Summary last_summary_;
};

// Adds every client of the client file `client_path` to `finder`, with the
// calling records beside it where there are any. Returns the status of a
// read that failed, else kOk.
int AddClientsOfFile(RecordManager& rm, const std::string& client_path, DuplicateFinder* finder);

// "same phone +12125550123; same company \"acme\"": a pair's reasons on
// one line.
std::string ReasonsText(const DuplicatePair& pair);

// The pairs that are not in `decided` (pairs of account keys, the smaller
// first, as DecidedPair makes them).
std::vector<DuplicatePair> WithoutDecided(
    std::vector<DuplicatePair> pairs, const std::set<std::pair<std::string, std::string>>& decided);
std::pair<std::string, std::string> DecidedPair(std::string_view a, std::string_view b);

}  // namespace orv::calling
