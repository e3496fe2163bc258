/*
 * Prints the call-again schedule, the active call list report and address labels from the client
 * file. Each command asks any questions first, sets its statement number, runs the ready test and
 * only then opens a PrintoutScope, which it ends with Done after the last output. Separate
 * functions build the header, detail and label lines as strings. The schedule walks the file along
 * key 5, while the two list jobs follow the order of the active list and read each client by
 * account.
 */
#include "contact/schedulereports.h"

#include <optional>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "contact/mailinglabel.h"
#include "formats/text.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr int kRecallKey = 5;
constexpr int kAccountKeyNumber = 1;
constexpr int kDateColumn = 38;     // where the starting date is typed
constexpr int kEndDateColumn = 61;  // and the ending date
constexpr int kLabelLines = 5;
constexpr int kLabelWidth = 30;

// `line` padded with blanks so that the next text starts at `column`
// (1-based); a line already past it gets one blank.
void TabTo(std::string& line, size_t column) {
  // Text at column 14 needs 13 characters before it: "Recall Date" has 11, so two blanks are
  // added. A line of 13 or more is not cut; one blank keeps the fields apart and the rest moves
  // right.
  if (line.size() + 1 < column) {
    line.append(column - 1 - line.size(), ' ');
  } else if (!line.empty()) {
    line += ' ';
  }
}

void PrintLines(Printer& printer, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) printer.PrintLine(l);
}

// The heading lines every report starts with.
std::vector<std::string> TitleLines(const ReportTitles& titles, std::string_view report) {
  return {ReportHeading(titles.company), ReportHeading(report), ReportHeading("For " + titles.user),
          ReportHeading(titles.long_date)};
}

// Reads one date of the range at `column`; false on Esc. A refused or
// empty date is refused with its tones and asked again.
bool ReadRangeDate(ContactContext& ctx, ScheduleRange& range, bool start) {
  std::string& date = start ? range.start_display : range.end_display;
  for (;;) {
    // The date columns follow from this text: 37 characters stand before the starting date, hence
    // column 38, and 8 for the date plus 15 for the next caption put the ending date at 61. A
    // changed caption must move both constants.
    ctx.line.Say("CALL AGAIN SCHEDULE:  Starting Date: " + range.start_display +
                 "  Ending Date: " + range.end_display);
    const std::optional<std::string> typed =
        EditOnMessageLine(ctx.station, start ? kDateColumn : kEndDateColumn, 8, 2, date);
    if (!typed) return false;
    DateCheck c;
    if (Trim(*typed).empty()) {
      // An empty end would print nothing and an empty start every client
      // without a recall date: neither is a range.
      c = CheckEnteredDate(ctx.station, "?", DateForm::kDisplay, ctx.today_display);
    } else {
      c = CheckEnteredDate(ctx.station, *typed, DateForm::kDisplay, ctx.today_display);
    }
    if (!c.bad) {
      date = c.text;
      return true;
    }
  }
}

// Both dates start as today, so accepting them unchanged gives a one-day range. The order of the
// two is not checked: with a start after the end, PrintSchedule prints a header and no client.
std::optional<ScheduleRange> AskRange(ContactContext& ctx) {
  ScheduleRange range{ctx.today_display, ctx.today_display, "", ""};
  if (!ReadRangeDate(ctx, range, true) || !ReadRangeDate(ctx, range, false)) {
    ctx.line.ClearMessageLine();
    return std::nullopt;
  }
  ctx.line.ClearMessageLine();
  // The key form puts year before month and day, so 12/22/26 becomes 26/12/22, the form in which
  // PrintSchedule compares dates as text.
  range.start_key = CheckDate(range.start_display, DateForm::kKey, "").text;
  range.end_key = CheckDate(range.end_display, DateForm::kKey, "").text;
  return range;
}

// Prints one label's lines and the blank lines after it.
void PrintLabel(Printer& printer, const std::vector<std::string>& lines, int blank_lines) {
  for (const std::string& l : lines) printer.PrintLine(l);
  for (int i = 0; i < blank_lines; ++i) printer.PrintLine(" ");
}

}  // namespace

// Loops so that test labels can be printed and the line count corrected until the user accepts
// with N. Esc returns false but keeps a count already set.
bool AlignLabels(ContactContext& ctx) {
  const std::vector<std::string> test_label(kLabelLines, std::string(kLabelWidth, 'A'));
  for (;;) {
    const Key k = ctx.line.Ask("Align Labels and/or # of Lines (Y/N) ");
    if (k == kEsc) return false;
    if (k == Key::Char('N')) return true;
    if (k != Key::Char('Y')) continue;
    const std::optional<std::string> answer =
        AskLine(ctx.station, "Labels:  Alignment and # of Lines on Label  (Default=6) ", 2, 2);
    ctx.line.ClearMessageLine();
    if (!answer) {
      ctx.label_blank_lines = 1;
      continue;
    }
    const int n = static_cast<int>(LeadingValue(*answer));
    // Five lines are text and the rest of the label is blank: 8 lines give 3 blanks, the default 6
    // gives 1. Anything below 6 also gives 1.
    ctx.label_blank_lines = n >= 6 ? n - 5 : 1;
    Printer& printer = ctx.printer();
    // A number of its own, 1781, tells a failure in the test label from one in the real label run
    // at 1780.
    printer.set_place(kStatementLabels + 1);
    PrintoutScope scope(printer);
    PrintLabel(printer, test_label, ctx.label_blank_lines);
    scope.Done();
  }
}

