/*
 * Drives a print-out over the client file: one loop reads along a key and hands over record after
 * record, and a clock check thins out the progress lines.
 */
#include "print/reportwalk.h"

namespace orv {

WalkEnd WalkClients(ReportClients& clients, int key,
                    const std::function<bool(const std::string& record, long long n)>& each) {
  RecordFile& file = clients.file();
  long long n = 0;
  for (RecordStatus st = file.First(key);; st = file.Next(key)) {
    if (!st.ok()) {
      if (n > 0) return WalkEnd::kEndOfFile;
      return st.IsEndOfFile() ? WalkEnd::kEmpty : WalkEnd::kFailed;
    }
    if (!each(file.record(), ++n)) return WalkEnd::kHalted;
  }
}

bool ProgressPace::Due(long long n, long long total) {
  const auto now = std::chrono::steady_clock::now();
  if (n != 1 && n != total && now - last_ < std::chrono::milliseconds(kProgressEveryMs)) {
    return false;
  }
  // Refused calls leave last_ alone, so the interval runs from the last accepted one.
  last_ = now;
  return true;
}

}  // namespace orv
