// The autodialer from Call List Control on the headless front end, against
// the modem double on a pseudo-terminal (tests/modem_double_main.cc) and a
// dialling command: the dial strings received, the hang-up, the port that
// cannot be opened, the configure dialogue and AUTODIAL.DAT.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "contact/autodialer.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

// Keys are played through Call List Control into the autodialer, and the outcome is read from
// three places: the screen snapshots, the log of command lines the modem double received, and the
// bytes of the data files. The double is a child process reached through a symbolic link that
// stands in for COM2. Because it writes its log in its own time, checks on dialled strings poll
// the log. The fixture must prepare the client file and the list before the phones are stored, and
// must see the double running before COM2 is pointed at it. The last test calls the string
// functions directly and needs none of this.
extern char** environ;

namespace orv {
namespace {

// The modem double, running while it lives.
class ModemDouble {
 public:
  // The child is ready when its link appears, which is awaited for at most 400 x 5 ms = 2 seconds.
  // A failure is not reported here, so the caller has to ask running().
  ModemDouble(const std::string& link, const std::string& log) : link_(link), log_(log) {
    std::string program = std::string(ORV_BINARY_DIR) + "/tests/orv_modem_double";
    std::vector<std::string> args = {program, link, log, "120"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so `args` must be complete before this loop
    // and unchanged until the spawn. The list has to end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    for (int i = 0; i < 400 && !fs::is_symlink(link); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~ModemDouble() {
    // The test for a positive number matters: after a failed spawn pid_ is -1, and kill with -1
    // would signal every process this user may signal. The waitpid collects the ended child, so no
    // zombie stays behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && fs::is_symlink(link_); }
  // The command lines received once `count` have arrived (or after two
  // seconds).
  std::vector<std::string> Received(size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
      // The whole log is read anew each round, and a log that does not exist yet counts as empty.
      // With a `count` of 0 the first reading is returned at once; after the time limit whatever
      // has arrived is returned, so callers check the size.
      lines = ReadTextLines(log_).value_or(std::vector<std::string>{});
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines;
  }

 private:
  std::string link_, log_;
  pid_t pid_ = -1;
};

class AutodialTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    WriteTodayList({{"BAKER;ANNA", "A1"}, {"Carter Tools Inc", "A2"}, {"ADAMS;JOHN", "A3"}});
    SetPhones("4155551212", "415 555 1212", "");
    // Being a member of the derived class, modem_ is destroyed before the base class and its dir_,
    // so the double has stopped by then.
    modem_ = std::make_unique<ModemDouble>(dir_.Path("modem"), dir_.Path("modem.log"));
    ASSERT_TRUE(modem_->running());
    devices_.Set("COM2", dir_.Path("modem"));
  }

