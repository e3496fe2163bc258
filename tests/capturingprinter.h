#pragma once
// The printer double of the tests: a PrinterDevice (platform/printer.h)
// that keeps what it is sent and fails when told to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace orv {

// The test double: keeps every job's bytes exactly as they were sent
// (before the line width; `width()` tells the width set) and fails on
// demand, as a broken printer would.
class CapturingPrinter : public PrinterDevice {
 public:
  int Write(std::string_view bytes) override;
  void SetWidth(int width) override { width_ = width; }
  int width() const override { return width_; }
  uint8_t Status() override;
  int EndJob() override;

  // Finished jobs, oldest first, and the bytes of the running job.
  const std::vector<std::string>& jobs() const { return jobs_; }
  const std::string& current_job() const { return current_; }
  bool job_running() const { return running_; }
  // Every byte accepted so far: the finished jobs and the running one.
  std::string all_bytes() const;
  int status_reads() const { return status_reads_; }

  // Status() answers `status` (144 unless set).
  void set_status(uint8_t status) { status_ = status; }
  // Statuses answered one per Status() call, before falling back to
  // set_status's value.
  void QueueStatuses(std::vector<uint8_t> statuses);
  // From now on, once the running job holds `after_bytes` bytes, writes
  // fail with `error` (the part of a write that still fits is accepted).
  // Error 0 removes the fault.
  void FailWrites(int error, size_t after_bytes = 0);
  // The next EndJob returns `error` (once).
  void FailEndJob(int error) { end_error_ = error; }

 private:
  int width_ = LineWidthFilter::kDefaultWidth;
  uint8_t status_ = kPrinterReady;
  std::vector<uint8_t> queued_statuses_;
  size_t next_status_ = 0;
  int status_reads_ = 0;
  int write_error_ = 0;
  size_t fail_after_ = 0;
  int end_error_ = 0;
  bool running_ = false;
  std::string current_;
  std::vector<std::string> jobs_;
};

}  // namespace orv
