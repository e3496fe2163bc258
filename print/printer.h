#pragma once
// The printing helpers every print-out of both programs is built from: the
// printer settings of the control file, the control-code strings, the
// printer-ready test with its prompts, the report width, the page break of
// letters, the halt check between printed records, the letter print
// options screen and the printer error trap's message.
//
// Text goes to the printer of the configured port (LPT1 to LPT3) through
// its PrinterDevice (platform/printer.h). A print-out is one print job: it
// begins with PrinterReadyTest (which ends any job still running) and ends
// with EndJob after its last eject code. A failed printer operation throws
// RunError with the printer error number (24, 25, 27, 57, 68) and the
// place the caller set with set_place (a PrinterFailure), for the
// program's error handler;
// the handler calls ReportFault, which abandons the job and shows the
// printer fault message.
//
// Everything the helpers show goes through a PrinterUi, so they never know
// the screen they run on; PrinterUiOver pairs it with the screen kit.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/config.h"
#include "formats/errors.h"
#include "platform/devices.h"
#include "platform/key.h"
#include "platform/printer.h"

namespace orv {

// --- Report layout -----------------------------------------------------------

// Wide reports print 131 columns at a printer line width of 132; client
// information forms print at 80.
inline constexpr int kReportWidth = 132;
inline constexpr int kReportColumns = 131;
inline constexpr int kFormWidth = 80;

// `text` centred in the 131 report columns (CenterText).
std::string ReportHeading(std::string_view text);
// 131 "=".
std::string RulerLine();

// --- Settings --------------------------------------------------------------

// The six printer entries, control lines 62 to 67.
struct PrinterSettings {
  static constexpr int kFirstControlLine = 62;

  std::string port;          // 1: "1", "2" or "3"
  std::string wide_code;     // 2: sent after the width is set to 132
  std::string start_code;    // 3: sent before a report, letter run or form
  std::string eject_code;    // 4: every page break and the end of every print-out
  std::string extra_code;    // 5: before letters and labels when entry 6 is "Y"
  std::string extra_switch;  // 6: "Y" sends entry 5

  static PrinterSettings FromControlFile(const ControlFile& control);
  // Writes the six entries into lines 62 to 67.
  void ToControlFile(ControlFile& control) const;

  // Entry 1 to 6; "" for any other number.
  const std::string& Entry(int entry) const;
  // The port entry as a number 1 to 3. Anything else (empty, "0", "4",
  // text) is port 1: an unset port must not leave the station without a
  // printer.
  int PortNumber() const;
  // Entry 6 is "Y" (trailing blanks aside).
  bool SendsExtraCode() const;
};

// Entry numbers of the control-code strings, for SendPrinterCode.
inline constexpr int kWidePrintCode = 2;
inline constexpr int kStartCode = 3;
inline constexpr int kEjectCode = 4;
inline constexpr int kExtraCode = 5;

// The bytes of a control-code string: decimal values separated by ":",
// each the leading number of its piece (empty or not a number: 0), rounded
// to the nearest integer (halves to even), one byte each, nothing after.
// An empty string gives one byte 0, a string ending in ":" an extra 0. A
// value outside 0 to 255 stands for no byte at all and is left out.
std::string ControlCodeBytes(std::string_view code);

// Held in memory for the program's run; never stored.
struct LetterPrintOptions {
  static constexpr int kBodyLines = 57;

