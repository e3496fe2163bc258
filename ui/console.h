#pragma once
// The console ties the program's screen image to its terminal and is the
// program's Keyboard. Before every wait for a key it runs the pre-wait hooks
// (the record manager ends its read snapshot there, so that nobody looks at
// a stale record while thinking), presents the image and then reads the key.
// Lock keys change the keyboard flags and run the flag hooks (the status
// indicator redraws itself) instead of reaching a screen; with Caps Lock on,
// typed letters a to z arrive in upper case.

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "platform/terminal.h"
#include "ui/keyboard.h"

namespace orv {

class Console final : public Keyboard {
 public:
  // `image` is the screen the program draws into; both must outlive the
  // console.
  Console(const ScreenImage& image, Terminal& terminal);

  // Presents the image, then waits for a key (after the pre-wait hooks).
  Key ReadKey() override;
  // Presents the image and looks for a key without waiting; the pre-wait
  // hooks do not run.
  std::optional<Key> PollKey() override;

  // Shows the image now.
  void Flush();
  // Runs the pre-wait hooks, as before a wait: for keys that stand for a
  // wait without one (a keystroke macro playing).
  void RunPreWaitHooks();
  // Keeps row 25 of the image as it is now (a flashed message) on the
  // terminal until the next key arrives, even when the program clears the
  // row before it waits: with no tone to wait for, a flashed message would
  // otherwise never be seen. What the program writes to row 25 after the
  // flash wins; writing the same row again keeps it held.
  void HoldMessageRow();
  // Lets go of a held row: the terminal shows row 25 as the image has it.
  void ReleaseMessageRow() { hold_ = false; }
  // A row is held: the next key has not come, nor anything else on row 25.
  bool message_row_held() const { return hold_; }
  void Beep() { terminal_.Beep(); }

  KeyboardFlags flags() const { return terminal_.keyboard_flags(); }
  // Sets the lock states; the flag hooks run when they change.
  void SetFlags(const KeyboardFlags& flags);

  // Hooks run in the order they were added; the id removes one again.
  int AddPreWaitHook(std::function<void()> hook);
  int AddFlagsHook(std::function<void(const KeyboardFlags&)> hook);
  void RemoveHook(int id);

  Terminal& terminal() { return terminal_; }

 private:
  // A key as a screen sees it, or nullopt for a lock key (already handled).
  std::optional<Key> Deliver(Key key);

  const ScreenImage& image_;
  bool hold_ = false;
  std::array<Cell, kScreenCols> held_row_{};
  Terminal& terminal_;
  int next_id_ = 1;
  std::vector<std::pair<int, std::function<void()>>> pre_wait_hooks_;
  std::vector<std::pair<int, std::function<void(const KeyboardFlags&)>>> flags_hooks_;
};

}  // namespace orv
