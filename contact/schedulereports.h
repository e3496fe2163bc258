#pragma once
// The printed reports of the clients to call: the call-again schedule (the
// clients whose recall date lies in a date range, in recall order, with the
// dates of their last three calls), the active call list report (every
// entry of the active list with the client's contact data and status mark)
// and address labels for the clients of the active list.
//
// The main-menu commands ask their questions on the message line, run the
// printer's ready test and print one job; Esc at any question goes back to
// the main screen without printing. A printer failure leaves as a RunError
// of the printing statements for the program's error trap; the job is
// abandoned.

#include <string>
#include <string_view>
#include <vector>

#include "client/clientfile.h"
#include "contact/calllistfile.h"
#include "contact/context.h"
#include "print/printer.h"

namespace orv {

// Statement numbers a printer failure of these reports is reported with.
inline constexpr int kStatementSchedule = 1760;
inline constexpr int kStatementListReport = 1770;
inline constexpr int kStatementLabels = 1780;

// What every report header shows above its own lines: the company name,
// the user's name and today's date in words.
struct ReportTitles {
  std::string company;
  std::string user;
  std::string long_date;  // "December 22, 2026"
};
ReportTitles TitlesOf(const ContactContext& ctx);

// The range of the schedule, both ends in display form (MM/DD/YY) and in
// key form (YY/MM/DD).
struct ScheduleRange {
  std::string start_display, end_display;
  std::string start_key, end_key;
};

// The printed lines of one page header, without line ends.
std::vector<std::string> ScheduleHeader(const ReportTitles& titles, const ScheduleRange& range,
                                        int page);
std::vector<std::string> ListReportHeader(const ReportTitles& titles, std::string_view list_name,
                                          int page);

// The schedule's line of client record `record`: recall date and Am/Pm,
// name, telephone and extension, first contact, and the dates of up to the
// three newest history lines, newest first.
std::string ScheduleDetailLine(std::string_view record);
// The active list report's line of `entry` whose client record is `record`.
std::string ListReportDetailLine(const CallListEntry& entry, std::string_view record);
// The five lines of the client's address label, trailing blanks cut: from
// the address field 50 chooses ("2" address 2 with its country, "T" or "L"
// the stored label lines 81 to 85, anything else address 1 with its
// country); lines not built are empty.
std::vector<std::string> LabelLinesOf(std::string_view record);

// Lines a schedule page and a list report page hold.
inline constexpr int kScheduleLinesPerPage = 52;
inline constexpr int kListLinesPerPage = 51;

// The schedule's printing once the printer is started: code 2, the header,
// every client from the first recall date at or after the start while the
// end is not before its recall date, a new page after each full one, and
// the eject code. Uses key 5 of `file`, which stays its current key.
// Returns the number of clients printed.
long long PrintSchedule(ClientFile& file, Printer& printer, const ReportTitles& titles,
                        const ScheduleRange& range, PageState& page);

// The label alignment question, asked until N: Y prints a test label and
// takes the number of lines on a label (ctx.label_blank_lines). False on
// Esc.
bool AlignLabels(ContactContext& ctx);

// The main-menu commands.
void CallAgainSchedule(ContactContext& ctx);
void ActiveListReport(ContactContext& ctx);
void ActiveListLabels(ContactContext& ctx);

}  // namespace orv
