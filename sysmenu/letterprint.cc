/*
 * Prints and clears the stored form letters and edits a list of letter names. FormLetterOptions
 * reads the counter anew on each pass of its menu and calls the function for the chosen key. The
 * three ways of printing show the options screen first, then make one LetterRun, on which SetUp
 * must return true before Print, and Done ends the job. An unreadable counter throws BackToMenu,
 * which none of these functions catches. EditFormLetterNames works apart from that, on a copy of
 * the list that is written back after a Y.
 */
#include "sysmenu/letterprint.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"
#include "print/formletter.h"
#include "sysmenu/windows.h"
#include "ui/fieldeditor.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr int kStatementLetterRun = 3600;  // where a printer failure of a letter run is placed

constexpr Key kEsc = Key::Char(kEscChar);
constexpr int kNumberClass = 2;  // digits, blank, "-" and the like
constexpr int kNameClass = 1;

constexpr std::string_view kNoLetters = "No letters found---";
constexpr std::string_view kPressAnyKey = "Press [any key] to continue";
constexpr std::string_view kOptionsTitle = "Form Letter Options       ";
constexpr std::string_view kOptionsKeys =
    "[1]=Print All  [2]=Print Selection  [3]=Print Range  [4]=Clear letters ";
constexpr std::string_view kWhichLetter = "Print which letter (enter letter's number)? ";
constexpr std::string_view kRangeQuestion = "Enter range of letter numbers to print (ex. 2-5):  ";
constexpr std::string_view kBadRange = "Bad Range: Must have a - (dash) ";
constexpr std::string_view kClearQuestion = "Clear all Form letters. Are you sure (Y/N)? ";
constexpr std::string_view kRemoving = "Removing letter: ";
constexpr std::string_view kProcessing = "Processing Form Letter:";
constexpr std::string_view kMountPage = "Mount new page...press any key";
constexpr std::string_view kSaveNames = "Save changes to the list of form letters (Y/N)? ";

// A stored letter shorter than this holds no letter worth printing.
constexpr long long kLeastLetterBytes = 20;

// Window 18 holding the names: the title in its top frame, the names at
// rows 14 to 22, column 10, their numbers two columns to the left.
constexpr std::string_view kNamesTitle = "  Names of Your Form Letters ";
constexpr int kTitleRow = 12;
constexpr int kTitleColumn = 14;
constexpr uint8_t kTitleAttr = 0x70;
constexpr uint8_t kNameAttr = 0x0F;
constexpr int kFirstNameRow = 14;
constexpr int kNameColumn = 10;

std::string LetterDir(const SystemMenuContext& ctx) {
  return ctx.files.Directory(FilesTable::kLetters);
}
std::string CounterPath(const SystemMenuContext& ctx) {
  return LetterDir(ctx) + std::string(kLetterCounterName);
}

// The number of stored letters as the counter holds it now.
long LetterCount(SystemMenuContext& ctx) {
  const std::optional<long> count = StoredLetterCount(CounterPath(ctx));
  if (!count) {
    ctx.line.Notice("Form letter counter (" + std::string(kLetterCounterName) +
                    ") cannot be read--");
    // Returning 0 instead would make the menu claim that no letters were found. The throw can also
    // come in the middle of a run, from a loop condition that reads the counter, and then Done is
    // not reached.
    throw BackToMenu{};
  }
  return *count;
}

void ClearRow24(SystemMenuContext& ctx) {
  ctx.kit.WriteAt(std::string(80, ' '), 24, 1, kAttrNormal);
}

Key WaitKey(SystemMenuContext& ctx) {
  Key k = ctx.keys.ReadKey();
  // Extended keys are left alone, as their code may equal that of a small letter without being
  // one.
  if (!k.IsExtended() && k.ch >= 'a' && k.ch <= 'z') k = Key::Char(static_cast<uint8_t>(k.ch - 32));
  return k;
}

// One run of letters: the printer is set up once, before the first
// letter; every letter starts on a new page.
class LetterRun {
 public:
  explicit LetterRun(SystemMenuContext& ctx) : ctx_(ctx), printer_(ctx.printer()), job_(printer_) {}

  // The ready test and the start codes; false when the user gave up.
  bool SetUp() {
    printer_.set_place(kStatementLetterRun);
    if (printer_.PrinterReadyTest() == kEsc) return false;
    printer_.SendPrinterCode(kStartCode);
    if (printer_.settings().SendsExtraCode()) printer_.SendPrinterCode(kExtraCode);
    return true;
  }

