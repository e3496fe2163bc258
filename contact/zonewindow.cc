/*
 * Shows the zone a client is called in and lets the user type or clear one. Each pass of the key
 * loop looks the zone up again and redraws the whole window before it waits for a key, so a write
 * shows its effect on the next pass. Typing and clearing end in the same write, where an empty
 * zone name means clear. Esc alone leaves the loop.
 */
#include "contact/zonewindow.h"

#include "calling/callinghours.h"
#include "formats/text.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr uint8_t kAttrText = 0x1F;
// The window's place (1-based) and its inside width.
constexpr int kTop = 8;
constexpr int kLeft = 9;
// Two border rows around text rows 1 to 8. Draw places the bottom border by this count and
// ClientZoneWindow keeps that many screen rows, so a new text row needs a larger value.
constexpr int kRows = 10;
constexpr int kInner = 60;
constexpr int kLabelWidth = 15;
constexpr int kAnswerClass = 3;  // any printable character
constexpr int kAnswerWidth = 32;

class ZoneWindow {
 public:
  explicit ZoneWindow(ContactContext& ctx)
      : ctx_(ctx),
        client_(ctx.file->record()),
        account_(Trim(GetField(client_, field::kAccountKey))) {}

  void Run() {
    for (;;) {
      Draw();
      const Key k = UpperKey(ctx_.keys.ReadKey());
      if (k == Key::Char(kEscChar)) return;
      if (k == Key::Char('T')) {
        TypeZone();
      } else if (k == Key::Char('C')) {
        Write("", "The typed zone is cleared");
      }
    }
  }

 private:
  // Border, blank, 60 cells, blank, border: 64 columns, the same width as the top and bottom
  // lines.
  void Row(int n, const std::string& text) {
    ctx_.kit.WriteAt("\xB3 " + FitWidth(text, kInner) + " \xB3", kTop + n, kLeft, kAttrText);
  }
  static std::string Labelled(const char* label, const std::string& value) {
    return PadRight(label, kLabelWidth) + value;
  }

  void Draw() {
    std::string typed;
    const calling::ClientZone zone =
        calling::ZoneOfClient(*ctx_.rm, ctx_.config.client_file_path, client_, &typed);
    const std::string clock =
        calling::ClientClock(*ctx_.rm, ctx_.config.client_file_path, client_, ctx_.clock.Now());
    std::string top(kInner + 4, '\xC4');
    top.front() = '\xDA';
    top.back() = '\xBF';
    const std::string title =
        " Time Zone: " + Trim(GetField(client_, field::kName)) + " (" + account_ + ") ";
    // At most 60 characters go in from the third cell on, so a long client name cannot overwrite
    // the corners.
    top.replace(2, std::min(title.size(), top.size() - 4), title.substr(0, top.size() - 4));
    ctx_.kit.WriteAt(top, kTop, kLeft, kAttrText);
    // An unsure zone names every candidate: two rows for them.
    std::vector<std::string> zones = WrapWords(zone.Describe(), kInner - kLabelWidth);
    // Gives exactly two entries: a one-line description gets an empty second row, and wrapped
    // lines past the second are dropped.
    zones.resize(2);
    Row(1, Labelled("Zone in use:", zones[0]));
    Row(2, Labelled("", zones[1]));
    Row(3, Labelled("Found:", calling::ZoneSourceText(zone.source)));
    Row(4, Labelled("Typed zone:", typed.empty() ? "(none)" : typed));
    Row(5, Labelled("Client's time:",
                    clock.empty() ? "(no calling hours set)" : clock.substr(0, clock.find(' '))));
    Row(6, "");
    Row(7, "T Type a zone   C Clear the typed zone   Esc Back");
    Row(8, "");
    std::string bottom(kInner + 4, '\xC4');
    bottom.front() = '\xC0';
    bottom.back() = '\xD9';
    ctx_.kit.WriteAt(bottom, kTop + kRows - 1, kLeft, kAttrText);
    ctx_.video.SetCursorVisible(false);
  }

  void TypeZone() {
    const std::optional<std::string> answer =
        AskLine(ctx_.station, "Time zone (such as America/Chicago): ", kAnswerWidth, kAnswerClass);
    ctx_.line.ClearMessageLine();
    // Leaving the question or giving a blank answer keeps the typed zone as it is; only C clears
    // it.
    if (!answer || Trim(*answer).empty()) return;
    const std::string zone = calling::TzdataZoneName(*answer);
    if (zone.empty()) {
      ctx_.kit.ErrorTone();
      ctx_.line.Say(FitWidth(calling::ZoneNameProblem(*answer), kScreenCols - 1));
      return;
    }
    Write(zone, "The zone " + zone + " is typed for the client");
  }

  void Write(const std::string& zone, const std::string& done) {
    const int st = calling::TypeClientZone(*ctx_.rm, ctx_.config.client_file_path, client_, zone);
    if (st != rm::kOk) {
      ctx_.line.Say("The zone cannot be written: status " + std::to_string(st));
      return;
    }
    ctx_.line.Say(done);
  }

  ContactContext& ctx_;
  // Must stay declared before account_, whose initializer reads it.
  const std::string client_;
  const std::string account_;
};

}  // namespace

void ClientZoneWindow(ContactContext& ctx) {
  if (!ctx.rm || !ctx.file) return;
  KeptCells kept(ctx.video, kTop, kTop + kRows - 1, kLeft, kLeft + kInner + 3);
  ZoneWindow(ctx).Run();
  ctx.line.ClearMessageLine();
}

}  // namespace orv
