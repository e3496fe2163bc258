#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <tuple>

namespace orv {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Why the last write of this thread failed (LastWriteError).
thread_local std::string last_write_error;

// Keeps the reason of a failed write; false, for returning it.
bool WriteFailed(int error) {
  last_write_error = std::strerror(error);
  return false;
}

bool SyncFd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The folder that holds `path`, for flushing its entries.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Gives the new version of a file the old one's mode and group. A user
// who is not in the old group cannot give it; the file then keeps the
// user's own group, and the mode still carries the group's rights.
bool KeepModeAndGroup(int fd, const struct stat& old) {
  struct stat now;
  if (::fstat(fd, &now) != 0) return false;
  if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 &&
      errno != EPERM) {
    return false;
  }
  // After the group: a change of group may clear the set-group-ID bit.
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// A name beside `path` that no other process or call makes.
std::string TemporaryName(const std::string& path) {
  static std::atomic<int> counter{0};
  return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// Makes a new file beside `path` under a name of its own (created
// exclusively, so never an existing file or a link someone put there) and
// returns its descriptor, its name in `*tmp`; -1 when none can be made.
int OpenNewTemporary(const std::string& path, std::string* tmp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = TemporaryName(path);
    const int fd = OpenForWriting(*tmp, O_RDWR | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool SyncFolderOfPath(const std::string& path) {
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.get() >= 0 && SyncFd(folder.get());
}

// A file being written that gets its name only once it is whole. Where
// the file system allows, it has no name at all until then (O_TMPFILE),
// so a process killed while writing leaves nothing behind; elsewhere it is
// written under a temporary name beside its own (OpenNewTemporary),
// removed again when the file never gets its name. A failure keeps its
// reason for LastWriteError.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Opens the file in the folder of `path` (its mode 0666 less the
  // umask). False when it cannot be made.
  bool Open(const std::string& path) {
    // An unnamed file is named through /proc/self/fd; without /proc it
    // could not be named at all.
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
      if (fd_ >= 0) return true;
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return WriteFailed(errno);
    }
    fd_ = OpenNewTemporary(path, &temp_);
    if (fd_ < 0) temp_.clear();
    return fd_ >= 0;
  }

  int fd() const { return fd_; }

  // Gives the file the name `name` unless a file of that name is there;
  // the folder is flushed so that the name stays. kExists when the name
  // was taken; the file is then still without its name.
  NewFileOutcome LinkAs(const std::string& name) {
    const int rc = temp_.empty() ? LinkUnnamed(name) : ::link(temp_.c_str(), name.c_str());
    if (rc != 0) {
      if (errno == EEXIST) return NewFileOutcome::kExists;
      WriteFailed(errno);
      return NewFileOutcome::kFailed;
    }
    if (!temp_.empty()) {
      ::unlink(temp_.c_str());
      temp_.clear();
    }
    SyncFolderOfPath(name);
    return NewFileOutcome::kWritten;
  }

  // Gives the file the name `name` in one rename, replacing a file (or a
  // link) of that name. An unnamed file first gets a name beside it:
  // `step` when given (a name only the caller uses; one left there is
  // replaced), otherwise a name of its own.
  bool ReplaceAs(const std::string& name, const std::string& step = "") {
    if (temp_.empty()) {
      if (!step.empty()) {
        ::unlink(step.c_str());
        if (LinkUnnamed(step) != 0) return WriteFailed(errno);
        temp_ = step;
      }
      for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
        const std::string named = TemporaryName(name);
        if (LinkUnnamed(named) == 0) {
          temp_ = named;
        } else if (errno != EEXIST) {
          return WriteFailed(errno);
        }
      }
      if (temp_.empty()) return WriteFailed(EEXIST);
    }
    if (::rename(temp_.c_str(), name.c_str()) != 0) return WriteFailed(errno);
    temp_.clear();
    SyncFolderOfPath(name);  // some file systems cannot; the file is there
    return true;
  }

 private:
  int LinkUnnamed(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
  }

  int fd_ = -1;
  std::string temp_;  // the file's temporary name, while it has one
};

// Writes the new contents of a file into `file`: `bytes`, the mode and
// group of the file it replaces (`old`, when there was one), flushed to
// disk.
bool FillNewFile(NewFile& file, std::string_view bytes, const struct stat* old) {
  return (WriteAll(file.fd(), bytes) && (old == nullptr || KeepModeAndGroup(file.fd(), *old)) &&
          SyncFd(file.fd())) ||
         WriteFailed(errno);
}

// The mode and group a new version of `path` takes over: those of the
// plain file there, none for a missing file or anything else. A link in
// the file's place is not looked through: its target's mode is not the
// file's, and the rename replaces the link itself.
const struct stat* OldFile(const std::string& path, struct stat* old) {
  return ::lstat(path.c_str(), old) == 0 && S_ISREG(old->st_mode) ? old : nullptr;
}

// Replaces the file at `path` with `bytes`: written as a new file in the
// same folder, given the old file's mode and group (a new file gets the
// umask's mode), flushed to disk, then renamed over the old one, and the
// folder flushed so that the rename itself survives a crash.
bool ReplaceFile(const std::string& path, std::string_view bytes) {
  struct stat old;
  NewFile file;
  return file.Open(path) && FillNewFile(file, bytes, OldFile(path, &old)) && file.ReplaceAs(path);
}

// Appends everything from `fd`'s place to its end to `out`.
bool ReadAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool Flock(int fd, int how) {
  while (::flock(fd, how) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool LockExclusive(int fd) { return Flock(fd, LOCK_EX); }

// Opens `path` and locks it: shared for reading (`flags` O_RDONLY), or
// exclusive for changing it (O_RDWR, with O_CREAT to make it when
// missing; through OpenForWriting, so never through a link). A file that
// is rewritten is replaced by a new one under its name, so the lock is
// only good while the file opened is still the one of that name: when it
// was replaced meanwhile, the file of that name is opened and locked
// again. -1 with errno set when it cannot be opened or locked.
int OpenLocked(const std::string& path, int flags) {
  const bool reading = (flags & O_ACCMODE) == O_RDONLY;
  for (;;) {
    Fd fd(reading ? ::open(path.c_str(), flags | O_CLOEXEC) : OpenForWriting(path, flags));
    if (fd.get() < 0) return -1;
    if (!Flock(fd.get(), reading ? LOCK_SH : LOCK_EX)) {
      if (!reading) WriteFailed(errno);
      return -1;
    }
    struct stat mine, named;
    if (::fstat(fd.get(), &mine) != 0) return -1;
    if (::stat(path.c_str(), &named) != 0) {
      if (errno != ENOENT) return -1;
    } else if (named.st_dev == mine.st_dev && named.st_ino == mine.st_ino) {
      return fd.release();
    }
  }
}

// Holds a record lock (shared for reading, exclusive for writing) over
// `length` bytes from `start` for as long as the descriptor is open, so a
// reader never sees part of a record another process is writing. Locks of
// the open file description (not of the process), so two descriptors of
// one program lock each other out as two stations do. Where the file
// system has no record locks the access goes on without one.
bool LockRange(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
  }
  return true;
}

// The lines of a text file's contents, without their line ends (CR LF or
// LF); a last line without a line end still counts.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int OpenForWriting(const std::string& path, int flags) {
  // Not blocking, so that a named pipe in the file's place is refused
  // instead of waiting for a reader.
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0) {
    const int error = errno;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      last_write_error = "a symbolic link";
    } else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      last_write_error = "not a plain file";
    } else {
      last_write_error = std::strerror(error);
    }
    errno = error;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    last_write_error = "not a plain file";
    errno = EINVAL;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

