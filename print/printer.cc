/*
 * Turns the control file's printer entries into port numbers and code bytes, and runs a print-out
 * on a PrinterDevice while prompting through a PrinterUi. Bytes go out through Send, which picks
 * the device of the port set at that moment and turns a write error into a PrinterFailure carrying
 * place_; so the place must be set before the bytes are sent. A print-out opens with
 * PrinterReadyTest and closes with EndJob or AbandonJob, which walk the devices opened so far.
 * Those sit in devices_, filled on first use.
 */
#include "print/printer.h"

#include <cmath>

#include "formats/text.h"

namespace orv {

std::string ReportHeading(std::string_view text) { return CenterText(text, kReportColumns); }

std::string RulerLine() { return std::string(kReportColumns, '='); }

// --- Settings --------------------------------------------------------------

PrinterSettings PrinterSettings::FromControlFile(const ControlFile& control) {
  PrinterSettings s;
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string& line = control.Line(kFirstControlLine + entry - 1);
    switch (entry) {
      case 1:
        s.port = line;
        break;
      case 2:
        s.wide_code = line;
        break;
      case 3:
        s.start_code = line;
        break;
      case 4:
        s.eject_code = line;
        break;
      case 5:
        s.extra_code = line;
        break;
      case 6:
        s.extra_switch = line;
        break;
    }
  }
  return s;
}

void PrinterSettings::ToControlFile(ControlFile& control) const {
  for (int entry = 1; entry <= 6; ++entry)
    control.SetLine(kFirstControlLine + entry - 1, Entry(entry));
}

const std::string& PrinterSettings::Entry(int entry) const {
  // A reference is returned, so the empty answer has to outlive the call.
  static const std::string kNone;
  switch (entry) {
    case 1:
      return port;
    case 2:
      return wide_code;
    case 3:
      return start_code;
    case 4:
      return eject_code;
    case 5:
      return extra_code;
    case 6:
      return extra_switch;
    default:
      return kNone;
  }
}

int PrinterSettings::PortNumber() const {
  // Rounding comes before the range test: "2.4" gives port 2, while "4" falls back to 1.
  const double v = std::nearbyint(LeadingValue(port));
  return (v >= 1 && v <= 3) ? static_cast<int>(v) : 1;
}

bool PrinterSettings::SendsExtraCode() const { return TrimRight(extra_switch) == "Y"; }

std::string ControlCodeBytes(std::string_view code) {
  std::string rest(code);
  // The added colon closes the last piece, so the loop needs no special case: "27:15" becomes
  // "27:15:" and gives 27, then 15.
  rest += ':';
  std::string bytes;
  for (size_t colon = rest.find(':'); colon != std::string::npos; colon = rest.find(':')) {
    const double v = std::nearbyint(LeadingValue(std::string_view(rest).substr(0, colon)));
    // The range is tested on the double, since casting a value too large for the integer type is
    // undefined.
    if (v >= 0 && v <= 255) bytes += static_cast<char>(static_cast<uint8_t>(v));
    rest.erase(0, colon + 1);
  }
  return bytes;
}

// --- Printer errors --------------------------------------------------------

bool IsPrinterError(const PrinterVariant& variant, int error) {
  switch (error) {
    case kErrDeviceTimeout:
    case kErrDeviceFault:
    case kErrOutOfPaper:
    case kErrDeviceIo:
      return true;
    case kErrDeviceUnavailable:
      return variant.device_unavailable_is_fault;
    default:
      return false;
  }
}

std::string PrinterFaultMessage(const PrinterVariant& variant, int error, int location) {
  // PrintNumber sets a blank on each side of these numbers, so 25 and 310 come out with two blanks
  // between them.
  return std::string(variant.fault_before) + PrintNumber(error) + PrintNumber(location) +
         std::string(variant.fault_after);
}

// --- The printer -------------------------------------------------------------

namespace {

constexpr Key kEscKey = Key::Char(kEscChar);

bool IsChar(const Key& key, char c) {
  return !key.IsExtended() && key.ch == static_cast<uint8_t>(c);
}

}  // namespace