ReportTitles TitlesOf(const ContactContext& ctx) {
  ReportTitles t;
  if (!ctx.config.company.lines.empty()) t.company = TrimRight(ctx.config.company.lines[0]);
  t.user = TrimRight(ctx.Control(kControlUserName));
  t.long_date = LongDate(ctx.today_system);
  return t;
}

// Builds nine lines, which with 52 client lines make 61 on a full page; a line added here
// lengthens the page unless kScheduleLinesPerPage is lowered. The columns 14, 47, 69 and 97 must
// match those of ScheduleDetailLine.
std::vector<std::string> ScheduleHeader(const ReportTitles& titles, const ScheduleRange& range,
                                        int page) {
  std::vector<std::string> lines = TitleLines(titles, "Call Again Schedule Report");
  lines.emplace_back();
  std::string order = "In order by: " + std::string(kKeyNames[kRecallKey]);
  TabTo(order, 54);
  order += "Range: " + range.start_display + " to " + range.end_display;
  TabTo(order, 122);
  order += "Page " + PrintNumber(page);
  lines.push_back(order);
  lines.push_back(RulerLine());
  std::string heading = "Recall Date";
  TabTo(heading, 14);
  heading += "Client Name";
  TabTo(heading, 47);
  heading += "Phone/ext";
  TabTo(heading, 69);
  heading += "Contact 1";
  TabTo(heading, 97);
  heading += "Dates for Last 3 Calls";
  lines.push_back(heading);
  lines.push_back(RulerLine());
  return lines;
}

// Eight header lines and 51 entries make 59 lines on a full page. The column table must agree with
// the tabs in ListReportDetailLine.
std::vector<std::string> ListReportHeader(const ReportTitles& titles, std::string_view list_name,
                                          int page) {
  std::vector<std::string> lines = TitleLines(titles, "Active Call List Report");
  std::string list = "Call List: " + std::string(list_name);
  TabTo(list, 122);
  list += "Page: " + PrintNumber(page);
  lines.push_back(list);
  lines.push_back(RulerLine());
  std::string heading = "Client Name";
  const struct {
    size_t column;
    const char* text;
  } kColumns[] = {{32, "Contact"}, {54, "Telephone/Ext"}, {72, "Last Call"}, {84, "Prior"},
                  {90, "City"},    {112, "St"},           {115, "Status"},   {125, "##"}};
  for (const auto& c : kColumns) {
    TabTo(heading, c.column);
    heading += c.text;
  }
  lines.push_back(heading);
  lines.push_back(RulerLine());
  return lines;
}

std::string ScheduleDetailLine(std::string_view record) {
  const std::string recall = GetField(record, field::kRecallDate);
  // A recall date that has no display form is printed as it is stored, so it stays visible on the
  // report.
  std::string line = KeyToDisplay(recall).value_or(recall);
  if (line.empty()) line = recall;
  line += " " + GetField(record, field::kRecallAmPm);
  TabTo(line, 14);
  line += GetField(record, field::kName);
  TabTo(line, 47);
  line += GetField(record, field::kPhone1) + " " + GetField(record, field::kExtension1);
  TabTo(line, 69);
  line += GetField(record, field::kContact1);
  // The cap keeps a count that is too high from leading past the history fields; a count of zero
  // prints no dates.
  const int count = std::min(HistoryCountValue(record), kHistoryLines);
  // The newest history line is the last one in use, so the walk goes backwards: with a count of 5
  // the offsets are 4, 3 and 2, printed at columns 97, 107 and 117.
  for (int i = 0; i < 3 && i < count; ++i) {
    TabTo(line, static_cast<size_t>(97 + 10 * i));
    line += GetField(record, kFirstHistoryField + count - 1 - i).substr(0, 8);
  }
  return line;
}

std::string ListReportDetailLine(const CallListEntry& entry, std::string_view record) {
  std::string line = GetField(record, field::kName);
  TabTo(line, 32);
  line += GetField(record, field::kContact1);
  TabTo(line, 54);
  line += GetField(record, field::kPhone1) + " " + GetField(record, field::kExtension1);
  TabTo(line, 72);
  line += entry.date_column;
  TabTo(line, 84);
  line += GetField(record, field::kPriority);
  TabTo(line, 90);
  line += GetField(record, field::kAddress1 + kAddressCity);
  TabTo(line, 112);
  line += GetField(record, field::kAddress1 + kAddressState);
  TabTo(line, 115);
  line += entry.status;
  TabTo(line, 125);
  line += entry.number;
  return line;
}

