#include "ui/macros.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"
#include "ui/keyreader.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr Key kShiftTab = Key::Extended(scan::kShiftTab);
constexpr Key kF1 = Key::Extended(scan::kF1);
constexpr Key kEnter = Key::Char(kEnterChar);

// A keyboard whose keys arrive after a given time on the program's clock;
// keys typed ahead are what a look without waiting finds.
class TimedKeys : public Keyboard {
 public:
  explicit TimedKeys(Clock& clock) : clock_(clock) {}
  void Type(Key k, int64_t after_ms = 0) { keys_.push_back({k, after_ms}); }
  void TypeAhead(Key k, int64_t at_ms = 0) { ahead_.push_back({k, at_ms}); }
  Key ReadKey() override {
    // A read too many fails the test here instead of touching an empty deque.
    if (keys_.empty()) throw std::runtime_error("no more keys");
    auto [k, ms] = keys_.front();
    keys_.pop_front();
    clock_.Pause(ms);
    return k;
  }
  // A key typed ahead is found once the clock has reached its time.
  std::optional<Key> PollKey() override {
    // Only the front key is looked at, so keys have to be typed ahead in order of time.
    if (ahead_.empty() || clock_.MillisecondsOfDay() < ahead_.front().second) return std::nullopt;
    const Key k = ahead_.front().first;
    ahead_.pop_front();
    return k;
  }
  size_t left() const { return keys_.size(); }

 private:
  Clock& clock_;
  std::deque<std::pair<Key, int64_t>> keys_;
  std::deque<std::pair<Key, int64_t>> ahead_;
};

class MacrosTest : public ::testing::Test {
 protected:
  MacrosTest() : clock_(MakeFixedClock({2026, 12, 24, 10, 0, 0})), keys_(*clock_) {
    macros_.set_screen({.say = [this](std::string_view t) { said_.emplace_back(t); },
                        .clear = [] {},
                        .before_played_key = [this] { ++played_; },
                        .menu =
                            [this] {
                              if (menu_mode_ == MacroMode::kNormal) {
                                macros_.SwitchOff();
                                return;
                              }
                              macros_.state().mode = menu_mode_;
                              macros_.state().position = menu_position_;
                              macros_.OpenFile(name_);
                            }});
    macros_.set_folder(::testing::TempDir());
    std::filesystem::remove(path_);
  }
  ~MacrosTest() override { std::filesystem::remove(path_); }

  // Opens the menu with the macro key and chooses `mode` at `position`.
  void Choose(MacroMode mode, long long position = 0) {
    menu_mode_ = mode;
    menu_position_ = position;
    keys_.Type(kShiftTab);
  }
  std::string FileText() {
    auto bytes = ReadFileBytes(path_);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  void WriteMacro(const std::string& records) {
    ASSERT_TRUE(WriteFileBytes(
        path_, std::span(reinterpret_cast<const uint8_t*>(records.data()), records.size())));
  }

  // Tests of this file run at once in several processes: each its own file.
  std::string name_ = "macro_" +
                      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "_" + std::to_string(::getpid()) + ".mac";
  std::string path_ = JoinPath(::testing::TempDir(), name_);
  std::unique_ptr<Clock> clock_;
  TimedKeys keys_;
  Macros macros_{keys_, *clock_};
  MacroMode menu_mode_ = MacroMode::kNormal;
  long long menu_position_ = 0;
  std::vector<std::string> said_;
  int played_ = 0;
};

TEST(MacroRecordTest, SecondsTextAsTheFileKeepsIt) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},         {2.53, "2.53"}, {2.537, "2.53"},  {0.5, ".5"},      {0.054, ".054"},
      {12.345, "12.3"}, {1, "1"},       {1234.5, "1234"}, {123456, "9999"},
  };
  for (auto [seconds, text] : cases) EXPECT_EQ(MacroSecondsText(seconds), text) << seconds;
  EXPECT_EQ(MacroRecord(Key::Char('a'), 2.53), "a 2.53");
  // The length is given because the text starts with a NUL, which would end a plain C string at
  // once. The ';' is 59, the scan code of F1.
  EXPECT_EQ(MacroRecord(kF1, 0), std::string("\0;0   ", 6));
}

TEST(MacroRecordTest, SecondsValueOfATimeText) {
  const std::pair<const char*, double> cases[] = {
      {"2.53", 2.53}, {".5  ", 0.5}, {"12  ", 12},   {"0   ", 0}, {"9999", 9999},
      {"    ", 0},    {"abc ", 0},   {"2,53", 2.53},  // a decimal comma is read as the point
  };
  for (auto [text, seconds] : cases) EXPECT_DOUBLE_EQ(MacroSecondsValue(text), seconds) << text;
}

