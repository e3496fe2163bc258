/*
 * Checks the printing helpers first against doubles, then on a screen buffer with devices opened
 * from device settings. PrinterTest builds a Printer whose opener hands out CapturingPrinter
 * doubles and whose RecordingUi serves queued keys and logs what is shown. A test queues keys,
 * statuses or failures, calls a helper, then compares the bytes sent and the events in order. The
 * Printer owns the doubles and the fixture keeps only raw pointers to them, so these hold no
 * longer than printer_ does.
 */
#include "print/printer.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/capturingprinter.h"
#include "tests/test_support.h"
#include "ui/screenprinterui.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr Key kEnter = Key::Char(kEnterChar);
Key K(char c) { return Key::Char(static_cast<uint8_t>(c)); }

// Thrown when a helper asks for more keys than the test queued, so a wrong key count fails the
// test instead of hanging it.
struct KeysExhaustedError : std::runtime_error {
  KeysExhaustedError() : std::runtime_error("no more keys") {}
};

// Records what the helpers show, one event per call, and serves keys from
// one queue: the keys "waiting" for PollKey are the same ones WaitKey gets.
class RecordingUi : public PrinterUi {
 public:
  void ClearMessageLine() override { events.push_back("clear"); }
  // Message-line text and coloured text get different prefixes, so the expected lists check the
  // attribute too: 0x8F shows up as "write[143]:".
  void Write(std::string_view text, int attr) override {
    if (attr == kMessageColour) {
      events.push_back("write:" + std::string(text));
    } else {
      events.push_back("write[" + std::to_string(attr) + "]:" + std::string(text));
    }
  }
  void Locate(int row, int column, bool visible) override {
    events.push_back("locate " + std::to_string(row) + "," + std::to_string(column) +
                     (visible ? "" : " hidden"));
  }
  Key WaitKey() override {
    // The hook runs before a key is taken, which lets a test see what had been sent when the
    // helper began to wait.
    if (on_wait) on_wait();
    if (keys.empty()) throw KeysExhaustedError();
    const Key k = keys.front();
    keys.pop_front();
    // The key is logged as typed. Printer upper-cases it afterwards, so "key:g" goes with a
    // returned K('G').
    events.push_back(k.IsExtended() ? "key:ext" : "key:" + std::string(1, static_cast<char>(k.ch)));
    return k;
  }
  // Polled keys leave no event; the lists show only keys taken by WaitKey.
  std::optional<Key> PollKey() override {
    if (keys.empty()) return std::nullopt;
    const Key k = keys.front();
    keys.pop_front();
    return k;
  }
  void JobEnded(std::string_view notice) override { ended.emplace_back(notice); }

  std::vector<std::string> events;
  std::vector<std::string> ended;  // the notices of the jobs ended
  std::deque<Key> keys;
  std::function<void()> on_wait;
};

// A printer whose three ports are capturing doubles.
class PrinterTest : public ::testing::Test {
 protected:
  // The Printer gets its own copy of settings_. A test that changes the fixture's copy later must
  // pass it on with set_settings.
  explicit PrinterTest(const PrinterVariant& variant = kSystemMenuPrinter) {
    settings_.port = "1";
    settings_.wide_code = "27:15";
    settings_.start_code = "27:64";
    settings_.eject_code = "12";
    settings_.extra_code = "27:120:1";
    settings_.extra_switch = "Y";
    printer_ = std::make_unique<Printer>(variant, settings_, ui_, [this](int lpt) {
      auto device = std::make_unique<CapturingPrinter>();
      // The pointer is noted before ownership moves to the Printer. A port that was never opened
      // keeps its null pointer.
      ports_[lpt - 1] = device.get();
      return device;
    });
  }
  CapturingPrinter& Port(int lpt) {
    // Device opens the port on first use and thereby fills ports_; without this call the pointer
    // could still be null.
    printer_->Device(lpt);
    return *ports_[lpt - 1];
  }
  // Keys are appended, so any left over from an earlier step are served first.
  void Keys(std::initializer_list<Key> keys) { ui_.keys.insert(ui_.keys.end(), keys); }

