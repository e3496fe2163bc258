/*
 * Turns key script text into a list of ScriptItems and back, and moves such text in and out of
 * files. A Parser walks the text byte by byte; each branch consumes its own bytes and appends an
 * item through AddKey or AddAction, and the first mistake ends the parse with a KeyScriptError
 * that carries its position. LoadKeyScript reads a whole file into that same path. In the other
 * direction FormatKeyScript writes the items out, with FormatKey looking keys up in the name table
 * that the parser also searches, and WriteTemporaryKeyScript saves the result under a new name.
 */
#include "platform/keyscript.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/cp437.h"

namespace orv {
namespace {

struct NamedKey {
  std::string_view name;  // lower case
  Key key;
};

// Searched by name when parsing and by key when formatting, both from the top. An entry here needs
// its spelling at the same index in kFormatNames.
constexpr NamedKey kNamedKeys[] = {
    {"enter", Key::Char(kEnterChar)},
    {"esc", Key::Char(kEscChar)},
    {"tab", Key::Char(kTabChar)},
    {"s-tab", Key::Extended(scan::kShiftTab)},
    {"bs", Key::Char(kBackspaceChar)},
    {"up", Key::Extended(scan::kUp)},
    {"down", Key::Extended(scan::kDown)},
    {"left", Key::Extended(scan::kLeft)},
    {"right", Key::Extended(scan::kRight)},
    {"home", Key::Extended(scan::kHome)},
    {"end", Key::Extended(scan::kEnd)},
    {"pgup", Key::Extended(scan::kPgUp)},
    {"pgdn", Key::Extended(scan::kPgDn)},
    {"ins", Key::Extended(scan::kIns)},
    {"del", Key::Extended(scan::kDel)},
    {"f1", Key::Extended(scan::kF1)},
    {"f2", Key::Extended(scan::kF1 + 1)},
    {"f3", Key::Extended(scan::kF1 + 2)},
    {"f4", Key::Extended(scan::kF1 + 3)},
    {"f5", Key::Extended(scan::kF1 + 4)},
    {"f6", Key::Extended(scan::kF1 + 5)},
    {"f7", Key::Extended(scan::kF1 + 6)},
    {"f8", Key::Extended(scan::kF1 + 7)},
    {"f9", Key::Extended(scan::kF1 + 8)},
    {"f10", Key::Extended(scan::kF10)},
    {"alt205", Key::Char(kAlt205Char)},
    {"lt", Key::Char('<')},
    {"capslock", Key::Extended(scan::kCapsLock)},
    {"numlock", Key::Extended(scan::kNumLock)},
};

// The names FormatKeyScript writes (the first of the table for each key).
constexpr std::string_view kFormatNames[] = {
    "Enter", "Esc",  "Tab",  "S-Tab", "BS",  "Up",     "Down", "Left",     "Right",   "Home",
    "End",   "PgUp", "PgDn", "Ins",   "Del", "F1",     "F2",   "F3",       "F4",      "F5",
    "F6",    "F7",   "F8",   "F9",    "F10", "Alt205", "lt",   "CapsLock", "NumLock",
};
// Compares only the lengths; the order of the two tables has to be kept in step by hand.
static_assert(std::size(kFormatNames) == std::size(kNamedKeys));

// Changes ASCII letters only, whatever the locale, so "PgUp" becomes "pgup" and bytes from 0x80 up
// stay as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Good for one Run(), which moves the items out. It holds only views of the text and the source
// name, so both must outlive it; the items own their strings.
class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  std::vector<ScriptItem> Run() {
    while (pos_ < text_.size()) {
      const uint8_t b = static_cast<uint8_t>(text_[pos_]);
      // Line ends add no item and leave ahead_pending_ alone, so <ahead> at the end of one line
      // still applies to a key on the next.
      if (b == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (b == '\r' || b == 0) {
        ++pos_;
      } else if (b == '<') {
        Bracket();
      } else if (b < 0x80) {
        AddKey(Key::Char(b));
        ++pos_;
      } else {
        Utf8();
      }
    }
    if (ahead_pending_) Fail(pos_, "<ahead> at the end of the script: it marks the key after it");
    return std::move(items_);
  }

 private:
  // Throws with a 1-based line and column. The column counts bytes, not characters: in "ab\n<foo>"
  // the bad name is reported at 2:1. `at` must lie on the current line, since line_ and
  // line_start_ describe that one.
  [[noreturn]] void Fail(size_t at, const std::string& what) const {
    std::ostringstream msg;
    msg << source_ << ":" << line_ << ":" << (at - line_start_ + 1) << ": " << what;
    throw KeyScriptError(msg.str());
  }

  // Every key goes through here, clicks included, because a key is what settles an open <ahead>.
  void AddKey(Key key) {
    ScriptItem item;
    item.key = key;
    items_.push_back(item);
    ahead_pending_ = false;
  }