const std::string& LastWriteError() { return last_write_error; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long FileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

FileVersion VersionOfFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
          static_cast<long long>(st.st_size),
          static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  return ReplaceFile(path, JoinLines(lines));
}

bool UpdateTextLinesLocked(
    const std::string& path,
    const std::function<std::vector<std::string>(std::vector<std::string>)>& update) {
  LockedFile file;
  return file.Lock(path, /*create=*/false) &&
         file.Replace(JoinLines(update(SplitLines(file.contents()))));
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string bytes;
  if (!ReadAll(fd.get(), bytes)) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  return ReplaceFile(path,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> ReadFileRecord(const std::string& path, size_t length,
                                          long long number) {
  if (number < 1) return std::nullopt;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string record(length, '\0');
  const off_t at = static_cast<off_t>(number - 1) * static_cast<off_t>(length);
  if (!LockRange(fd.get(), F_RDLCK, at, static_cast<off_t>(length))) return std::nullopt;
  size_t got = 0;
  while (got < length) {
    const ssize_t n =
        ::pread(fd.get(), record.data() + got, length - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  record.resize(got);
  return record;
}

bool WriteFileRecord(const std::string& path, size_t length, long long number,
                     std::string_view record) {
  if (number < 1) return WriteFailed(EINVAL);
  Fd fd(OpenForWriting(path, O_RDWR | O_CREAT));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return WriteFailed(errno);
  const off_t at = static_cast<off_t>(number - 1) * static_cast<off_t>(length);
  // The lock reaches back to the end of the file for the blank fill-up.
  const off_t lock_start = std::min<off_t>(at, st.st_size);
  if (!LockRange(fd.get(), F_WRLCK, lock_start,
                 at + static_cast<off_t>(record.size()) - lock_start)) {
    return WriteFailed(errno);
  }
  if (::fstat(fd.get(), &st) != 0) return WriteFailed(errno);
  std::string bytes;
  off_t start = at;
  if (st.st_size < at) {
    bytes.assign(static_cast<size_t>(at - st.st_size), ' ');
    start = st.st_size;
  }
  bytes.append(record);
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd.get(), bytes.data(), bytes.size(), start);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteFailed(errno);
    }
    bytes.erase(0, static_cast<size_t>(n));
    start += n;
  }
  return ::close(fd.release()) == 0 || WriteFailed(errno);
}

bool AppendLineLocked(const std::string& path, std::string_view line) {
  Fd fd(OpenForWriting(path, O_WRONLY | O_CREAT | O_APPEND));
  if (fd.get() < 0) return false;
  if (!LockExclusive(fd.get())) return WriteFailed(errno);
  std::string bytes(line);
  bytes += "\r\n";
  return WriteAll(fd.get(), bytes) || WriteFailed(errno);  // the lock goes with the descriptor
}

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  Close();
  fd_ = OpenForWriting(path, O_WRONLY | O_CREAT | O_APPEND);
  return fd_ >= 0;
}

