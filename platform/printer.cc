#include "platform/printer.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/files.h"
#include "platform/pdfjob.h"
#include "platform/spawn.h"

extern char** environ;

namespace orv {

// Folds errno into the few errors a printer can report: a full disk or quota counts as paper
// running out, and a refused or read-only place as a device fault.
int PrinterErrorForErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return kErrOutOfPaper;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrDeviceFault;
    case ENOENT:
    case ENOTDIR:
      return kErrDeviceUnavailable;
    default:
      return kErrDeviceIo;
  }
}

std::string LineWidthFilter::Apply(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 40);
  AppendTo(bytes, out);
  return out;
}

void LineWidthFilter::AppendTo(std::string_view bytes, std::string& out) {
  constexpr uint8_t kEsc = 27;
  auto break_line_if_full = [&] {
    if (width_ > 0 && column_ >= width_) {
      out += "\r\n";
      column_ = 0;
    }
  };
  const auto printable = [](uint8_t u) { return u >= 32 && u != 127; };
  for (size_t i = 0; i < bytes.size();) {
    const auto u = static_cast<uint8_t>(bytes[i]);
    if (escape_ != Escape::kNone) {
      escape_ = escape_ == Escape::kCommand && EscapeTakesParameter(u) ? Escape::kParameter
                                                                       : Escape::kNone;
      out += bytes[i++];
      continue;
    }
    if (printable(u)) {
      // A run of printable bytes goes in whole, broken where the line is
      // full: the text of a line, most of what a report sends.
      size_t end = i + 1;
      while (end < bytes.size() && printable(static_cast<uint8_t>(bytes[end]))) ++end;
      while (i < end) {
        break_line_if_full();
        size_t n = end - i;
        if (width_ > 0) n = std::min(n, static_cast<size_t>(width_ - column_));
        out.append(bytes.substr(i, n));
        column_ += static_cast<int>(n);
        i += n;
      }
      continue;
    }
    if (u == '\r' || u == '\n' || u == '\f') {
      column_ = 0;
    } else if (u == '\b') {
      if (column_ > 0) --column_;
    } else if (u == '\t') {
      break_line_if_full();
      column_ = (column_ / 8 + 1) * 8;
      if (width_ > 0) column_ = std::min(column_, width_);
    } else if (u == kEsc) {
      escape_ = Escape::kCommand;
    }
    out += bytes[i++];
  }
}

namespace {

// The bytes of a job gathered into writes of about 64 KiB: a report is
// thousands of short lines, and one write(2) a line costs more than making
// them.
class JobBuffer {
 public:
  // Adds `bytes` as `filter` puts them on paper; true when the buffer is
  // full enough to be written.
  bool Add(LineWidthFilter& filter, std::string_view bytes) {
    if (data_.capacity() < kSize) data_.reserve(kSize);
    filter.AppendTo(bytes, data_);
    return data_.size() >= kSize;
  }
  // The bytes gathered, which the caller writes before calling Clear.
  std::string_view pending() const { return data_; }
  void Clear() { data_.clear(); }
  // Frees the memory too, at the end of a job.
  void Drop() { std::string().swap(data_); }

 private:
  static constexpr size_t kSize = 64 * 1024;
  std::string data_;
};

// --- A destination that does not exist ------------------------------------

class UnavailablePrinter final : public PrinterDevice {
 public:
  // An empty write succeeds here as on the other destinations; the first real byte fails.
  int Write(std::string_view bytes) override { return bytes.empty() ? 0 : kErrDeviceUnavailable; }
  void SetWidth(int width) override { width_ = width; }
  int width() const override { return width_; }
  uint8_t Status() override { return kPrinterUnavailable; }
  int EndJob() override { return 0; }