  PrinterSettings settings_;
  RecordingUi ui_;
  CapturingPrinter* ports_[3] = {};
  std::unique_ptr<Printer> printer_;
};

class ContactPrinterTest : public PrinterTest {
 protected:
  // With this variant, beginning a print-out also sets the width and resets the page, and the
  // not-ready message is cleared after its key.
  ContactPrinterTest() : PrinterTest(kContactManagerPrinter) {}
};

// --- Control codes and settings ----------------------------------------------

TEST(ControlCodeTest, DecimalValuesSeparatedByColons) {
  // Expected strings holding a zero byte are built with an explicit length, since a plain literal
  // would end at that byte. In the rounding case 27.6, 1.5 and 2.5 give 28, 2 and 2.
  const std::pair<std::string, std::string> cases[] = {
      {"27:15", "\x1b\x0f"},
      {"12", "\x0c"},
      // The empty value before the appended ":" still sends a 0.
      {"", std::string(1, '\0')},
      {"27:", std::string("\x1b\0", 2)},
      {"27::15", std::string("\x1b\0\x0f", 3)},
      // Leading numbers of each piece, blanks allowed, rounded halves to even.
      {" 27 : 15", "\x1b\x0f"},
      {"1B:abc", std::string("\x01\0", 2)},
      {"27.6:1.5:2.5", "\x1c\x02\x02"},
      // Values that are no byte are left out.
      {"300:27:-1:99999999999999999999", "\x1b"},
      {"255:0", std::string("\xff\0", 2)},
  };
  for (const auto& [code, bytes] : cases) EXPECT_EQ(ControlCodeBytes(code), bytes) << code;
}

TEST(PrinterSettingsTest, SixEntriesFromControlLines62To67) {
  std::vector<std::string> lines(72);
  for (int n = 62; n <= 67; ++n) lines[n - 1] = "v" + std::to_string(n);
  lines[61] = "2";
  lines[66] = "Y";
  const PrinterSettings s =
      PrinterSettings::FromControlFile(ControlFile::FromLines(lines, ControlFile::Reading::kWhole));
  EXPECT_EQ(s.port, "2");
  EXPECT_EQ(s.wide_code, "v63");
  EXPECT_EQ(s.start_code, "v64");
  EXPECT_EQ(s.eject_code, "v65");
  EXPECT_EQ(s.extra_code, "v66");
  EXPECT_EQ(s.Entry(6), "Y");
  EXPECT_EQ(s.Entry(7), "");
  EXPECT_EQ(s.PortNumber(), 2);
  EXPECT_TRUE(s.SendsExtraCode());

  ControlFile written;
  s.ToControlFile(written);
  EXPECT_EQ(written.Line(62), "2");
  EXPECT_EQ(written.Line(66), "v66");
  // The neighbours on both sides stay empty, so writing touches no line outside the six.
  EXPECT_EQ(written.Line(61), "");
  EXPECT_EQ(written.Line(68), "");
}

TEST(PrinterSettingsTest, PortAndExtraSwitchReadSafely) {
  // A leading blank is passed over and "2.4" rounds to 2. Numbers outside 1 to 3 and text that
  // does not start with a number give port 1.
  const std::pair<std::string, int> ports[] = {{"1", 1},  {"2", 2},   {"3", 3},    {" 3", 3},
                                               {"", 1},   {"0", 1},   {"4", 1},    {"LPT2", 1},
                                               {"-2", 1}, {"2.4", 2}, {"99999", 1}};
  for (const auto& [text, number] : ports) {
    PrinterSettings s;
    s.port = text;
    EXPECT_EQ(s.PortNumber(), number) << text;
  }
  // The switch is compared whole and in capitals, with only trailing blanks dropped.
  const std::pair<std::string, bool> switches[] = {{"Y", true},  {"Y  ", true}, {"y", false},
                                                   {"N", false}, {"", false},   {"YES", false}};
  for (const auto& [text, on] : switches) {
    PrinterSettings s;
    s.extra_switch = text;
    EXPECT_EQ(s.SendsExtraCode(), on) << text;
  }
}

