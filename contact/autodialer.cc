#include "contact/autodialer.h"

#include <optional>

#include "calling/attempts.h"
#include "calling/dialcheck.h"
#include "client/clientrecord.h"
#include "contact/calllists.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "platform/programstart.h"
#include "platform/serial.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr int kStatementAutodialFile = 105;  // the start-up step that reads AUTODIAL.DAT
constexpr int kClassAny = 1;
constexpr int kClassDigits = 2;
// What dialling takes before the user is told to pick up the telephone.
constexpr int64_t kDialMs = 4500;
// The longest the sending step takes in the modem's echo and answers.
constexpr int kSendDrainMs = 3000;

std::string AutodialPath(ContactContext& ctx) {
  return ctx.config.files.PathOf(FilesTable::kSetup, "AUTODIAL.DAT");
}

// The port setting as a COM number, or 0 when it names none.
int PortNumber(const std::string& setting) {
  const std::string t = Trim(setting);
  if (t.size() != 1 || t[0] < '1' || t[0] > '9') return 0;
  return t[0] - '0';
}

// How the dial string went out.
enum class Sent { kDialled, kHungUp, kFailed };

void Fail(ContactContext& ctx, const std::string& message) { ctx.line.Notice(message); }

Sent SendToModem(ContactContext& ctx, SerialPort& port, const std::string& dial) {
  const std::string& setting = ctx.autodial[kDialPort];
  const int number = PortNumber(setting);
  const std::string device = number > 0 ? ctx.devices.SerialPort(number) : std::string();
  const std::string why = number > 0 ? port.Open(device) : "no such port";
  if (!why.empty()) {
    // The device and the reason when both fit before the key prompt, else
    // the reason alone.
    std::string detail = device.empty() ? why : device + ": " + why;
    if (detail.size() > 32) detail = why.substr(0, 32);
    Fail(ctx, "Can't Open Com" + setting + " -- " + detail + "  ");
    return Sent::kFailed;
  }
  if (!port.WriteLine(dial)) {
    port.Close(0);
    Fail(ctx, "Can't Open Com" + setting + " -- " + (device + ": no answer").substr(0, 32) + "  ");
    return Sent::kFailed;
  }
  // The modem echoes the command and answers it: what waits is read and
  // dropped, for a bounded time, so that the sending ends. Esc hangs up.
  const int64_t start = ctx.clock.MillisecondsOfDay();
  for (;;) {
    if (auto k = ctx.keys.PollKey(); k && *k == Key::Char(kEscChar)) {
      ctx.keys.ReadKey();
      port.WriteLine("ATH");
      port.Close();
      return Sent::kHungUp;
    }
    if (!port.CharactersWaiting()) break;
    port.TakeWaiting(100);
    const int64_t now = ctx.clock.MillisecondsOfDay();
    if (now < start || now - start >= kSendDrainMs) break;
    ctx.clock.Pause(20);
  }
  return Sent::kDialled;
}

Sent SendToDialler(ContactContext& ctx, const std::string& dial) {
  std::string refused;
  const std::optional<std::string> command = ctx.devices.Dialler(&refused);
  if (!refused.empty()) {
    ctx.line.LongNotice("Can't dial -- " + refused);
    return Sent::kFailed;
  }
  if (!command) {
    Fail(ctx, "No dialling command (DIALER= in ORVADEV.DAT) -- ");
    return Sent::kFailed;
  }
  const std::string why = StartDialler(*command, dial);
  if (!why.empty()) {
    Fail(ctx, "Can't dial -- " + why.substr(0, 36) + "  ");
    return Sent::kFailed;
  }
  return Sent::kDialled;
}

