#pragma once
// The numbers of the contact manager's windows in ORVANTIS.WIN and of the
// menus whose help lines the help image holds: one table each, read by the
// screens.

namespace orv {

namespace win {
// The pull-down of main menu column c (1 to 5) is window c.
constexpr int PullDownOf(int column) { return column; }
inline constexpr int kCallListPullDown = PullDownOf(2);  // main menu column 2
inline constexpr int kMainScreen = 6;
inline constexpr int kClientTop = 7;     // header and objectives
inline constexpr int kClientBottom = 8;  // the two addresses
inline constexpr int kClientMiddle = 9;  // name, contacts, phones, custom fields
inline constexpr int kCallListControl = 10;
inline constexpr int kCallMenu = 15;
inline constexpr int kBrowseMenu = 19;
inline constexpr int kKeyMenu = 20;
inline constexpr int kEditMenu = 21;  // the add/update menu
inline constexpr int kLetterList = 24;
inline constexpr int kRecallPage = 25;
inline constexpr int kLetterPage = 26;
inline constexpr int kFollowUpMenu = 27;
inline constexpr int kWrapUpMenu = 28;
inline constexpr int kObjectiveHelp = 29;
inline constexpr int kHistory = 30;
inline constexpr int kHistoryZoom = 31;
inline constexpr int kResults = 32;
inline constexpr int kMemoPages = 33;
inline constexpr int kScriptFrame = 34;
inline constexpr int kScriptText = 35;
inline constexpr int kCallList = 36;
inline constexpr int kCallListCommands = 37;
inline constexpr int kWorkingDate = 38;
inline constexpr int kStatusPanel = 39;
inline constexpr int kListSelection = 40;
inline constexpr int kViewMenu = 41;
inline constexpr int kStatusMarks = 42;
inline constexpr int kSearchFill = 43;  // the search form's fill-mode fields
inline constexpr int kLabel = 44;
inline constexpr int kHelpLast = 45;  // the last of the client page's help screens
inline constexpr int kSearchForm = 46;
inline constexpr int kHelpKeys = 47;  // the client edit's keys
inline constexpr int kHelpMainMenu = 48;
inline constexpr int kHelpSearch = 49;
inline constexpr int kHelpObjectives = 50;
inline constexpr int kHelpLetterPage = 51;
inline constexpr int kHelpSearchMore = 52;
inline constexpr int kCustom = 53;
}  // namespace win

// Menu numbers of the help lines (HelpBase in common/helplines.h).
namespace help_menu {
inline constexpr int kBrowse = 6;
inline constexpr int kSearchForm = 7;  // item: the form's field 1 to 14
inline constexpr int kEdit = 8;
inline constexpr int kCall = 9;
inline constexpr int kCallListCommands = 10;
inline constexpr int kStatusMarks = 11;
inline constexpr int kNone = 12;
inline constexpr int kKeys = 13;
inline constexpr int kView = 14;
inline constexpr int kCallListControl = 15;
inline constexpr int kWrapUp = 16;
inline constexpr int kFollowUp = 17;
}  // namespace help_menu

}  // namespace orv