TEST(ReportLayoutTest, HeadingsAndRulersSpan131Columns) {
  EXPECT_EQ(RulerLine(), std::string(131, '='));
  // The text has 11 characters, which leaves 120 of the 131 columns; half of them, 60 blanks, go
  // in front and none are added behind.
  EXPECT_EQ(ReportHeading("Client List"), std::string(60, ' ') + "Client List");
}

// --- Sending -----------------------------------------------------------------

TEST_F(PrinterTest, SendPrinterCodeSendsTheEntryToTheConfiguredPort) {
  // The Printer was built for port 1, so this also shows that the port is looked up at each send.
  settings_.port = "2";
  printer_->set_settings(settings_);
  printer_->SendPrinterCode(kStartCode);
  printer_->SendPrinterCode(kWidePrintCode);
  printer_->SendPrinterCode(kExtraCode);
  printer_->SendPrinterCode(kEjectCode);
  // Entries that are no control-code string send nothing.
  printer_->SendPrinterCode(1);
  printer_->SendPrinterCode(6);
  printer_->SendPrinterCode(0);
  // The bytes stand in the order of the calls: 27 64, then 27 15, then 27 120 1, then 12. In ASCII
  // 64 is "@" and 120 is "x".
  EXPECT_EQ(Port(2).current_job(), "\x1b@\x1b\x0f\x1bx\x01\x0c");
  EXPECT_EQ(Port(1).all_bytes(), "");
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(PrinterTest, PrintedTextAndLetterLines) {
  LetterPrintOptions options;
  printer_->PrintLine("Dear Sir,");
  printer_->Print("no line end");
  // Print leaves the line open; the empty PrintLine supplies just the CR LF that closes it.
  printer_->PrintLine();
  options.tab_right = 6;
  printer_->PrintLetterLine(options, "indented");
  EXPECT_EQ(Port(1).current_job(), "Dear Sir,\r\nno line end\r\n     indented\r\n");
}

TEST_F(PrinterTest, PrinterFailureThrowsWithItsNumberAndPlace) {
  printer_->set_place(3410);
  // Six bytes get through: "abc" with CR LF takes five and the "d" of the next line is the sixth.
  // That is the content of the abandoned job checked at the end.
  Port(1).FailWrites(kErrOutOfPaper, 6);
  printer_->PrintLine("abc");
  try {
    printer_->PrintLine("defgh");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.error, kErrOutOfPaper);
    EXPECT_EQ(e.statement, 3410);
  }
  // The failure lasts, so a control code sent afterwards throws as well.
  EXPECT_THROW(printer_->SendPrinterCode(kEjectCode), RunError);

  // The trap abandons the print-out and shows the fault.
  Keys({K('x')});
  EXPECT_EQ(printer_->ReportFault(kErrOutOfPaper, 3410), K('X'));
  EXPECT_EQ(ui_.events,
            (std::vector<std::string>{
                "clear", "write:Problem with the printer [ 27  3410 ]--Press Enter", "key:x"}));
  EXPECT_FALSE(Port(1).job_running());
  EXPECT_EQ(Port(1).jobs(), (std::vector<std::string>{"abc\r\nd"}));
}

TEST_F(PrinterTest, FailedEndOfJobIsReportedAndScopesAbandonOnTheWayOut) {
  printer_->set_place(77);
  printer_->PrintLine("report");
  // Only the end of the job is made to fail; the line itself was accepted.
  Port(1).FailEndJob(kErrDeviceFault);
  try {
    printer_->EndJob();
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.error, kErrDeviceFault);
    EXPECT_EQ(e.statement, 77);
  }

  try {
    // The exception leaves the block without Done, so the destructor has to end the job. The
    // handler is empty because only that effect is checked.
    PrintoutScope scope(*printer_);
    printer_->PrintLine("left early");
    throw std::runtime_error("leaving");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(Port(1).job_running());
  {
    PrintoutScope scope(*printer_);
    printer_->PrintLine("regular");
    Port(1).FailEndJob(kErrDeviceFault);
    // Done lets go of the printer before it calls EndJob, so after this throw the destructor does
    // not end the job a second time.
    EXPECT_THROW(scope.Done(), RunError);
  }
  // One job each from the failed EndJob, the early exit and the failed Done.
  EXPECT_EQ(Port(1).jobs().size(), 3u);
}

