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
  void Close();

 private:
  int fd_ = -1;
};

// A file written from start to end through a buffer, such as an export
// of every record. Open empties the file (created when missing, its mode
// from the umask); Finish writes out what is buffered and flushes the file
// to disk. A write error is kept: every later call and Finish say false.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Open(const std::string& path);
  bool Write(std::string_view bytes);
  bool Finish();

 private:
  int fd_ = -1;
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

// Runs `update` on the contents of `path` (empty when the file is missing
// or empty) while holding an exclusive lock on it, and writes back what
// `update` returns. Two stations doing this at once are served one after
// the other. nullopt when the file cannot be opened, locked or written;
// otherwise the text written.
std::optional<std::string> UpdateFileLocked(const std::string& path,
                                            const std::function<std::string(std::string)>& update);

// Checks that `path` is a file of records that can be read (and written,
// with `for_writing`, created then when missing; never through a link).
// Empty when it can; else the reason, as the system gives it.
std::string CheckRecordFile(const std::string& path, bool for_writing);

// The contents of `path` read under a shared lock of the same kind
// UpdateFileLocked holds, so a file another station is rewriting that way
// is read before or after the change, never half way. Empty when the file
// is missing; nullopt when it cannot be read.
std::optional<std::string> ReadFileLocked(const std::string& path);

// Makes `path` an empty file, created when missing (its mode from the
// umask) or emptied. False when it cannot be done.
bool CreateEmptyFile(const std::string& path);

// Removes a file; true when it is gone afterwards (also when it was never
// there).
bool RemoveFile(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name, in
// one step. False when it cannot be done; nothing changes then.
bool RenameFile(const std::string& from, const std::string& to);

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