std::vector<std::string> LabelLinesOf(std::string_view record) {
  const std::string choice = Trim(GetField(record, field::kAddressChoice)).substr(0, 1);
  std::vector<std::string> lines;
  if (choice == "T" || choice == "L") {
    for (int n = field::kLabelFirst; n <= field::kLabelLast; ++n) {
      lines.push_back(TrimRight(FieldView(record, n)));
    }
  } else {
    const bool second = choice == "2";
    const int first = second ? field::kAddress2 : field::kAddress1;
    const int country = second ? field::kCountry2 : field::kCountry1;
    lines = AddressLabelLines(LabelFieldsOf(record, first, country), first, country,
                              ZipForm::kFiveDashFour);
  }
  // Pads or cuts to exactly five lines; a label of another height would shift the labels after it
  // on the paper.
  lines.resize(kLabelLines);
  return lines;
}

long long PrintSchedule(ClientFile& file, Printer& printer, const ReportTitles& titles,
                        const ScheduleRange& range, PageState& page) {
  // The header prints the current page number and then raises it for the next page. It leaves
  // line_count alone, which counts client lines only and is set to zero after a page change.
  auto header = [&] {
    PrintLines(printer, ScheduleHeader(titles, range, page.page_number));
    ++page.page_number;
  };
  printer.SendPrinterCode(kWidePrintCode);
  header();
  file.set_key_number(kRecallKey);
  long long printed = 0;
  // Lands on the first client at or after the start, even when no client has that exact date. Any
  // status other than kOk ends the loop.
  int st = file.CallClientFile(kClientSlot, rm::kGetGreaterOrEqual, kRecallKey, range.start_key,
                               site::kFind);
  // Key 5 orders the recall dates as text, so the range ends where the
  // text of the ending date is passed.
  while (st == rm::kOk && range.end_key >= GetField(file.record(), field::kRecallDate)) {
    printer.PrintLine(ScheduleDetailLine(file.record()));
    ++printed;
    if (++page.line_count >= kScheduleLinesPerPage) {
      printer.SendPrinterCode(kEjectCode);
      header();
      page.line_count = 0;
    }
    st = file.Next();
  }
  printer.SendPrinterCode(kEjectCode);
  return printed;
}

void CallAgainSchedule(ContactContext& ctx) {
  const std::optional<ScheduleRange> range = AskRange(ctx);
  if (!range) return;
  Printer& printer = ctx.printer();
  PageState page;
  printer.set_place(kStatementSchedule);
  if (printer.PrinterReadyTest(&page) == kEsc) return;
  PrintoutScope scope(printer);
  PrintSchedule(*ctx.file, printer, TitlesOf(ctx), *range, page);
  scope.Done();
}

void ActiveListReport(ContactContext& ctx) {
  Printer& printer = ctx.printer();
  PageState page;
  printer.set_place(kStatementListReport);
  if (printer.PrinterReadyTest(&page) == kEsc) return;
  PrintoutScope scope(printer);
  const ReportTitles titles = TitlesOf(ctx);
  auto header = [&] {
    PrintLines(printer, ListReportHeader(titles, ctx.calls.active.name, page.page_number));
    ++page.page_number;
  };
  printer.SendPrinterCode(kStartCode);
  printer.SendPrinterCode(kWidePrintCode);
  header();
  ctx.file->set_key_number(kAccountKeyNumber);
  for (const CallListEntry& entry : ctx.calls.active.entries) {
    // An entry whose client cannot be read is passed over without using up a line of the page.
    if (ctx.file->ReadByAccount(entry.account_key) != rm::kOk) continue;
    printer.PrintLine(ListReportDetailLine(entry, ctx.file->record()));
    if (++page.line_count >= kListLinesPerPage) {
      printer.SendPrinterCode(kEjectCode);
      header();
      page.line_count = 0;
    }
  }
  printer.SendPrinterCode(kEjectCode);
  scope.Done();
}

void ActiveListLabels(ContactContext& ctx) {
  if (!AlignLabels(ctx)) {
    ctx.line.ClearMessageLine();
    return;
  }
  const Key choice =
      ctx.line.Ask("Print Labels for: [1] Clients Called  or  [2] All Clients in list ");
  ctx.line.ClearMessageLine();
  if (choice == kEsc) return;
  // Any key but Esc and 1 prints the whole list.
  const bool called_only = choice == Key::Char('1');
  Printer& printer = ctx.printer();
  // Has to be set here, since AlignLabels may have left 1781 behind.
  printer.set_place(kStatementLabels);
  if (printer.PrinterReadyTest() == kEsc) return;
  PrintoutScope scope(printer);
  printer.SetReportWidth(kFormWidth);
  printer.SendPrinterCode(kStartCode);
  ctx.file->set_key_number(kAccountKeyNumber);
  for (const CallListEntry& entry : ctx.calls.active.entries) {
    if (called_only && entry.status != kStatusCalled) continue;
    if (ctx.file->ReadByAccount(entry.account_key) != rm::kOk) continue;
    // No header or eject code comes between labels; five lines plus label_blank_lines alone keep
    // the text in step with the label paper.
    PrintLabel(printer, LabelLinesOf(ctx.file->record()), ctx.label_blank_lines);
  }
  scope.Done();
}

}  // namespace orv