// A job that ended well is announced once, after the ends of every
// device used; one that failed is not.
TEST_F(PrinterTest, TheEndOfAJobIsAnnouncedOnlyWhenItEndedWell) {
  printer_->PrintLine("report");
  printer_->EndJob();
  // JobEnded is called even with an empty notice, since it also clears the message line.
  EXPECT_EQ(ui_.ended, (std::vector<std::string>{""})) << "the double tells no place";
  printer_->PrintLine("report");
  Port(1).FailEndJob(kErrDeviceFault);
  EXPECT_THROW(printer_->EndJob(), RunError);
  // The count stays at one because EndJob throws before it gets to JobEnded.
  EXPECT_EQ(ui_.ended.size(), 1u);
}

TEST(PrintedJobNoticeTest, SaysWhereEachJobWent) {
  // In the last case the middle job has no place: it is passed over and a single separator joins
  // the other two.
  const struct {
    std::vector<PrintedJob> jobs;
    std::string notice;
  } kCases[] = {
      {{}, ""},
      {{{.to_command = false, .where = ""}}, ""},
      {{{.to_command = false, .where = "PRINT/LPT1-20261222-100500-0001.PRN"}},
       "Printed: PRINT/LPT1-20261222-100500-0001.PRN"},
      {{{.to_command = true, .where = "lp -o raw"}}, "Printed by: lp -o raw"},
      {{{.to_command = false, .where = "PRINT/LPT1-1.PRN"},
        {.to_command = true, .where = ""},
        {.to_command = true, .where = "lp"}},
       "Printed: PRINT/LPT1-1.PRN; Printed by: lp"},
  };
  for (const auto& c : kCases) EXPECT_EQ(PrintedJobNotice(c.jobs), c.notice) << c.notice;
}

// --- Printer errors ----------------------------------------------------------

TEST(PrinterErrorTrapTest, CodesAndMessagesOfEachProgram) {
  for (int code : {24, 25, 27, 57}) {
    EXPECT_TRUE(IsPrinterError(kContactManagerPrinter, code)) << code;
    EXPECT_TRUE(IsPrinterError(kSystemMenuPrinter, code)) << code;
  }
  EXPECT_TRUE(IsPrinterError(kContactManagerPrinter, 68));
  // Error 68 is the code on which the variants differ, through device_unavailable_is_fault.
  EXPECT_FALSE(IsPrinterError(kSystemMenuPrinter, 68));
  for (int code : {0, 5, 53, 61}) EXPECT_FALSE(IsPrinterError(kContactManagerPrinter, code));

  EXPECT_EQ(PrinterFaultMessage(kContactManagerPrinter, 25, 310),
            "Printer Fault--( 25  310 )--Press <anykey> to continue ");
  EXPECT_EQ(PrinterFaultMessage(kSystemMenuPrinter, 57, 12),
            "Problem with the printer [ 57  12 ]--Press Enter");
}

// --- Ready test --------------------------------------------------------------

TEST_F(PrinterTest, ReadyPrinterAsksOnlyToBegin) {
  Keys({K('g')});
  EXPECT_EQ(printer_->PrinterReadyTest(), K('G'));
  EXPECT_EQ(ui_.events, (std::vector<std::string>{
                            "clear", "write:Press any key to begin printing  or Esc to Abort ",
                            "key:g", "clear"}));
  EXPECT_EQ(Port(1).width(), 80);  // the system menu sets its widths itself
}

TEST_F(PrinterTest, ProblemIsReportedUntilTheStatusIs144) {
  // 208 (ready and acknowledge) and 16 (busy and selected) are problems.
  settings_.port = "3";
  printer_->set_settings(settings_);
  // The queue covers the first two reads and the third finds the printer ready, which makes the
  // three status reads counted below.
  Port(3).QueueStatuses({208, 16});
  // The first two keys answer the problem messages; the Esc answers the begin prompt.
  Keys({K('r'), K(' '), kEsc});
  EXPECT_EQ(printer_->PrinterReadyTest(), kEsc);
  EXPECT_EQ(
      ui_.events,
      (std::vector<std::string>{
          "clear", "write:Printer Problem [208]  Press [any key] to continue", "key:r", "clear",
          "write:Printer Problem [16]  Press [any key] to continue", "key: ", "clear",
          "write:Press any key to begin printing  or Esc to Abort ", "key:\x1b", "clear"}));
  EXPECT_EQ(Port(3).status_reads(), 3);
  EXPECT_EQ(ports_[0], nullptr);  // LPT1 was never asked
}