bool AppendFile::AppendLine(std::string_view line) {
  if (fd_ < 0) return WriteFailed(EBADF);
  std::string bytes(line);
  bytes += "\r\n";
  return WriteAll(fd_, bytes) || WriteFailed(errno);
}

bool AppendFile::AppendLocked(std::string_view bytes) {
  if (fd_ < 0) return WriteFailed(EBADF);
  if (!LockExclusive(fd_)) return WriteFailed(errno);
  const bool written = WriteAll(fd_, bytes);
  const int error = errno;
  Flock(fd_, LOCK_UN);
  return written || WriteFailed(error);
}

void AppendFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Where an OutputFile's bytes go: a new file that takes the name at
// Finish.
struct OutputFile::Target {
  NewFile file;
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::Open(const std::string& path) {
  buffer_.clear();
  path_ = path;
  target_.reset();
  // What stands under the name must be a plain file the user may write,
  // as for every writer: a link or a pipe there is refused.
  Fd there(OpenForWriting(path, O_WRONLY));
  failed_ = there.get() < 0 && errno != ENOENT;
  if (!failed_) {
    target_ = std::make_unique<Target>();
    failed_ = !target_->file.Open(path);
    if (failed_) target_.reset();
  }
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  constexpr size_t kBuffer = 64 * 1024;
  if (failed_ || !target_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBuffer) {
    failed_ = !WriteAll(target_->file.fd(), buffer_) && !WriteFailed(errno);
    buffer_.clear();
  }
  return !failed_;
}

bool OutputFile::Finish() {
  if (failed_ || !target_) return false;
  struct stat old;
  failed_ =
      !FillNewFile(target_->file, buffer_, OldFile(path_, &old)) || !target_->file.ReplaceAs(path_);
  buffer_.clear();
  target_.reset();
  return !failed_;
}

DurableFile::~DurableFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool DurableFile::Create(const std::string& path) {
  if (fd_ >= 0) Close();
  fd_ = OpenForWriting(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND);
  failed_ = fd_ < 0;
  if (failed_) return false;
  // The new name itself must survive: a journal that vanishes with its
  // folder entry would leave the work it records without a record.
  SyncFolderOfPath(path);  // some file systems cannot; the file is there
  return true;
}

bool DurableFile::Append(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  failed_ = !WriteAll(fd_, bytes);
  return !failed_;
}

bool DurableFile::Sync() {
  if (failed_ || fd_ < 0) return false;
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) {
      failed_ = true;
      break;
    }
  }
  return !failed_;
}

bool DurableFile::Close() {
  if (fd_ < 0) return !failed_;
  Sync();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  return !failed_;
}

