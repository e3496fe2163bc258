#pragma once
// Files as the programs use them: text files of lines ended by CR LF
// (read with or without the CR), whole files of bytes, files of
// fixed-length records read and written in place by number, counter files
// that are read, increased and rewritten under an exclusive lock, and the
// removal, renaming and listing of files. The rest of the system reaches
// the file system only through these calls.
//
// Modes: a file these calls create gets the mode the umask leaves of 0666,
// so a data folder shared by a group (umask 002) stays writable for the
// group. A file that is replaced keeps its mode and its group (the group
// only when the user may give it; otherwise the user's own group).
//
// Links: a data folder that several users can write may hold a symbolic
// link that one of them planted under the name of a file the programs
// write (an export, DUPES.ASC, a log), pointing at a file of the user who
// runs the program. No call here ever writes through such a link: every
// file is opened for writing by OpenForWriting, which refuses a link (and
// anything that is not a plain file, such as a named pipe). A whole-file
// rewrite gives its new contents the name in one rename, which replaces
// the link itself and leaves the file it pointed at alone. Reading still
// follows links.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Opens `path` for writing as every writer of the system does: `flags` are
// O_WRONLY or O_RDWR with O_CREAT, O_EXCL, O_APPEND, O_TRUNC as the caller
// needs (close-on-exec is added). A symbolic link at `path` is refused, so
// nothing is written through it, and so is anything that is not a plain
// file; a new file gets 0666 less the umask. The descriptor, or -1 with
// the reason kept for LastWriteError.
int OpenForWriting(const std::string& path, int flags);

// Why the last call of this module on this thread that created or wrote a
// file failed, in words for a message ("a symbolic link",
// "Permission denied"). Set by every failing call that writes; left as it
// was by calls that succeed.
const std::string& LastWriteError();

// True when `path` is a regular file (FileExists) or a folder
// (FolderExists).
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Size in bytes, or -1 when the file cannot be looked at.
long long FileSize(const std::string& path);

// What tells one version of a file from the next without reading it: its
// device, inode, size and modification time (a rewrite renames a new
// file over the old one, so its inode changes). All zero for a file that
// cannot be looked at.
struct FileVersion {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified_ns = 0;
  bool operator==(const FileVersion&) const = default;
};
FileVersion VersionOfFile(const std::string& path);

// All lines of a text file, without their line ends (CR LF or LF).
// nullopt when the file cannot be opened. A last line without a line end
// still counts; an empty file has no lines.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

// Writes the lines, each followed by CR LF, replacing the file. The new
// contents are flushed to disk and then reach the file's name in one
// rename, so a reader never sees a half-written file and a crash leaves
// the old or the new file whole. False when the file cannot be written;
// the old file is then as it was.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// The whole contents of a file, or nullopt when it cannot be opened or
// read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

// Writes `bytes` as the whole contents of `path`, replacing the file in the
// same way as WriteTextLines. False when it cannot be written.
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// Record `number` (1-based) of a file of `length`-byte records: the bytes
// at (number - 1) x length, fewer when the file ends inside the record,
// none when it ends before it. nullopt when the file cannot be opened or
// read, or number is below 1. The record is read under a shared record
// lock, so a record another process is writing comes whole, old or new.
std::optional<std::string> ReadFileRecord(const std::string& path, size_t length, long long number);

// Writes `record` in place as record `number` (1-based) of a file of
// `length`-byte records, creating the file when it is missing. A file that
// ends before the record is first filled up to it with blanks, so it never
// holds a gap of NULs. The rest of the file is not touched. The write holds
// an exclusive record lock over the bytes it writes. False when the file
// cannot be opened or written, or number is below 1.
bool WriteFileRecord(const std::string& path, size_t length, long long number,
                     std::string_view record);

// Appends one line and CR LF under an exclusive lock, so that lines of
// several stations appended at once never tear or get lost. The file is
// created when missing. False when it cannot be opened or written.
bool AppendLineLocked(const std::string& path, std::string_view line);

// A text file kept open for appending lines, such as a log written on
// every access. Each line and its CR LF reach the end of the file in one
// write, so lines of several stations appending at once never mix.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Opens `path` for appending, creating it when missing (its mode from the
  // umask). False when it cannot be opened; the file stays closed then.
  bool Open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // False when the file is not open or the line cannot be written whole.
  bool AppendLine(std::string_view line);
  // Appends `bytes` (whole lines with their CR LF) in one write under an
  // exclusive lock, as AppendLineLocked does, so that a file shared with
  // other stations can stay open for a run of appends.
  bool AppendLocked(std::string_view bytes);
  void Close();

 private:
  int fd_ = -1;
};

// A file written from start to end through a buffer, such as an export
// of every record. The file takes its name only at Finish, whole and
// flushed to disk, replacing a file of that name as WriteFileBytes does;
// until then (and when Finish is never reached) a file of that name stays
// as it was. A new file's mode comes from the umask. As with every
// writer, a link or anything but a plain file under the name is refused
// at Open. A write error is kept: every later call and Finish say false.
class OutputFile {
 public:
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path);
  bool Write(std::string_view bytes);
  bool Finish();

 private:
  struct Target;
  std::unique_ptr<Target> target_;
  std::string path_;
  bool failed_ = false;
  std::string buffer_;
};

// A file that records work as it is done, such as an import's journal:
// made new (never over a file that is there), with its folder entry on
// disk, then written at its end. Append writes its bytes in one write;
// Sync brings everything written so far to the disk (fdatasync) before it
// returns, so that what a later step relies on survives the process being
// killed or the machine stopping. A failure is kept: every later call
// says false.
class DurableFile {
 public:
  DurableFile() = default;
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  // False when `path` exists already or cannot be made.
  bool Create(const std::string& path);
  bool Append(std::string_view bytes);
  bool Sync();
  // Syncs and closes; false when anything written failed.
  bool Close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool failed_ = false;
};

