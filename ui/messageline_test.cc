#include "ui/messageline.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FitMessageTest, ALongTextIsShortenedAtAWordAndThePromptStays) {
  const struct {
    std::string_view text, prompt;
    int width;
    std::string_view shown;
  } kCases[] = {
      // Fits as it stands, the prompt included.
      {"Form Letter Not Found!   ", kPressAnyKeyPrompt, 80, "Form Letter Not Found!   "},
      {"abcdef", "", 6, "abcdef"},
      // Too long: cut after the last whole word that leaves room for the
      // three dots, then a blank before a prompt that begins a phrase.
      {"Can't open macro QUARTERLY_REPORT_MAC: Is a directory", " -- Press <anykey> to continue ",
       80, "Can't open macro QUARTERLY_REPORT_MAC: Is a..."},
      {"one two three four", "<key>", 20, "one two... "},
      {"one two three four", "", 12, "one two..."},
      // Blanks before the cut are not kept.
      {"one   two", "", 8, "one..."},
      // A word that fills the room is cut inside it, and so is a long last
      // word that would leave less than half of the room.
      {"abcdefghijkl", "", 8, "abcde..."},
      {"Can't write macro /srv/orvantis/macros/WEEKLY.MAC", "", 40,
       "Can't write macro /srv/orvantis/macro..."},
      // Room for less than the dots: the text is cut.
      {"abcdef", "prompt", 8, "ab"},
      {"abcdef", "a prompt wider than the line", 8, ""},
  };
  for (const auto& c : kCases) {
    const std::string shown = FitMessage(c.text, c.prompt, c.width);
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_LE(shown.size() + c.prompt.size(),
              std::max(static_cast<size_t>(c.width), c.prompt.size()))
        << c.text;
  }
}

}  // namespace
}  // namespace orv
