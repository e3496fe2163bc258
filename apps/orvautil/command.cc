/*
 * Reads command lines and writes usage and help texts, both from a Command entry. ParseArguments
 * sorts the words into options and positional arguments, looks each option up in the entry, and
 * then counts the positionals against what ReadPositionals makes of the entry's `arguments`. For
 * the texts, Synopsis gives the forms one per line, SynopsisLines wraps each of them, and
 * UsageLines and CommandHelp build on that. All wrapping passes through Words, which splits, and
 * Fill, which joins again. Nothing is kept between calls, and parsing prints nothing: the caller
 * gets the message and may hand it to UsageError.
 */
#include "apps/orvautil/command.h"

#include <algorithm>
#include <cstdio>

namespace orv::util {
namespace {

// The positional arguments an entry's `arguments` names.
struct Positionals {
  // Without their brackets, in order; views into the entry's `arguments` text.
  std::vector<std::string_view> names;
  size_t required = 0;
  bool repeats = false;  // the last one may be given any number of times
};

// The words of `text` split at blanks; with `keep_groups` only at blanks
// outside brackets and parentheses, so that "[--dates iso|display]" of a
// synopsis stays on one line.
std::vector<std::string_view> Words(std::string_view text, bool keep_groups) {
  // The words are views into `text`, which must outlive them.
  std::vector<std::string_view> words;
  int depth = 0;
  size_t start = std::string_view::npos;
  // Runs one step past the end, where a blank is assumed, so that the last word is closed like the
  // others. With `keep_groups` this needs balanced brackets, because a blank inside a group ends
  // no word.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' && (depth <= 0 || !keep_groups)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
      continue;
    }
    if (start == std::string_view::npos) start = i;
    if (c == '[' || c == '(') ++depth;
    if (c == ']' || c == ')') --depth;
  }
  return words;
}

// "FILE [FROM TO]" gives the names FILE, FROM and TO with one required: "[FROM" raises the depth
// to 1, and "TO]" lowers it again only after TO has been judged optional.
Positionals ReadPositionals(std::string_view arguments) {
  Positionals out;
  int depth = 0;
  for (std::string_view word : Words(arguments, false)) {
    if (word == "...") {
      out.repeats = true;
      continue;
    }
    for (; word.starts_with('['); word.remove_prefix(1)) ++depth;
    int closing = 0;
    for (; word.ends_with(']'); word.remove_suffix(1)) ++closing;
    out.names.push_back(word);
    if (depth == 0) ++out.required;
    depth -= closing;
  }
  return out;
}

const Option* FindOption(const Command& command, std::string_view name) {
  const auto it = std::find_if(command.options.begin(), command.options.end(),
                               [name](const Option& o) { return o.name == name; });
  return it == command.options.end() ? nullptr : it;
}

// `words` in lines of at most `width` characters, the first starting with
// `first` and the others with `indent` blanks.
std::string Fill(const std::vector<std::string_view>& words, size_t width, std::string_view first,
                 size_t indent) {
  std::string out(first);
  size_t line_start = 0;
  bool line_empty = true;
  for (std::string_view word : words) {
    if (!line_empty && out.size() - line_start + 1 + word.size() > width) {
      out += '\n';
      line_start = out.size();
      out.append(indent, ' ');
      line_empty = true;
    }
    if (!line_empty) out += ' ';
    out += word;
    line_empty = false;
  }
  return out + '\n';
}

// Calls `each` with every line of `text`.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  // A newline at the very end of the text adds no empty line, but empty lines in between are
  // passed on.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

std::string Wrap(std::string_view text, size_t width, std::string_view first, size_t indent) {
  return Fill(Words(text, false), width, first, indent);
}

std::string Synopsis(const Command& command) {
  // A synopsis written by hand replaces the generated one entirely, so it has to show the options
  // itself.
  if (!command.synopsis.empty()) return std::string(command.synopsis);
  std::string out(command.arguments);
  for (const Option& option : command.options) {
    if (!out.empty()) out += ' ';
    out += '[';
    out += option.name;
    if (!option.value.empty()) {
      out += ' ';
      out += option.value;
    }
    out += ']';
  }
  return out;
}