  int tab_right = 1;  // column at which every letter line starts
  bool single_sheet = false;
  bool letterhead = false;
  int body_lines = kBodyLines;  // lines of a letter page before the page break
};

// The caller's place on the printed page.
struct PageState {
  int line_count = 0;
  int page_number = 1;
};

// --- The programs' variants ----------------------------------------------------

// Where the printing of the two programs differs. A program passes its
// variant to its Printer.
struct PrinterVariant {
  int letterhead_body_lines;         // body lines of a letter page with letterhead
  bool device_unavailable_is_fault;  // error 68 is one the printer error trap reports
  // The trap's message: `fault_before`, code and location in the print
  // convention, `fault_after`.
  std::string_view fault_before;
  std::string_view fault_after;
  // The ready test's message: `not_ready_before`, the status byte,
  // `not_ready_after`; cleared after its key when `not_ready_cleared`.
  std::string_view not_ready_before;
  std::string_view not_ready_after;
  bool not_ready_cleared;
  std::string_view begin_prompt;  // the question before a print-out begins
  // The key that begins a print-out also sets the report width, starts a
  // new page and shows "* Printing *".
  bool begin_starts_page;
  std::string_view tab_right_label;  // the first option of the letter options screen
};
inline constexpr PrinterVariant kContactManagerPrinter = {
    .letterhead_body_lines = 47,
    .device_unavailable_is_fault = true,
    .fault_before = "Printer Fault--(",
    .fault_after = ")--Press <anykey> to continue ",
    .not_ready_before = "Printer Problem!! [",
    .not_ready_after = "]  Press <anykey> to continue ",
    .not_ready_cleared = true,
    .begin_prompt = "Press <enter> to begin  <Esc> to abort ",
    .begin_starts_page = true,
    .tab_right_label = "Spaces to Tab Right: "};
inline constexpr PrinterVariant kSystemMenuPrinter = {
    .letterhead_body_lines = 48,
    .device_unavailable_is_fault = false,
    .fault_before = "Problem with the printer [",
    .fault_after = "]--Press Enter",
    .not_ready_before = "Printer Problem [",
    .not_ready_after = "]  Press [any key] to continue",
    .not_ready_cleared = false,
    .begin_prompt = "Press any key to begin printing  or Esc to Abort ",
    .begin_starts_page = false,
    .tab_right_label = "Space to Move Right: "};

// --- Printer errors -----------------------------------------------------------

// What a Printer throws when the printer fails: the printer error number
// and the place the print-out had set. A RunError, so a handler that knows
// nothing of printers still reports it.
struct PrinterFailure : RunError {
  PrinterFailure(int place, int error_number) : RunError(place, error_number, "printer error") {}
};

// True when `error` is one the program's printer error trap reports: 24,
// 25, 27 and 57 in both programs, 68 where the variant says so.
bool IsPrinterError(const PrinterVariant& variant, int error);

// The trap's message, code and location in the print convention:
// contact manager "Printer Fault--( 25  310 )--Press <anykey> to continue ",
// system menu "Problem with the printer [ 25  310 ]--Press Enter".
std::string PrinterFaultMessage(const PrinterVariant& variant, int error, int location);

// --- What the helpers show ------------------------------------------------------

class PrinterUi {
 public:
  // The colour of the message line.
  static constexpr int kMessageColour = -1;

  virtual ~PrinterUi() = default;
  // 80 blanks on row 25 in the message-line colour, then the visible
  // cursor at row 25, column 1.
  virtual void ClearMessageLine() = 0;
  // Writes `text` at the cursor in attribute `attr` (kMessageColour: the
  // message line's) and moves the cursor behind it.
  virtual void Write(std::string_view text, int attr = kMessageColour) = 0;
  // Cursor to (row, column), shown or hidden.
  virtual void Locate(int row, int column, bool visible) = 0;
  // Waits for one keystroke.
  virtual Key WaitKey() = 0;
  // A keystroke already waiting, taken; nullopt when none is.
  virtual std::optional<Key> PollKey() = 0;
  // A print-out's job has ended well: the message line is cleared, and a
  // message the print-out left to be seen (the file boundary its walk
  // met) goes with it; then `notice`, unless empty, stands there and stays
  // in sight until the next key, even when the screen behind is drawn
  // again.
  virtual void JobEnded(std::string_view notice) = 0;
};

// What the message line says when a print job has ended: where it went
// ("Printed: PRINT/LPT1-20261222-100500-0001.PRN", "Printed by: lp -o
// raw"); the places of several printers one after another; "" for none.
std::string PrintedJobNotice(const std::vector<PrintedJob>& jobs);

// A PrinterUi over an object of type Prompts with the same five calls, made
// and held inside it (ui/screenprinterui's ScreenPrinterUi, over the screen
// kit, is the programs' one). The printing rooms never see the screen: the
// program pairs the two.
template <class Prompts>
class PrinterUiOver final : public PrinterUi {
 public:
  template <class... Args>
  explicit PrinterUiOver(Args&&... args) : prompts_(std::forward<Args>(args)...) {}
  void ClearMessageLine() override { prompts_.ClearMessageLine(); }
  void Write(std::string_view text, int attr = kMessageColour) override {
    prompts_.Write(text, attr);
  }
  void Locate(int row, int column, bool visible) override { prompts_.Locate(row, column, visible); }
  Key WaitKey() override { return prompts_.WaitKey(); }
  std::optional<Key> PollKey() override { return prompts_.PollKey(); }
  void JobEnded(std::string_view notice) override { prompts_.JobEnded(notice); }

 private:
  Prompts prompts_;
};

// --- The printer --------------------------------------------------------------

// Attributes of the helpers' texts.
inline constexpr uint8_t kAttrPrinting = 0x8F;      // "* Printing *": blinking bright white
inline constexpr uint8_t kAttrOptionLabel = 0x07;   // letter options: labels
inline constexpr uint8_t kAttrOptionValue = 0x0C;   // letter options: values (light red)
inline constexpr uint8_t kAttrOptionPrompt = 0x0F;  // letter options: the key line

// CheckHalt prompts.
inline constexpr std::string_view kHaltReportPrompt = "Halt Report (Y/N)";
inline constexpr std::string_view kHaltPrintingPrompt = "Halt Printing (Y/N)? ";

class Printer {
 public:
  // Opens the device of LPTn, n 1 to 3; never null.
  using DeviceOpener = std::function<std::unique_ptr<PrinterDevice>(int lpt_number)>;

