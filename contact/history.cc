#include "contact/history.h"

#include <algorithm>
#include <vector>

#include "client/historyarchive.h"
#include "contact/windows.h"
#include "formats/text.h"
#include "ui/highlightmenu.h"

namespace orv {
namespace {

constexpr int kFirstLineRow = 13;
constexpr int kLineColumn = 5;
// The client's name stands in the top frame of window 30.
constexpr int kNameRow = 12;
constexpr int kNameColumn = 24;
constexpr std::string_view kLineHotKeys = "1234567890CE";
constexpr uint8_t kLineBarAttr = 112;
constexpr uint8_t kLineNormalAttr = 14;
constexpr uint8_t kLineEditAttr = 0x07;

constexpr std::string_view kNoHistory = "No Client History...";
constexpr std::string_view kEraseQuestion = "Erase entire History Window (Y/N)? ";

// Where the 23 texts of the detail zoom stand.
struct Place {
  int row;
  int column;
};
// Paired by index with the texts built in HistoryZoomTexts: a change of order here needs the same
// change there.
constexpr std::array<Place, kZoomTexts> kZoomPlaces = {{
    {12, 16}, {13, 16}, {14, 16}, {15, 16},                                // 1-4
    {16, 16}, {16, 36}, {16, 56},                                          // 5-7
    {17, 16}, {17, 36}, {17, 56},                                          // 8-10
    {18, 16}, {18, 36}, {18, 56},                                          // 11-13
    {19, 16}, {19, 25}, {19, 34}, {19, 43}, {19, 52}, {19, 61}, {19, 70},  // 14-20
    {20, 16}, {21, 16}, {22, 16},                                          // 21-23
}};
// Objective and result texts share a row three to a row, 20 columns apart.
constexpr size_t kCodeTextWidth = 19;

// A letter's index here picks its text in kFollowUpShort, so both lists must keep the same order:
// 'A' at index 2 gives "Appoint".
constexpr std::string_view kFollowUpLetters = "CLAPNSR";
constexpr std::array<std::string_view, 7> kFollowUpShort = {
    "Call Ag", "Lt.Sent", "Appoint", "Letter ", "Notes  ", "Special", "Referal"};
constexpr int kMemoTextWidth = 61;

// Window 31 ends at row 20, above the zoom's last two texts (call type and
// comment on rows 21 and 22). The zoom draws its panel on over those rows
// and a bottom frame on row 23 in the look of the window's last row, and
// puts back what it covered when it closes.
constexpr int kPanelFirstExtraRow = 21;
constexpr int kPanelBottomRow = 23;
struct ExtraLabel {
  int row;
  std::string_view text;
};
constexpr std::array<ExtraLabel, 2> kExtraLabels = {{{21, "Call Type :"}, {22, "Comment   :"}}};

// Positions count from 1 and both ends are included: 18 to 20 becomes substr(17, 3). The line must
// reach `from`, which is why callers pad it first.
std::string_view Positions(std::string_view line, int from, int to) {
  return line.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1));
}

// Anything but 1 to 9 maps to 0, the empty table entry, so an unset code prints as nothing.
int CodeDigit(char c) { return c >= '1' && c <= '9' ? c - '0' : 0; }

std::string Evaluation(char c) {
  switch (c) {
    case 'Y':
      return "Yes";
    case 'N':
      return "No";
    case 'P':
      return "Partial";
    default:
      return "---";
  }
}

std::string CallType(char c) {
  switch (c) {
    case 'I':
      return "Incoming Call";
    case 'O':
      return "Outgoing Call";
    default:
      return "Live Call";
  }
}

// With a two-character letter number the "FmLt#" form is seven wide, like the fixed texts and the
// dashes, and fits the nine-column spacing of the zoom's follow-up row.
std::string FollowUp(char c, std::string_view letter_number) {
  if (c == 'L') return "FmLt#" + std::string(letter_number);
  const size_t at = c == '-' ? std::string_view::npos : kFollowUpLetters.find(c);
  return at == std::string_view::npos ? "-------" : std::string(kFollowUpShort[at]);
}

// Memo pages 1 to 4 named among the four digits: each page's title at
// offset 16(d - 1), page 4's cut to 13 characters so that the text stays
// 61 wide. Other characters (0, 5 to 9, "-", blanks) name no page.
std::string MemoPages(std::string_view digits, const HistoryZoomTables& t) {
  std::string text(kMemoTextWidth, ' ');
  for (char c : digits) {
    if (c < '1' || c > '4') continue;
    const int d = c - '0';
    const size_t width = d == 4 ? 13 : 14;
    // The digit, not its place among the four, decides the offset: "3" alone fills 32 to 45, and a
    // repeated digit rewrites the same stretch. Page 4 starts at 48, so 13 characters end exactly
    // at 61.
    text.replace(static_cast<size_t>(16 * (d - 1)), width,
                 FitWidth(t.memo_titles[static_cast<size_t>(d)], width));
  }
  return text;
}

