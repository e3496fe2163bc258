#pragma once
// The call line: the 74-character history line the wrap-up writes for a
// call. A client record keeps its ten newest (fields 55 to 64), the daily
// log one per call. The places of its parts are fixed; they are named here,
// with the one tally both programs' summaries count calls by.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv {

namespace call_line {
// 1-based places of the parts (the widths where they are not one).
inline constexpr size_t kDate = 1;     // MM/DD/YY
inline constexpr size_t kTime = 11;    // HH:MM
inline constexpr size_t kLength = 18;  // minutes, three digits
inline constexpr size_t kLengthWidth = 3;
inline constexpr size_t kInitials = 22;
inline constexpr size_t kObjectives = 26;   // the three objective numbers
inline constexpr size_t kEvaluations = 30;  // one code per objective: Y, P, N
inline constexpr size_t kResults = 34;
inline constexpr size_t kLetter = 38;
inline constexpr size_t kFollowUp = 41;
inline constexpr size_t kMemoPages = 50;
inline constexpr size_t kCallType = 56;  // I incoming, O outgoing, L a personal visit
inline constexpr size_t kComment = 60;
inline constexpr size_t kObjectiveCount = 3;
}  // namespace call_line

// What a number of call lines say, added up. Wide integers: a real file
// easily holds more than 32,767 minutes of calls.
struct CallLineTally {
  int64_t calls = 0;     // call lines added
  int64_t minutes = 0;   // their lengths
  int64_t met = 0;       // evaluations Y: objectives totally met
  int64_t partly = 0;    // P: partially met
  int64_t not_met = 0;   // N: not met
  int64_t incoming = 0;  // call type I
  int64_t outgoing = 0;  // O
  int64_t visits = 0;    // L: personal visits ("live calls")

  // Adds one call line. A line cut short counts blanks past its end; a
  // length that is no number counts 0 minutes, other codes count nothing.
  void Add(std::string_view line);
};

}  // namespace orv
