/*
 * Remembers what was decided about pairs of client accounts, one record per pair, in a .DUP file
 * beside the client file. Every access builds its key through PairKey, so a pair is found again
 * only in the form DecidedPair gives it. Reads and changes begin by ending the read snapshot, so
 * that another station's latest decision counts.
 */
#include "calling/duplicatedecisions.h"

#include <filesystem>

#include "calling/duplicates.h"
#include "formats/text.h"

namespace orv::calling {
namespace {

constexpr int kAccountWidth = 20;
// The record holds the two accounts at 0 and 20, the decision byte at 40, the stamp at 41 and the
// initials at 55; the rest is blank.
constexpr int kDecisionAt = 2 * kAccountWidth;

std::string PairKey(std::string_view a, std::string_view b) {
  const auto [x, y] = DecidedPair(a, b);
  return FitWidth(x, kAccountWidth) + FitWidth(y, kAccountWidth);
}

}  // namespace

std::string DuplicateDecisionsPath(const std::string& client_path) {
  return std::filesystem::path(client_path).replace_extension(".DUP").string();
}

FileSpec DuplicateDecisionsSpec() {
  FileSpec s;
  s.record_length = kDecisionRecordLength;
  s.page_size = 1024;
  s.keys.push_back(KeySpec{{KeySegment{1, 2 * kAccountWidth, 0}}});
  return s;
}

int DuplicateDecisions::OpenOrMake(const std::string& path) {
  return file_.OpenOrMake(path, DuplicateDecisionsSpec()).code();
}

int DuplicateDecisions::Set(std::string_view a, std::string_view b, PairDecision decision,
                            std::string_view stamp, std::string_view initials) {
  std::string record =
      PairKey(a, b) + static_cast<char>(decision) + FitWidth(stamp, 14) + FitWidth(initials, 3);
  record.resize(kDecisionRecordLength, ' ');
  file_.manager().EndReadSnapshot();
  const RecordStatus st = file_.Equal(0, PairKey(a, b));
  // A pair decided before is overwritten with the new decision, stamp and initials, so no history
  // is kept.
  if (st.ok()) return file_.Update(std::move(record)).code();
  if (!st.IsNotFound()) return st.code();
  const int put = file_.Insert(std::move(record)).code();
  // Another station decided the same pair a moment ago: this decision is
  // the later one.
  if (put == rm::kDuplicateKey) return Set(a, b, decision, stamp, initials);
  return put;
}

int DuplicateDecisions::Clear(std::string_view a, std::string_view b) {
  file_.manager().EndReadSnapshot();
  const RecordStatus st = file_.Equal(0, PairKey(a, b));
  // Nothing to clear is success, and so is a record that another station deletes between the
  // search and the delete below.
  if (st.IsNotFound()) return rm::kOk;
  if (!st.ok()) return st.code();
  const int del = file_.Delete().code();
  return del == rm::kKeyNotFound ? rm::kOk : del;
}

std::optional<PairDecision> DuplicateDecisions::Get(std::string_view a, std::string_view b) {
  file_.manager().EndReadSnapshot();
  if (!file_.Equal(0, PairKey(a, b)).ok()) return std::nullopt;
  return static_cast<PairDecision>(file_.record()[kDecisionAt]);
}

int DuplicateDecisions::Decided(std::set<std::pair<std::string, std::string>>* out) {
  file_.manager().EndReadSnapshot();
  RecordStatus st = file_.First(0);
  for (; st.ok(); st = file_.Next(0)) {
    const std::string_view r(file_.record());
    // Passed through DecidedPair again so that the set holds the same form as a lookup made with
    // it.
    out->insert(DecidedPair(r.substr(0, kAccountWidth), r.substr(kAccountWidth, kAccountWidth)));
  }
  // Running off the end is the normal finish, also for an empty file. With another status `out`
  // may hold only part of the pairs.
  return st.IsEndOfFile() || st.IsNotFound() ? rm::kOk : st.code();
}

int ReadDecidedPairs(RecordManager& rm, const std::string& client_path,
                     std::set<std::pair<std::string, std::string>>* out) {
  const std::string path = DuplicateDecisionsPath(client_path);
  // Checked first because OpenOrMake would create the file, and merely reading should not; `out`
  // is then left as it was.
  if (!RecordFileExists(rm, path)) return rm::kOk;
  DuplicateDecisions decisions(rm);
  if (const int st = decisions.OpenOrMake(path); st != rm::kOk) return st;
  return decisions.Decided(out);
}

}  // namespace orv::calling