// Rows 21 and 22 in the look of the window's last row (its side frames and
// background), then the bottom frame.
void ExtendZoomPanel(ContactContext& ctx, const WindowEntry& w) {
  // The look is read from the screen rather than from the window's entry, so the window must
  // already be drawn when this runs.
  const int last_row = w.top_row() + w.rows - 1;
  const int left = w.left_column();
  const int right = left + w.columns - 1;
  VideoBuffer& v = ctx.video;
  const Cell inside = v.CellAt(last_row, left + 1);
  for (int r = kPanelFirstExtraRow; r < kPanelBottomRow; ++r) {
    for (int c = left; c <= right; ++c) {
      // The side columns copy whole cells to carry the frame on; the cells between become blanks
      // that take only the inside attribute.
      v.SetCell(r, c, c == left || c == right ? v.CellAt(last_row, c) : Cell{' ', inside.attr});
    }
  }
  for (const ExtraLabel& l : kExtraLabels) ctx.kit.WriteAt(l.text, l.row, left + 1, inside.attr);
  const uint8_t frame = v.CellAt(last_row, left).attr;
  for (int c = left; c <= right; ++c) {
    const uint8_t ch = c == left ? 0xC8 : c == right ? 0xBC : 0xCD;  // the double frame
    v.SetCell(kPanelBottomRow, c, Cell{ch, frame});
  }
  // Runs after the sides and bottom are in place; the height works out as 23 - 21 + 1 = 3 rows.
  ctx.kit.JoinFrameEdges(kPanelFirstExtraRow, left, kPanelBottomRow - kPanelFirstExtraRow + 1,
                         right - left + 1);
}

void DetailZoom(ContactContext& ctx, std::string_view call_line) {
  const std::string line = FitWidth(call_line, kHistoryWidth);
  const auto texts = HistoryZoomTexts(line, ZoomTablesOf(ctx));
  const WindowEntry* w =
      ctx.kit.windows().Has(win::kHistoryZoom) ? &ctx.kit.windows().at(win::kHistoryZoom) : nullptr;
  const int left = w != nullptr ? w->left_column() : 1;
  const int right = w != nullptr ? left + w->columns - 1 : kScreenCols;
  {
    KeptCells below(ctx.video, kPanelFirstExtraRow, kPanelBottomRow, left, right);
    ShownWindow zoom(ctx.kit, win::kHistoryZoom);
    if (w != nullptr) ExtendZoomPanel(ctx, *w);
    for (const ZoomText& t : texts) ctx.kit.WriteAt(t.text, t.row, t.column, ctx.highlight_colour);
    ctx.line.ClearMessageLine();
    ctx.line.PressAnyKey();
    zoom.Hide();
  }
}

// The ten lines of the client record (the edit copy).
std::vector<std::string> RecordLines(ContactContext& ctx) {
  std::vector<std::string> lines;
  for (int i = 0; i < kHistoryLines; ++i) {
    lines.push_back(ctx.file->edit()[static_cast<size_t>(kFirstHistoryField + i)]);
  }
  return lines;
}

void DrawLines(ContactContext& ctx, const std::vector<std::string>& lines) {
  for (int i = 0; i < kHistoryLines; ++i) {
    const std::string line =
        i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : "";
    ctx.kit.WriteAt(FitWidth(line, kHistoryWidth), kFirstLineRow + i, kLineColumn, ctx.data_colour);
  }
}

void DrawLines(ContactContext& ctx) { DrawLines(ctx, RecordLines(ctx)); }

// History line k (1 to 10) in the edit copy and the record buffer.
void SetLine(ContactContext& ctx, int k, std::string_view text) {
  const int n = kFirstHistoryField + k - 1;
  // The edit copy holds the text without trailing blanks; the record buffer gets the same text
  // through SetField. Both must change together, since the screen is drawn from the first and the
  // count is read from the second.
  ctx.file->edit()[static_cast<size_t>(n)] = TrimRight(text.substr(0, kHistoryWidth));
  SetField(ctx.file->record(), n, text);
}

void EraseHistory(ContactContext& ctx) {
  for (int k = 1; k <= kHistoryLines; ++k) SetLine(ctx, k, "");
  // Blank lines alone would leave the menu open; the zero count is what makes HistoryWindow stop
  // on its next pass.
  ctx.file->record().replace(kHistoryCountOffset, 2, "00");
}