TEST_F(PrinterTest, EscOrTAtTheProblemMessage) {
  // Unlike a queued status this one stays, so both ready tests below find the printer unavailable.
  Port(1).set_status(kPrinterUnavailable);
  Keys({kEsc});
  EXPECT_EQ(printer_->PrinterReadyTest(), kEsc);
  EXPECT_EQ(ui_.events.back(), "key:\x1b");  // nothing cleared after it

  ui_.events.clear();
  // "t" gets past the problem message and Enter then answers the begin prompt, so Enter is the key
  // returned.
  Keys({K('t'), kEnter});
  EXPECT_EQ(printer_->PrinterReadyTest(), kEnter);
  EXPECT_EQ(ui_.events,
            (std::vector<std::string>{
                "clear", "write:Printer Problem [8]  Press [any key] to continue", "key:t", "clear",
                "write:Press any key to begin printing  or Esc to Abort ", "key:\r", "clear"}));
  EXPECT_EQ(Port(1).status_reads(), 2);  // "T" goes ahead without a new test
}

TEST_F(PrinterTest, ReadyTestEndsTheJobStillRunning) {
  printer_->PrintLine("earlier print-out");
  Keys({kEnter});
  printer_->PrinterReadyTest();
  printer_->PrintLine("this one");
  // Had the earlier job stayed open, its line would stand in current_job together with the new
  // one.
  EXPECT_EQ(Port(1).jobs(), (std::vector<std::string>{"earlier print-out\r\n"}));
  EXPECT_EQ(Port(1).current_job(), "this one\r\n");
}

TEST_F(ContactPrinterTest, BeginningSetsWidthPageAndShowsPrinting) {
  // A single bad status brings up the problem message once before the printer counts as ready.
  Port(1).QueueStatuses({16});
  PageState page{12, 4};
  Keys({K('a'), kEnter});
  EXPECT_EQ(printer_->PrinterReadyTest(&page), kEnter);
  // The two clears in a row have different sources: the first follows the key because of
  // not_ready_cleared, the second prepares the row for the begin prompt.
  EXPECT_EQ(ui_.events,
            (std::vector<std::string>{
                "clear", "write:Printer Problem!! [16]  Press <anykey> to continue ", "key:a",
                "clear", "clear", "write:Press <enter> to begin  <Esc> to abort ", "key:\r",
                "clear", "write[143]:* Printing *"}));
  EXPECT_EQ(Port(1).width(), 132);
  EXPECT_EQ(page.line_count, 0);
  EXPECT_EQ(page.page_number, 1);
}

TEST_F(ContactPrinterTest, EscLeavesWidthAndPageAlone) {
  // Both values differ from a new PageState, so an unwanted reset would be noticed.
  PageState page{12, 4};
  Keys({kEsc});
  EXPECT_EQ(printer_->PrinterReadyTest(&page), kEsc);
  EXPECT_EQ(Port(1).width(), 80);
  EXPECT_EQ(page.line_count, 12);
  EXPECT_EQ(page.page_number, 4);

  ui_.events.clear();
  Port(1).set_status(0);
  Keys({kEsc});
  EXPECT_EQ(printer_->PrinterReadyTest(&page), kEsc);
  // The message is cleared before the key is judged, so a clear follows even though Esc then
  // returns at once.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{
                            "clear", "write:Printer Problem!! [0]  Press <anykey> to continue ",
                            "key:\x1b", "clear"}));
}

