/*
 * Shows script pages and the bulletin in the same pair of windows, a frame and a text window. The
 * viewer reads one page at a time from the script file, hands each key to ScriptPageKey, which
 * only decides, and then acts on the returned action. The script number and page live in the
 * context, so they last from one viewing to the next until ResetScriptPage or ChooseScript puts
 * the page back to 1.
 */
#include "contact/scriptview.h"

#include <string>

#include "contact/windows.h"
#include "formats/text.h"

namespace orv {
namespace {

constexpr int kFirstTextRow = 5;
constexpr int kTextColumn = 49;
constexpr uint8_t kTextAttr = 0x70;
constexpr uint8_t kTitleAttr = 0x0A;
constexpr int kTitleRow = 3;
constexpr int kScriptsTitleColumn = 58;
constexpr int kBulletinTitleColumn = 55;
constexpr int kPageRow = 21;
constexpr int kPageColumn = 49;
constexpr int kPageLabelWidth = 10;  // "Page: ", a page of up to two digits, blanks around it

constexpr std::string_view kViewerHelp =
    "PgUp=Forward   PgDn=Backward   HOME=start   END=End   ##=Goto Page   ESC=Exit";
constexpr std::string_view kChooseScriptPrompt = "Press a number 1 to 9 of desired script file: ";
constexpr std::string_view kBulletinPrompt = "[Esc] to exit ";
constexpr std::string_view kNoScriptList = "No Script File Found";

// `from` is the lowest digit taken: '1' keeps 0 out as a first digit, '0' admits it as a second.
bool IsDigit(Key k, char from) { return !k.IsExtended() && k.ch >= from && k.ch <= '9'; }

void ShowLines(ContactContext& ctx, const std::array<std::string, kScriptLines>& lines) {
  for (int i = 0; i < kScriptLines; ++i) {
    ctx.kit.WriteAt(FitWidth(lines[static_cast<size_t>(i)], kScriptLineWidth), kFirstTextRow + i,
                    kTextColumn, kTextAttr);
  }
}

std::array<std::string, kScriptLines> LinesOf(const ScriptPage& page) {
  std::array<std::string, kScriptLines> lines;
  for (int i = 1; i <= kScriptLines; ++i) lines[static_cast<size_t>(i - 1)] = page.Line(i);
  return lines;
}

std::string ScriptPath(const ContactContext& ctx) {
  return ctx.config.files.PathOf(FilesTable::kScripts, ScriptFileName(ctx.script_number));
}

// The script file as the files table names it (drive, path, name).
std::string ScriptFileShownName(const ContactContext& ctx) {
  const FilesTable& f = ctx.config.files;
  return f.Drive(FilesTable::kScripts) + f.Path(FilesTable::kScripts) +
         ScriptFileName(ctx.script_number);
}

// Tab, or Y to the bad-file question: another script, from page 1.
void ChooseScript(ContactContext& ctx) {
  for (;;) {
    const Key k = ctx.line.Ask(kChooseScriptPrompt);
    // Esc keeps the present script but still ends at page 1, like a new choice.
    if (k == Key::Char(kEscChar)) break;
    if (IsDigit(k, '1')) {
      ctx.script_number = k.ch - '0';
      break;
    }
  }
  ctx.line.ClearMessageLine();
  ctx.script_page = 1;
}

}  // namespace

// Decides what a key does without touching screen or context; its one outside effect is a possible
// read through second_key. Answer keys are tried before the paging keys and digits, so a page that
// uses 1 as an answer goes to its target and does not start a page number.
ScriptKeyResult ScriptPageKey(const ScriptPage& page, int current, Key key,
                              const std::function<Key()>& second_key) {
  if (key == Key{} || key == Key::Char(' ')) return {ScriptAction::kWait, current, false};
  if (key == Key::Char(kEscChar)) return {ScriptAction::kLeave, current, false};
  if (key == Key::Char(kTabChar)) return {ScriptAction::kChooseScript, current, false};
  std::optional<int> target;
  if (!key.IsExtended()) {
    for (int answer = 1; answer <= 2 && !target; ++answer) {
      const char k = page.AnswerKey(answer);
      if (k != 0 && key.ch == static_cast<uint8_t>(k)) target = page.AnswerTarget(answer);
    }
  }
  if (!target) {
    if (key == Key::Extended(scan::kPgUp)) {
      target = page.NextPage();
    } else if (key == Key::Extended(scan::kPgDn)) {
      target = page.PreviousPage();
    } else if (key == Key::Extended(scan::kHome)) {
      target = 1;
    } else if (key == Key::Extended(scan::kEnd)) {
      target = kScriptPages;
    } else if (IsDigit(key, '1')) {
      // A second digit makes a two-digit page: 1 then 2 gives 12. Any other second key just ends
      // the number and is used up, so 7 and Enter gives 7.
      int number = key.ch - '0';
      const Key next = second_key ? second_key() : Key::Char(kEnterChar);
      if (IsDigit(next, '0')) number = number * 10 + (next.ch - '0');
      target = number;
    }
  }
  if (!target) return {ScriptAction::kShow, current, false};
  // A target outside the pages, such as 0, asks for the tone and shows the page under its own
  // stored number, or the current one if that is out of range too.
  if (*target < 1 || *target > kScriptPages) {
    const int stored = page.PageNumber();
    return {ScriptAction::kShow, stored >= 1 && stored <= kScriptPages ? stored : current, true};
  }
  return {ScriptAction::kShow, *target, false};
}

void LoadScriptList(ContactContext& ctx) {
  const auto list = ReadScriptList(ctx.config.files.PathOf(FilesTable::kScripts, kScriptListName));
  // Without a list the script number and names stay as they were, and the message remains on the
  // line.
  if (!list) {
    ctx.line.ClearMessageLine();
    ctx.line.ShowMessage(kNoScriptList);
    return;
  }
  // Not checked against the range here; ScriptViewer puts a number outside 1 to kScriptCount back
  // to 1.
  ctx.script_number = list->active;
  ctx.script_names = list->names;
}

void ResetScriptPage(ContactContext& ctx) { ctx.script_page = 1; }

void ScriptViewer(ContactContext& ctx) {
  if (ctx.script_number < 1 || ctx.script_number > kScriptCount) ctx.script_number = 1;
  if (ctx.script_page < 1 || ctx.script_page > kScriptPages) ctx.script_page = 1;
  ShownWindow frame(ctx.kit, win::kScriptFrame);
  ShownWindow text(ctx.kit, win::kScriptText);
  ctx.kit.WriteAt("Scripts", kTitleRow, kScriptsTitleColumn, kTitleAttr);
  for (;;) {
    // The page is read afresh on each pass, after a page change or a script choice, so a failed
    // read is met in this one place.
    const std::optional<ScriptPage> page = ReadScriptPage(ScriptPath(ctx), ctx.script_page);
    if (!page) {
      const Key answer = ctx.line.Ask("Script file (" + ScriptFileShownName(ctx) +
                                      ") is bad!--Enter New Script # (Y/N)? ");
      if (answer == Key::Char('Y')) {
        ChooseScript(ctx);
        continue;
      }
      break;
    }
    ShowLines(ctx, LinesOf(*page));
    ScriptKeyResult r;
    // Keys that ask for nothing repeat only this inner loop, which spares a new read of the page.
    do {
      ctx.line.ClearMessageLine();
      // The frame comes back under a longer label shown before ("Page:  99 ").
      ctx.kit.RedrawWindowCells(win::kScriptFrame, kPageRow, kPageColumn, kPageLabelWidth);
      ctx.kit.WriteAt("Page: " + PrintNumber(ctx.script_page), kPageRow, kPageColumn, kTextAttr);
      ctx.line.ShowMessage(kViewerHelp);
      const Key k = ctx.keys.ReadKey();
      r = ScriptPageKey(*page, ctx.script_page, k, [&ctx] { return ctx.keys.ReadKey(); });
    } while (r.action == ScriptAction::kWait);
    if (r.action == ScriptAction::kLeave) break;
    if (r.action == ScriptAction::kChooseScript) {
      ChooseScript(ctx);
      continue;
    }
    if (r.tone) ctx.kit.ErrorTone();
    ctx.script_page = r.page;
  }
  text.Hide();
  frame.Hide();
  ctx.line.ClearMessageLine();
}

void BulletinBoard(ContactContext& ctx, bool from_call) {
  ctx.kit.ShowWindow(win::kScriptFrame);
  ctx.kit.ShowWindow(win::kScriptText);
  ShowLines(ctx, ReadBulletin(ctx.config.files.PathOf(FilesTable::kBulletin, kBulletinName)));
  ctx.kit.WriteAt("Bulletin Board", kTitleRow, kBulletinTitleColumn, kTitleAttr);
  ctx.line.ClearMessageLine();
  ctx.line.ShowMessage(kBulletinPrompt);
  ctx.keys.ReadKey();
  ctx.line.ClearMessageLine();
  // Without from_call both windows stay on the screen after the return.
  if (from_call) {
    ctx.kit.HideWindow(win::kScriptText);
    ctx.kit.HideWindow(win::kScriptFrame);
  }
}

}  // namespace orv
