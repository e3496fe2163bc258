// The numbers of the do-not-call tests at scale: client n's three phones,
// ten digits in 212, 312 and 415, and the three ways a phone field holds
// one.
#pragma once

#include <cstdio>
#include <string>

namespace orv::testing {

// The number of client `n`'s phone `p` (0..2), ten digits in 212, 312, 415.
inline std::string DncDigits(int n, int p) {
  char out[16];
  std::snprintf(out, sizeof out, "%d55%05d", (p == 0 ? 212 : p == 1 ? 312 : 415), n);
  return out;
}

// Written the way number `way` (0..2) says, in the twelve places of a
// phone field: national, +1, dots.
inline std::string DncWritten(const std::string& ten, int way) {
  const std::string area = ten.substr(0, 3), mid = ten.substr(3, 3), last = ten.substr(6);
  if (way == 0) return area + "-" + mid + "-" + last;
  if (way == 1) return "+1" + ten;
  return area + "." + mid + "." + last;
}

}  // namespace orv::testing
