#pragma once
// What a person decided about a pair of clients the duplicate finder
// proposed: merged, or not one client at all. A record file beside the
// client file (its name with ".DUP"), one record per pair of account keys
// (the smaller first), shared by every station on both stores, so that a
// pair once decided is never proposed again, at any station.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv::calling {

enum class PairDecision : char { kMerged = 'M', kNotDuplicate = 'N' };

inline constexpr int kDecisionRecordLength = 64;

// The decisions file of the client file `client_path`: its name with ".DUP".
std::string DuplicateDecisionsPath(const std::string& client_path);
FileSpec DuplicateDecisionsSpec();

class DuplicateDecisions {
 public:
  explicit DuplicateDecisions(RecordManager& rm) : file_(rm) {}
  // Opens the file at `path`, making it once when it is missing.
  int OpenOrMake(const std::string& path);
  void Close() {
    if (file_.IsOpen()) file_.Close();
  }
  // Keeps `decision` for the pair `a`, `b` (either order), replacing one
  // kept before; `stamp` is YYYYMMDDHHMMSS, `initials` the station's.
  int Set(std::string_view a, std::string_view b, PairDecision decision, std::string_view stamp,
          std::string_view initials);
  // Forgets the pair's decision; kOk also when there was none.
  int Clear(std::string_view a, std::string_view b);
  // The decision kept for the pair, read afresh; nullopt for none.
  std::optional<PairDecision> Get(std::string_view a, std::string_view b);
  // Every decided pair, as DecidedPair makes them.
  int Decided(std::set<std::pair<std::string, std::string>>* out);

 private:
  RecordFile file_;
};

// The decided pairs of the file beside `client_path`; none when it is not
// there. Returns the status of a read that failed, else kOk.
int ReadDecidedPairs(RecordManager& rm, const std::string& client_path,
                     std::set<std::pair<std::string, std::string>>* out);

}  // namespace orv::calling