// Under a locale that writes a decimal comma the file still gets "2.53",
// the natural speed waits half of 2.53 s and the speed prompt shows a
// point: a macro recorded on one machine plays the same on every other.
TEST_F(MacrosTest, RecordedAndPlayedTheSameUnderADecimalCommaLocale) {
  DecimalCommaLocale comma;
  if (!comma.Available()) GTEST_SKIP() << comma.WhyNot();
  ProcessLocale locale(DecimalCommaLocale::kName);
  ASSERT_TRUE(locale.ok());
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the locale writes a decimal comma";

  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char('a'), 2530);
  keys_.Type(Key::Char('b'), 1250);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_EQ(FileText(), "a 2.53b 1.25");

  macros_.SwitchOff();
  Choose(MacroMode::kPlay);
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('n'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  // The speed prompt before b shows its pause, half of 1.25 s in tenths.
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('n'));
  const int64_t before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 625);
  ASSERT_EQ(said_.size(), 2u);
  EXPECT_THAT(said_[1], HasSubstr("Speed= 6.25  <0-9>"));
}

TEST_F(MacrosTest, RecordsEachKeyWithThePauseBeforeIt) {
  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char('a'), 2530);
  keys_.Type(kEnter, 0);
  keys_.Type(kF1, 1000);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));  // the macro key never reaches a screen
  EXPECT_EQ(macros_.ReadKey(), kEnter);
  EXPECT_EQ(macros_.ReadKey(), kF1);
  // Three records of 6 bytes. The 2,530 ms before 'a' are "2.53"; the Enter that came at once has
  // "0" filled up with blanks.
  EXPECT_EQ(FileText(), std::string("a 2.53\r 0   \0;1   ", 18));
  EXPECT_EQ(macros_.state().position, 3);
}

TEST_F(MacrosTest, ClicksReachTheScreenButAreNotRecorded) {
  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char('a'), 500);
  keys_.Type(Key::Click(10, 40), 300);
  keys_.Type(Key::Click(10, 40, true), 100);
  keys_.Type(kEnter, 200);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Click(10, 40));
  EXPECT_EQ(macros_.ReadKey(), Key::Click(10, 40, true));
  EXPECT_EQ(macros_.ReadKey(), kEnter);
  // Two records, each a key: no record without its screen cell.
  EXPECT_EQ(FileText(), "a .5  \r .2  ");
  EXPECT_EQ(macros_.state().position, 2);
}

TEST_F(MacrosTest, RecordingFromAPositionWritesOverTheRestAndExtends) {
  WriteMacro("a 1   b 1   c 1   ");
  // Position 1 means one record is already behind, so the first key goes to record 2 and 'z'
  // extends the file from 18 to 24 bytes.
  Choose(MacroMode::kRecord, 1);
  keys_.Type(Key::Char('x'));
  keys_.Type(Key::Char('y'));
  keys_.Type(Key::Char('z'));
  for (int i = 0; i < 3; ++i) macros_.ReadKey();
  EXPECT_EQ(FileText(), "a 1   x 0   y 0   z 0   ");
}

TEST_F(MacrosTest, PlayingPastTheEndSaysSoAndGivesTheKeyboardBack) {
  WriteMacro(std::string("a 1   \0;0   ", 12));
  Choose(MacroMode::kPlay);
  keys_.Type(Key::Char('q'));  // the key after "End of Macro"
  keys_.Type(Key::Char('k'));  // the keyboard again
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), kF1);
  EXPECT_TRUE(said_.empty());
  // The file has 12 bytes, so record 3 reads as NULs and ends the macro. The message takes 'q',
  // and the screen gets kAlt205Char instead.
  EXPECT_EQ(macros_.ReadKey(), Key::Char(kAlt205Char));
  EXPECT_THAT(said_, ElementsAre("End of Macro. Press a Key"));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
}

TEST_F(MacrosTest, APositionBeyondTheFileStartsAtTheFirstRecord) {
  WriteMacro("a 0   b 0   ");
  // 7 is more than the 2 records, so the position goes back to 0. The 1 further down is within the
  // file, and playing goes on with record 2.
  Choose(MacroMode::kPlay, 7);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  macros_.SwitchOff();
  Choose(MacroMode::kPlay, 1);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
}

TEST_F(MacrosTest, FixedSpeedsPauseOnTheProgramClock) {
  WriteMacro("a 5   b 5   c 5   d 5   ");
  Choose(MacroMode::kPlay);
  // The default pace is no pause at all.
  int64_t before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 0);
  // Speed 9: 0.9 s before each key from then on.
  keys_.TypeAhead(kShiftTab);
  // The macro key is found by the poll before 'b', and the '9' answers the prompt: 9 tenths of a
  // second are 900 ms. The recorded 5 seconds play no part at a fixed speed.
  keys_.Type(Key::Char('9'));
  before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 900);
  EXPECT_THAT(said_.back(), HasSubstr("Speed= 0  <0-9>   <H>alt   <N>atural Time "));
  before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('c'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 900);
  // Speed 0 again: no pause.
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('0'));
  before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('d'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 0);
}