// Dialling `number`: the area code question, the dial mode, the dial
// string sent, the wait, the hang-up. True when the call is to begin.
bool Dial(ContactContext& ctx, std::string number) {
  const AutodialSettings& s = ctx.autodial;
  const std::string chosen = number;  // as on file, before an area code is dropped
  const std::string head = number.substr(0, 3);
  // An empty area-code setting names no area code: it never asks.
  const auto ignored = [&head](const std::string& area) { return !area.empty() && head == area; };
  if (ignored(s[kDialAreaCode1]) || ignored(s[kDialAreaCode2])) {
    if (ctx.line.Ask("Use the Areacode (Y/N)? ") != Key::Char('Y')) {
      number = TrimRight(number.size() > 3 ? number.substr(3) : "");
    }
  }
  if (CountDigits(number) < 8) ctx.dial_mode = 1;
  const std::string dial = DialString(s, ctx.dial_mode, number);
  if (!IsDialString(dial, s[kDialAtCodes])) {
    Fail(ctx, "Can't dial -- not a telephone number: " + number.substr(0, 12) + "  ");
    return false;
  }
  // Checked at the moment of dialling: another station may have listed
  // the number since this client was shown.
  if (const std::string refused =
          calling::DialRefusal(*ctx.rm, ctx.config.client_file_path, ctx.file->record(), number);
      !refused.empty()) {
    Fail(ctx, refused + "  ");
    return false;
  }
  // And the client's hours, in its own time, at the same moment.
  std::optional<DateTime> callable;
  if (const std::string outside = HoursRefusal(ctx, &callable); !outside.empty()) {
    ctx.line.LongNotice("Can't dial -- " + outside + " -- callable " + CallableWhen(ctx, callable) +
                        "  ");
    return false;
  }
  // The call counts against the limits as it is dialled: a number marked
  // bad, or a client or number at its limits, is not dialled.
  const calling::AttemptCheck claim = calling::ClaimDialledAttempt(
      *ctx.rm, ctx.config.client_file_path, ctx.file->record(), chosen, ctx.clock.Now());
  if (!claim.ok()) {
    // A number marked bad: the client's next number is named instead.
    const calling::AttemptCheck next =
        claim.reason == calling::AttemptCheck::Reason::kBadNumbers && claim.phone >= 0
            ? calling::AttemptRefusal(*ctx.rm, ctx.config.client_file_path, ctx.file->record(),
                                      ctx.clock.Now())
            : calling::AttemptCheck{.refusal = "no next number"};
    Fail(ctx, next.ok() && next.phone >= 0
                  ? "Phone" + std::to_string(claim.phone + 1) + " marked bad -- dial Phone" +
                        std::to_string(next.phone + 1) + "  "
                  : claim.refusal + "  ");
    return false;
  }
  ctx.call.attempt_counted = true;
  ctx.call.attempt_phone = claim.phone;
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage("Dialing... " + dial);

  const bool modem = ctx.Switch(kSwitchDialMethod) != "T";
  const int64_t start = ctx.clock.MillisecondsOfDay();
  SerialPort port;
  const Sent sent = modem ? SendToModem(ctx, port, dial) : SendToDialler(ctx, dial);
  if (sent == Sent::kFailed) return false;
  if (sent == Sent::kHungUp) {
    ctx.line.ClearMessageLine();
    return false;
  }
  WaitOnTimer(ctx.clock, start, kDialMs);
  ctx.line.Say("Pick up the Phone----Press <any key> once dialing is complete");
  ctx.keys.ReadKey();
  if (modem) {
    port.WriteLine("ATH");
    port.Close();
  }
  ctx.line.ClearMessageLine();
  return true;
}

// The six questions; Esc at the first changes nothing, at a later one
// keeps that value. False when nothing was changed.
bool Configure(ContactContext& ctx) {
  struct Question {
    const char* prompt;
    AutodialLine line;
    int width;
    int cls;
  };
  static constexpr Question kQuestions[] = {
      {"AT Codes: ", kDialAtCodes, 60, kClassAny},
      {"LDS Codes/Numbers before Phone #: ", kDialBefore, 19, kClassAny},
      {"Area code to ignore (1): ", kDialAreaCode1, 3, kClassAny},
      {"Area code to ignore (2): ", kDialAreaCode2, 3, kClassAny},
      {"Which Com Port (1,2 or 3): ", kDialPort, 1, kClassDigits},
      {"LDS Codes/Numbers after Phone #: ", kDialAfter, 19, kClassAny},
  };
  AutodialSettings values = ctx.autodial;
  for (const Question& q : kQuestions) {
    ctx.line.Say(q.prompt);
    const int column = static_cast<int>(std::string_view(q.prompt).size()) + 1;
    std::optional<std::string> answer =
        EditOnMessageLine(ctx.station, column, q.width, q.cls, values[q.line]);
    if (!answer) {
      if (q.line == kDialAtCodes) return false;
      continue;
    }
    values[q.line] = TrimRight(*answer);
  }
  ctx.line.ClearMessageLine();
  if (!WriteTextLines(AutodialPath(ctx), {values.begin(), values.end()})) {
    ctx.line.Notice("AUTODIAL.DAT could not be written -- ");
  }
  ctx.autodial = values;
  return true;
}

}  // namespace

