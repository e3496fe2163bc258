/*
 * Gathers written bytes into a running job that EndJob files away, with write faults and statuses
 * set beforehand by the caller.
 */
#include "tests/capturingprinter.h"

#include <algorithm>

namespace orv {

int CapturingPrinter::Write(std::string_view bytes) {
  if (bytes.empty()) return 0;
  size_t take = bytes.size();
  if (write_error_ != 0) {
    // Comparing first keeps the unsigned subtraction from wrapping; with a limit of 10 and 8 bytes
    // held, a write of 5 keeps 2.
    take = current_.size() >= fail_after_ ? 0 : std::min(take, fail_after_ - current_.size());
  }
  if (take > 0) {
    running_ = true;
    current_.append(bytes.substr(0, take));
  }
  return take < bytes.size() ? write_error_ : 0;
}

uint8_t CapturingPrinter::Status() {
  ++status_reads_;
  if (next_status_ < queued_statuses_.size()) return queued_statuses_[next_status_++];
  return status_;
}

int CapturingPrinter::EndJob() {
  const int e = end_error_;
  end_error_ = 0;
  // The job is filed even when an error is returned; if no byte was accepted, nothing is filed.
  if (running_) {
    jobs_.push_back(std::move(current_));
    current_.clear();
    running_ = false;
  }
  return e;
}

std::string CapturingPrinter::all_bytes() const {
  std::string all;
  for (const auto& job : jobs_) all += job;
  return all + current_;
}

void CapturingPrinter::QueueStatuses(std::vector<uint8_t> statuses) {
  queued_statuses_ = std::move(statuses);
  next_status_ = 0;
}

void CapturingPrinter::FailWrites(int error, size_t after_bytes) {
  write_error_ = error;
  fail_after_ = after_bytes;
}

}  // namespace orv