std::optional<Arguments> ParseArguments(const Command& command, std::span<const std::string> words,
                                        std::string* error) {
  Arguments out;
  bool options_ended = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A single dash does not make an option: "-x" is a positional argument.
    if (options_ended || word.rfind("--", 0) != 0) {
      out.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (word == "--help") {
      out.help = true;
      continue;
    }
    // Without "=" the position is npos and the name is the whole word. Only the first "=" splits,
    // so a value may contain others.
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const Option* option = FindOption(command, name);
    if (!option) {
      *error = "unknown option " + name;
      return std::nullopt;
    }
    if (option->value.empty()) {
      if (equals != std::string::npos) {
        *error = name + " takes no value";
        return std::nullopt;
      }
      out.options[name] = "1";
    } else if (equals != std::string::npos) {
      out.options[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      // Consumes the next word whatever it looks like: "--batch --dry-run" sets --batch to
      // "--dry-run".
      out.options[name] = words[++i];
    } else {
      *error = name + " needs a value (" + name + " " + std::string(option->value) + ")";
      return std::nullopt;
    }
  }
  // Help needs no arguments, so the count is skipped, but a bad option anywhere on the line has
  // already been refused.
  if (out.help) return out;
  const Positionals expected = ReadPositionals(command.arguments);
  // The number of words given is also the index of the first missing name: "F K" for "FILE KEY
  // CHANGE ..." has 2 of 3, and names[2] is CHANGE.
  if (out.positional.size() < expected.required) {
    *error = "missing " + std::string(expected.names[out.positional.size()]);
    return std::nullopt;
  }
  if (!expected.repeats && out.positional.size() > expected.names.size()) {
    *error = "unexpected argument " + out.positional[expected.names.size()];
    return std::nullopt;
  }
  return out;
}

std::string SynopsisLines(const Command& command, std::string_view lead,
                          std::string_view next_lead) {
  std::string out;
  ForEachLine(Synopsis(command), [&](std::string_view form) {
    const std::string first = std::string(lead) + std::string(command.name) + " ";
    out += Fill(Words(form, true), kTextWidth, first, first.size());
    // `lead` is captured by reference, so this changes the start of every form after the first.
    lead = next_lead;
  });
  return out;
}

std::string UsageLines(const Command& command) {
  // Both leads are 16 characters long, so the command names of several forms line up.
  return SynopsisLines(command, "usage: orvautil ", "       orvautil ");
}

int UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "orvautil: %s\n%s", message.c_str(), UsageLines(command).c_str());
  return kExitUsage;
}

std::string CommandHelp(const Command& command) {
  const size_t summary_end = command.help.find('\n');
  std::string out = Wrap(command.help.substr(0, summary_end), kTextWidth,
                         "orvautil " + std::string(command.name) + " - ", 4);
  out += '\n' + UsageLines(command);
  // The rest starts right after the summary's newline, so the empty line that separates paragraphs
  // in the entry also sets it off from the usage lines.
  const std::string_view rest =
      summary_end == std::string_view::npos ? "" : command.help.substr(summary_end + 1);
  ForEachLine(rest, [&](std::string_view line) {
    // Words drops leading blanks, so they are measured here and given back as the start and indent
    // of every wrapped line. For a line of blanks only, the search gives npos and min brings it
    // down to the line's length.
    const size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    out += line.empty() ? "\n" : Wrap(line, kTextWidth, line.substr(0, blanks), blanks);
  });
  if (!std::empty(command.options)) {
    out += "\nOptions:\n";
    for (const Option& option : command.options) {
      std::string label = "  " + std::string(option.name);
      if (!option.value.empty()) label += " " + std::string(option.value);
      constexpr size_t kColumn = 26;
      // Keeps at least two blanks between label and help. "  --batch N" has 11 characters and is
      // padded to 26; a label over 24 gets a line of its own, and the help starts below it in the
      // same column.
      if (label.size() + 2 > kColumn) {
        out += label + '\n';
        label.clear();
      }
      label.resize(kColumn, ' ');
      out += Wrap(option.help, kTextWidth, label, kColumn);
    }
  }
  return out;
}

}  // namespace orv::util