 private:
  int width_ = LineWidthFilter::kDefaultWidth;
};

DateTime LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0.
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Gives text such as 20240305-140709. Each field has a fixed number of digits, so comparing two
// stamps as strings compares their times, which StartJob relies on.
std::string Stamp(const DateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

// --- Spool folder --------------------------------------------------------

// The job files of a spool folder are the bytes as printed (".PRN") or the
// pages they print (".PDF").
enum class JobFormat { kBytes, kPdf };

class SpoolPrinter final : public PrinterDevice {
 public:
  // `folder` is where the files go; `named` the folder as the settings
  // name it, for telling where a job went.
  SpoolPrinter(int lpt_number, std::string folder, std::string named, std::function<DateTime()> now,
               JobFormat format)
      : prefix_("LPT" + std::to_string(lpt_number) + "-"),
        suffix_(format == JobFormat::kPdf ? ".PDF" : ".PRN"),
        folder_(std::move(folder)),
        named_(std::move(named)),
        now_(std::move(now)),
        format_(format) {}
  ~SpoolPrinter() override { EndJob(); }

  int Write(std::string_view bytes) override {
    if (job_error_ != 0) return job_error_;
    if (bytes.empty()) return 0;
    if (!job_open_) {
      job_open_ = true;
      if (const int e = StartJob(); e != 0) return job_error_ = e;
    }
    if (pdf_) {
      if (const int e = pdf_->Feed(filter_.Apply(bytes)); e != 0) {
        return job_error_ = PrinterErrorForErrno(e);
      }
    } else if (buffer_.Add(filter_, bytes)) {
      return job_error_ = Flush();
    }
    return 0;
  }

  void SetWidth(int width) override { filter_.SetWidth(width); }
  int width() const override { return filter_.width(); }

  // Asking for the status creates a missing folder, so a first job finds it ready. A failed job
  // reports a fault until EndJob, whatever the folder looks like by then.
  uint8_t Status() override {
    if (job_error_ != 0) return kPrinterFaulted;
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
      if (errno != ENOENT) return kPrinterUnavailable;
      if (const int e = MakeFolder(); e != 0) {
        return e == kErrDeviceFault ? kPrinterRefused : kPrinterUnavailable;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      return kPrinterUnavailable;
    }
    if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
      return PrinterErrorForErrno(errno) == kErrDeviceFault ? kPrinterRefused : kPrinterUnavailable;
    }
    struct statvfs vfs {};
    // If the free space cannot be read the printer still counts as ready; a full disk then shows
    // up in Write.
    if (::statvfs(folder_.c_str(), &vfs) == 0 && vfs.f_bavail == 0) return kPrinterOutOfPaper;
    return kPrinterReady;
  }

  int EndJob() override {
    int result = 0;
    last_job_.clear();
    if (fd_ >= 0) {
      // A PDF is complete on disk before it gets its name: a viewer
      // watching the folder never opens half a document.
      if (pdf_ && job_error_ == 0) {
        if (const int e = pdf_->Finish(); e != 0) {
          result = PrinterErrorForErrno(e);
        } else if (::fsync(fd_) != 0) {
          result = PrinterErrorForErrno(errno);
        }
      } else if (job_error_ == 0) {
        result = Flush();
      }
      pdf_.reset();
      if (::close(fd_) != 0 && job_error_ == 0 && result == 0) result = PrinterErrorForErrno(errno);
      fd_ = -1;
      // A failed job never appears as a job file: a half report must not
      // look like a finished one.
      if (job_error_ != 0 || result != 0) {
        ::unlink(temp_path_.c_str());
      } else if (const int e = Publish(); e != 0) {
        result = e;
      }
    }
    job_open_ = false;
    job_error_ = 0;
    buffer_.Drop();
    filter_.Reset();
    return result;
  }

 private:
  // Writes the gathered bytes to the temporary file; 0 or the printer
  // error number.
  int Flush() {
    const bool written = WriteAll(fd_, buffer_.pending());
    buffer_.Clear();
    return written ? 0 : PrinterErrorForErrno(errno);
  }

  // Creates the folder (and its parents); 0 or the printer error number.
  int MakeFolder() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!ec) return 0;
    const int e = PrinterErrorForErrno(ec.value());
    // Every failure other than a refusal counts as unavailable, so a full disk met while making
    // the folder is not reported as out of paper.
    return e == kErrDeviceFault ? e : kErrDeviceUnavailable;
  }

  int StartJob() {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
      if (errno != ENOENT) return PrinterErrorForErrno(errno);
      if (const int e = MakeFolder(); e != 0) return e;
    } else if (!S_ISDIR(st.st_mode)) {
      return kErrDeviceUnavailable;
    }
    std::string stamp = Stamp(now_ ? now_() : LocalNow());
    if (stamp < last_stamp_) stamp = last_stamp_;
    last_stamp_ = stamp;
    stamp_ = stamp;
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp_path_ = folder_ + "/." + prefix_ + stamp_ + "-" + std::to_string(::getpid()) + "-" +
                   std::to_string(++temp_counter_) + ".tmp";
      fd_ = OpenForWriting(temp_path_, O_WRONLY | O_CREAT | O_EXCL);
      if (fd_ >= 0) {
        if (format_ == JobFormat::kPdf) pdf_ = std::make_unique<PdfJob>(fd_);
        return 0;
      }
      if (errno != EEXIST) return PrinterErrorForErrno(errno);
    }
    return kErrDeviceIo;
  }

  // The highest sequence number among the folder's job files of `stamp_`.
  int HighestSequence() const {
    const std::string head = prefix_ + stamp_ + "-";
    int highest = 0;
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (!name.starts_with(head) || !name.ends_with(suffix_)) continue;
      const std::string_view digits = name.substr(head.size(), name.size() - head.size() - 4);
      int n = 0;
      bool ok = !digits.empty() && digits.size() < 9;
      for (const char d : digits) {
        if (d < '0' || d > '9') ok = false;
        n = n * 10 + (d - '0');
      }
      if (ok) highest = std::max(highest, n);
    }
    ::closedir(dir);
    return highest;
  }

  // Gives the finished temporary file its job name without ever replacing
  // an existing file; the temporary file is removed when that fails.
  int Publish() {
    int sequence = HighestSequence() + 1;
    for (int attempt = 0; attempt < 1000; ++attempt, ++sequence) {
      char seq[16];
      std::snprintf(seq, sizeof seq, "%04d", sequence);
      const std::string target = folder_ + "/" + prefix_ + stamp_ + "-" + seq + suffix_;
      if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
          0) {
        last_job_ = named_ + target.substr(folder_.size());
        return 0;
      }
      if (errno == EEXIST) continue;
      if (errno != EINVAL && errno != ENOSYS) break;
      // A file system without the no-replace rename: a hard link fails
      // rather than replace.
      if (::link(temp_path_.c_str(), target.c_str()) == 0) {
        ::unlink(temp_path_.c_str());
        last_job_ = named_ + target.substr(folder_.size());
        return 0;
      }
      if (errno != EEXIST) break;
    }
    const int e = PrinterErrorForErrno(errno);
    ::unlink(temp_path_.c_str());
    return e == kErrDeviceUnavailable ? kErrDeviceIo : e;
  }

  PrintedJob LastJob() const override { return {.to_command = false, .where = last_job_}; }

  const std::string prefix_;  // "LPTn-"
  const std::string suffix_;  // ".PRN" or ".PDF"
  const std::string folder_;
  const std::string named_;
  const std::function<DateTime()> now_;
  const JobFormat format_;
  std::unique_ptr<PdfJob> pdf_;
  LineWidthFilter filter_;
  JobBuffer buffer_;
  bool job_open_ = false;
  int job_error_ = 0;
  int fd_ = -1;
  std::string temp_path_;
  std::string stamp_;
  std::string last_stamp_;
  int temp_counter_ = 0;
  std::string last_job_;  // the job file the last EndJob made
};