Printer::DeviceOpener Printer::DevicesOf(DeviceSettings devices) {
  return
      [devices = std::move(devices)](int lpt_number) { return OpenPrinter(lpt_number, devices); };
}

Printer::Printer(const PrinterVariant& variant, PrinterSettings settings, PrinterUi& ui,
                 DeviceOpener open)
    : variant_(variant), settings_(std::move(settings)), ui_(ui), open_(std::move(open)) {}

PrinterDevice& Printer::Device(int lpt_number) {
  if (lpt_number < 1 || lpt_number > 3) lpt_number = 1;
  auto& device = devices_[lpt_number - 1];
  if (device == nullptr) device = open_(lpt_number);
  // The fallback is stored in the slot like an opened device, so later calls for this port find it
  // there.
  if (device == nullptr) device = OpenPrinter(0, DeviceSettings{});  // always unavailable
  return *device;
}

uint8_t Printer::ReadPrinterStatus(int port_index) {
  // Device would turn a bad index into port 1 and so report the status of another printer.
  if (port_index < 0 || port_index > 2) return kPrinterUnavailable;
  return Device(port_index + 1).Status();
}

Key Printer::WaitKey() {
  Key key = ui_.WaitKey();
  if (key.ch >= 'a' && key.ch <= 'z') key.ch = static_cast<uint8_t>(key.ch - 'a' + 'A');
  return key;
}

Key Printer::PrinterReadyTest(PageState* page) {
  AbandonJob();
  for (;;) {
    // Port and status are read afresh in each round, so a printer put right meanwhile passes after
    // the next key.
    const uint8_t status = ReadPrinterStatus(settings_.PortNumber() - 1);
    if (status == kPrinterReady) break;
    ui_.ClearMessageLine();
    ui_.Write(std::string(variant_.not_ready_before) + NumberText(status) +
              std::string(variant_.not_ready_after));
    const Key key = WaitKey();
    if (variant_.not_ready_cleared) ui_.ClearMessageLine();
    // "T" goes on to the begin prompt without another status read; Esc skips that prompt and
    // returns at once.
    if (IsChar(key, 'T')) break;
    if (key == kEscKey) return key;
  }

  ui_.ClearMessageLine();
  ui_.Write(variant_.begin_prompt);
  const Key key = WaitKey();
  ui_.ClearMessageLine();
  if (!variant_.begin_starts_page || key == kEscKey) return key;

  SetReportWidth(kReportWidth);
  if (page != nullptr) *page = PageState{};
  ui_.Write("* Printing *", kAttrPrinting);
  return key;
}

void Printer::Send(std::string_view bytes) {
  if (const int error = PortDevice().Write(bytes); error != 0) throw PrinterFailure(place_, error);
}

void Printer::SendPrinterCode(int entry) {
  // Entries 1 and 6 are the port and the switch. Without this check a port of "1" would go out as
  // a byte 1.
  if (entry < kWidePrintCode || entry > kExtraCode) return;
  Send(ControlCodeBytes(settings_.Entry(entry)));
}

void Printer::SetReportWidth(int width) { PortDevice().SetWidth(width); }

void Printer::Print(std::string_view text) { Send(text); }

void Printer::PrintLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Send(line);
}

void Printer::PrintLetterLine(const LetterPrintOptions& options, std::string_view text) {
  // Columns count from 1, so tab_right 6 gives five blanks. The test precedes the cast because a
  // negative value would become a huge size.
  std::string line(options.tab_right > 1 ? static_cast<size_t>(options.tab_right - 1) : 0, ' ');
  line += text;
  PrintLine(line);
}

void Printer::PageBreak(const LetterPrintOptions& options, PageState& page) {
  // The eject goes out before the prompt, and the heading only after the key, so that it lands on
  // the newly mounted sheet.
  SendPrinterCode(kEjectCode);
  if (options.single_sheet) {
    ui_.ClearMessageLine();
    ui_.Write("Mount new page...press any key");
    WaitKey();
  }
  PrintLine(std::string(59, ' ') + "Page" + PrintNumber(page.page_number));
  PrintLine(" ");
  // The two heading lines just printed are not counted.
  page.line_count = 0;
  ++page.page_number;
}

