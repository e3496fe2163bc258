// orvdemo-term: a small program for trying the terminal front end by hand
// and for the real-terminal test. It shows a framed window with two fields;
// Enter, Tab and the cursor keys move between them, Ins switches between
// overtype and insert (the cursor turns into a block), the lock keys and
// the Alt+205 substitute show on the screen, Esc ends. On exit it prints the
// two values, so a test can see that the program ended normally and that the
// terminal is usable again.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "ui/console.h"

namespace orv {
namespace {

constexpr int kTop = 5;  // 0-based rows and columns of the window
constexpr int kLeft = 10;
constexpr int kHeight = 11;
constexpr int kWidth = 60;
constexpr uint8_t kWindowAttr = 0x1F;  // bright white on blue
constexpr uint8_t kLabelAttr = 0x1E;   // yellow on blue
constexpr uint8_t kFieldAttr = 0x70;   // black on light grey
constexpr uint8_t kMessageAttr = 0x70;
// Both the longest value and the drawn width. Fields start at column 22 and end at 51, well inside
// the frame's right edge at 69.
constexpr int kFieldWidth = 30;

// The value holds code page 437 bytes, one to a screen cell, so a byte index is also a column
// offset.
struct Field {
  const char* label;
  int row;
  int col;
  std::string value;
};

// Drawing only writes cells and the cursor into image_, which console_ was given together with the
// terminal. Run keeps the editing position between 0 and the length of the current value.
class Demo {
 public:
  explicit Demo(Terminal& terminal) : console_(image_, terminal) {
    // The hook keeps this pointer, so a Demo must stay where it was built.
    console_.AddFlagsHook([this](const KeyboardFlags&) { DrawIndicator(); });
  }

  int Run() {
    DrawWindow();
    size_t current = 0;
    size_t pos = 0;
    for (;;) {
      Field& f = fields_[current];
      DrawField(f);
      image_.cursor_row = f.row;
      // In a full field the position can be 30, which puts the cursor at column 52, one past the
      // field but still inside the window.
      image_.cursor_col = f.col + static_cast<int>(pos);
      image_.cursor = insert_ ? CursorShape{0, 7, true} : CursorShape{6, 7, true};
      const Key key = console_.ReadKey();
      if (key == Key::Char(kEscChar)) break;
      if (key == Key::Char(kEnterChar) || key == Key::Char(kTabChar) ||
          key == Key::Extended(scan::kDown)) {
        current = (current + 1) % 2;
        pos = fields_[current].value.size();
      } else if (key == Key::Extended(scan::kUp) || key == Key::Extended(scan::kShiftTab)) {
        // With two fields a step back equals a step on; a third field would need its own
        // arithmetic here.
        current = (current + 1) % 2;
        pos = fields_[current].value.size();
      } else if (key == Key::Extended(scan::kLeft)) {
        if (pos > 0) --pos;
      } else if (key == Key::Extended(scan::kRight)) {
        if (pos < f.value.size()) ++pos;
      } else if (key == Key::Extended(scan::kHome)) {
        pos = 0;
      } else if (key == Key::Extended(scan::kEnd)) {
        pos = f.value.size();
      } else if (key == Key::Extended(scan::kIns)) {
        insert_ = !insert_;
      } else if (key == Key::Extended(scan::kDel)) {
        if (pos < f.value.size()) f.value.erase(pos, 1);
      } else if (key == Key::Char(kBackspaceChar)) {
        if (pos > 0) f.value.erase(--pos, 1);
      } else if (key == Key::Char(kAlt205Char)) {
        Message("Alt+205 pressed");
      } else if (key.IsClick()) {
        Message(std::string(key.scan == scan::kMouseDouble ? "Double click" : "Click") +
                " at row " + std::to_string(key.row) + " column " + std::to_string(key.col));
      } else if (key.IsExtended()) {
        // Relies on the ten function key codes being consecutive: kF1 + 4 shows as F5.
        Message(key.scan >= scan::kF1 && key.scan <= scan::kF10
                    ? "Function key F" + std::to_string(key.scan - scan::kF1 + 1)
                    : "Key with scan code " + std::to_string(key.scan));
      } else if (key.ch >= 0x20) {
        // Typing X at position 1 of ABC gives AXC in overtype and AXBC in insert. Overtype inside
        // the value works even at 30 characters, as the length stays the same; adding a character
        // then only beeps.
        if (pos < f.value.size() && !insert_) {
          f.value[pos++] = static_cast<char>(key.ch);
        } else if (f.value.size() < kFieldWidth) {
          f.value.insert(pos++, 1, static_cast<char>(key.ch));
        } else {
          console_.Beep();
        }
      } else {
        // Control codes count from A, so 3 shows as Ctrl-C.
        Message("Ctrl-" + std::string(1, static_cast<char>('A' + key.ch - 1)));
      }
    }
    return 0;
  }

