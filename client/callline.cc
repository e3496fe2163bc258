/*
 * Tallies call lines by reading their fixed places one character at a time, so a short or empty
 * line still counts as a call.
 */
#include "client/callline.h"

#include <cmath>
#include <string>

#include "formats/text.h"

namespace orv {
namespace {

// The character at 1-based place `place` of `line`; blank past its end.
char At(std::string_view line, size_t place) {
  // Place 0 would wrap round to a huge index and read as blank too.
  return place - 1 < line.size() ? line[place - 1] : ' ';
}

}  // namespace

void CallLineTally::Add(std::string_view line) {
  ++calls;
  std::string length;
  for (size_t i = 0; i < call_line::kLengthWidth; ++i) length += At(line, call_line::kLength + i);
  // Rounded to whole minutes: "  5" adds 5, and "ab1" adds 0.
  minutes += std::llround(LeadingValue(length));
  for (size_t i = 0; i < call_line::kObjectiveCount; ++i) {
    switch (At(line, call_line::kEvaluations + i)) {
      case 'Y':
        ++met;
        break;
      case 'P':
        ++partly;
        break;
      case 'N':
        ++not_met;
        break;
      default:
        break;
    }
  }
  switch (At(line, call_line::kCallType)) {
    case 'I':
      ++incoming;
      break;
    case 'O':
      ++outgoing;
      break;
    case 'L':
      ++visits;
      break;
    default:
      break;
  }
}

}  // namespace orv
