#pragma once
// Reads a text file one line at a time through a buffer of fixed size. Of
// each line at most `limit` bytes are kept and the rest is passed over, so
// the memory used stays the same whatever the file holds, even a file of
// gigabytes without a single line end.

#include <cstdio>
#include <memory>
#include <string>

namespace orv {

class LineReader {
 public:
  // Opens `path`; ok() tells whether that worked.
  LineReader(const std::string& path, size_t limit);
  bool ok() const { return file_ != nullptr; }

  // The next line without its line end (LF or CR LF), cut at `limit` bytes;
  // false at the end of the file or on a read error (error() tells which).
  // A last line without a line end still counts; nothing follows the line
  // end of the last line.
  bool Next(std::string& line);
  // True when the line just read was the last one in the file.
  bool AtEnd();
  bool error() const { return error_; }

 private:
  bool Fill();

  std::unique_ptr<FILE, int (*)(FILE*)> file_;
  size_t limit_;
  std::string buffer_;
  size_t at_ = 0, end_ = 0;  // the unread bytes of buffer_
  bool eof_ = false;
  bool error_ = false;
};

}  // namespace orv