  // An action; `at` is where it is written.
  void AddAction(const ScriptItem& item, size_t at) {
    // Also refuses a second <ahead> directly after the first, as that is an action too.
    if (ahead_pending_) Fail(at, "<ahead> must be followed directly by a key");
    items_.push_back(item);
    ahead_pending_ = item.kind == ScriptItem::Kind::kAhead;
  }

  // Reads one "<...>" starting at pos_. The name up to the first blank is compared in lower case,
  // while the rest is kept as written, so a snapshot's name keeps its case.
  void Bracket() {
    const size_t open = pos_;
    size_t close = open + 1;
    // Stopping at a line end or another "<" reports a forgotten ">" where it was opened instead of
    // swallowing later text. It also means that no tag spans lines, so line_ still fits `open`.
    while (close < text_.size() && text_[close] != '>' && text_[close] != '<' &&
           text_[close] != '\n') {
      ++close;
    }
    if (close >= text_.size() || text_[close] != '>') {
      Fail(open, "\"<\" without its \">\" (a \"<\" to be typed is written <lt>)");
    }
    const std::string_view inside = text_.substr(open + 1, close - open - 1);
    pos_ = close + 1;

    const size_t blank = inside.find(' ');
    const std::string name = Lower(inside.substr(0, blank));
    std::string_view argument;
    // Blanks around the argument are cut and those inside it stay: "<wait  5 >" gives "5".
    if (blank != std::string_view::npos) {
      argument = inside.substr(blank + 1);
      while (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
      while (!argument.empty() && argument.back() == ' ') argument.remove_suffix(1);
    }

    ScriptItem item;
    if (name == "wait" || name == "sleep") {
      if (argument.empty())
        Fail(open, "<" + name + "> needs a number of seconds: <" + name + " 5>");
      const char* first = argument.data();
      const char* last = first + argument.size();
      if (name == "wait") {
        item.kind = ScriptItem::Kind::kWait;
        auto [end, ec] = std::from_chars(first, last, item.seconds);
        // from_chars stops at the first character that does not fit, so "1.5" ends at the "." and
        // is refused by end != last. It accepts a minus sign, hence the test for negative numbers.
        if (ec != std::errc() || end != last || item.seconds < 0) {
          Fail(open,
               "<wait N> takes a whole number of seconds, not \"" + std::string(argument) + "\"");
        }
      } else {
        item.kind = ScriptItem::Kind::kSleep;
        auto [end, ec] = std::from_chars(first, last, item.real_seconds);
        // Written as !(x >= 0) so that "nan", which from_chars accepts, is refused as well; "inf"
        // fails the upper limit.
        if (ec != std::errc() || end != last || !(item.real_seconds >= 0) ||
            item.real_seconds > 3600) {
          Fail(open, "<sleep N> takes a number of seconds from 0 to 3600, not \"" +
                         std::string(argument) + "\"");
        }
      }
      AddAction(item, open);
      return;
    }
    if (name == "click" || name == "dclick") {
      // <click ROW COLUMN>: the left mouse button on a cell, once or as a
      // double click.
      int row = 0;
      int col = 0;
      // "<click 3 12>" splits into r = "3" and c = "12". A third number stays in c, where parsing
      // stops at the blank and the check below refuses it.
      const size_t gap = argument.find(' ');
      const std::string_view r = argument.substr(0, gap);
      std::string_view c = gap == std::string_view::npos ? "" : argument.substr(gap + 1);
      while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
      auto [r_end, r_ec] = std::from_chars(r.data(), r.data() + r.size(), row);
      auto [c_end, c_ec] = std::from_chars(c.data(), c.data() + c.size(), col);
      if (r.empty() || c.empty() || r_ec != std::errc() || c_ec != std::errc() ||
          r_end != r.data() + r.size() || c_end != c.data() + c.size() || row < 1 || row > 25 ||
          col < 1 || col > 80) {
        Fail(open, "<" + name + " ROW COLUMN> takes a row 1-25 and a column 1-80");
      }
      AddKey(Key::Click(row, col, name == "dclick"));
      return;
    }
    if (name == "snap") {
      item.kind = ScriptItem::Kind::kSnap;
      item.name = std::string(argument);
      AddAction(item, open);
      return;
    }
    // No name from here on takes an argument, so "<enter 2>" is an error, while "<enter >" passes
    // because its argument was trimmed to nothing.
    if (!argument.empty()) Fail(open, "unknown key name <" + std::string(inside) + ">");
    if (name == "ahead") {
      item.kind = ScriptItem::Kind::kAhead;
      AddAction(item, open);
      return;
    }
    if (name.size() == 3 && name.starts_with("c-") && name[2] >= 'a' && name[2] <= 'z') {
      AddKey(Key::Char(CtrlChar(name[2])));
      return;
    }
    for (const NamedKey& k : kNamedKeys) {
      if (k.name == name) {
        AddKey(k.key);
        return;
      }
    }
    Fail(open,
         "unknown key name <" + std::string(inside) + "> (a \"<\" to be typed is written <lt>)");
  }

  // Reads one character that starts with a byte from 0x80 up; `need` is the number of bytes it
  // takes up in the text.
  void Utf8() {
    const uint8_t b = static_cast<uint8_t>(text_[pos_]);
    char32_t c = 0;
    size_t need = 0;
    const bool valid = DecodeUtf8Char(text_, pos_, &c, &need);
    if (!valid) {
      // Not UTF-8: the byte is the code page 437 character itself.
      AddKey(Key::Char(b));
      // Moves on by a single byte, so the next one gets its own chance to start a valid character.
      ++pos_;
      return;
    }
    const auto cp = UnicodeToCp437(c);
    if (!cp && c >= 0xA0) {
      // Typed as a terminal types it: the key that says the code page
      // lacks it.
      AddKey(Key::Extended(scan::kNotInCodePage));
      pos_ += need;
      return;
    }
    // Without a code page value, only characters below U+00A0 get this far. Values under 0x20 are
    // refused because they would be typed as control keys.
    if (!cp || *cp < 0x20) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
      Fail(pos_, std::string("the character ") + hex +
                     (cp ? " is a control character; write it by its key name"
                         : " cannot be typed (code page 437 has no such character)"));
    }
    AddKey(Key::Char(*cp));
    pos_ += need;
  }