  // Prints stored letter `number`; one that is missing or too short to be
  // a letter is removed and skipped.
  void Print(long number) {
    ctx_.line.Say(std::string(kProcessing) + PrintNumber(number));
    const std::string path = LetterDir(ctx_) + StoredLetterName(number);
    // A file of 19 bytes counts as no letter, one of 20 is read and printed.
    const std::optional<std::vector<std::string>> lines =
        FileSize(path) >= kLeastLetterBytes ? ReadTextLines(path) : std::nullopt;
    if (!lines) {
      // The counter and the other letters keep their numbers, so the gap stays and a later run
      // passes over it again.
      RemoveFile(path);
      return;
    }
    const LetterPrintOptions& options = ctx_.letter_options;
    PrintLetterLines(printer_, options, kStoredLetterPrint, *lines);
    // The wait follows each printed letter, the last one too, and the key is not looked at, so Esc
    // does not end the run here.
    if (options.single_sheet) {
      ctx_.line.Say(kMountPage);
      ctx_.keys.ReadKey();
    }
  }

  void Done() {
    job_.Done();
    ctx_.line.ClearMessageLine();
  }

 private:
  SystemMenuContext& ctx_;
  Printer& printer_;
  // Built from printer_, and members are built in the order they are declared, so it must stay
  // below it.
  PrintoutScope job_;
};

// Letters `first` to `last`; a last of 0 runs to the last stored letter,
// the counter read again before every letter.
void PrintLetters(SystemMenuContext& ctx, long first, long last) {
  if (ctx.printer().LetterOptionsScreen(ctx.letter_options) == kEsc) return;
  LetterRun run(ctx);
  if (!run.SetUp()) return;
  // With five letters stored, 3 and 0 print letters 3, 4 and 5. A last above 0 is used as it is
  // and the counter is not read.
  for (long n = first; n <= (last > 0 ? last : LetterCount(ctx)); ++n) run.Print(n);
  run.Done();
}

void PrintAll(SystemMenuContext& ctx) {
  if (ctx.printer().LetterOptionsScreen(ctx.letter_options) == kEsc) return;
  // Tested before the run is made, so that with nothing stored no print job is opened.
  if (LetterCount(ctx) == 0) return;
  LetterRun run(ctx);
  if (!run.SetUp()) return;
  // Reading the counter on each pass takes in letters stored during the run, and ends it early if
  // they are cleared meanwhile.
  for (long n = 1; n <= LetterCount(ctx); ++n) run.Print(n);
  run.Done();
}

void PrintRange(SystemMenuContext& ctx) {
  for (;;) {
    const std::optional<std::string> answer =
        AskLine(ctx.station, kRangeQuestion, 11, kNumberClass);
    if (!answer) return;
    const std::optional<LetterRange> range = ParseLetterRange(*answer);
    if (!range) {
      ctx.line.Say(kBadRange);
      ctx.keys.ReadKey();
      continue;
    }
    PrintLetters(ctx, range->first, range->last);
    return;
  }
}

void PrintSelection(SystemMenuContext& ctx) {
  const std::optional<std::string> answer = AskLine(ctx.station, kWhichLetter, 5, kNumberClass);
  const double number = answer ? LeadingValue(*answer) : 0;
  // Esc and an answer below 1 lead on to the range question; written as a negation, the test also
  // catches a value that is not a number.
  if (!(number >= 1)) {
    PrintRange(ctx);
    return;
  }
  // Limited while still a double, because converting one too large for a long is undefined. The
  // cast drops a fraction, so 2.7 means letter 2.
  const long n = static_cast<long>(std::min<double>(number, kLargestLetterNumber));
  PrintLetters(ctx, n, n);
}

void ClearLetters(SystemMenuContext& ctx) {
  ctx.line.ClearMessageLine();
  if (ctx.line.Ask(kClearQuestion) != Key::Char('Y')) return;
  const bool cleared = ClearStoredLetters(
      CounterPath(ctx), LetterDir(ctx),
      [&ctx](const std::string& path) { ctx.line.Say(std::string(kRemoving) + path); });
  if (!cleared) {
    ctx.line.Notice("Form letter counter (" + std::string(kLetterCounterName) +
                    ") cannot be written--");
  }
  ctx.line.ClearMessageLine();
}

}  // namespace

