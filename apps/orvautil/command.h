#pragma once
// An orvautil command as data, in the way of tmux's cmd_entry: its name,
// the arguments and options it takes, its help and the function that runs
// it. Each command family declares its entries in its own file; the table
// in commands.cc lists them. The one parser of command lines, the usage
// errors and the help texts are all made from an entry, so what a command
// accepts and what its help says cannot drift apart.

#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::util {

// orvautil's exit statuses: done; failed (the message on stderr); a usage
// error (a command, argument or option it does not take, or a value of
// the wrong kind); done, but with refusals (rows an import refused,
// clients an undo left as they were).
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitRefusals = 3;

// An option of a command: "--batch" with a value the synopsis calls "N",
// or a flag such as "--dry-run" (no value).
struct Option {
  std::string_view name;
  std::string_view value;  // empty for a flag
  std::string_view help;   // one sentence, for the command's help
};

// A command line as the parser read it for one command.
struct Arguments {
  std::vector<std::string> positional;
  // The options given, by name; a flag's value is "1". An option given
  // twice keeps its last value.
  std::map<std::string, std::string> options;
  bool help = false;  // --help was given: show the command's help instead

  // The value of option `name` ("--map"), "" when it was not given.
  std::string Option(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

struct Command {
  std::string_view name;
  // The positional arguments as the synopsis names them: one word each,
  // optional ones in brackets ("[FROM TO]"), "..." after the last one when
  // it may be repeated.
  std::string_view arguments;
  std::initializer_list<Option> options;
  // The synopsis after the name when the one made of `arguments` and
  // `options` does not say it all (two forms, one per line; options that
  // exclude each other); empty otherwise.
  std::string_view synopsis;
  // What the command does: its first line is the summary in the list of
  // commands, the rest are paragraphs separated by empty lines. Lines are
  // wrapped when shown.
  std::string_view help;
  int (*run)(const Arguments&);
  // False for a command that needs no record files (help, switch): the
  // station's DATABASE setting is not looked at before it runs.
  bool uses_records = true;
};

// The synopsis of `command` after its name, one line per form.
std::string Synopsis(const Command& command);

// Reads `words` (the command line after the command's name) for `command`:
// options anywhere as "--name VALUE" or "--name=VALUE", a word "--" ending
// the options, positional arguments counted against `arguments`. A usage
// error gives nullopt and its message in *error (without the program's
// name). "--help" anywhere among the options sets `help` and skips the
// count.
std::optional<Arguments> ParseArguments(const Command& command, std::span<const std::string> words,
                                        std::string* error);

// Every form of the synopsis of `command` with its name, wrapped: the first
// form after `lead`, the others after `next_lead`; a form's wrapped lines
// are indented to stand after the command's name.
std::string SynopsisLines(const Command& command, std::string_view lead,
                          std::string_view next_lead);

// "usage: orvautil NAME SYNOPSIS", one line per form.
std::string UsageLines(const Command& command);

// Writes "orvautil: MESSAGE" and the command's usage lines on standard
// error; returns 1, the exit status of a command line that is not run.
int UsageError(const Command& command, const std::string& message);

// What `orvautil help NAME` prints: the summary, the usage lines, the rest
// of the help and the options with what they do.
std::string CommandHelp(const Command& command);

// `text` in lines of at most `width` characters, broken at blanks, the
// first line starting with `first` and the others with `indent` blanks.
std::string Wrap(std::string_view text, size_t width, std::string_view first, size_t indent);

// The width help and usage texts are wrapped at.
inline constexpr size_t kTextWidth = 79;

}  // namespace orv::util
