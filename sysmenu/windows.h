#pragma once
// The numbers of the windows in ORVAMENU.WIN.

namespace orv::menuwin {

inline constexpr int kMenuScreen = 1;     // the main menu screen with the menu bar
inline constexpr int kFirstPullDown = 2;  // pull-down of section s: window s + 1
inline constexpr int kConfigPage1 = 9;
inline constexpr int kConfigPage2 = 10;
inline constexpr int kConfigPage3 = 11;
inline constexpr int kSectionList = 12;  // the configuration's section pick list
inline constexpr int kScriptPage = 13;   // a script page and the bulletin board page
inline constexpr int kScriptPopUp = 14;
inline constexpr int kConfigPage4 = 15;
inline constexpr int kBulletinPopUp = 16;
inline constexpr int kFilesTable = 17;
inline constexpr int kTransferPopUp = 18;  // create / transfer, and the script names
inline constexpr int kConfigPage5 = 19;
inline constexpr int kConfigPage6 = 20;

constexpr int PullDownOf(int section) { return kFirstPullDown + section - 1; }

}  // namespace orv::menuwin
