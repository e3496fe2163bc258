#pragma once
// Clients that may be one client entered twice. Each client is kept as a
// small summary (normalised company, contact, phones, zip and street) and
// filed under a few blocking keys: each phone in E.164, the zip with the
// house number, the company and the contact in normalised form. Only
// clients that share a key are compared, so memory and time stay flat
// over large files; keys shared by very many clients are skipped.

#include <string>
#include <string_view>
#include <vector>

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

  // The pairs scoring at least `min_score`, best first.
  std::vector<DuplicatePair> Pairs(int min_score = kDefaultMinScore) const;

  static constexpr int kDefaultMinScore = 60;

 private:
  struct Summary {
    std::string account, company, contact, zip, street;
    std::vector<std::string> phones;
  };
  DuplicatePair Compare(const Summary& a, const Summary& b) const;

  std::string region_;
  std::vector<Summary> clients_;
};

}  // namespace orv::calling