// A small file read, changed and rewritten under an exclusive lock, such
// as a counter that hands out numbers: two stations doing this at once are
// served one after the other. Every rewrite replaces the file whole, as
// WriteFileBytes does, so a process killed at any moment leaves the old or
// the new contents, never an empty or half-written file; at most a
// temporary file PATH.TMP is left, which the next rewrite replaces. The
// lock stays held across rewrites: the new file is locked before it takes
// the name, and a station that waited for the old file's lock opens the
// file of that name again.
class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();  // lets the lock go
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens `path` (made empty when missing, unless `create` is false) and
  // waits for its lock. A link under the name is refused, as by every
  // writer. False when it cannot be opened, locked or read.
  bool Lock(const std::string& path, bool create = true);
  // The contents as they were when the lock was taken, or as the last
  // Replace wrote them.
  const std::string& contents() const { return contents_; }
  // Makes `bytes` the file's contents, keeping its mode and group and the
  // lock. False when they cannot be written; the file is then as it was.
  bool Replace(std::string_view bytes);

 private:
  std::string path_;
  int fd_ = -1;
  std::string contents_;
};

// Runs `update` on the contents of `path` (empty when the file is missing
// or empty) while holding a LockedFile on it, and writes back what
// `update` returns when it differs. nullopt when the file cannot be
// opened, locked or written; otherwise the text it holds.
std::optional<std::string> UpdateFileLocked(const std::string& path,
                                            const std::function<std::string(std::string)>& update);

// Replaces the text file `path` with the lines `update` makes of its
// lines, written as WriteTextLines writes them (a new file renamed over
// the old one: a reader sees the old or the new file whole), all under an
// exclusive lock that goes with the file's name: two stations doing this
// at once are served one after the other, and the second changes what the
// first wrote (a LockedFile). False when the file is missing or cannot be
// locked, read or written; it is then as it was.
bool UpdateTextLinesLocked(
    const std::string& path,
    const std::function<std::vector<std::string>(std::vector<std::string>)>& update);

// Checks that `path` is a file of records that can be read (and written,
// with `for_writing`, created then when missing; never through a link).
// Empty when it can; else the reason, as the system gives it.
std::string CheckRecordFile(const std::string& path, bool for_writing);

// The contents of `path` read under a shared lock of the kind LockedFile
// holds, so a file another station is changing that way is read before or
// after the change, never half way. Empty when the file is missing;
// nullopt when it cannot be read.
std::optional<std::string> ReadFileLocked(const std::string& path);

// Makes `path` an empty file, created when missing (its mode from the
// umask) or emptied. False when it cannot be done.
bool CreateEmptyFile(const std::string& path);

// Removes a file; true when it is gone afterwards (also when it was never
// there).
bool RemoveFile(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name, in
// one step, and flushes the folder so the new name stays. False when it
// cannot be done; nothing changes then.
bool RenameFile(const std::string& from, const std::string& to);

// What making a file under a name that must not be taken came to.
enum class NewFileOutcome { kWritten, kExists, kFailed };

// Gives the file `from` also the name `to`, unless a file of that name is
// there (kExists): the check and the naming are one step.
NewFileOutcome LinkFile(const std::string& from, const std::string& to);

// Writes `bytes` as a new file `path`, flushed to disk before it takes its
// name, and only when no file of that name is there (kExists; nothing is
// written then): two stations making the same file at once never write
// over each other, and a process killed while writing leaves no file
// behind (where the file system keeps a file without a name until it is
// whole; elsewhere a temporary file beside it). With kFailed the reason
// is kept for LastWriteError.
NewFileOutcome WriteNewFile(const std::string& path, std::string_view bytes);
// The same with text lines, each followed by CR LF.
NewFileOutcome WriteNewTextLines(const std::string& path, const std::vector<std::string>& lines);

// A lock on the folders that hold some paths, held while the object
// lives: shared by work that must not meet a change of names in those
// folders (opening a record file until its own lock is held), exclusive
// by the changes of names (making, removing and renaming record files).
// Several folders are locked in one fixed order, so two stations never
// wait for each other. Where a folder cannot be locked (some network file
// systems), held() is false and the work goes on without.
class FolderLock {
 public:
  enum Kind { kShared, kExclusive };
  FolderLock(std::initializer_list<std::string> paths, Kind kind);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held() const { return held_; }

 private:
  std::vector<int> fds_;
  bool held_ = false;
};

// Copies the file `from` to `to`. With `replace` an existing `to` is
// replaced as WriteFileBytes does (in one rename, keeping its mode);
// without, the copy appears under its name only when there was no file of
// that name, checked and made in one step, so a file that is there is
// never overwritten, even by two copies at once. The copy is flushed to
// disk before it gets its name.
enum class CopyOutcome { kCopied, kExists, kFailed };
CopyOutcome CopyFileContents(const std::string& from, const std::string& to, bool replace,
                             std::string* error = nullptr);

// The names of the entries of a folder (files and folders, without "." and
// ".."), in byte order. nullopt when it cannot be read, with the reason in
// `*error` when `error` is given.
std::optional<std::vector<std::string>> ListFolder(const std::string& folder,
                                                   std::string* error = nullptr);

// Whether `name` names a file inside a folder and nowhere else: not empty,
// no "/" (nor "\\", a DOS folder separator a user may type) and no
// control character, and neither "." nor "..".
bool IsPlainFileName(std::string_view name);

// `folder` and `name` joined by one "/"; `name` alone when `folder` is
// empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// Writes all of `bytes` to the open descriptor `fd`, going on after a
// partial or interrupted write. False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace orv
