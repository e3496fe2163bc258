// orvautil's table of commands and its one parser: what a command line
// gives a command, the usage errors, and that every entry's help says what
// the parser accepts.

#include "apps/orvautil/command.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/orvautil/commands.h"

namespace orv::util {
namespace {

int RunNothing(const Arguments&) { return 0; }

// A command with every kind of argument the parser knows.
const Command kSample = {
    .name = "sample",
    .arguments = "FILE [OUT]",
    .options = {{"--batch", "N", "how many"}, {"--dry-run", "", "change nothing"}},
    .help = "a command for the tests",
    .run = RunNothing,
};

const Command kRepeating = {
    .name = "repeating",
    .arguments = "FILE KEY CHANGE ...",
    .help = "a command taking any number of changes",
    .run = RunNothing,
};

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(OrvautilParserTest, ReadsOptionsAndArgumentsOrRefusesThem) {
  const struct {
    const Command& command;
    std::string line;
    std::string positional;  // joined by blanks
    std::string options;     // "name=value" joined by blanks, in name order
    std::string error;       // empty when the line is accepted
  } cases[] = {
      {kSample, "A", "A", "", ""},
      {kSample, "A B --batch 5", "A B", "--batch=5", ""},
      {kSample, "--batch 5 A", "A", "--batch=5", ""},
      {kSample, "A --batch=7", "A", "--batch=7", ""},
      {kSample, "A --batch 5 --batch 6", "A", "--batch=6", ""},
      {kSample, "A --dry-run", "A", "--dry-run=1", ""},
      // A value is the next word whatever it looks like.
      {kSample, "A --batch --dry-run", "A", "--batch=--dry-run", ""},
      // After "--" every word is an argument.
      {kSample, "-- --odd B", "--odd B", "", ""},
      {kSample, "-x", "-x", "", ""},
      {kSample, "", "", "", "missing FILE"},
      {kSample, "A B C", "", "", "unexpected argument C"},
      {kSample, "A --frob", "", "", "unknown option --frob"},
      {kSample, "A --frob=1", "", "", "unknown option --frob"},
      {kSample, "A --batch", "", "", "--batch needs a value (--batch N)"},
      {kSample, "A --dry-run=yes", "", "", "--dry-run takes no value"},
      {kRepeating, "F K", "", "", "missing CHANGE"},
      {kRepeating, "F K 1=a 2=b 3=c", "F K 1=a 2=b 3=c", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> words = Split(c.line);
    std::string error;
    const auto args = ParseArguments(c.command, words, &error);
    if (!c.error.empty()) {
      EXPECT_FALSE(args);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(args) << error;
    EXPECT_FALSE(args->help);
    EXPECT_EQ(Joined(args->positional), c.positional);
    std::vector<std::string> options;
    for (const auto& [name, value] : args->options) options.push_back(name + "=" + value);
    EXPECT_EQ(Joined(options), c.options);
  }
}

TEST(OrvautilParserTest, HelpAmongTheOptionsSkipsTheCountOfArguments) {
  for (const std::string line : {"--help", "A B C D --help", "--batch 5 --help"}) {
    std::string error;
    const auto args = ParseArguments(kSample, Split(line), &error);
    ASSERT_TRUE(args) << line << ": " << error;
    EXPECT_TRUE(args->help) << line;
  }
  std::string error;
  const auto after_end = ParseArguments(kSample, Split("-- --help"), &error);
  ASSERT_TRUE(after_end);
  EXPECT_FALSE(after_end->help) << "after -- it is a file name";
}

// Every line of the help fits an 80-column terminal, every entry is
// complete, and what the synopsis shows is what the parser takes.
TEST(OrvautilTableTest, EveryEntryIsCompleteAndItsHelpFits) {
  const auto lines_fit = [](const std::string& text, const std::string& what) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      EXPECT_LE(line.size(), kTextWidth) << what << ": " << line;
    }
  };
  lines_fit(Overview(), "orvautil help");
  std::set<std::string_view> names;
  for (const Command* command : AllCommands()) {
    SCOPED_TRACE(command->name);
    EXPECT_TRUE(names.insert(command->name).second) << "one entry per name";
    EXPECT_EQ(FindCommand(command->name), command);
    ASSERT_NE(command->run, nullptr);
    const std::string_view summary = command->help.substr(0, command->help.find('\n'));
    EXPECT_FALSE(summary.empty());
    // The summary stands beside the synopsis in the list of commands.
    EXPECT_LE(summary.size(), kTextWidth - 32) << summary;
    lines_fit(CommandHelp(*command), "orvautil help " + std::string(command->name));
    lines_fit(UsageLines(*command), "the usage of " + std::string(command->name));
    const std::string synopsis = Synopsis(*command);
    for (const Option& option : command->options) {
      EXPECT_FALSE(option.help.empty()) << option.name;
      const std::string shown =
          std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value));
      EXPECT_NE(synopsis.find(shown), std::string::npos) << shown << " in " << synopsis;
    }
  }
  EXPECT_EQ(FindCommand("frobnicate"), nullptr);
}

TEST(OrvautilTableTest, TheSynopsisIsMadeFromArgumentsAndOptions) {
  EXPECT_EQ(Synopsis(kSample), "FILE [OUT] [--batch N] [--dry-run]");
  EXPECT_EQ(UsageLines(kSample), "usage: orvautil sample FILE [OUT] [--batch N] [--dry-run]\n");
  EXPECT_EQ(CommandHelp(kSample),
            "orvautil sample - a command for the tests\n"
            "\n"
            "usage: orvautil sample FILE [OUT] [--batch N] [--dry-run]\n"
            "\n"
            "Options:\n"
            "  --batch N               how many\n"
            "  --dry-run               change nothing\n");
}

TEST(OrvautilTableTest, LongLinesBreakAtBlanksAndSynopsesOutsideBrackets) {
  EXPECT_EQ(Wrap("one two three four", 9, "", 2), "one two\n  three\n  four\n");
  EXPECT_EQ(Wrap("", 9, "> ", 2), "> \n");
  const std::string words(60, 'x');
  const std::string synopsis = "A " + words + " [--dates iso|display]\nB";
  const Command two_forms = {
      .name = "n",
      .options = {{"--dates", "iso|display", "d"}},
      .synopsis = synopsis,
      .help = "h",
      .run = RunNothing,
  };
  // The bracket that does not fit moves to the next line whole, indented
  // to stand after the name; each form starts a line of its own.
  EXPECT_EQ(SynopsisLines(two_forms, "> ", "+ "),
            "> n A " + words + "\n    [--dates iso|display]\n+ n B\n");
}

}  // namespace
}  // namespace orv::util
