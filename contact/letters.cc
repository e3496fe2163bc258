/*
 * Composes a form letter from the current client's edit copy and either stores it under the next
 * number or prints it at once. ComposeLetter gathers the settings, the body file and the enclosure
 * first, then splits by mode: printing goes through a temporary file and PrintTemporaryLetter,
 * storing through StoreNextLetter. ComposeRequestedLetter starts this from the saved record's
 * letter flag and handles printer failures, which ComposeLetter lets through to its caller.
 */
#include "contact/letters.h"

#include <vector>

#include "formats/text.h"
#include "platform/files.h"
#include "print/formletter.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

// Places a printer failure reports: the ready test, the letter's lines.
constexpr int kStatementLetterStart = 1800;
constexpr int kStatementLetterLines = 1801;

constexpr uint8_t kCreatingAttr = 0x0C;
constexpr std::string_view kCreating = "Creating Form Letter         ";
constexpr std::string_view kCopiesQuestion = "Copies to: ";
constexpr int kCopiesWidth = 50;
constexpr int kCopiesClass = 3;  // any printable character, as typed

// The temporary letter printed at once: the options screen, the ready
// test, the start codes, the letter, the eject code; the file is removed
// once printed. Esc on the options or the ready test leaves it.
void PrintTemporaryLetter(ContactContext& ctx, const std::vector<std::string>& lines) {
  Printer& printer = ctx.printer();
  // The options come before the printout scope is opened, so Esc here leaves without having begun
  // a job.
  if (printer.LetterOptionsScreen(ctx.letter_options) == Key::Char(kEscChar)) return;
  PrintoutScope job(printer);
  // This place covers the ready test and the start codes; it moves on to the second one just
  // before the letter's lines are sent.
  printer.set_place(kStatementLetterStart);
  if (printer.PrinterReadyTest() == Key::Char(kEscChar)) return;
  printer.SendPrinterCode(kStartCode);
  if (printer.settings().SendsExtraCode()) printer.SendPrinterCode(kExtraCode);
  printer.set_place(kStatementLetterLines);
  PrintLetterLines(printer, ctx.letter_options, kImmediateLetterPrint, lines);
  job.Done();
  // Reached only after the whole letter has been sent: a printer failure leaves by exception and
  // the temporary file stays.
  RemoveFile(std::string(kTemporaryLetterName));
  ctx.line.ClearMessageLine();
}

}  // namespace

long ComposeLetter(ContactContext& ctx, LetterMode mode,
                   const std::optional<LetterChoice>& choice) {
  const FieldValues& client = ctx.file->edit();
  const LetterSettings settings = LetterSettings::FromSwitches(ctx.config.switches);
  LetterContent content;
  content.date = ctx.today_system;
  content.company = ctx.config.company.lines;
  content.initials = ctx.config.initials;
  content.form_letter =
      choice ? choice->form_letter : FormLetterNumber(client[field::kLetterNumber]);
  content.signature = choice ? choice->signature : client[field::kSignature];

  ctx.line.ClearMessageLine();
  ctx.line.Show(kCreating, kCreatingAttr);
  // A number of 0 or less reads no file and leaves the body unset, so it gets the same notice as a
  // missing file.
  if (content.form_letter > 0) {
    content.body = ReadTextLines(
        ctx.config.files.PathOf(FilesTable::kLetters, LetterBodyName(content.form_letter)));
  }
  if (!content.body) {
    ctx.line.Notice("Form letter: " + NumberText(content.form_letter) + " does not exist-");
  } else if (!choice) {
    // Reached only with a body and without a caller's choice, so letters made with a choice never
    // stop to ask for copies.
    const EnclosureNote note = SplitEnclosure(client[field::kEnclosure]);
    content.enclosure = note.note;
    if (note.asks_copies) {
      // Esc at the question counts as no copies; the letter itself goes on.
      content.copies_to =
          AskLine(ctx.station, kCopiesQuestion, kCopiesWidth, kCopiesClass).value_or("");
    }
  }

  if (mode == LetterMode::kPrintNow) {
    // A letter printed at once takes no number of its own but carries that of the last stored
    // letter.
    content.reference_number = ctx.last_stored_letter;
    const std::vector<std::string> lines = ComposeLetterLines(settings, client, content);
    // The file is written before the options screen appears; if that fails, nothing is printed.
    if (!WriteTextLines(std::string(kTemporaryLetterName), lines)) {
      ctx.line.Notice("Form letter (" + std::string(kTemporaryLetterName) +
                      ") cannot be written--");
      return 0;
    }
    ctx.line.ClearMessageLine();
    PrintTemporaryLetter(ctx, lines);
    return 0;
  }

  const std::string dir = ctx.config.files.Directory(FilesTable::kLetters);
  // The text holds its own reference number, so it is composed in the callback, once
  // StoreNextLetter has supplied the number. The callback changes content by reference, which
  // therefore has to be complete in all else by now.
  const StoreOutcome stored =
      StoreNextLetter(dir + std::string(kLetterCounterName), dir, [&](long number) {
        content.reference_number = number;
        return ComposeLetterLines(settings, client, content);
      });
  switch (stored.result) {
    case StoreOutcome::kStored:
      // Set only on success, since later letters printed at once use it as their reference; the
      // failed outcomes show a notice and end in the 0 below.
      ctx.last_stored_letter = stored.number;
      ctx.line.ClearMessageLine();
      return stored.number;
    case StoreOutcome::kFull:
      ctx.line.Notice("Form letters full (" + StoredLetterName(kLargestLetterNumber) +
                      ")--print and clear them first--");
      break;
    case StoreOutcome::kWriteFailed:
      ctx.line.Notice("Form letter file cannot be written in " +
                      (dir.empty() ? std::string("the current folder") : dir) + "--");
      break;
    case StoreOutcome::kCounterFailed:
      ctx.line.Notice("Form letter counter (" + std::string(kLetterCounterName) +
                      ") cannot be written--");
      break;
  }
  return 0;
}

void ComposeRequestedLetter(ContactContext& ctx) {
  // Blanks and case do not matter: " l" counts as "L". Any other flag, an empty one included,
  // means no letter.
  const std::string flag = UpperAscii(Trim(ctx.file->kept_letter_flag()));
  if (flag != "L" && flag != "N") return;
  try {
    // No choice is passed, so form letter, signature and enclosure come from the client's own
    // fields.
    ComposeLetter(ctx, flag == "L" ? LetterMode::kStore : LetterMode::kPrintNow);
  } catch (const PrinterFailure& e) {
    // The printer error trap for the letter of a call: the letter is
    // abandoned and the call goes on to its call-list marks.
    if (!IsPrinterError(kContactManagerPrinter, e.error)) throw;
    ctx.printer().ReportFault(e.error, e.statement);
    ctx.line.ClearMessageLine();
  }
}

}  // namespace orv