bool Printer::CheckHalt(std::string_view prompt) {
  // Keys are taken up to the first Esc. The next key is the answer even if it was typed ahead, and
  // keys behind it stay waiting.
  while (const std::optional<Key> waiting = ui_.PollKey()) {
    if (*waiting != kEscKey) continue;
    ui_.ClearMessageLine();
    ui_.Write(prompt);
    return IsChar(WaitKey(), 'Y');
  }
  return false;
}

// Each key changes `options` directly and the rows are drawn again, so Esc keeps the changes made
// before it.
Key Printer::LetterOptionsScreen(LetterPrintOptions& options) {
  constexpr int kMaxTabRight = 32767;  // the largest 16-bit column
  auto yes_no = [](bool on) { return on ? "YES" : "NO "; };
  for (;;) {
    ui_.Locate(24, 1, false);
    ui_.Write(std::string(79, ' '), kAttrOptionLabel);
    ui_.Locate(24, 1, false);
    ui_.Write(variant_.tab_right_label, kAttrOptionLabel);
    ui_.Write(PrintNumber(options.tab_right), kAttrOptionValue);
    ui_.Write("  Single Sheet: ", kAttrOptionLabel);
    ui_.Write(yes_no(options.single_sheet), kAttrOptionValue);
    ui_.Write("  Letterhead: ", kAttrOptionLabel);
    ui_.Write(yes_no(options.letterhead), kAttrOptionValue);

    ui_.ClearMessageLine();
    ui_.Write("[Enter]=Print  [Esc]=Abort  [0,1-9]=Tab Right  [S]=Single Sheet  [L]=Letterhead",
              kAttrOptionPrompt);
    const Key key = WaitKey();
    if (key == kEscKey || IsChar(key, kEnterChar)) return key;
    if (IsChar(key, '0')) {
      options.tab_right = 1;
    } else if (!key.IsExtended() && key.ch >= '1' && key.ch <= '9') {
      // Digits add to the column: from 1, pressing 5 twice gives 11.
      options.tab_right = std::min(options.tab_right + (key.ch - '0'), kMaxTabRight);
    } else if (IsChar(key, 'S')) {
      options.single_sheet = !options.single_sheet;
    } else if (IsChar(key, 'L')) {
      options.letterhead = !options.letterhead;
      options.body_lines =
          options.letterhead ? variant_.letterhead_body_lines : LetterPrintOptions::kBodyLines;
    }
  }
}

std::string PrintedJobNotice(const std::vector<PrintedJob>& jobs) {
  std::string notice;
  for (const PrintedJob& job : jobs) {
    // Skipped before the separator is chosen, so a job without a place leaves no stray "; ".
    if (job.where.empty()) continue;
    notice += notice.empty() ? "" : "; ";
    notice += (job.to_command ? "Printed by: " : "Printed: ") + job.where;
  }
  return notice;
}

void Printer::EndJob() {
  int first_error = 0;
  std::vector<PrintedJob> printed;
  for (auto& device : devices_) {
    if (device == nullptr) continue;
    // Only the first error is kept and thrown after the loop; throwing here would leave the jobs
    // of later devices open.
    if (const int error = device->EndJob(); error != 0 && first_error == 0) first_error = error;
    printed.push_back(device->LastJob());
  }
  if (first_error != 0) throw PrinterFailure(place_, first_error);
  ui_.JobEnded(PrintedJobNotice(printed));
}

void Printer::AbandonJob() noexcept {
  for (auto& device : devices_) {
    // The result is dropped because this also runs in PrintoutScope's destructor, possibly while
    // an exception is under way.
    if (device != nullptr) device->EndJob();
  }
}

Key Printer::ReportFault(int error, int location) {
  AbandonJob();
  ui_.ClearMessageLine();
  ui_.Write(PrinterFaultMessage(variant_, error, location));
  return WaitKey();
}

}  // namespace orv
