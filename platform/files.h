#pragma once
// Files as the programs use them: text files of lines ended by CR LF
// (read with or without the CR), whole-file reads, and counter files that
// are read, increased and rewritten under an exclusive lock.
//
// Modes: a file these calls create gets the mode the umask leaves of 0666,
// so a data folder shared by a group (umask 002) stays writable for the
// group. A file that is replaced keeps its mode and its group (the group
// only when the user may give it; otherwise the user's own group).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

bool FileExists(const std::string& path);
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

// Appends one line and CR LF under an exclusive lock, so that lines of
// several stations appended at once never tear or get lost. The file is
// created when missing. False when it cannot be opened or written.
bool AppendLineLocked(const std::string& path, std::string_view line);

// Runs `update` on the contents of `path` (empty when the file is missing
// or empty) while holding an exclusive lock on it, and writes back what
// `update` returns. Two stations doing this at once are served one after
// the other. nullopt when the file cannot be opened, locked or written;
// otherwise the text written.
std::optional<std::string> UpdateFileLocked(const std::string& path,
                                            const std::function<std::string(std::string)>& update);

// Removes a file; true when it is gone afterwards (also when it was never
// there).
bool RemoveFile(const std::string& path);

// Gives the file `from` the name `to`, replacing a file of that name, in
// one step. False when it cannot be done; nothing changes then.
bool RenameFile(const std::string& from, const std::string& to);

}  // namespace orv