TEST_F(ContactPrinterTest, SetReportWidthActsOnTheConfiguredPort) {
  settings_.port = "2";
  printer_->set_settings(settings_);
  printer_->SetReportWidth(kFormWidth);
  EXPECT_EQ(Port(2).width(), 80);
  // The ports start at width 80, so it is this second width that proves the call reaches port 2.
  printer_->SetReportWidth(kReportWidth);
  EXPECT_EQ(Port(2).width(), 132);
  EXPECT_EQ(Port(1).width(), 80);
  // These are the indexes just below and just above the valid range 0 to 2.
  EXPECT_EQ(printer_->ReadPrinterStatus(-1), kPrinterUnavailable);
  EXPECT_EQ(printer_->ReadPrinterStatus(3), kPrinterUnavailable);
}

// --- Page break and halting ----------------------------------------------------

TEST_F(PrinterTest, PageBreakEjectsAndNumbersTheNextPage) {
  LetterPrintOptions options;
  PageState page{58, 2};
  printer_->PageBreak(options, page);
  // The blank after the 2 comes from PrintNumber; the second line holds the single blank PageBreak
  // prints below the heading.
  EXPECT_EQ(Port(1).current_job(), "\x0c" + std::string(59, ' ') + "Page 2 \r\n \r\n");
  EXPECT_EQ(page.line_count, 0);
  EXPECT_EQ(page.page_number, 3);
  EXPECT_TRUE(ui_.events.empty());
}

TEST_F(PrinterTest, SingleSheetWaitsForANewPageAfterTheEject) {
  LetterPrintOptions options;
  options.single_sheet = true;
  PageState page{58, 12};
  std::string sent_before_key;
  // Copies the job as it stands when the helper starts to wait. Only the eject byte may be there,
  // since the heading belongs on the new sheet.
  ui_.on_wait = [&] { sent_before_key = Port(1).current_job(); };
  Keys({K('x')});
  printer_->PageBreak(options, page);
  EXPECT_EQ(sent_before_key, "\x0c");
  EXPECT_EQ(ui_.events,
            (std::vector<std::string>{"clear", "write:Mount new page...press any key", "key:x"}));
  EXPECT_EQ(Port(1).current_job(), "\x0c" + std::string(59, ' ') + "Page 12 \r\n \r\n");
  EXPECT_EQ(page.page_number, 13);
}

TEST_F(PrinterTest, CheckHaltOnlyStopsForEscAndYes) {
  // Nothing waiting: no prompt, no wait.
  EXPECT_FALSE(printer_->CheckHalt(kHaltReportPrompt));
  // Other keys are taken and ignored.
  Keys({K('a'), Key::Extended(scan::kF1)});
  EXPECT_FALSE(printer_->CheckHalt(kHaltReportPrompt));
  EXPECT_TRUE(ui_.keys.empty());
  EXPECT_TRUE(ui_.events.empty());
  // Esc and anything but "Y" continues.
  Keys({kEsc, K('n')});
  EXPECT_FALSE(printer_->CheckHalt(kHaltReportPrompt));
  // The Esc is absent from the events because PollKey took it; the "n" came through WaitKey.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"clear", "write:Halt Report (Y/N)", "key:n"}));
  // Esc behind other keys, then "y".
  ui_.events.clear();
  // The lower-case "y" counts because Printer upper-cases the answer before comparing it.
  Keys({K('q'), kEsc, K('y')});
  EXPECT_TRUE(printer_->CheckHalt(kHaltPrintingPrompt));
  EXPECT_EQ(ui_.events,
            (std::vector<std::string>{"clear", "write:Halt Printing (Y/N)? ", "key:y"}));
}

// --- Letter options ------------------------------------------------------------