AutodialSettings DefaultAutodialSettings() { return {"AT M2 DT", "000", "000", "1", "", ""}; }

AutodialSettings LoadAutodialFile(const std::string& path) {
  const AutodialSettings defaults = DefaultAutodialSettings();
  if (!FileExists(path) && !WriteTextLines(path, {defaults.begin(), defaults.end()})) {
    throw RunError(kStatementAutodialFile, 75, "cannot create " + path);
  }
  const auto lines = ReadTextLines(path);
  if (!lines) throw RunError(kStatementAutodialFile, 75, "cannot read " + path);
  AutodialSettings s = defaults;
  for (size_t i = 0; i < s.size() && i < lines->size(); ++i) s[i] = (*lines)[i];
  return s;
}

const char* DialModeName(int mode) {
  switch (mode) {
    case 1:
      return "Local";
    case 3:
      return "1+";
    default:
      return "LDS";
  }
}

std::string DialString(const AutodialSettings& s, int mode, const std::string& number) {
  switch (mode) {
    case 1:
      return s[kDialAtCodes] + number + ";";
    case 3:
      return s[kDialAtCodes] + " 1 " + number + ";";
    default:
      return s[kDialAtCodes] + s[kDialBefore] + number + s[kDialAfter] + ";";
  }
}

bool IsDialString(std::string_view dial, std::string_view at_codes) {
  if (dial.starts_with(at_codes)) dial.remove_prefix(at_codes.size());
  return dial.find_first_not_of("0123456789 +-(),;*#WPTwpt") == std::string_view::npos;
}

int CountDigits(const std::string& number) {
  int n = 0;
  for (char c : number) n += c >= '0' && c <= '9';
  return n;
}

bool Autodial(ContactContext& ctx) {
  // The autodialer speaks in the highlight colour until it ends.
  struct Colour {
    ContactContext& ctx;
    explicit Colour(ContactContext& c) : ctx(c) {
      ctx.kit.set_message_attribute(ctx.highlight_colour);
    }
    ~Colour() { ctx.kit.set_message_attribute(ctx.data_colour); }
  } colour(ctx);
  static constexpr int kPhoneFields[] = {field::kPhone1, 6, 10};
  for (;;) {
    ctx.line.ClearMessageLine();
    ctx.line.Show(std::string("AUTODIAL: C=Configure 1=Phone1 2=Phone2 3=Phone3 E=Enter Number "
                              "D=Dial(") +
                      DialModeName(ctx.dial_mode) + ")",
                  ctx.highlight_colour);
    const Key k = UpperKey(ctx.keys.ReadKey());
    if (k == Key::Char(kEscChar)) {
      ctx.line.ClearMessageLine();
      return false;
    }
    if (k.IsExtended()) continue;
    switch (k.ch) {
      case 'E': {
        const std::string question = "Enter Phone number: ";
        ctx.line.Say(question);
        const std::optional<std::string> typed = EditOnMessageLine(
            ctx.station, static_cast<int>(question.size()) + 1, 12, kClassDigits, "");
        if (!typed) {
          ctx.line.ClearMessageLine();
          return false;
        }
        return Dial(ctx, TrimRight(*typed));
      }
      case 'C':
        Configure(ctx);
        break;
      case 'D':
        ctx.dial_mode = ctx.dial_mode % 3 + 1;
        break;
      case '1':
      case '2':
      case '3':
        return Dial(ctx, TrimRight(GetField(ctx.file->record(), kPhoneFields[k.ch - '1'])));
      default:
        break;
    }
  }
}

}  // namespace orv