// The line at its own place in the field editor, all printable characters.
void EditLine(ContactContext& ctx, int k) {
  const int n = kFirstHistoryField + k - 1;
  std::array<std::string, 2> values = {"", ctx.file->edit()[static_cast<size_t>(n)]};
  EditScreen screen;
  screen.table[1] = FieldAt(kFirstLineRow + k - 1, kLineColumn, kHistoryWidth, 3);
  screen.values = values;
  screen.options.text_attribute = kLineEditAttr;
  screen.options.fill_attribute = ctx.station.fill_colour;
  const Key last = EditFields(*ctx.station.editor, screen, 1, 1, 1);
  ctx.video.SetCursorVisible(false);
  if (last != Key::Char(kEscChar)) SetLine(ctx, k, values[1]);
}

bool ConfirmErase(ContactContext& ctx) {
  // Keys other than Y, N and Esc ask again, so a stray key cannot erase the history.
  for (;;) {
    const Key a = ctx.line.Ask(kEraseQuestion);
    if (a == Key::Char('Y')) return true;
    if (a == Key::Char('N') || a == Key::Char(kEscChar)) return false;
  }
}

std::string LineMenuPrompt() {
  return "[Esc] to Exit   or  " + std::string(kArrowsHint) + " to highlight & Press " +
         std::string(kEnterGlyph) + " for Detail Zoom";
}

// What the prompt says on a page of older calls.
std::string ArchivePagePrompt(int page, int pages) {
  return "Older calls " + std::to_string(page) + "/" + std::to_string(pages) +
         ": [PgUp] older [PgDn] newer " + std::string(kEnterGlyph) + " Zoom [Esc] Exit";
}

// The lines of the history archive of the client shown, oldest first.
std::vector<std::string> ArchivedLines(ContactContext& ctx) {
  std::vector<std::string> lines;
  if (!ctx.rm) return lines;
  const std::string account = TrimRight(GetField(ctx.file->record(), field::kAccountKey));
  if (account.empty()) return lines;
  HistoryArchive archive(*ctx.rm, HistoryArchivePath(ctx.config.client_file_path));
  archive.Lines(account, &lines);
  archive.Close();
  return lines;
}

// Page `page` (1: the ten just before the record's) of the archived
// lines, oldest first; the oldest page may hold fewer.
std::vector<std::string> ArchivePage(const std::vector<std::string>& older, int page) {
  const int end = static_cast<int>(older.size()) - kHistoryLines * (page - 1);
  const int begin = std::max(0, end - kHistoryLines);
  return std::vector<std::string>(older.begin() + begin, older.begin() + std::max(begin, end));
}

}  // namespace

HistoryZoomTables ZoomTablesOf(const ContactContext& ctx) {
  HistoryZoomTables t;
  for (int d = 1; d <= 9; ++d) {
    t.objectives[static_cast<size_t>(d)] = ctx.Control(ControlObjectiveText(d));
    t.results[static_cast<size_t>(d)] = ctx.Control(ControlResultText(d));
  }
  const FieldValues& v = ctx.file->edit();
  for (int d = 1; d <= 4; ++d)
    t.memo_titles[static_cast<size_t>(d)] = v[static_cast<size_t>(MemoPageField(d))];
  return t;
}

std::array<ZoomText, kZoomTexts> HistoryZoomTexts(std::string_view line_in,
                                                  const HistoryZoomTables& t) {
  // Padding guarantees that every fixed position below exists, even for an empty line.
  const std::string line = FitWidth(line_in, kHistoryWidth);
  auto at = [&](int p) { return line[static_cast<size_t>(p - 1)]; };
  auto code_text = [&](const std::array<std::string, 10>& table, int p) {
    return std::string(
        std::string_view(table[static_cast<size_t>(CodeDigit(at(p)))]).substr(0, kCodeTextWidth));
  };
  std::array<std::string, kZoomTexts> s;
  s[0] = Positions(line, 1, 8);
  s[1] = Positions(line, 11, 17);
  s[2] = std::string(Positions(line, 18, 20)) + " Minute(s)";
  s[3] = Positions(line, 22, 24);
  // One pass fills one screen column: for i = 0, the objective from position 26 goes to text 5,
  // the evaluation from 30 to text 8 and the result from 34 to text 11, counting texts from 1.
  for (int i = 0; i < 3; ++i) {
    s[static_cast<size_t>(4 + i)] = code_text(t.objectives, 26 + i);
    s[static_cast<size_t>(7 + i)] = Evaluation(at(30 + i));
    s[static_cast<size_t>(10 + i)] = code_text(t.results, 34 + i);
  }
  const std::string_view letter = Positions(line, 38, 39);
  // Positions 41 to 47 hold one follow-up each; those marked 'L' all show the same letter number
  // from 38 and 39.
  for (int i = 0; i < 7; ++i) s[static_cast<size_t>(13 + i)] = FollowUp(at(41 + i), letter);
  s[20] = MemoPages(Positions(line, 50, 53), t);
  s[21] = CallType(at(56));
  s[22] = Positions(line, 60, 74);
  std::array<ZoomText, kZoomTexts> texts;
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i] = ZoomText{kZoomPlaces[i].row, kZoomPlaces[i].column, std::move(s[i])};
  }
  return texts;
}