void FormLetterOptions(SystemMenuContext& ctx) {
  for (;;) {
    // Once the letters are cleared, the next pass finds 0 here and leaves through the message
    // below.
    const long count = LetterCount(ctx);
    ctx.line.ClearMessageLine();
    ClearRow24(ctx);
    if (count == 0) {
      ctx.kit.WriteAt(std::string(kNoLetters) + std::string(kPressAnyKey), 24, 1, kAttrNormal);
      ctx.keys.ReadKey();
      ClearRow24(ctx);
      return;
    }
    ctx.kit.WriteAt(std::string(kOptionsTitle) + NumberText(count) + " letters found", 24, 1,
                    kAttrNormal);
    ctx.line.ShowMessage(kOptionsKeys);
    const Key k = WaitKey(ctx);
    if (k == kEsc) {
      ClearRow24(ctx);
      ctx.line.ClearMessageLine();
      return;
    }
    // An extended key becomes 0 here, so one whose code happens to equal a digit's is not taken
    // for a choice.
    switch (k.IsExtended() ? 0 : k.ch) {
      case '1':
        PrintAll(ctx);
        break;
      case '2':
        PrintSelection(ctx);
        break;
      case '3':
        PrintRange(ctx);
        break;
      case '4':
        ClearLetters(ctx);
        break;
      default:
        break;
    }
  }
}

void EditFormLetterNames(SystemMenuContext& ctx) {
  const std::string path = ctx.files.PathOf(FilesTable::kLetters, kFormListName);
  const std::optional<std::vector<std::string>> names = ReadFormLetterNames(path);
  if (!names) {
    ctx.line.Notice("List of form letters (" + std::string(kFormListName) +
                    ") cannot be read or made--");
    return;
  }
  ctx.kit.HideWindow(ctx.menu.window);
  ctx.kit.ShowWindow(menuwin::kTransferPopUp);
  ctx.kit.WriteAt(kNamesTitle, kTitleRow, kTitleColumn, kTitleAttr);
  // Slot 0 stays unused: the editor's fields are numbered from 1, so the first name is values[1]
  // and the last values[kFormLetterNames].
  std::array<std::string, kFormLetterNames + 1> values{};
  for (int i = 0; i < kFormLetterNames; ++i) {
    const std::string& name = (*names)[static_cast<size_t>(i)];
    // A longer name is cut to the field's width, and after a Y the cut form is what goes back to
    // the file, even if nobody touched it.
    values[static_cast<size_t>(1 + i)] =
        name.substr(0, std::min(name.size(), kFormLetterNameWidth));
    ctx.kit.WriteAt(NumberText(i + 1), kFirstNameRow + i, kNameColumn - 2, kAttrNormal);
    ctx.kit.WriteAt(FitWidth(values[static_cast<size_t>(1 + i)], kFormLetterNameWidth),
                    kFirstNameRow + i, kNameColumn, kNameAttr);
  }
  // A true copy, since edits land in values; both arrays must outlive the EditFields call, as the
  // screen holds only spans of them.
  const std::array<std::string, kFormLetterNames + 1> as_read = values;
  EditScreen screen;
  for (int i = 0; i < kFormLetterNames; ++i) {
    screen.table[static_cast<size_t>(1 + i)] =
        FieldAt(kFirstNameRow + i, kNameColumn, static_cast<int>(kFormLetterNameWidth), kNameClass);
  }
  screen.values = std::span<std::string>(values);
  screen.record_fields = std::span<const std::string>(as_read);
  EditFields(*ctx.station.editor, screen, 1, kFormLetterNames, 1);
  ctx.line.ClearMessageLine();
  const Key answer = ctx.line.Ask(kSaveNames);
  ctx.kit.HideWindow(menuwin::kTransferPopUp);
  ctx.line.ClearMessageLine();
  if (answer != Key::Char('Y')) return;
  std::vector<std::string> fresh(kFormLetterNames);
  for (int i = 0; i < kFormLetterNames; ++i)
    fresh[static_cast<size_t>(i)] = values[static_cast<size_t>(1 + i)];
  if (!WriteFormLetterNames(path, fresh)) {
    ctx.line.Notice("List of form letters (" + std::string(kFormListName) +
                    ") cannot be written--");
  }
}

}  // namespace orv