  std::string_view text_;
  std::string_view source_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t line_start_ = 0;
  std::vector<ScriptItem> items_;
  // True from an <ahead> until the next key; Run() fails if it is still set at the end of the
  // text.
  bool ahead_pending_ = false;
};

// Appends one key as script text. The table comes first, so keys such as Enter and Tab get their
// names rather than <C-M> and <C-I>, and "<" becomes <lt> instead of opening a tag.
void FormatKey(std::string& out, Key key) {
  for (size_t i = 0; i < std::size(kNamedKeys); ++i) {
    if (kNamedKeys[i].key == key) {
      out += '<';
      out += kFormatNames[i];
      out += '>';
      // The line break is for readability only; the parser skips it.
      if (key == Key::Char(kEnterChar)) out += '\n';
      return;
    }
  }
  if (key.IsClick()) {
    out += key.scan == scan::kMouseDouble ? "<dclick " : "<click ";
    out += std::to_string(key.row) + " " + std::to_string(key.col) + ">";
    return;
  }
  if (key.IsExtended()) return;  // no other extended key can be written
  const uint8_t c = key.ch;
  // Character 3 becomes 'A' + 2, thus <C-C>. Written raw, character 10 would be lost as a line
  // end.
  if (c >= 1 && c <= 26) {
    out += "<C-";
    out += static_cast<char>('A' + c - 1);
    out += '>';
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    // Written as UTF-8 when it reads back as the same byte.
    const char32_t u = Cp437ToUnicode(c);
    // Some code page values may not survive the trip through Unicode; those are written as the
    // bare byte, which Utf8() takes as the code page character when it is not valid UTF-8.
    if (u >= 0x80 && UnicodeToCp437(u) == c) {
      AppendUtf8(u, &out);
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::string_view source) {
  return Parser(text, source).Run();
}

std::vector<ScriptItem> LoadKeyScript(const std::string& path) {
  // Binary mode keeps the bytes as they are in the file, so columns in messages match it; the
  // parser skips any CR itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw KeyScriptError(path + ": cannot read the key script: " + std::strerror(errno));
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw KeyScriptError(path + ": cannot read the key script");
  return ParseKeyScript(text, path);
}

std::string FormatKeyScript(const std::vector<ScriptItem>& items) {
  std::string out;
  for (const ScriptItem& item : items) {
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
        FormatKey(out, item.key);
        break;
      case ScriptItem::Kind::kSnap:
        out += item.name.empty() ? "<snap>\n" : "<snap " + item.name + ">\n";
        break;
      case ScriptItem::Kind::kWait:
        out += "<wait " + std::to_string(item.seconds) + ">";
        break;
      case ScriptItem::Kind::kSleep: {
        char number[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, such as 0.5.
        auto [end, ec] = std::to_chars(number, number + sizeof number, item.real_seconds);
        out += "<sleep " + std::string(number, ec == std::errc() ? end : number) + ">";
        break;
      }
      case ScriptItem::Kind::kAhead:
        out += "<ahead>";
        break;
    }
  }
  return out;
}

// The file is left for the caller to delete; on failure after its creation it is removed here.
std::string WriteTemporaryKeyScript(const std::vector<ScriptItem>& items) {
  std::string folder = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t != nullptr && *t != '\0') folder = t;
  std::string path = folder + "/orvakeys-XXXXXX";
  // mkstemp replaces the X's in place, so `path` holds the real name afterwards, and it creates
  // the file itself, so no existing file is overwritten.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "";
  const std::string text = FormatKeyScript(items);
  size_t done = 0;
  while (done < text.size()) {
    // write() may take only part of the text, so the loop goes on from `done`; a call interrupted
    // by a signal is repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(path.c_str());
      return "";
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only on close, so the path is returned only once that
  // has succeeded.
  if (::close(fd) != 0) {
    ::unlink(path.c_str());
    return "";
  }
  return path;
}

}  // namespace orv