namespace {

// The line menu under the history lines.
struct LineMenu {
  ContactContext& ctx;
  int count;    // lines the client has
  int* chosen;  // the line the bar stands on
  // The lines of a page of older calls, which are only looked at; null
  // for the record's own lines.
  const std::vector<std::string>* archived = nullptr;
};

// A digit names a line (0 for line 10); lines beyond the count hold no call.
MenuNext Zoom(LineMenu& m, char key) {
  const int line = key == '0' ? 10 : key - '0';
  if (line > m.count) return MenuNext::kLeave;
  DetailZoom(m.ctx, m.archived != nullptr
                        ? (*m.archived)[static_cast<size_t>(line - 1)]
                        : m.ctx.file->edit()[static_cast<size_t>(kFirstHistoryField + line - 1)]);
  return MenuNext::kLeave;
}

MenuNext Erase(LineMenu& m, char) {
  if (m.archived != nullptr) return MenuNext::kLeave;
  if (ConfirmErase(m.ctx)) EraseHistory(m.ctx);
  DrawLines(m.ctx);
  return MenuNext::kLeave;
}

MenuNext Edit(LineMenu& m, char) {
  if (m.archived != nullptr) return MenuNext::kLeave;
  EditLine(m.ctx, *m.chosen);
  DrawLines(m.ctx);
  return MenuNext::kLeave;
}

constexpr auto kLineRows = ConsecutiveRows<kFirstLineRow, kHistoryLines>();
constexpr MenuItem<LineMenu> kLineItems[] = {
    {'1', Zoom}, {'2', Zoom}, {'3', Zoom}, {'4', Zoom}, {'5', Zoom},  {'6', Zoom},
    {'7', Zoom}, {'8', Zoom}, {'9', Zoom}, {'0', Zoom}, {'C', Erase}, {'E', Edit},
};
constexpr Menu<LineMenu> kLineMenu = {
    .layout = {.rows = kLineRows,
               .column = kLineColumn - 1,
               .width = kHistoryWidth + 1,
               .bar_attr = kLineBarAttr,
               .normal_attr = kLineNormalAttr,
               .hot_keys = kLineHotKeys,
               .quiet = true,
               .pages = true},
    .items = kLineItems,
};

}  // namespace

void HistoryWindow(ContactContext& ctx) {
  ShownWindow window(ctx.kit, win::kHistory);
  DrawLines(ctx);
  // The calls before the record's ten, which a merge keeps in the history
  // archive: PgUp pages back into them, ten a page, PgDn forward again.
  const std::vector<std::string> older = ArchivedLines(ctx);
  const int pages = (static_cast<int>(older.size()) + kHistoryLines - 1) / kHistoryLines;
  int page = 0;    // 0: the record's lines
  int chosen = 0;  // the line the bar stands on; 0 until the menu first opens
  for (;;) {
    const std::vector<std::string> archived = page > 0 ? ArchivePage(older, page) : older;
    const int n =
        page > 0 ? static_cast<int>(archived.size()) : HistoryCountValue(ctx.file->record());
    if (n == 0 && pages == 0) {
      ctx.line.Notice(kNoHistory);
      return;
    }
    if (chosen == 0) {
      const std::string name = TrimRight(ctx.file->edit()[field::kName]);
      if (!name.empty()) {
        ctx.kit.WriteAt(" " + name + " ", kNameRow, kNameColumn - 1, ctx.highlight_colour);
      }
      chosen = std::max(n, 1);
    }
    chosen = std::clamp(chosen, 1, std::max(n, 1));
    ctx.line.Say(page > 0 ? ArchivePagePrompt(page, pages) : LineMenuPrompt());
    // The bar covers only the lines the client has.
    Menu<LineMenu> menu = kLineMenu;
    menu.layout.rows = menu.layout.rows.first(static_cast<size_t>(std::max(n, 1)));
    LineMenu screen{ctx, n, &chosen, page > 0 ? &archived : nullptr};
    const MenuResult r = RunMenu(ctx.station, menu, screen, &chosen);
    if (r.left) return;
    if (r.page == 0) continue;
    const int next = std::clamp(page - r.page, 0, pages);
    if (next == page) continue;
    page = next;
    chosen = page > 0 ? static_cast<int>(ArchivePage(older, page).size())
                      : HistoryCountValue(ctx.file->record());
    DrawLines(ctx, page > 0 ? ArchivePage(older, page) : RecordLines(ctx));
  }
}

}  // namespace orv
