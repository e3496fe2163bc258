#pragma once
// The headless front end: the screen image kept in memory, keys taken from a
// key script (platform/keyscript.h). It serves the screen tests and scripted
// runs:
//   ORVA_KEYS=FILE    the key script;
//   ORVA_SCREEN=FILE  where snapshots are appended (standard output when
//                     not set): each is 25 lines of 80 characters, code
//                     page 437 shown as UTF-8, then a line of 80 "-";
//   ORVA_CLOCK=...    the program's clock (platform/clock.h), which <wait N>
//                     moves.
// A key script never blocks: when its keys have run out, the final screen is
// appended and ReadKey throws KeysExhausted, and the program ends with
// status 0.

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/keyscript.h"
#include "platform/terminal.h"

namespace orv {

class HeadlessTerminal final : public Terminal {
 public:
  // `screen_path`: the file snapshots are appended to ("-": standard
  // output; empty: kept in memory only, see snapshots()). `clock` must
  // outlive the terminal.
  HeadlessTerminal(std::vector<ScriptItem> script, Clock& clock, std::string screen_path = "");

  void Present(const ScreenImage& image) override;
  // The next key of the script, after carrying out the actions before it
  // (<snap>, <wait N>, <sleep N>). When none is left: the final screen is
  // appended (once) and KeysExhausted is thrown.
  Key ReadKey() override;
  // A key only where the script marks it typed ahead (<ahead>); never
  // throws.
  std::optional<Key> PollKey() override;
  void Beep() override { ++beeps_; }
  // Writes the script items not yet used to a fresh key file and returns
  // ORVA_KEYS (and ORVA_KEYS_HANDOFF, which tells the next program that the
  // file is its own to remove once read) naming it. Throws
  // std::runtime_error when the file cannot be written: the next program
  // must never replay the keys from the start.
  std::vector<EnvironmentSetting> Release() override;
  // Removes the key file of a Release() whose program did not start.
  void Resume() override;
  // Appends the final screen when the program ends before its keys do.
  void Finish(const ScreenImage& image) override;

  // The last image presented.
  const ScreenImage& screen() const { return screen_; }
  // Every snapshot taken so far, each as written to the screen file.
  const std::vector<std::string>& snapshots() const { return snapshots_; }
  // The name of each of them: the NAME of its <snap NAME>, empty for a
  // plain <snap> and for the final screen.
  const std::vector<std::string>& snapshot_names() const { return snapshot_names_; }
  // Whether the final screen has been appended (it is the last snapshot).
  bool final_taken() const { return final_written_; }
  int beeps() const { return beeps_; }
  // The script items not yet used.
  std::vector<ScriptItem> Remaining() const;

 private:
  void Snap(const std::string& name = "");

  std::vector<ScriptItem> script_;
  size_t next_ = 0;
  Clock& clock_;
  std::string screen_path_;
  ScreenImage screen_;
  std::vector<std::string> snapshots_;
  std::vector<std::string> snapshot_names_;
  bool final_written_ = false;
  int beeps_ = 0;
  std::string handoff_path_;
};

// A screen as a snapshot: 25 lines of 80 characters (code page 437 as
// UTF-8), each ended by "\n", then 80 "-" and "\n".
std::string SnapshotText(const ScreenImage& image);

// The headless front end of ORVA_KEYS, ORVA_SCREEN (see above). A key file
// handed over by the program that started this one (ORVA_KEYS_HANDOFF equal
// to ORVA_KEYS) is removed once read. Throws KeyScriptError when the script
// cannot be read or parsed, std::runtime_error when ORVA_SCREEN cannot be
// opened for appending.
std::unique_ptr<HeadlessTerminal> MakeHeadlessTerminalFromEnvironment(Clock& clock);

}  // namespace orv
