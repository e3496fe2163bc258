#pragma once
// Mailing labels for every client of the client file (main menu section 6,
// S), in client-name or zip-code order on continuous label stock, and
// blank client information forms (section 2, B) printed from the form
// template ORVANTIS.R5.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "print/formtemplate.h"
#include "print/printer.h"
#include "print/reportwalk.h"
#include "sysmenu/context.h"

namespace orv {

// Statement numbers printer failures are reported with.
inline constexpr int kStatementLabels = 3710;
inline constexpr int kStatementBlankForms = 3720;
inline constexpr int kStatementFormTemplate = 3721;

// The system menu's five label lines of client `record`: address choice
// (field 50) "2" address 2 with country 2, "L" the stored label lines 81
// to 85 as they stand, anything else address 1 with country 1; every line
// without trailing blanks, lines not filled empty.
using MailingLabel = std::array<std::string, 5>;
MailingLabel BuildMailingLabel(std::string_view record);

// The answer to "Lines per label: " as the number of lines a label takes:
// below 5 (also 0, empty or not a number) gives 6.
int LinesPerLabel(std::string_view answer);

struct LabelRun {
  Printer& printer;
  int lines_per_label = 6;
  // Shows the progress line of label `n` of `total` (called at the pace
  // of print/reportwalk's ProgressPace).
  std::function<void(long long n, long long total)> progress;
};

// Prints a label for every client along `key` (0 or 2): the extra code
// when its switch is "Y", then each label's five lines and the blank
// lines that fill it, with the halt check ("Halt Printing (Y/N)? ") after
// each. No eject code. Returns how the walk ended.
WalkEnd PrintMailingLabels(ReportClients& clients, int key, LabelRun& run);

// The text of one blank form between the start and the eject code: the
// company name centred in 80 columns, the "CLIENT INFORMATION AS OF:"
// line, an empty line and every form line with the custom labels, 79
// characters each; lines end with CR LF.
std::string BlankFormText(const std::vector<FormLine>& form, const CustomLabels& labels,
                          std::string_view company_name);

// The menu items.
void MailingLabels(SystemMenuContext& ctx);
void BlankForms(SystemMenuContext& ctx);

}  // namespace orv