TEST_F(ContactPrinterTest, LetterOptionsChangeTabSheetsAndLetterhead) {
  LetterPrintOptions options;
  // Starting from column 1, the two fives add up to 11. "x" has no meaning here and merely has the
  // screen drawn again.
  Keys({K('5'), K('5'), K('s'), K('l'), K('x'), kEnter});
  EXPECT_EQ(printer_->LetterOptionsScreen(options), kEnter);
  EXPECT_EQ(options.tab_right, 11);
  EXPECT_TRUE(options.single_sheet);
  EXPECT_TRUE(options.letterhead);
  EXPECT_EQ(options.body_lines, 47);
  // The screen is shown again after every key: the last one shows the
  // values in force.
  const std::vector<std::string> last(ui_.events.end() - 12, ui_.events.end());
  // One round makes twelve events: two locates around the blank row, six label and value writes,
  // then the clear, the key line and the key.
  EXPECT_EQ(last, (std::vector<std::string>{
                      "locate 24,1 hidden", "write[7]:" + std::string(79, ' '),
                      "locate 24,1 hidden", "write[7]:Spaces to Tab Right: ", "write[12]: 11 ",
                      "write[7]:  Single Sheet: ", "write[12]:YES",
                      "write[7]:  Letterhead: ", "write[12]:YES", "clear",
                      "write[15]:[Enter]=Print  [Esc]=Abort  [0,1-9]=Tab Right  [S]=Single "
                      "Sheet  [L]=Letterhead",
                      "key:\r"}));

  // "0" sets the column back to 1 instead of adding, and "L" also restores the 57 body lines. Esc
  // is returned with these changes kept.
  Keys({K('0'), K('L'), K('S'), kEsc});
  EXPECT_EQ(printer_->LetterOptionsScreen(options), kEsc);
  EXPECT_EQ(options.tab_right, 1);
  EXPECT_FALSE(options.letterhead);
  EXPECT_EQ(options.body_lines, 57);
  EXPECT_FALSE(options.single_sheet);
}

TEST_F(PrinterTest, SystemMenuLetterheadAndTabWithoutOverflow) {
  LetterPrintOptions options;
  // Adding 9 would give 32774, so the result shows the limit of 32767 at work.
  options.tab_right = 32765;
  Keys({K('L'), K('9'), kEnter});
  EXPECT_EQ(printer_->LetterOptionsScreen(options), kEnter);
  EXPECT_EQ(options.body_lines, 48);
  EXPECT_EQ(options.tab_right, 32767);
  // Events 0 to 2 are the locate, the blank row and the second locate, which makes the first label
  // event 3.
  EXPECT_EQ(ui_.events[3], "write[7]:Space to Move Right: ");
}

// --- On the screen, with a real destination --------------------------------------

// A program's keyboard: a key looked at by PollKey stays waiting for the
// next ReadKey, as the key reader keeps it.
class ScriptedKeyboard : public Keyboard {
 public:
  Key ReadKey() override {
    if (keys.empty()) throw KeysExhaustedError();
    const Key k = keys.front();
    keys.pop_front();
    return k;
  }
  std::optional<Key> PollKey() override {
    if (keys.empty()) return std::nullopt;
    // The key is copied and not removed, unlike in RecordingUi, so whoever polls must also read it
    // for it to be gone.
    return keys.front();
  }
  std::deque<Key> keys;
};

// Binary mode keeps CR LF and the control bytes as they are in the file on every platform.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PrinterOnScreenTest, PrintOutReachesTheSpoolFolder) {
  TempDir dir;
  VideoBuffer video;
  ScreenKit kit(video, kContactManagerScreen);
  // This colour differs from kAttrPrinting, so the checks below can tell the 12 columns of "*
  // Printing *" from the cleared rest of the row.
  kit.set_message_attribute(0x1E);
  ScriptedKeyboard keyboard;
  PrinterUiOver<ScreenPrinterUi> ui(kit, keyboard);
  PrinterSettings settings;
  settings.port = "1";
  settings.start_code = "27:64";
  settings.eject_code = "12";
  // The Printer keeps a reference to ui, so ui is declared before it and destroyed after it.
  Printer printer(kContactManagerPrinter, settings, ui,
                  Printer::DevicesOf(DeviceSettings::FromText("LPT1=spool:" + dir.Path("OUT"))));

  keyboard.keys = {kEnter};
  PageState page;
  ASSERT_EQ(printer.PrinterReadyTest(&page), kEnter);
  EXPECT_EQ(video.RowText(25), "* Printing *" + std::string(68, ' '));
  EXPECT_EQ(video.CellAt(25, 1).attr, kAttrPrinting);
  EXPECT_EQ(video.CellAt(25, 20).attr, 0x1E);
  {
    PrintoutScope scope(printer);
    printer.SendPrinterCode(kStartCode);
    printer.PrintLine(std::string(131, '='));
    printer.SendPrinterCode(kEjectCode);
    // The job has to be ended before the folder is listed; one finished job is expected to give
    // one file.
    scope.Done();
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("OUT"))) {
    files.push_back(e.path().string());
  }
  ASSERT_EQ(files.size(), 1u);
  // The codes and the line reach the file unchanged and in the order sent, the eject byte last.
  EXPECT_EQ(ReadAll(files[0]), "\x1b@" + std::string(131, '=') + "\r\n\x0c");

  LetterPrintOptions options;
  keyboard.keys = {K('s'), kEnter};
  ASSERT_EQ(printer.LetterOptionsScreen(options), kEnter);
  // PrintNumber writes the column as " 1 " and the next label begins with two blanks, hence the
  // three blanks behind the 1. The texts fill 60 columns and 20 blanks remain.
  EXPECT_EQ(video.RowText(24),
            "Spaces to Tab Right:  1   Single Sheet: YES  Letterhead: NO " + std::string(20, ' '));
  // The first label takes 21 columns, so its value starts at column 22.
  EXPECT_EQ(video.CellAt(24, 22).attr, kAttrOptionValue);
}

