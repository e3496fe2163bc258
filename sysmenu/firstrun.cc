#include "sysmenu/firstrun.h"

#include <cctype>

#include "client/installation.h"
#include "formats/text.h"
#include "platform/files.h"
#include "sysmenu/frame.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr uint8_t kBright = kAttrFieldPage;
constexpr int kPathClass = 12;
constexpr int kPathWidth = 70;  // the rest of row 25 after "Pathway: "
constexpr std::string_view kWindowFileName = "ORVAMENU.WIN";

// Shows `names` in columns of 16 from `row` on; returns the row after them.
int ShowNames(SystemMenuContext& ctx, const std::vector<std::string>& names, int row) {
  int column = 3;
  for (const std::string& name : names) {
    if (row > 23) break;
    ctx.kit.WriteAt(FitWidth(name, 15), row, column, kAttrNormal);
    column += 16;
    if (column > 66) {
      column = 3;
      ++row;
    }
  }
  return column == 3 ? row : row + 1;
}

// Copies the installation's starting files the current folder lacks and
// says what was done. Only the window file and the files table stay in
// (or are made for) the installation folder; everything else is the
// station's own from now on.
void CopyStartingFiles(SystemMenuContext& ctx, const std::string& installation) {
  const InstallationCopy copy = CopyInstallationFiles(
      installation, "", {kFilesTableName, kWindowFileName}, /*replace=*/false);
  if (copy.copied.empty() && copy.failed.empty()) return;
  ctx.video.Clear();
  int row = 1;
  if (!copy.copied.empty()) {
    ctx.kit.WriteAt("Starting files copied from " + installation + " into this folder:", row, 1,
                    kBright);
    row = ShowNames(ctx, copy.copied, row + 2) + 1;
  }
  if (!copy.kept.empty() && row < 22) {
    ctx.kit.WriteAt("Already here and kept as they are:", row, 1, kBright);
    row = ShowNames(ctx, copy.kept, row + 1) + 1;
  }
  for (const std::string& failure : copy.failed) {
    if (row > 23) break;
    ctx.kit.WriteAt(FitWidth("Could not copy " + failure, 80), row++, 1, kBright);
  }
  ctx.line.ClearMessageLine();
  ctx.line.PressAnyKey();
}

// The end of a first start that found nothing usable at the pathway.
bool BadPath(SystemMenuContext& ctx, const std::string& looked_for, const std::string& reason) {
  ctx.video.Clear();
  ctx.kit.WriteAt("Bad path entered for Windows File", 1, 1, kAttrNormal);
  ctx.kit.WriteAt(FitWidth("Here's what we looked for: " + looked_for, 80), 2, 1, kAttrNormal);
  if (!reason.empty()) ctx.kit.WriteAt(FitWidth(reason, 80), 3, 1, kAttrNormal);
  ctx.video.Locate(4, 1, true);
  return false;
}

}  // namespace

Pathway ParsePathway(std::string_view answer) {
  std::string text = Trim(answer);
  Pathway p;
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
    p.drive = text.substr(0, 2);
    p.drive[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p.drive[0])));
    text.erase(0, 2);
  }
  // The window file itself named: its folder is meant.
  const std::string_view name = kWindowFileName;
  if (text == name) {
    text.clear();
  } else if (text.size() > name.size() && text.ends_with(name) &&
             (text[text.size() - name.size() - 1] == '/' ||
              text[text.size() - name.size() - 1] == '\\')) {
    text.erase(text.size() - name.size());
  }
  // A path written with "/" gets "/" as its final separator, not the "\"
  // the files table adds otherwise.
  if (text.size() > 1 && text.find('/') != std::string::npos &&
      text.find('\\') == std::string::npos && text.back() != '/') {
    text += '/';
  }
  p.path = std::move(text);
  return p;
}

bool CreateFilesTable(SystemMenuContext& ctx) {
  ctx.video.Clear();
  ctx.kit.WriteAt("Since there is no Where are the Files Table, You must create one at this time.",
                  2, 1, kBright);
  ctx.kit.WriteAt("Please enter the pathway to the System Menu Windows File called (ORVAMENU.WIN).",
                  4, 1, kBright);
  ctx.kit.WriteAt("The folder of the installation, from / or from this folder: for example", 6, 3,
                  kAttrNormal);
  ctx.kit.WriteAt("/opt/orvantis/data/  or  ../install  (Esc ends the program)", 7, 3, kAttrNormal);
  // The installation this program came with is the answer when the user
  // types none, so that a new office needs to type nothing.
  const std::string installed = InstallationFolder();
  if (!installed.empty()) {
    ctx.kit.WriteAt("Enter alone takes the installed folder " + installed, 9, 3, kAttrNormal);
  }
  const std::optional<std::string> answer =
      AskLine(ctx.station, "Pathway: ", kPathWidth, kPathClass);
  if (!answer) {
    ctx.video.Clear();
    return false;
  }
  const bool typed_none = Trim(*answer).empty();
  const Pathway pathway = ParsePathway(typed_none && !installed.empty() ? installed : *answer);
  FilesTable table(ctx.devices);
  table.Set(FilesTable::kFieldNames, pathway.drive, pathway.path);
  const std::string folder = table.Directory(FilesTable::kFieldNames);
  const std::string window_file = table.PathOf(FilesTable::kFieldNames, kWindowFileName);
  if (!folder.empty() && !FolderExists(folder)) {
    return BadPath(ctx, window_file, "There is no folder " + folder);
  }
  if (!FileExists(window_file)) return BadPath(ctx, window_file, "");
  // The table is written only for a pathway that holds a usable window
  // file, so that a mistyped answer is asked again at the next start.
  if (const WindowLoad windows = ctx.kit.LoadWindows(window_file); !windows.ok()) {
    return BadPath(ctx, window_file, windows.message);
  }
  CopyStartingFiles(ctx, folder.empty() ? "." : folder);
  if (!table.Write(std::string(kFilesTableName))) {
    ctx.line.ClearScreenWith("The Files Table (ORVAFILE.DAT) cannot be written in this folder");
    return false;
  }
  ctx.files = std::move(table);
  ctx.files_table_created = true;
  return true;
}

}  // namespace orv
