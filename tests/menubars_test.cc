// The two programs' menu bars against their window files: every item's hot
// key is the letter its pull-down shows where the item's highlight starts,
// so a key never chooses an item the window names otherwise. The tables
// themselves (every key in a column of the bar, none twice) are checked
// at compile time beside each table (ItemsFitTheBar).

#include <gtest/gtest.h>

#include <string>

#include "contact/main.h"
#include "sysmenu/main.h"
#include "ui/pulldownbar.h"
#include "ui/screen.h"

namespace orv {
namespace {

// Each item of `bar`'s columns against `window_file`: the cell where the
// item's highlight starts, with the column's pull-down shown on an empty
// screen, holds the item's hot key.
template <class Context>
void ExpectHotKeysShown(const PullDownBar<Context>& bar, const std::string& window_file,
                        const ScreenVariant& variant) {
  VideoBuffer video;
  ScreenKit kit(video, variant);
  const WindowLoad load = kit.LoadWindows(window_file);
  ASSERT_TRUE(load.ok()) << load.message;
  for (int column = 1; column <= bar.layout.ColumnCount(); ++column) {
    const PullDownColumn& c = bar.layout.columns[static_cast<size_t>(column - 1)];
    const std::string keys = bar.HotKeys(column);
    video.Clear();
    ASSERT_TRUE(kit.ShowWindow(c.window)) << "column " << column;
    for (size_t i = 0; i < keys.size(); ++i) {
      const int row = bar.layout.first_item_row + static_cast<int>(i);
      const std::string text = video.RowText(row).substr(static_cast<size_t>(c.item_column - 1),
                                                         static_cast<size_t>(bar.layout.bar_width));
      EXPECT_EQ(static_cast<char>(video.CellAt(row, c.item_column).ch), keys[i])
          << "column " << column << " item " << i + 1 << ": \"" << text << "\"";
    }
    kit.HideWindow(c.window);
  }
}

TEST(MenuBarsTest, EveryHotKeyIsTheLetterItsPullDownShows) {
  const std::string data = std::string(ORV_BINARY_DIR) + "/data/";
  {
    SCOPED_TRACE("the contact manager's main menu bar");
    ExpectHotKeysShown(MainMenuBar(), data + "ORVANTIS.WIN", kContactManagerScreen);
  }
  {
    SCOPED_TRACE("the system menu");
    ExpectHotKeysShown(SystemMenuBar(), data + "ORVAMENU.WIN", kSystemMenuScreen);
  }
}

}  // namespace
}  // namespace orv