// --- Command -------------------------------------------------------------

// write(2) on a pipe whose reader may be gone: EPIPE instead of SIGPIPE,
// without disturbing the process's signal handling.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipe_set, old_mask, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigpending(&pending);
  // A SIGPIPE that was already waiting belongs to someone else and must not be taken away below.
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  const ssize_t n = ::write(fd, data, size);
  // The calls that follow can change errno, and the caller decides by the value write left.
  const int saved = errno;
  if (n < 0 && saved == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    // Takes the signal this write raised before it is unblocked; otherwise it would be delivered
    // as soon as the mask is restored. The zero timeout means this never waits.
    while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved;
  return n;
}

// Starts /bin/sh -c `script` [args...] with standard input `stdin_fd` (or
// /dev/null when negative) and its output to /dev/null; -1 on failure.
pid_t SpawnShell(const std::string& script, const std::vector<std::string>& args, int stdin_fd) {
  // With sh -c the first extra argument becomes $0 and the next one $1, so callers pass a name
  // ahead of the real arguments.
  std::vector<std::string> argv = {"/bin/sh", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return SpawnHelper(std::move(argv), stdin_fd);
}

struct ChildEnd {
  bool timed_out = false;
  int status = 0;  // as waitpid reports it
};

// Waits up to `timeout_ms` for `pid` to end; kills it after that.
ChildEnd WaitChild(pid_t pid, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // The steady clock keeps the limit right when the system time is changed.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  auto pause = std::chrono::microseconds(200);
  ChildEnd end;
  for (;;) {
    const pid_t r = ::waitpid(pid, &end.status, WNOHANG);
    // Tested before the deadline, so a child that has already ended is never counted as timed out.
    if (r == pid) return end;
    if (r < 0 && errno != EINTR) return end;  // not our child any more
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    // The pauses double from 0.2 ms up to 20 ms: a short command is noticed quickly and a long one
    // costs little.
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  ::kill(-pid, SIGKILL);
  // The negative number above signals a whole process group, so the child has to lead its own.
  // This wait then collects the killed child, so that no zombie is left.
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  end.timed_out = true;
  return end;
}

int ErrorForChildEnd(const ChildEnd& end) {
  if (end.timed_out) return kErrDeviceTimeout;
  if (WIFEXITED(end.status)) {
    const int code = WEXITSTATUS(end.status);
    if (code == 0) return 0;
    // The shell exits with 127 when a command is not found and 126 when it cannot be run. Any
    // other failure, or death by a signal, is a device fault.
    if (code == 126 || code == 127) return kErrDeviceUnavailable;
  }
  return kErrDeviceFault;
}

// The name the shell would look up first in `command`, or "" when the
// command starts with something other than a plain word (quotes,
// variables, assignments, patterns): then the shell is left to decide.
std::string FirstPlainWord(const std::string& command, bool* plain) {
  size_t b = command.find_first_not_of(" \t");
  // A blank command counts as plain with an empty word, which CommandFound reads as not found.
  if (b == std::string::npos) {
    *plain = true;
    return "";
  }
  // Shell separators end the word too: "lp|cat" gives "lp". A command that starts with "(" gives
  // an empty word and is not plain.
  size_t e = command.find_first_of(" \t;&|<>()`", b);
  if (e == std::string::npos) e = command.size();
  const std::string word = command.substr(b, e - b);
  *plain = !word.empty() && word.find_first_of("'\"$\\=*?[~{}!#") == std::string::npos;
  return word;
}

class CommandPrinter final : public PrinterDevice {
 public:
  // The limit is at least 1 ms, since poll would take a negative one as waiting without end.
  CommandPrinter(std::string command, int timeout_ms)
      : command_(std::move(command)), timeout_ms_(std::max(timeout_ms, 1)) {}
  ~CommandPrinter() override { EndJob(); }

  int Write(std::string_view bytes) override {
    if (job_error_ != 0) return job_error_;
    if (bytes.empty()) return 0;
    if (!job_open_) {
      job_open_ = true;
      if (const int e = Start(); e != 0) return job_error_ = e;
    }
    if (fd_ < 0) return 0;  // the command ended well before the end of its input
    if (buffer_.Add(filter_, bytes)) return job_error_ = Flush();
    return 0;
  }

  void SetWidth(int width) override { filter_.SetWidth(width); }
  int width() const override { return filter_.width(); }

  uint8_t Status() override {
    if (job_error_ != 0) return kPrinterFaulted;
    // While a job is open the command is known to have started, so no shell is run to look for it.
    if (job_open_) return kPrinterReady;
    return CommandFound() ? kPrinterReady : kPrinterUnavailable;
  }

  int EndJob() override {
    int result = 0;
    if (fd_ >= 0 && job_error_ == 0) job_error_ = result = Flush();
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (pid_ > 0) {
      const ChildEnd end = WaitChild(pid_, timeout_ms_);
      pid_ = -1;
      if (job_error_ == 0) result = ErrorForChildEnd(end);
    }
    job_done_ = job_open_ && job_error_ == 0 && result == 0;
    job_open_ = false;
    job_error_ = 0;
    buffer_.Drop();
    filter_.Reset();
    return result;
  }

 private:
  int Start() {
    int fds[2];
    // Close-on-exec keeps the write end out of the command. If it held a copy, it would never see
    // the end of its own input.
    if (::pipe2(fds, O_CLOEXEC) != 0) return kErrDeviceIo;
    pid_ = SpawnShell(command_, {}, fds[0]);
    ::close(fds[0]);
    if (pid_ < 0) {
      ::close(fds[1]);
      return kErrDeviceUnavailable;
    }
    // The parent keeps only the write end; with the read end closed, a command that is gone shows
    // up as EPIPE. Only this end is made non-blocking, so the command still reads its input
    // normally.
    fd_ = fds[1];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return 0;
  }

  // Sends the gathered bytes to the command; 0 or the printer error
  // number.
  int Flush() {
    const int e = fd_ >= 0 ? Send(buffer_.pending()) : 0;
    buffer_.Clear();
    return e;
  }

  // Feeds the pipe as fast as the command reads. The timeout applies to each wait for room, not to
  // the whole job, so a slow command that keeps reading is not cut off.
  int Send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = WriteWithoutSigpipe(fd_, data.data(), data.size());
      if (n >= 0) {
        data.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, timeout_ms_);
        // Nothing was read for the whole timeout. The child is killed and collected here and both
        // fields are reset, so EndJob has nothing left to wait for.
        if (r == 0) {
          ::close(fd_);
          fd_ = -1;
          ::kill(-pid_, SIGKILL);
          WaitChild(pid_, timeout_ms_);
          pid_ = -1;
          return kErrDeviceTimeout;
        }
        // Also reached when poll was interrupted or reports a closed pipe; the next write then
        // shows the actual state.
        continue;
      }
      // Saved because close and the wait below may change errno.
      const int saved = errno;
      ::close(fd_);
      fd_ = -1;
      const ChildEnd end = WaitChild(pid_, timeout_ms_);
      pid_ = -1;
      if (saved != EPIPE) return kErrDeviceIo;
      // The command stopped reading: it failed, or it took what it wanted.
      return ErrorForChildEnd(end);
    }
    return 0;
  }

  // Answers without running the command itself. When the first word cannot be told for sure it
  // says yes, and a missing program shows up later through the exit status.
  bool CommandFound() const {
    bool plain = false;
    const std::string word = FirstPlainWord(command_, &plain);
    if (!plain) return true;
    if (word.empty()) return false;
    // The shell does not search PATH for a word with a slash, so the file is examined directly.
    if (word.find('/') != std::string::npos) {
      struct stat st {};
      return ::stat(word.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             ::access(word.c_str(), X_OK) == 0;
    }
    // The word is passed as $1 and not pasted into the script, so the shell does not parse it
    // again. "command -v" also finds built-in commands.
    const pid_t pid = SpawnShell("command -v \"$1\"", {"sh", word}, -1);
    if (pid < 0) return false;
    const ChildEnd end = WaitChild(pid, timeout_ms_);
    return !end.timed_out && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
  }

  PrintedJob LastJob() const override {
    return {.to_command = true, .where = job_done_ ? command_ : std::string()};
  }

  const std::string command_;
  const int timeout_ms_;
  LineWidthFilter filter_;
  JobBuffer buffer_;
  bool job_open_ = false;
  bool job_done_ = false;  // the last EndJob ended a job that went well
  int job_error_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Only `s` is folded, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string TrimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

namespace {

std::unique_ptr<PrinterDevice> OpenJobFolder(int lpt_number, const std::string& folder,
                                             std::function<DateTime()> now, JobFormat format) {
  if (folder.empty()) return std::make_unique<UnavailablePrinter>();
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(folder, ec);
  if (ec) path = folder;
  std::string named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  return std::make_unique<SpoolPrinter>(lpt_number, path.lexically_normal().string(),
                                        std::move(named), std::move(now), format);
}

}  // namespace

std::unique_ptr<PrinterDevice> OpenSpoolPrinter(int lpt_number, const std::string& folder,
                                                std::function<DateTime()> now) {
  return OpenJobFolder(lpt_number, folder, std::move(now), JobFormat::kBytes);
}

std::unique_ptr<PrinterDevice> OpenPdfPrinter(int lpt_number, const std::string& folder,
                                              std::function<DateTime()> now) {
  return OpenJobFolder(lpt_number, folder, std::move(now), JobFormat::kPdf);
}

std::unique_ptr<PrinterDevice> OpenCommandPrinter(const std::string& command, int timeout_ms) {
  return std::make_unique<CommandPrinter>(command, timeout_ms);
}

namespace {

// A destination whose status byte is the one the device settings name.
class FixedStatusPrinter final : public PrinterDevice {
 public:
  FixedStatusPrinter(std::unique_ptr<PrinterDevice> inner, uint8_t status)
      : inner_(std::move(inner)), status_(status) {}
  int Write(std::string_view bytes) override { return inner_->Write(bytes); }
  void SetWidth(int width) override { inner_->SetWidth(width); }
  int width() const override { return inner_->width(); }
  uint8_t Status() override {
    inner_->Status();  // the destination is still looked at (a spool folder is made)
    return status_;
  }
  int EndJob() override { return inner_->EndJob(); }
  PrintedJob LastJob() const override { return inner_->LastJob(); }

 private:
  std::unique_ptr<PrinterDevice> inner_;
  const uint8_t status_;
};

// Declared ahead because OpenPrinter calls it before its definition.
std::unique_ptr<PrinterDevice> OpenDestination(int lpt_number, const DeviceSettings& devices);

}  // namespace

// LPT1STATUS to LPT3STATUS can replace the status of a device. The value must be a plain number
// from 0 to 255 in at most three digits, blanks around it aside; "256", "-1" or an empty text
// leave the device as it is.
std::unique_ptr<PrinterDevice> OpenPrinter(int lpt_number, const DeviceSettings& devices) {
  std::unique_ptr<PrinterDevice> device = OpenDestination(lpt_number, devices);
  if (lpt_number < 1 || lpt_number > 3) return device;
  const std::optional<std::string> fixed =
      devices.Get("LPT" + std::to_string(lpt_number) + "STATUS");
  if (!fixed) return device;
  const std::string text = TrimBlanks(*fixed);
  int value = 0;
  bool ok = !text.empty() && text.size() <= 3;
  for (const char c : text) {
    if (c < '0' || c > '9') ok = false;
    value = value * 10 + (c - '0');
  }
  if (!ok || value > 255) return device;  // not a status byte: the device's own
  return std::make_unique<FixedStatusPrinter>(std::move(device), static_cast<uint8_t>(value));
}

namespace {

std::unique_ptr<PrinterDevice> OpenDestination(int lpt_number, const DeviceSettings& devices) {
  if (lpt_number < 1 || lpt_number > 3) return std::make_unique<UnavailablePrinter>();
  const std::string destination = TrimBlanks(devices.Printer(lpt_number));
  if (StartsWithNoCase(destination, "spool:")) {
    return OpenSpoolPrinter(lpt_number, TrimBlanks(std::string_view(destination).substr(6)));
  }
  if (StartsWithNoCase(destination, "pdf:")) {
    return OpenPdfPrinter(lpt_number, TrimBlanks(std::string_view(destination).substr(4)));
  }
  if (StartsWithNoCase(destination, "command:")) {
    const std::string command = TrimBlanks(std::string_view(destination).substr(8));
    // A command from a device file others may change is not run.
    if (command.empty() || !devices.CommandsRefused().empty()) {
      return std::make_unique<UnavailablePrinter>();
    }
    return OpenCommandPrinter(command);
  }
  return std::make_unique<UnavailablePrinter>();
}

}  // namespace

}  // namespace orv
