#include "platform/linereader.h"

#include <cstring>

namespace orv {
namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

LineReader::LineReader(const std::string& path, size_t limit)
    : file_(std::fopen(path.c_str(), "rb"), &std::fclose), limit_(limit) {
  buffer_.resize(kBufferSize);
}

bool LineReader::Fill() {
  if (eof_ || !file_) return false;
  at_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  if (end_ == 0) {
    eof_ = true;
    error_ = std::ferror(file_.get()) != 0;
    return false;
  }
  return true;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (at_ == end_ && !Fill()) return false;
  // One byte more than kept is read, so a CR at the end of a line of
  // exactly `limit` bytes is known as the line end.
  for (;;) {
    const char* begin = buffer_.data() + at_;
    const void* lf = std::memchr(begin, '\n', end_ - at_);
    const size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : end_ - at_;
    if (line.size() < limit_ + 1) line.append(begin, std::min(n, limit_ + 1 - line.size()));
    at_ += n;
    if (lf) {
      ++at_;  // the LF
      break;
    }
    if (!Fill()) break;  // a last line without a line end
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit_) line.resize(limit_);
  return true;
}

bool LineReader::AtEnd() { return at_ == end_ && !Fill(); }

}  // namespace orv