  std::string Values() const {
    return Cp437ToUtf8(fields_[0].value) + "|" + Cp437ToUtf8(fields_[1].value);
  }

 private:
  void Put(int row, int col, std::string_view text, uint8_t attr) {
    // Text is cut at the right edge instead of running into the next row. Row and starting column
    // are not checked, so callers must pass valid ones.
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < kScreenCols; ++i) {
      image_.cells[row * kScreenCols + col + static_cast<int>(i)] =
          Cell{static_cast<uint8_t>(text[i]), attr};
    }
  }

  void DrawWindow() {
    const std::string bar(kWidth - 2, '\xcd');
    Put(kTop, kLeft, "\xc9" + bar + "\xbb", kWindowAttr);
    for (int r = kTop + 1; r < kTop + kHeight - 1; ++r) {
      Put(r, kLeft, "\xba" + std::string(kWidth - 2, ' ') + "\xba", kWindowAttr);
    }
    Put(kTop + kHeight - 1, kLeft, "\xc8" + bar + "\xbc", kWindowAttr);
    // The title has 22 characters, and (60 - 22) / 2 = 19 centres it.
    Put(kTop + 1, kLeft + 19, "ORVANTIS TERMINAL DEMO", kWindowAttr);
    for (const Field& f : fields_) Put(f.row, kLeft + 3, f.label, kLabelAttr);
    Put(kTop + 8, kLeft + 3, "Enter/Tab next field  Ins insert  Esc ends", kWindowAttr);
    Put(24, 0, std::string(kScreenCols, ' '), kMessageAttr);
    DrawIndicator();
  }

  void DrawField(const Field& f) {
    std::string shown = f.value;
    shown.resize(kFieldWidth, '_');
    Put(f.row, f.col, shown, kFieldAttr);
  }

  void DrawIndicator() {
    const KeyboardFlags flags = console_.flags();
    std::string text = flags.caps_lock ? "CAPS " : "caps ";
    text += flags.num_lock ? "NUM " : "EDIT";
    // A fixed ten columns, 69 to 78, so each state fully covers the one before.
    text.resize(10, ' ');
    Put(24, 69, text, kMessageAttr);
  }

  void Message(const std::string& text) {
    // Clears columns 0 to 67 only, which leaves the lock key indicator at 69 standing.
    Put(24, 0, std::string(68, ' '), kMessageAttr);
    Put(24, 1, text, kMessageAttr);
  }

  // Declared before console_, which is constructed with it.
  ScreenImage image_;
  Console console_;
  bool insert_ = false;
  Field fields_[2] = {{"Name:", kTop + 3, kLeft + 12, ""}, {"City:", kTop + 5, kLeft + 12, ""}};
};

}  // namespace
}  // namespace orv

int main() {
  // Lives outside the try block so that the values are printed after the terminal object is
  // destroyed.
  std::string values;
  try {
    auto clock = orv::MakeClockFromEnvironment();
    auto terminal = orv::MakeTerminalFromEnvironment(*clock);
    orv::Demo demo(*terminal);
    // Running out of scripted keys counts as a normal end. It is caught here, while demo still
    // exists, so its values can be read.
    try {
      demo.Run();
    } catch (const orv::KeysExhausted&) {
    }
    values = demo.Values();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvdemo-term: %s\n", e.what());
    return 1;
  }
  std::printf("orvdemo-term ended: %s\n", values.c_str());
  return 0;
}