TEST_F(MacrosTest, NaturalSpeedWaitsHalfTheRecordedPause) {
  // 'b' was recorded with 1 second: 1 * 5 is 5 tenths, so it waits 500 ms. 'a' is read before N is
  // answered and keeps the default pause of 0.
  WriteMacro("a 2.53b 1   ");
  Choose(MacroMode::kPlay);
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('n'));
  // N takes effect from the next key on.
  int64_t before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 0);
  before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_EQ(clock_->MillisecondsOfDay() - before, 500);
}

TEST_F(MacrosTest, HaltAtTheSpeedPromptGoesBackToTheKeyboard) {
  WriteMacro("a 0   b 0   ");
  Choose(MacroMode::kPlay);
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('h'));
  keys_.Type(Key::Char('k'));
  // The halt drops 'a', so the read goes on in normal mode and gives the next typed key.
  EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
  EXPECT_EQ(played_, 1) << "each played key stands for a wait";
}

TEST_F(MacrosTest, ALongPauseCanBeHaltedWhileItIsWaited) {
  WriteMacro("a 0   b 60  ");
  Choose(MacroMode::kPlay);
  keys_.TypeAhead(kShiftTab);
  keys_.Type(Key::Char('N'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  // b waits 30 s; the macro key typed 5 s into it halts the macro there.
  const int64_t start = clock_->MillisecondsOfDay();
  // The wait runs in steps of 100 ms with a poll after each, so the 50th step finds this key at
  // exactly 5,000 ms. 60 recorded seconds make 300 tenths, of which 25 s are never waited.
  keys_.TypeAhead(kShiftTab, start + 5000);
  keys_.Type(Key::Char('H'));
  keys_.Type(Key::Char('k'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
  EXPECT_EQ(clock_->MillisecondsOfDay() - start, 5000);
}

TEST_F(MacrosTest, AKeyTypedDuringPlayIsKeptForLater) {
  WriteMacro("a 0   ");
  Choose(MacroMode::kPlay);
  // The poll before 'a' takes 't' off the keyboard and keeps it. Kept keys come before the
  // keyboard at the next wait, which leaves 'q' for the read after the macro.
  keys_.TypeAhead(Key::Char('t'));
  keys_.Type(Key::Char('q'));  // at "End of Macro"
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char(kAlt205Char));  // 't' answered the message
  EXPECT_EQ(macros_.ReadKey(), Key::Char('q'));
}

TEST_F(MacrosTest, StepByStepPlaysOneKeyPerKeyPressedAndCanBeHalted) {
  WriteMacro("a 9   b 9   c 9   ");
  Choose(MacroMode::kStep);
  // The blank is used up as the go-ahead for 'a' and reaches no screen.
  keys_.Type(Key::Char(' '));
  const int64_t before = clock_->MillisecondsOfDay();
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(clock_->MillisecondsOfDay(), before);  // no pause in step mode
  // The macro key asks; any answer but Y lets the macro's key through.
  keys_.Type(kShiftTab);
  keys_.Type(Key::Char('n'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_THAT(said_, ElementsAre("Halt Macro (Y/N) "));
  keys_.Type(kShiftTab);
  keys_.Type(Key::Char('y'));
  keys_.Type(Key::Char('k'));
  // 'c' was already read from the file and is dropped by the halt.
  EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
}

TEST_F(MacrosTest, QueuedKeysComeFirstAndAreNotRecorded) {
  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char(CtrlChar('Y')));
  keys_.Type(Key::Char('x'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char(CtrlChar('Y')));
  KeyReader reader(keys_);
  reader.UseMacros(&macros_);
  reader.QueueKeys("12/24/26");
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += static_cast<char>(reader.ReadKey().ch);
  EXPECT_EQ(typed, "12/24/26");
  // The eighth character put the mode back, before another key is read; 'x' is then recorded as
  // record 2, right behind Ctrl-Y.
  EXPECT_EQ(macros_.state().mode, MacroMode::kRecord);
  EXPECT_EQ(reader.ReadKey(), Key::Char('x'));
  EXPECT_EQ(FileText(), "\x19 0   x 0   ");
}

TEST_F(MacrosTest, ANameThatCannotBeOpenedSaysSoAndSwitchesMacrosOff) {
  for (MacroMode mode : {MacroMode::kRecord, MacroMode::kPlay}) {
    said_.clear();
    macros_.set_folder(::testing::TempDir() + "no-such-folder");
    Choose(mode);
    keys_.Type(Key::Char('q'));  // acknowledges the message
    keys_.Type(Key::Char('k'));
    EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_THAT(said_[0], HasSubstr("Can't open macro "));
    EXPECT_THAT(said_[0], HasSubstr("Press <anykey> to continue"));
    EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
  }
}

// A macro is a plain file name of the macro folder, and never the name of
// one of the system's files.
TEST(MacroNameTest, NamesOutsideTheFolderAndTheSystemsFilesAreRefused) {
  const struct {
    const char* name;
    const char* refusal;  // empty: a macro name
  } cases[] = {
      {"ADD.MAC", ""},
      {"monday", ""},
      {"", ""},  // nothing named yet: the opening says so
      {"CLIENTS.BTR", "CLIENTS.BTR is a System File"},
      {"clients.btr", "clients.btr is a System File"},
      {"CLIENTS.BTR-journal", "CLIENTS.BTR-journal is a System File"},
      {"DS.LOG", "DS.LOG is a System File"},
      {"ORVAFILE.DAT", "ORVAFILE.DAT is a System File"},
      {"ORVACNTR.DAT", "ORVACNTR.DAT is a System File"},
      {"../x", "../x is not a plain File Name"},
      {"/abs", "/abs is not a plain File Name"},
      {"sub/x", "sub/x is not a plain File Name"},
      {"..", ".. is not a plain File Name"},
      {"C:\\MACROS\\X", "C:\\MACROS\\X is not a plain File Name"},
  };
  for (const auto& c : cases) EXPECT_EQ(Macros::NameRefusal(c.name), c.refusal) << c.name;
}

// The routine itself refuses such a name, whoever calls it: nothing is
// written and the macro keeps its name.
TEST_F(MacrosTest, ARefusedNameWritesNothingAndKeepsTheMacrosName) {
  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  const std::string control = JoinPath(::testing::TempDir(), "ORVACNTR.DAT");
  std::filesystem::remove(control);
  for (const char* refused : {"ORVACNTR.DAT", "../ORVACNTR.DAT"}) {
    said_.clear();
    keys_.Type(Key::Char('q'));  // acknowledges the message
    EXPECT_FALSE(macros_.OpenFile(refused));
    ASSERT_EQ(said_.size(), 1u);
    EXPECT_THAT(said_[0], HasSubstr(std::string(refused) + " is "));
    EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
    EXPECT_EQ(macros_.state().macro_name, name_);
  }
  keys_.Type(Key::Char('b'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b'));
  EXPECT_FALSE(std::filesystem::exists(control));
  EXPECT_EQ(FileText(), "a 0   ");
}

TEST_F(MacrosTest, AWriteThatFailsAgainAfterReopeningEndsTheRecording) {
  Choose(MacroMode::kRecord);
  keys_.Type(Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  // The file turns into a folder under the recording: every write fails.
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);
  keys_.Type(Key::Char('b'));
  keys_.Type(Key::Char('q'));  // acknowledges the message
  keys_.Type(Key::Char('c'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('b')) << "the key typed still counts";
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_THAT(said_[0], HasSubstr("Can't write macro "));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
  // Record 2 was tried and not written, so the position is back at the last one that was.
  EXPECT_EQ(macros_.state().position, 1);
  EXPECT_EQ(macros_.ReadKey(), Key::Char('c'));
  std::filesystem::remove(path_);
}

TEST_F(MacrosTest, ADamagedMacroStartsAgainOnceThenEnds) {
  // The second record has no blank after its character, so it is no key: the position goes back to
  // 0 and record 1 is played again within the same read.
  WriteMacro("a 0   xx0   ");
  Choose(MacroMode::kPlay);
  keys_.Type(Key::Char('q'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('a'));  // the damaged record starts it again
  WriteMacro("xx0   ");
  Choose(MacroMode::kPlay);
  EXPECT_EQ(macros_.ReadKey(), Key::Char(kAlt205Char));
  EXPECT_EQ(macros_.state().mode, MacroMode::kNormal);
}

TEST_F(MacrosTest, PlayedKeysAreNotRecordedAndTheMenuKeyNeverReachesTheScreen) {
  Choose(MacroMode::kNormal);
  keys_.Type(Key::Char('k'));
  EXPECT_EQ(macros_.ReadKey(), Key::Char('k'));
  EXPECT_FALSE(macros_.state().menu_requested);
  // Both typed keys were read, the macro key and 'k', though the screen got one.
  EXPECT_EQ(keys_.left(), 0u);
}

}  // namespace
}  // namespace orv