  // Phones 1 to 3 of the first client of the list (account A1).
  void SetPhones(const std::string& p1, const std::string& p2, const std::string& p3) {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    for (Direction d = Direction::kFirst;; d = Direction::kNext) {
      ASSERT_EQ(file.Get(d, 0).code(), rm::kOk);
      if (TrimRight(GetField(file.record(), field::kAccountKey)) == "A1") break;
    }
    std::string data = file.record();
    SetField(data, field::kPhone1, p1);
    SetField(data, 6, p2);
    SetField(data, 10, p3);
    ASSERT_EQ(file.Update(data).code(), rm::kOk);
  }
  void Settings(const std::vector<std::string>& lines) {
    ASSERT_TRUE(WriteTextLines(dir_.Path("AUTODIAL.DAT"), lines));
  }
  void SetSwitch36(const std::string& value) {
    std::vector<std::string> set = Lines("ORVASET.DAT");
    set.push_back("36-" + value);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), set));
  }
  // A dialling command that appends each of its arguments, in brackets, to
  // dial.sh.out; its path.
  std::string DiallerScript() {
    const std::string script = dir_.Path("dial.sh");
    const std::string text = "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> \"$0.out\"\n";
    EXPECT_TRUE(WriteFileBytes(
        script, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::string FileBytes(const std::string& name) {
    auto b = ReadFileBytes(dir_.Path(name));
    return b ? std::string(b->begin(), b->end()) : std::string();
  }

  std::unique_ptr<ModemDouble> modem_;
};

// Main menu column 1, B: Call List Control on BAKER;ANNA; A: the autodialer.
constexpr char kToAutodial[] = "<Left><Left>BA";

TEST_F(AutodialTest, DialStringsOfEachModeReachTheModemThenTheHangUp) {
  const struct {
    const char* keys;      // after the autodial prompt, up to the pick-up prompt
    const char* area1;     // area code to ignore (1)
    const char* expected;  // the dial string received
  } cases[] = {
      {"D1", "000", "AT M2 DT 1 4155551212;"},  // LDS -> 1+, phone 1
      {"2N", "415", "AT M2 DT 555 1212;"},      // area code left out: 7 digits, Local
      {"2Y", "415", "AT M2 DT415 555 1212;"},   // area code kept: 10 digits, LDS
      {"3", "000", "AT M2 DT;"},                // no number: Local
      {"E5551212<Enter>", "000", "AT M2 DT5551212;"},
  };
  for (const auto& c : cases) {
    RemoveFile(dir_.Path("modem.log"));
    Settings({"AT M2 DT", c.area1, "000", "2", "", ""});
    Run(std::string(kToAutodial) + c.keys + "<snap dialled>x<snap call>");
    EXPECT_NE(Row(snap("dialled"), 25)
                  .find("Pick up the Phone----Press <any key> once dialing is complete"),
              std::string::npos)
        << snap("dialled");
    EXPECT_NE(snap("call").find("Calling the Client"), std::string::npos) << "the call follows";
    const auto received = modem_->Received(2);
    ASSERT_EQ(received.size(), 2u) << c.keys;
    EXPECT_EQ(received[0], c.expected) << c.keys;
    EXPECT_EQ(received[1], "ATH");
  }
}

TEST_F(AutodialTest, TheDialStringIsShownAndDCyclesTheModes) {
  Settings({"AT M2 DT", "000", "000", "2", ",99", "9,"});
  Run(std::string(kToAutodial) +
      "<snap LDS>D<snap D once>D<snap D twice>D<snap D three times>1<Esc>");
  const std::string prompt =
      "AUTODIAL: C=Configure 1=Phone1 2=Phone2 3=Phone3 E=Enter Number D=Dial(";
  EXPECT_EQ(TrimRight(Row(snap("LDS"), 25)), prompt + "LDS)");
  EXPECT_EQ(TrimRight(Row(snap("D once"), 25)), prompt + "1+)");
  EXPECT_EQ(TrimRight(Row(snap("D twice"), 25)), prompt + "Local)");
  EXPECT_EQ(TrimRight(Row(snap("D three times"), 25)), prompt + "LDS)");
  EXPECT_EQ(modem_->Received(1).at(0), "AT M2 DT9,4155551212,99;") << "LDS: before, number, after";
}

TEST_F(AutodialTest, EscAtThePromptAndAtTheNumberGoBackToCallListControl) {
  for (const char* keys : {"<Esc>", "E<Esc>"}) {
    Run(std::string(kToAutodial) + keys + "<snap after Esc>");
    EXPECT_NE(snap("after Esc").find("Call List Control"), std::string::npos) << snap("after Esc");
    EXPECT_EQ(Row(snap("after Esc"), 25).find("AUTODIAL"), std::string::npos) << keys;
  }
  EXPECT_TRUE(modem_->Received(0).empty()) << "nothing was dialled";
}

TEST_F(AutodialTest, EscWhileTheModemAnswersHangsUpAndNoCallFollows) {
  Settings({"AT M2 DT", "000", "000", "2", "", ""});
  Run(std::string(kToAutodial) + "1<ahead><Esc><snap after Esc>");
  EXPECT_NE(snap("after Esc").find("Call List Control"), std::string::npos) << snap("after Esc");
  EXPECT_EQ(snap("after Esc").find("Pick up the Phone"), std::string::npos);
  const auto received = modem_->Received(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], "AT M2 DT4155551212;");
  EXPECT_EQ(received[1], "ATH");
}

TEST_F(AutodialTest, APortThatCannotBeOpenedIsReportedAndNothingIsDialled) {
  Settings({"AT M2 DT", "000", "000", "1", "", ""});
  devices_.Set("COM1", dir_.Path("no-such-modem"));
  Run(std::string(kToAutodial) + "1<snap port refused>x<snap after a key>");
  EXPECT_EQ(Row(snap("port refused"), 25).rfind("Can't Open Com1 -- ", 0), 0u)
      << Row(snap("port refused"), 25);
  EXPECT_NE(Row(snap("port refused"), 25).find("Press <anykey> to continue"), std::string::npos);
  EXPECT_NE(snap("after a key").find("Call List Control"), std::string::npos)
      << snap("after a key");
  EXPECT_EQ(snap("after a key").find("Calling the Client"), std::string::npos);
}

TEST_F(AutodialTest, TheDiallingCommandGetsTheStringAsOneArgumentAndNoPortIsOpened) {
  Settings({"AT M2 DT", "000", "000", "2", "", ""});
  SetSwitch36("T");
  devices_.Set("DIALER", "command:" + DiallerScript() + " --dial");
  // A number with shell characters reaches the command as it is, after
  // the end of the command's options.
  SetPhones("4155551212", "415 555 1212", "555;(12) 12");
  Run(std::string(kToAutodial) + "3<snap dialled>x<snap call>");
  EXPECT_NE(snap("call").find("Calling the Client"), std::string::npos) << snap("dialled");
  const auto got = Lines("dial.sh.out");
  EXPECT_EQ(got, (std::vector<std::string>{"[--dial]", "[--]", "[AT M2 DT555;(12) 12;]"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(modem_->Received(0).empty()) << "no port is opened, no ATH sent";
}

// A number from client data that begins with "-" reaches the dialling
// command after the end of its options; one that is no telephone number
// (an option, letters) is not dialled at all, by the command or the modem.
TEST_F(AutodialTest, ANumberIsDialledAfterTheEndOfTheOptionsAndOnlyWhenItIsOne) {
  const std::string script = DiallerScript();
  devices_.Set("DIALER", "command:" + script);
  const struct {
    const char* phone;
    const char* method;                 // switch 36
    std::vector<std::string> received;  // by the command; empty: refused
  } cases[] = {
      {"-5551212", "T", {"[--]", "[-5551212;]"}},
      {"--help", "T", {}},
      {"555 1212 x9", "T", {}},
      {"-o/tmp/x 1", "T", {}},
      {"555;ATZ", "M", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phone);
    RemoveFile(script + ".out");
    Settings({"", "000", "000", "2", "", ""});
    std::vector<std::string> set = Lines("ORVASET.DAT");
    std::erase_if(set, [](const std::string& l) { return l.starts_with("36-"); });
    set.push_back(std::string("36-") + c.method);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), set));
    SetPhones("4155551212", "415 555 1212", c.phone);
    Run(std::string(kToAutodial) + "3<snap refused>x<snap after a key>");
    EXPECT_EQ(Lines("dial.sh.out"), c.received);
    if (c.received.empty()) {
      EXPECT_EQ(Row(snap("refused"), 25)
                    .rfind("Can't dial -- not a telephone number: " + std::string(c.phone), 0),
                0u)
          << Row(snap("refused"), 25);
      EXPECT_NE(snap("after a key").find("Call List Control"), std::string::npos)
          << snap("after a key");
      EXPECT_EQ(snap("after a key").find("Calling the Client"), std::string::npos);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(modem_->Received(0).empty()) << "nothing reached the modem";
}

// A number put on the do-not-call list while Call List Control shows the
// client (as another station would), in whatever form the client has it,
// is refused at the moment of dialling; Call List Control then skips the
// client, saying why, and goes on to the next one.
TEST_F(AutodialTest, ANumberOnTheDoNotCallListIsNotDialled) {
  const std::string script = DiallerScript();
  devices_.Set("DIALER", "command:" + script);
  SetSwitch36("T");
  Settings({"", "000", "000", "2", "", ""});
  SetPhones("(212)5550123", "212 555 0142", "");
  after_snap_ = [&](std::string_view latest) {
    if (latest == "shown") ListDoNotCall("+12125550123");
  };
  Run("<Left><Left>B<snap shown>A1<snap refused>x<snap skipped>x<snap next>");
  EXPECT_NE(snap("shown").find("BAKER;ANNA"), std::string::npos) << snap("shown");
  EXPECT_EQ(Row(snap("refused"), 25).rfind("Do Not Call -- +12125550123 is on the list", 0), 0u)
      << Row(snap("refused"), 25);
  EXPECT_EQ(snap("refused").find("Calling the Client"), std::string::npos);
  EXPECT_EQ(
      Row(snap("skipped"), 25).rfind("Skipped: Do Not Call -- +12125550123 is on the list--", 0),
      0u)
      << Row(snap("skipped"), 25);
  EXPECT_NE(snap("next").find("Call List Control"), std::string::npos) << snap("next");
  EXPECT_NE(snap("next").find("Carter Tools Inc"), std::string::npos) << snap("next");
  EXPECT_TRUE(Lines("dial.sh.out").empty()) << "nothing was dialled";
  const auto list = Lines("TODAY.CL");
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(TrimRight(list[2]), "DoNotCall");
  EXPECT_EQ(list[3], "Called");
}

// Phone 1 found bad by an earlier call is not dialled again: the
// autodialer names the next number, Call List Control said it once when
// it came to the client, and phone 2 is dialled and counted for itself.
TEST_F(AutodialTest, ANumberFoundBadIsNotDialledAndTheNextOneIs) {
  devices_.Set("DIALER", "command:" + DiallerScript());
  SetSwitch36("T");
  Settings({"", "000", "000", "2", "", ""});
  SetPhones("212 555 0123", "212 555 0142", "");
  const std::string clients = dir_.Path("CLIENTS.BTR");
  ASSERT_TRUE(
      WriteTextLines(calling::CallingPaths::Beside(clients).settings, {"RESULT.4=bad-number"}));
  std::string client;
  {
    RecordManager rm;
    RecordFile file(rm);
    ASSERT_TRUE(file.Open(clients).ok());
    ASSERT_TRUE(file.Equal(1, "A1").ok());
    client = file.record();
    const DateTime earlier{2026, 12, 21, 15, 0, 0};
    const calling::AttemptCheck c = calling::ClaimAttempt(rm, clients, client, earlier);
    ASSERT_TRUE(c.ok() && c.phone == 0) << c.refusal;
    ASSERT_EQ(calling::RecordCallResults(rm, clients, client, {"4"}, earlier, false, 0), rm::kOk);
  }
  Run("<Left><Left>B<snap offered>xA1<snap refused>xA2<snap dialled>x<snap call>");
  EXPECT_EQ(TrimRight(Row(snap("offered"), 25)),
            "Phone1 not to call -- call Phone2: 212 555 0142--Press <anykey> to continue");
  EXPECT_EQ(Row(snap("refused"), 25).rfind("Phone1 marked bad -- dial Phone2", 0), 0u)
      << Row(snap("refused"), 25);
  EXPECT_NE(snap("call").find("Calling the Client"), std::string::npos) << snap("call");
  EXPECT_EQ(Lines("dial.sh.out"), (std::vector<std::string>{"[--]", "[212 555 0142;]"}));
  RecordManager rm;
  calling::CallingLimits limits(rm, clients);
  const calling::CallingRecord r = limits.Current(client);
  EXPECT_EQ(r.lifetime_attempts, 2) << "the dial counted once, not again when the call began";
  EXPECT_EQ(r.phones[0].lifetime_attempts, 1);
  EXPECT_EQ(r.phones[1].lifetime_attempts, 1);
}

// The client's calling hours are checked again at the moment of dialling:
// shown at 10:05 in Chicago, dialled after its hours ended at 10:10, the
// number is refused with when it may be called, and nothing is dialled.
TEST_F(AutodialTest, ANumberIsNotDialledOutsideTheClientsHours) {
  const ScopedStationZone station("America/Chicago");
  ASSERT_TRUE(WriteTextLines(dir_.Path("CALLING.DAT"), {"HOURS=0900-1010"}));
  const std::string script = DiallerScript();
  devices_.Set("DIALER", "command:" + script);
  SetSwitch36("T");
  Settings({"", "000", "000", "2", "", ""});
  Run("<Left><Left>B<snap shown><wait 600>A1<snap refused>");
  EXPECT_NE(snap("shown").find("BAKER;ANNA"), std::string::npos) << snap("shown");
  // The words over the rows above the message line, then the key prompt.
  EXPECT_EQ(TrimRight(Row(snap("refused"), 23)) + " " + TrimRight(Row(snap("refused"), 24)),
            "Can't dial -- Outside calling hours -- 10:15 America/Chicago -- callable Wed 09:00")
      << snap("refused");
  EXPECT_EQ(TrimRight(Row(snap("refused"), 25)), "Press <anykey> to continue");
  EXPECT_EQ(snap("refused").find("Calling the Client"), std::string::npos);
  EXPECT_TRUE(Lines("dial.sh.out").empty()) << "nothing was dialled";
}

// The dialling command of a device file that other users may change is not
// run, with what to do about it; the same file made the user's own runs it.
TEST_F(AutodialTest, ADiallerFromADeviceFileOthersMayChangeIsNotRun) {
  Settings({"AT M2 DT", "000", "000", "2", "", ""});
  SetSwitch36("T");
  const std::string script = DiallerScript();
  const std::string file = dir_.Path("ORVADEV.DAT");
  ASSERT_TRUE(WriteTextLines(file, {"COM2=" + dir_.Path("modem"), "DIALER=command:" + script}));
  const struct {
    mode_t mode;
    bool runs;
  } cases[] = {{0664, false}, {0646, false}, {0644, true}, {0600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    RemoveFile(script + ".out");
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    devices_ = DeviceSettings::LoadFile(file);
    // The start says once that the commands are not run.
    const std::string start = c.runs ? "" : "<snap start> ";
    Run(start + kToAutodial + "1<snap dialled>x<snap after a key>");
    if (!c.runs) {
      EXPECT_NE(snap("start").find("Commands of " + file + " not run"), std::string::npos)
          << snap("start");
    }
    if (c.runs) {
      EXPECT_EQ(Lines("dial.sh.out"), (std::vector<std::string>{"[--]", "[AT M2 DT4155551212;]"}));
      EXPECT_NE(snap("after a key").find("Calling the Client"), std::string::npos)
          << snap("after a key");
      continue;
    }
    EXPECT_TRUE(Lines("dial.sh.out").empty()) << "the command was not run";
    const std::string shown = snap("dialled");
    EXPECT_NE(shown.find("Can't dial -- Commands of " + file + " not run"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("chmod go-w " + file), std::string::npos) << shown;
    EXPECT_NE(snap("after a key").find("Call List Control"), std::string::npos)
        << snap("after a key");
    EXPECT_EQ(snap("after a key").find("chmod"), std::string::npos) << "the rows are given back";
  }
}

TEST_F(AutodialTest, EscAtTheAtCodesChangesNothingEscLaterKeepsThatValue) {
  // Written with LF line ends: a rewrite would give CR LF.
  const std::string original = "AT M2 DT\n415\n000\n2\n\n\n";
  ASSERT_TRUE(WriteFileBytes(
      dir_.Path("AUTODIAL.DAT"),
      std::span(reinterpret_cast<const uint8_t*>(original.data()), original.size())));
  Run(std::string(kToAutodial) + "C<Esc><Esc>");
  EXPECT_EQ(FileBytes("AUTODIAL.DAT"), original);

  // AT codes kept, before: 9, area 1: Esc keeps 415, area 2: 212, port:
  // Esc keeps 2, after: 88.
  Run(std::string(kToAutodial) +
      "C<snap AT codes><Enter>9<Enter><Esc><snap area code><End><BS><BS><BS>212<Enter><Esc>"
      "88<Enter><snap prompt>1Y<Esc>");
  EXPECT_NE(Row(snap("AT codes"), 25).find("AT Codes: AT M2 DT"), std::string::npos)
      << Row(snap("AT codes"), 25);
  EXPECT_NE(Row(snap("area code"), 25).find("Area code to ignore (2): 000"), std::string::npos)
      << Row(snap("area code"), 25);
  EXPECT_NE(Row(snap("prompt"), 25).find("AUTODIAL: "), std::string::npos);
  EXPECT_EQ(FileBytes("AUTODIAL.DAT"), "AT M2 DT\r\n415\r\n212\r\n2\r\n88\r\n9\r\n");
  EXPECT_EQ(modem_->Received(1).at(0), "AT M2 DT9415555121288;") << "the new settings dial";
}

// A macro that ends in a highlight menu (Call List Control) delivers the
// character 205 there: the help-line editor opens for the item under the
// bar, and what is typed goes into HELPLINE.DOC.
TEST_F(AutodialTest, AMacroEndingInAHighlightMenuOpensTheHelpLineEditor) {
  const std::string macro = std::string("\0K0   \0K0   B 0   ", 18);
  ASSERT_TRUE(
      WriteFileBytes(dir_.Path("TO.MAC"),
                     std::span(reinterpret_cast<const uint8_t*>(macro.data()), macro.size())));
  Run("<S-Tab>PTO.MAC<Enter><Enter><snap macro ended>xMacro help line<Enter><snap help line "
      "typed>");
  EXPECT_NE(snap("macro ended").find("Call List Control"), std::string::npos)
      << snap("macro ended");
  EXPECT_NE(Row(snap("macro ended"), 25).find("End of Macro. Press a Key"), std::string::npos);
  EXPECT_NE(FileBytes("HELPLINE.DOC").find("Macro help line"), std::string::npos);
}

TEST(AutodialStringTest, OnlyTelephoneNumbersAreDialStrings) {
  const struct {
    const char* dial;
    const char* at_codes;
    bool ok;
  } cases[] = {
      {"AT M2 DT(415) 555-1212;", "AT M2 DT", true},
      {"AT M2 DT*70,9W1 415 555 1212#;", "AT M2 DT", true},
      {"+1 415 555 1212;", "", true},
      {"-5551212;", "", true},
      {"tp5551212;", "", true},
      {"AT M2 DT", "AT M2 DT", true},
      {"--help;", "", false},
      {"AT M2 DT555;ATZ;", "AT M2 DT", false},
      {"AT M2 DT555 x12;", "AT M2 DT", false},
      {"AT M2 DT555\r1;", "AT M2 DT", false},
      {"ATDT5551212;", "AT M2 DT", false},  // not this station's AT codes: "A" and "D" are letters
  };
  for (const auto& c : cases) EXPECT_EQ(IsDialString(c.dial, c.at_codes), c.ok) << c.dial;
}

// Mode 1 sends the bare number, mode 2 puts the before and after texts round it, and mode 3 puts "
// 1 " in front and uses neither text.
TEST(AutodialStringTest, ModesAndDigits) {
  const AutodialSettings s = {"AT M2 DT", "000", "000", "1", "#", "*70,"};
  EXPECT_EQ(DialString(s, 1, "5551212"), "AT M2 DT5551212;");
  EXPECT_EQ(DialString(s, 2, "5551212"), "AT M2 DT*70,5551212#;");
  EXPECT_EQ(DialString(s, 3, "4155551212"), "AT M2 DT 1 4155551212;");
  // Only digits count, wherever they stand: 3 + 3 + 4 and the 9 after the x make 11.
  EXPECT_EQ(CountDigits("(415) 555-1212 x9"), 11);
  EXPECT_EQ(CountDigits(""), 0);
}

}  // namespace
}  // namespace orv
