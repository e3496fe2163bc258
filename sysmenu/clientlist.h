#pragma once
// The client list report (main menu section 2, C): every client of the
// client file on one line of a wide page, in the order of a key the user
// chooses: name, first contact, the first telephone number that is set,
// type, city, state, zip, priority, recall date and the date of the
// latest call. Also the key choice that the summary of contacts shares.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/printer.h"
#include "print/reportwalk.h"
#include "sysmenu/context.h"

namespace orv {

// Statement numbers a printer failure of the client list is reported with.
inline constexpr int kStatementClientList = 3410;

// Client lines a page holds under its 7 heading lines.
inline constexpr int kClientListLinesPerPage = 57;

// The name of key `key` (0 to 7) in report headings: "Client Name" ...
// "Date for Recall", then "1=" and "2=" with the labels of custom fields 3
// and 5 (control lines 22 and 26).
std::string ReportKeyName(const SystemMenuContext& ctx, int key);

// The key choice on rows 22 to 25 under `title`: a letter or digit of
// "CAZTPD12" gives its key number; a key outside the list (Enter too)
// asks again; Esc gives nullopt. The three rows are blanked before it
// returns.
std::optional<int> SelectReportKey(SystemMenuContext& ctx, std::string_view title);

// What a report heading shows above its own lines.
struct ReportTitles {
  std::string company;    // first line of the company file
  std::string long_date;  // today's date in words: "December 22, 2026"
  std::string key_name;   // the name of the key the report is in order by
};
ReportTitles ReportTitlesOf(const SystemMenuContext& ctx, int key);

// The 7 heading lines of page `page`.
std::vector<std::string> ClientListHeading(const ReportTitles& titles, int page);

// The telephone column: the first of phones 1, 2, 3 whose leading number
// is above 0, as stored; "No Phone" when none is; empty when phone 1's
// number is below 0.
std::string PhoneText(std::string_view record);

// The printed line of client `record` (131 columns). A recall date that is
// not a date is shown by the date check with its numbers in MM/DD/YY
// form, after `on_bad_date` (the check's message and key) has run.
std::string ClientListLine(std::string_view record, const std::function<void()>& on_bad_date);

// What a print-out needs besides the clients: the printer and where its
// progress and halt questions go.
struct ClientListRun {
  Printer& printer;
  ReportTitles titles;
  // Shows the progress line of record `n` of `total` (called at the pace
  // of print/reportwalk's ProgressPace).
  std::function<void(long long n, long long total)> progress;
  // The refused-date message of the date check (shows it and waits).
  std::function<void()> on_bad_date;
};

// Prints the report once the printer is ready: start code, width 132,
// wide-print code, the first heading, then every client along `key` with
// the halt check after each (the progress line at its pace); a new page after every
// 57 lines; the eject code at the end. Halted ("Y") or a file that cannot
// be read or holds no clients: no eject code. Returns how the walk ended.
WalkEnd PrintClientList(ReportClients& clients, int key, ClientListRun& run);

// The progress line of the reports: "Printing Record #: 5 of 58 records".
std::string PrintingRecordText(long long n, long long total);

// Main menu section 2, C: the key, the printer's ready test and the report.
void ClientListReport(SystemMenuContext& ctx);

}  // namespace orv
