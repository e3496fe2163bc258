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

// Makes a new file beside `path` under a name of its own (created
// exclusively, so never an existing file or a link someone put there) and
// returns its descriptor, its name in `*tmp`; -1 when none can be made.
int OpenNewTemporary(const std::string& path, std::string* tmp) {
  static std::atomic<int> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = OpenForWriting(*tmp, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Replaces the file at `path` with `bytes`: written to a temporary file in
// the same folder, given the old file's mode and group (a new file gets
// the umask's mode), flushed to disk, then renamed over the old one, and
// the folder flushed so that the rename itself survives a crash.
bool ReplaceFile(const std::string& path, std::string_view bytes) {
  struct stat old;
  // A link in the file's place is not looked through: its target's mode
  // is not the file's, and the rename replaces the link itself.
  const bool existed = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::string tmp;
  const int raw = OpenNewTemporary(path, &tmp);
  if (raw < 0) return false;
  bool ok = WriteAll(raw, bytes) && (!existed || KeepModeAndGroup(raw, old)) && SyncFd(raw);
  ok = ::close(raw) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    WriteFailed(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) SyncFd(folder.get());  // some file systems cannot; the file is there
  return true;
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

bool LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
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
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return ReplaceFile(path, text);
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

void AppendFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  buffer_.clear();
  fd_ = OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
  failed_ = fd_ < 0;
  return !failed_;
}

bool OutputFile::Write(std::string_view bytes) {
  constexpr size_t kBuffer = 64 * 1024;
  if (failed_ || fd_ < 0) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBuffer) {
    failed_ = !WriteAll(fd_, buffer_) && !WriteFailed(errno);
    buffer_.clear();
  }
  return !failed_;
}

bool OutputFile::Finish() {
  if (failed_ || fd_ < 0) return false;
  failed_ = (!WriteAll(fd_, buffer_) || !SyncFd(fd_)) && !WriteFailed(errno);
  buffer_.clear();
  ::close(fd_);
  fd_ = -1;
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
  Fd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) SyncFd(folder.get());  // some file systems cannot; the file is there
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

std::optional<std::string> UpdateFileLocked(const std::string& path,
                                            const std::function<std::string(std::string)>& update) {
  Fd fd(OpenForWriting(path, O_RDWR | O_CREAT));
  if (fd.get() < 0) return std::nullopt;
  std::string old;
  if (!LockExclusive(fd.get()) || !ReadAll(fd.get(), old)) {
    WriteFailed(errno);
    return std::nullopt;
  }
  std::string fresh = update(std::move(old));
  if (::lseek(fd.get(), 0, SEEK_SET) != 0 || ::ftruncate(fd.get(), 0) != 0 ||
      !WriteAll(fd.get(), fresh) || ::fsync(fd.get()) != 0) {
    WriteFailed(errno);
    return std::nullopt;
  }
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
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::string();
    return std::nullopt;
  }
  while (::flock(fd.get(), LOCK_SH) != 0) {
    if (errno != EINTR) return std::nullopt;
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
  return ::rename(from.c_str(), to.c_str()) == 0;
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
  // Written whole under a temporary name, then linked to its name: link
  // refuses a name that exists, so the check and the making are one step.
  std::string tmp;
  const int raw = OpenNewTemporary(to, &tmp);
  if (raw < 0) return failed_write();
  bool ok = WriteAll(raw, bytes) && SyncFd(raw);
  int err = ok ? 0 : errno;
  if (::close(raw) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(err);
  }
  const int linked = ::link(tmp.c_str(), to.c_str());
  err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0) return err == EEXIST ? CopyOutcome::kExists : fail(err);
  Fd folder(::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) SyncFd(folder.get());
  return CopyOutcome::kCopied;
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