  // The devices of the device settings (OpenPrinter).
  static DeviceOpener DevicesOf(DeviceSettings devices);

  // `ui` must outlive the printer. Devices are opened when first used and
  // kept for the printer's life; destroying the printer ends their jobs.
  Printer(const PrinterVariant& variant, PrinterSettings settings, PrinterUi& ui,
          DeviceOpener open);

  const PrinterVariant& variant() const { return variant_; }
  const PrinterSettings& settings() const { return settings_; }
  // New settings from the configuration screen.
  void set_settings(PrinterSettings settings) { settings_ = std::move(settings); }

  // The location a printer failure reports (the statement of the
  // print-out that runs); 0 until set.
  int place() const { return place_; }
  void set_place(int statement) { place_ = statement; }

  // The device of LPT`lpt_number` (1 to 3; anything else counts as 1), and
  // that of the configured port.
  PrinterDevice& Device(int lpt_number);
  PrinterDevice& PortDevice() { return Device(settings_.PortNumber()); }

  // The status byte of port index 0 to 2 (LPT1 to LPT3); 144 is ready.
  // Another index answers kPrinterUnavailable.
  uint8_t ReadPrinterStatus(int port_index);

  // Tests the configured port until it is ready, the user presses "T" (go
  // ahead anyway) or Esc, then asks to begin; returns the key pressed last,
  // upper-cased (Esc: the caller abandons the print-out). Ends any job
  // still running first. The contact manager's variant, when the user
  // begins, also sets the width to 132, resets `page` (when given) to line
  // 0 and page 1, and shows "* Printing *".
  Key PrinterReadyTest(PageState* page = nullptr);

  // Sends control-code string `entry` (2 to 5) of the settings; another
  // entry number sends nothing. Throws RunError on a printer failure.
  void SendPrinterCode(int entry);

  // Sets the line width of the configured port so that lines up to
  // `width` characters are not broken.
  void SetReportWidth(int width);

  // Sends `text` as it stands, or followed by CR LF. Throw RunError on a
  // printer failure.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = "");
  // A letter line: starts at the tab-right column.
  void PrintLetterLine(const LetterPrintOptions& options, std::string_view text);

  // The page break of letters: eject code; with single sheets "Mount new
  // page...press any key" and a key; "Page" at column 60 with the page
  // number; a line holding one blank; line count 0, page number + 1.
  void PageBreak(const LetterPrintOptions& options, PageState& page);

  // Called after every printed record: when a key is waiting and it is
  // Esc, shows `prompt` and waits for the answer; true when it is "Y" (the
  // print-out is to end). Other waiting keys are taken and ignored; no key
  // waiting returns false at once.
  bool CheckHalt(std::string_view prompt);

  // The letter print options screen on rows 24 and 25: digits move the
  // tab-right column ("0" back to 1), "S" and "L" switch single sheets and
  // letterhead; returns Enter (print) or Esc (abandon).
  Key LetterOptionsScreen(LetterPrintOptions& options);

  // Ends the print-out's job on every device used and has the message
  // line say where it went (PrinterUi::JobEnded). Throws RunError when the
  // end fails (a command destination that failed).
  void EndJob();
  // Ends the jobs and forgets any failure (the print-out is abandoned).
  void AbandonJob() noexcept;

  // The printer error trap: abandons the job, shows the fault message of
  // PrinterFaultMessage and waits for a key; returns it. The caller then
  // goes back to its main screen as its program's rules say.
  Key ReportFault(int error, int location);

 private:
  Key WaitKey();  // a key, a to z upper-cased
  void Send(std::string_view bytes);

  PrinterVariant variant_;
  PrinterSettings settings_;
  PrinterUi& ui_;
  DeviceOpener open_;
  std::unique_ptr<PrinterDevice> devices_[3];
  int place_ = 0;
};

// Ends the print-out's job when the scope is left by an exception or an
// early return, abandoning it (the error, if any, was already reported).
// Call Done() at the regular end to end the job and learn of its failure.
class PrintoutScope {
 public:
  explicit PrintoutScope(Printer& printer) : printer_(&printer) {}
  ~PrintoutScope() {
    if (printer_ != nullptr) printer_->AbandonJob();
  }
  PrintoutScope(const PrintoutScope&) = delete;
  PrintoutScope& operator=(const PrintoutScope&) = delete;
  // Ends the job now; throws RunError when that fails.
  void Done() {
    Printer* p = printer_;
    printer_ = nullptr;
    p->EndJob();
  }

 private:
  Printer* printer_;
};

}  // namespace orv