LockedFile::~LockedFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockedFile::Lock(const std::string& path, bool create) {
  if (fd_ >= 0) ::close(fd_);
  contents_.clear();
  path_ = path;
  fd_ = OpenLocked(path, create ? O_RDWR | O_CREAT : O_RDWR);
  if (fd_ < 0) return false;
  if (!ReadAll(fd_, contents_)) {
    WriteFailed(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool LockedFile::Replace(std::string_view bytes) {
  if (fd_ < 0) return WriteFailed(EBADF);
  struct stat old;
  if (::fstat(fd_, &old) != 0) return WriteFailed(errno);
  NewFile file;
  // The new file is locked before it takes the name: a station opening
  // the file from then on waits for this lock as it would have for the
  // old file's.
  if (!file.Open(path_) || !FillNewFile(file, bytes, &old)) return false;
  if (!LockExclusive(file.fd())) return WriteFailed(errno);
  if (!file.ReplaceAs(path_, path_ + ".TMP")) return false;
  // Stations waiting for the old file's lock find it replaced and open the
  // new one, whose lock this station holds until it is done.
  ::close(fd_);
  fd_ = ::dup(file.fd());
  if (fd_ < 0) return WriteFailed(errno);
  contents_.assign(bytes);
  return true;
}

std::optional<std::string> UpdateFileLocked(const std::string& path,
                                            const std::function<std::string(std::string)>& update) {
  LockedFile file;
  if (!file.Lock(path)) return std::nullopt;
  std::string fresh = update(file.contents());
  if (fresh != file.contents() && !file.Replace(fresh)) return std::nullopt;
  return fresh;
}

std::string CheckRecordFile(const std::string& path, bool for_writing) {
  if (path.empty()) return "no file name";
  if (for_writing) {
    Fd fd(OpenForWriting(path, O_RDWR | O_CREAT));
    return fd.get() < 0 ? last_write_error : std::string();
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::strerror(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a file";
  return {};
}

std::optional<std::string> ReadFileLocked(const std::string& path) {
  Fd fd(OpenLocked(path, O_RDONLY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::string();
    return std::nullopt;
  }
  std::string bytes;
  if (!ReadAll(fd.get(), bytes)) return std::nullopt;
  return bytes;
}

bool CreateEmptyFile(const std::string& path) {
  Fd fd(OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC));
  return fd.get() >= 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolderOfPath(to);
  return true;
}

NewFileOutcome LinkFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return NewFileOutcome::kExists;
    WriteFailed(errno);
    return NewFileOutcome::kFailed;
  }
  SyncFolderOfPath(to);
  return NewFileOutcome::kWritten;
}

NewFileOutcome WriteNewFile(const std::string& path, std::string_view bytes) {
  NewFile file;
  if (!file.Open(path) || !FillNewFile(file, bytes, nullptr)) return NewFileOutcome::kFailed;
  return file.LinkAs(path);
}

NewFileOutcome WriteNewTextLines(const std::string& path, const std::vector<std::string>& lines) {
  return WriteNewFile(path, JoinLines(lines));
}

FolderLock::FolderLock(std::initializer_list<std::string> paths, Kind kind) {
  struct Folder {
    dev_t dev;
    ino_t ino;
    int fd;
  };
  std::vector<Folder> folders;
  for (const std::string& path : paths) {
    Fd fd(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) continue;
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const Folder& f) {
      return f.dev == st.st_dev && f.ino == st.st_ino;
    });
    if (!known) folders.push_back({st.st_dev, st.st_ino, fd.release()});
  }
  // Always in the same order, so two stations locking the same two
  // folders never wait for each other.
  std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return std::tie(a.dev, a.ino) < std::tie(b.dev, b.ino);
  });
  held_ = !folders.empty();
  for (const Folder& f : folders) {
    fds_.push_back(f.fd);
    if (!Flock(f.fd, kind == kShared ? LOCK_SH : LOCK_EX)) held_ = false;
  }
}

FolderLock::~FolderLock() {
  for (int fd : fds_) ::close(fd);
}

CopyOutcome CopyFileContents(const std::string& from, const std::string& to, bool replace,
                             std::string* error) {
  auto fail = [&](int err) {
    WriteFailed(err);
    if (error) *error = last_write_error;
    return CopyOutcome::kFailed;
  };
  // A failure the writing calls have put into words already.
  auto failed_write = [&] {
    if (error) *error = last_write_error;
    return CopyOutcome::kFailed;
  };
  if (!replace && FileExists(to)) return CopyOutcome::kExists;
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(errno);
  std::string bytes;
  if (!ReadAll(in.get(), bytes)) return fail(errno);
  if (replace) {
    if (!ReplaceFile(to, bytes)) return failed_write();
    return CopyOutcome::kCopied;
  }
  // Written whole before it has its name, then linked to it: a link
  // refuses a name that exists, so the check and the making are one step.
  switch (WriteNewFile(to, bytes)) {
    case NewFileOutcome::kWritten:
      return CopyOutcome::kCopied;
    case NewFileOutcome::kExists:
      return CopyOutcome::kExists;
    case NewFileOutcome::kFailed:
      break;
  }
  return failed_write();
}

std::optional<std::vector<std::string>> ListFolder(const std::string& folder, std::string* error) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int failed = errno;
  ::closedir(dir);
  if (failed != 0) {
    if (error) *error = std::strerror(failed);
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127;
  });
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace orv
