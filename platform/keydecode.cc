#include "platform/keydecode.h"

#include <chrono>
#include <cstdlib>

#include "platform/cp437.h"

namespace orv {
namespace {

constexpr char kEsc = '\x1b';

struct KeySequence {
  std::string_view bytes;
  Key key;
};

constexpr Key Ext(uint8_t s) { return Key::Extended(s); }
constexpr Key Chr(uint8_t c) { return Key::Char(c); }

// Every escape sequence the programs understand. The cursor keys come in
// both the normal ("\e[A") and the application ("\eOA") form, because
// terminals differ in which one they send by default.
constexpr KeySequence kSequences[] = {
    // Cursor keys: xterm, vt100, Linux console, rxvt.
    {"\x1b[A", Ext(scan::kUp)},
    {"\x1b[B", Ext(scan::kDown)},
    {"\x1b[C", Ext(scan::kRight)},
    {"\x1b[D", Ext(scan::kLeft)},
    {"\x1bOA", Ext(scan::kUp)},
    {"\x1bOB", Ext(scan::kDown)},
    {"\x1bOC", Ext(scan::kRight)},
    {"\x1bOD", Ext(scan::kLeft)},
    // Home and End: xterm ("\e[H", "\eOH"), Linux console and vt220 Find /
    // Select ("\e[1~", "\e[4~"), rxvt ("\e[7~", "\e[8~").
    {"\x1b[H", Ext(scan::kHome)},
    {"\x1bOH", Ext(scan::kHome)},
    {"\x1b[1~", Ext(scan::kHome)},
    {"\x1b[7~", Ext(scan::kHome)},
    {"\x1b[F", Ext(scan::kEnd)},
    {"\x1bOF", Ext(scan::kEnd)},
    {"\x1b[4~", Ext(scan::kEnd)},
    {"\x1b[8~", Ext(scan::kEnd)},
    // The editing block.
    {"\x1b[2~", Ext(scan::kIns)},
    {"\x1b[3~", Ext(scan::kDel)},
    {"\x1b[5~", Ext(scan::kPgUp)},
    {"\x1b[6~", Ext(scan::kPgDn)},
    {"\x1b[Z", Ext(scan::kShiftTab)},
    // F1 to F4: xterm and vt100 ("\eOP"), rxvt and old xterm ("\e[11~"),
    // Linux console ("\e[[A").
    {"\x1bOP", Ext(scan::kF1)},
    {"\x1bOQ", Ext(scan::kF1 + 1)},
    {"\x1bOR", Ext(scan::kF1 + 2)},
    {"\x1bOS", Ext(scan::kF1 + 3)},
    {"\x1b[11~", Ext(scan::kF1)},
    {"\x1b[12~", Ext(scan::kF1 + 1)},
    {"\x1b[13~", Ext(scan::kF1 + 2)},
    {"\x1b[14~", Ext(scan::kF1 + 3)},
    {"\x1b[[A", Ext(scan::kF1)},
    {"\x1b[[B", Ext(scan::kF1 + 1)},
    {"\x1b[[C", Ext(scan::kF1 + 2)},
    {"\x1b[[D", Ext(scan::kF1 + 3)},
    {"\x1b[[E", Ext(scan::kF1 + 4)},
    // F5 to F10 (the numbers skip 16 and 22 on every vt220-like terminal).
    {"\x1b[15~", Ext(scan::kF1 + 4)},
    {"\x1b[17~", Ext(scan::kF1 + 5)},
    {"\x1b[18~", Ext(scan::kF1 + 6)},
    {"\x1b[19~", Ext(scan::kF1 + 7)},
    {"\x1b[20~", Ext(scan::kF1 + 8)},
    {"\x1b[21~", Ext(scan::kF10)},
    // Substitutes: F11 for Caps Lock, Shift-F11 for Num Lock (xterm, rxvt),
    // F12 for the character 205.
    {"\x1b[23~", Ext(scan::kCapsLock)},
    {"\x1b[23;2~", Ext(scan::kNumLock)},
    {"\x1b[23$", Ext(scan::kNumLock)},
    {"\x1b[24~", Chr(kAlt205Char)},
    // The numeric keypad in application mode types what its keys show.
    {"\x1bOM", Chr(kEnterChar)},
    {"\x1bOj", Chr('*')},
    {"\x1bOk", Chr('+')},
    {"\x1bOm", Chr('-')},
    {"\x1bOn", Chr('.')},
    {"\x1bOo", Chr('/')},
    {"\x1bOp", Chr('0')},
    {"\x1bOq", Chr('1')},
    {"\x1bOr", Chr('2')},
    {"\x1bOs", Chr('3')},
    {"\x1bOt", Chr('4')},
    {"\x1bOu", Chr('5')},
    {"\x1bOv", Chr('6')},
    {"\x1bOw", Chr('7')},
    {"\x1bOx", Chr('8')},
    {"\x1bOy", Chr('9')},
};

// Control characters that stand for keys a terminal cannot send.
std::optional<Key> ControlKey(uint8_t c) {
  switch (c) {
    case 0x00:  // Ctrl-@ / Ctrl-Space: nothing on a PC
      return std::nullopt;
    case 0x1C:  // Ctrl-backslash
      return Chr(kAlt205Char);
    case 0x1E:  // Ctrl-^
      return Ext(scan::kCapsLock);
    case 0x1F:  // Ctrl-_
      return Ext(scan::kNumLock);
    case 0x7F:  // the Backspace key of most terminals
      return Chr(kBackspaceChar);
    default:
      return Chr(c);
  }
}

// A character as a key; one code page 437 lacks is the key that says so.
std::optional<Key> CharacterKey(char32_t c) {
  if (c < 0x80) return ControlKey(static_cast<uint8_t>(c));
  if (auto b = UnicodeToCp437(c)) return Chr(*b);
  return Ext(scan::kNotInCodePage);
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) { buffer_.append(bytes); }

std::optional<Key> KeyDecoder::MouseReport(std::string_view sequence) {
  // ESC [ < button ; column ; row M (press) or m (release).
  if (!sequence.starts_with("\x1b[<") || sequence.size() < 9) return std::nullopt;
  const char final = sequence.back();
  if (final != 'M') return std::nullopt;
  int numbers[3] = {0, 0, 0};
  int n = 0;
  for (char c : sequence.substr(3, sequence.size() - 4)) {
    if (c == ';') {
      if (++n > 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      if (numbers[n] > 10000) return std::nullopt;
      numbers[n] = numbers[n] * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  if (n != 2) return std::nullopt;
  const int button = numbers[0];
  const int col = numbers[1];
  const int row = numbers[2];
  if (button == 64) return Key::Extended(scan::kPgUp);
  if (button == 65) return Key::Extended(scan::kPgDn);
  if (button != 0 || row < 1 || row > 25 || col < 1 || col > 80) return std::nullopt;
  const int64_t now = now_ms_ ? now_ms_()
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
  const bool twice = last_click_ == Key::Click(row, col) && now - last_click_ms_ <= kDoubleClick;
  // A third press starts a new click rather than another double click.
  last_click_ = twice ? Key{} : Key::Click(row, col);
  last_click_ms_ = now;
  return Key::Click(row, col, twice);
}

void KeyDecoder::AddTerminalSequence(std::string bytes, Key key) {
  if (bytes.size() < 2 || bytes[0] != kEsc) return;
  terminal_sequences_.emplace_back(std::move(bytes), key);
}

std::optional<Key> KeyDecoder::Next(bool timed_out) {
  while (!buffer_.empty()) {
    const uint8_t b = static_cast<uint8_t>(buffer_[0]);

    if (b == kEsc) {
      const std::string_view held = buffer_;
      // A sequence of the table.
      bool could_grow = false;
      for (const KeySequence& s : kSequences) {
        if (held.starts_with(s.bytes)) {
          buffer_.erase(0, s.bytes.size());
          return s.key;
        }
        if (s.bytes.size() > held.size() && s.bytes.starts_with(held)) could_grow = true;
      }
      // One the terminal's description gives.
      for (const auto& [bytes, key] : terminal_sequences_) {
        if (held.starts_with(bytes)) {
          buffer_.erase(0, bytes.size());
          return key;
        }
        if (bytes.size() > held.size() && std::string_view(bytes).starts_with(held)) {
          could_grow = true;
        }
      }
      // A well-formed sequence that is not in the table is dropped whole.
      size_t length = 0;  // bytes of a complete unknown sequence
      bool incomplete = false;
      if (held.size() == 1) {
        incomplete = true;
      } else if (held[1] == '[' && held.size() >= 3 && held[2] == '[') {
        // Linux console function keys: ESC [ [ letter.
        if (held.size() < 4) {
          incomplete = true;
        } else {
          length = 4;
        }
      } else if (held[1] == '[' || held[1] == 'O') {
        // CSI: parameters 0-9:;<=>?, intermediates blank to "/", one final
        // byte "@" to "~". SS3 takes optional digits and one final byte.
        // rxvt ends its shifted keys with "$", which counts as final here.
        size_t i = 2;
        while (i < held.size() && held[i] >= 0x30 && held[i] <= 0x3F) ++i;
        if (held[1] == '[') {
          while (i < held.size() && held[i] >= 0x20 && held[i] <= 0x2F && held[i] != '$') ++i;
        }
        if (i == held.size()) {
          incomplete = true;
        } else if ((held[i] >= 0x40 && held[i] <= 0x7E) || held[i] == '$') {
          length = i + 1;
        }
      }
      if ((incomplete || could_grow) && !timed_out) return std::nullopt;
      if (length > 0 && !incomplete) {
        const std::optional<Key> mouse = MouseReport(held.substr(0, length));
        buffer_.erase(0, length);
        if (mouse) return mouse;
        continue;
      }
      // A lone Esc, Esc before an ordinary character (Alt held, or Esc
      // typed quickly before another key), or an unfinished sequence after
      // the delay: the Esc key, and the rest is read on its own.
      buffer_.erase(0, 1);
      return Chr(kEscChar);
    }

    if (b < 0x80) {
      buffer_.erase(0, 1);
      if (auto key = ControlKey(b)) return key;
      continue;
    }

    // UTF-8. A byte that does not begin a valid sequence is read as the
    // Latin-1 character of that value, which is what a terminal that does
    // not speak UTF-8 sends.
    size_t need = 0;
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 4;
      c = b & 0x07;
    }
    bool valid = need > 0;
    size_t have = 1;
    while (valid && have < need && have < buffer_.size()) {
      const uint8_t cb = static_cast<uint8_t>(buffer_[have]);
      if (!IsContinuation(cb)) {
        valid = false;
        break;
      }
      // Reject overlong forms and surrogates as soon as the second byte shows them.
      if (have == 1 && ((b == 0xE0 && cb < 0xA0) || (b == 0xED && cb >= 0xA0) ||
                        (b == 0xF0 && cb < 0x90) || (b == 0xF4 && cb >= 0x90))) {
        valid = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
      ++have;
    }
    if (valid && have < need) {
      if (!timed_out) return std::nullopt;
      valid = false;
    }
    if (!valid) {
      buffer_.erase(0, 1);
      c = b;
    } else {
      buffer_.erase(0, need);
    }
    if (auto key = CharacterKey(c)) return key;
  }
  return std::nullopt;
}

int EscapeDelayMilliseconds() {
  if (const char* text = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && ms >= 1 && ms <= 2000) return static_cast<int>(ms);
  }
  return 50;
}

}  // namespace orv