// The halt check on the screen takes the keys it finds waiting: the
// answer is the key after the Esc, and a key typed ahead is passed over
// once, not seen again and again.
TEST(PrinterOnScreenTest, HaltCheckTakesTheWaitingKeys) {
  VideoBuffer video;
  ScreenKit kit(video, kSystemMenuScreen);
  ScriptedKeyboard keyboard;
  PrinterUiOver<ScreenPrinterUi> ui(kit, keyboard);
  // The halt check uses no device, so an opener that answers null is enough here.
  Printer printer(kSystemMenuPrinter, PrinterSettings{}, ui,
                  [](int) -> std::unique_ptr<PrinterDevice> { return nullptr; });
  // The Esc is polled, the "Y" is read as the answer, and the "z" must still be waiting
  // afterwards.
  keyboard.keys = {kEsc, K('Y'), K('z')};
  EXPECT_TRUE(printer.CheckHalt(kHaltReportPrompt));
  EXPECT_EQ(TrimRight(video.RowText(25)), "Halt Report (Y/N)");
  EXPECT_EQ(keyboard.keys, (std::deque<Key>{K('z')}));
  // "x" is passed over, Esc brings up the question and "n" declines. The check ends there,
  // although "z" is still waiting.
  keyboard.keys = {K('x'), kEsc, K('n'), K('z')};
  EXPECT_FALSE(printer.CheckHalt(kHaltReportPrompt));
  EXPECT_EQ(keyboard.keys, (std::deque<Key>{K('z')}));
}

TEST(PrinterOnScreenTest, UnavailableDestinationIsAPrinterProblem) {
  TempDir dir;
  // A plain file stands where the spool path needs a folder, so "file/P" cannot be created and the
  // device is unavailable.
  std::ofstream(dir.Path("file")) << "x";
  VideoBuffer video;
  ScreenKit kit(video, kSystemMenuScreen);
  ScriptedKeyboard keyboard;
  PrinterUiOver<ScreenPrinterUi> ui(kit, keyboard);
  PrinterSettings settings;
  settings.port = "1";
  Printer printer(kSystemMenuPrinter, settings, ui,
                  Printer::DevicesOf(DeviceSettings::FromText("LPT1=spool:" + dir.Path("file/P"))));
  keyboard.keys = {kEsc};
  EXPECT_EQ(printer.PrinterReadyTest(), kEsc);
  // The message is still on the row because this variant does not clear it after the key.
  EXPECT_EQ(TrimRight(video.RowText(25)), "Printer Problem [8]  Press [any key] to continue");
  EXPECT_EQ(video.CellAt(25, 1).attr, kAttrSysMenuMessageLine);

  // Printing anyway fails with the printer error.
  keyboard.keys = {K('t'), kEnter};
  EXPECT_EQ(printer.PrinterReadyTest(), kEnter);
  printer.set_place(5);
  try {
    // "T" only passed over the status test and the destination is still unavailable, so the first
    // write throws with the place set above.
    printer.PrintLine("x");
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.error, kErrDeviceUnavailable);
    EXPECT_EQ(e.statement, 5);
  }
}

}  // namespace
}  // namespace orv
