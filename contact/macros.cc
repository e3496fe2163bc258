/*
 * Lets the user start, step through or stop a keystroke macro from the message line, and gives the
 * macro machine its way to talk there. InstallMacroScreen hands over callbacks for messages,
 * clearing, the hooks before a played key and the menu. MacroMenu changes mode and position only
 * after both questions are answered, then has the machine open the file. Both put the cursor back
 * where editing left it.
 */
#include "contact/macros.h"

#include <algorithm>
#include <memory>

#include "formats/text.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// The columns follow from the text widths: "Macro Name->" has 12 characters, so its answer starts
// at 32 + 12 = 44, and 20 cells later one blank remains before "Pos->" at 65.
constexpr int kMenuColumn = 32;
constexpr int kNameColumn = 44;  // behind "Macro Name->"
constexpr int kNameWidth = 20;
constexpr int kPosColumn = 65;
constexpr int kPosAnswerColumn = 70;  // behind "Pos->"
constexpr int kPosWidth = 6;
constexpr int kAnyCharacterClass = 3;
constexpr int kDigitsClass = 2;

// The cursor as the screen had it before the macro machine wrote on the
// message line, given back when the line is cleared, so that editing goes
// on where it was.
struct SavedCursor {
  bool saved = false;
  int row = 1;
  int column = 1;
  bool visible = false;

  void Save(const VideoBuffer& video) {
    // A second message before the clear must not save again, or the cursor's place on the message
    // line would replace the editing position.
    if (saved) return;
    saved = true;
    row = video.cursor_row();
    column = video.cursor_col();
    visible = video.cursor_visible();
  }
  void Restore(VideoBuffer& video) {
    if (!saved) return;
    saved = false;
    video.Locate(row, column, visible);
  }
};

}  // namespace

void MacroMenu(ContactContext& ctx) {
  MacroState& s = ctx.macros.state();
  VideoBuffer& video = ctx.video;
  // Taken before anything is written, since the menu moves the cursor.
  const int row = video.cursor_row(), column = video.cursor_col();
  const bool visible = video.cursor_visible();
  const auto leave = [&] {
    ctx.line.ClearMessageLine();
    video.Locate(row, column, visible);
  };
  const uint8_t attr = ctx.kit.message_attribute();

  ctx.line.Say("Macro=" + s.macro_name + "  Pos=" + PrintNumber(s.position - 1));
  ctx.kit.WriteAt("  <R>ecord  <P>lay  <Q>uit/Esc  <W>ait ", kMessageRow, kMenuColumn, attr);
  video.Locate(kMessageRow, kMenuColumn + 39, true);
  const Key k = UpperKey(ctx.keys.ReadKey());
  // The index found here also picks the mode below. Extended keys are ruled out first, so their
  // code is never read as a letter; Esc is not in the string and ends like Q, index 2.
  const size_t choice = k.IsExtended() ? std::string_view::npos
                                       : std::string_view("RPQW").find(static_cast<char>(k.ch));
  if (choice == std::string_view::npos || choice == 2) {
    ctx.macros.SwitchOff();
    leave();
    return;
  }
  // Must keep the order of "RPQW": W is index 3 and gives kStep. The entry at 2 only fills the
  // gap, as Q has already returned.
  constexpr MacroMode kModes[] = {MacroMode::kRecord, MacroMode::kPlay, MacroMode::kNormal,
                                  MacroMode::kStep};
  const MacroMode mode = kModes[choice];

  // Blanks columns 32 to 78, wiping the 39 characters of the menu before the questions appear.
  ctx.kit.WriteAt(std::string(47, ' '), kMessageRow, kMenuColumn, attr);
  ctx.kit.WriteAt("Macro Name->", kMessageRow, kMenuColumn, attr);
  std::optional<std::string> name;
  {
    CaseAsTyped as_typed(ctx.console);  // the name is a path: its case counts
    name = EditOnMessageLine(ctx.station, kNameColumn, kNameWidth, kAnyCharacterClass, "");
  }
  std::optional<std::string> pos;
  if (name) {
    ctx.kit.WriteAt("Pos->", kMessageRow, kPosColumn, attr);
    pos = EditOnMessageLine(ctx.station, kPosAnswerColumn, kPosWidth, kDigitsClass, "");
  }
  if (!name || !pos) {  // Esc: nothing is recorded or played
    ctx.macros.SwitchOff();
    leave();
    return;
  }
  // Set before OpenFile, once neither answer was given up with Esc.
  s.mode = mode;
  s.position = std::max(0LL, static_cast<long long>(LeadingValue(*pos)));
  // Cleared first because OpenFile may report there. A blank name means the macro already named in
  // the state.
  ctx.line.ClearMessageLine();
  // Says why and switches macros off when the name is refused or the file
  // cannot be opened.
  ctx.macros.OpenFile(Trim(*name).empty() ? s.macro_name : TrimRight(*name));
  leave();
}

void InstallMacroScreen(ContactContext& ctx) {
  // Shared by the say and clear callbacks, which outlive this function. They hold ctx by
  // reference, so it must outlive the macro machine's use of them.
  auto cursor = std::make_shared<SavedCursor>();
  ctx.macros.set_screen(MacroScreen{.say =
                                        [&ctx, cursor](std::string_view text) {
                                          cursor->Save(ctx.video);
                                          ctx.line.Say(text);
                                        },
                                    .clear =
                                        [&ctx, cursor] {
                                          ctx.line.ClearMessageLine();
                                          cursor->Restore(ctx.video);
                                        },
                                    .before_played_key = [&ctx] { ctx.console.RunPreWaitHooks(); },
                                    .menu = [&ctx] { MacroMenu(ctx); }});
}

}  // namespace orv
