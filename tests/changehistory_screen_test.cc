// The change history screen on the headless front end: a user opens it
// from the browse menu with E, reads the changes newest first, pages, undoes
// a change, meets the refusal of a change written over since, undoes the
// undo, and restores a deleted client from the list of deleted clients;
// checked on the screen and in the client file.

#include <gtest/gtest.h>

#include "client/clienthistory.h"
#include "contact/changehistory.h"
#include "contact/clientbrowse.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

class ChangeHistoryScreenTest : public ContactScreenTest {
 protected:
  // Saves `value` into field `n` of the client with account key `account`,
  // as an update on the screen does.
  static void Change(ContactContext& ctx, const char* account, int n, const std::string& value) {
    ASSERT_EQ(ctx.file->ReadByAccount(account), rm::kOk);
    ctx.file->LoadEditCopy();
    ctx.file->edit()[n] = value;
    ASSERT_EQ(ctx.file->SaveEdited(), rm::kOk);
  }
  static std::string Stored(ContactContext& ctx, const char* account, int n) {
    if (ctx.file->ReadByAccount(account) != rm::kOk) return "(not in the file)";
    return Trim(GetField(ctx.file->record(), n));
  }
  // The list's line `i` (0 the top one) of a snapshot.
  static std::string ListLine(const std::string& snap, int i) { return Row(snap, 3 + i); }
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(ChangeHistoryScreenTest, UndoRefusalAndTheUndoOfAnUndo) {
  // ADAMS;JOHN (A3), the first client by name: three changes.
  std::string type_after_undo, type_at_end, city_at_end;
  Run("E<snap list><down><down>UY<snap refused><up>UY<snap undone><home>UY<snap undo again>"
      "<esc><esc>",
      [&](ContactContext& ctx) {
        Change(ctx, "A3", field::kType, "Lead");
        Change(ctx, "A3", field::kType, "Customer");
        Change(ctx, "A3", 23, "Shelbyville");
        ctx.file->First();
        BrowseClients(ctx, {});
        type_at_end = Stored(ctx, "A3", field::kType);
        city_at_end = Stored(ctx, "A3", 23);
      });
  const std::string& list = snap("list");
  EXPECT_TRUE(Has(Row(list, 1), "Change History: ADAMS;JOHN (A3)")) << list;
  // Newest first, one field a line, the field by its FIELDS.LST name.
  EXPECT_TRUE(Has(ListLine(list, 0), "   3 chg 12/22/26 10:05 ")) << list;
  EXPECT_TRUE(Has(ListLine(list, 0), "Address 1 City \"Springfield\" -> \"Sh")) << list;
  EXPECT_TRUE(Has(ListLine(list, 1), "   2 chg")) << list;
  EXPECT_TRUE(Has(ListLine(list, 1), "\"Lead\" -> \"Customer\"")) << list;
  EXPECT_TRUE(Has(ListLine(list, 2), "\"\" -> \"Lead\"")) << list;
  EXPECT_TRUE(Has(Row(list, 20), "Was: Springfield")) << list;
  EXPECT_TRUE(Has(Row(list, 21), "Now: Shelbyville")) << list;
  EXPECT_TRUE(FrameFaults(list).empty()) << list;

  // Change 1 wrote "Lead", which change 2 wrote over: refused, change 2 named.
  const std::string& refused = snap("refused");
  EXPECT_TRUE(Has(Row(refused, 25), "Change 1 not undone")) << refused;
  EXPECT_TRUE(Has(Row(refused, 20) + Row(refused, 21), "2 12/22/26 10:05:00")) << refused;
  EXPECT_TRUE(Has(ListLine(refused, 0), "   3 chg")) << "nothing was written";

  // Change 2 undone: a change of its own, on top.
  const std::string& undone = snap("undone");
  EXPECT_TRUE(Has(Row(undone, 25), "Change 2 undone")) << undone;
  EXPECT_TRUE(Has(ListLine(undone, 0), "   4 chg")) << undone;
  EXPECT_TRUE(Has(ListLine(undone, 0), "undo")) << undone;
  EXPECT_TRUE(Has(ListLine(undone, 0), "\"Customer\" -> \"Lead\"")) << undone;

  // The undo undone in turn: the type is "Customer" again.
  const std::string& again = snap("undo again");
  EXPECT_TRUE(Has(Row(again, 25), "Change 4 undone")) << again;
  EXPECT_TRUE(Has(ListLine(again, 0), "\"Lead\" -> \"Customer\"")) << again;
  EXPECT_EQ(type_at_end, "Customer");
  EXPECT_EQ(city_at_end, "Shelbyville");
}

TEST_F(ChangeHistoryScreenTest, PagesOfChanges) {
  Run("E<snap first page><pgdn><snap second page><pgup><snap back><esc><esc>",
      [&](ContactContext& ctx) {
        for (int i = 1; i <= 20; ++i) Change(ctx, "A3", field::kType, "Type " + std::to_string(i));
        ctx.file->First();
        BrowseClients(ctx, {});
      });
  EXPECT_TRUE(Has(ListLine(snap("first page"), 0), "  20 chg")) << snap("first page");
  EXPECT_TRUE(Has(ListLine(snap("first page"), 15), "   5 chg")) << snap("first page");
  EXPECT_TRUE(Has(Row(snap("first page"), 24), "Page 1 of 2")) << snap("first page");
  EXPECT_TRUE(Has(ListLine(snap("second page"), 0), "   4 chg")) << snap("second page");
  EXPECT_TRUE(Has(ListLine(snap("second page"), 3), "   1 chg")) << snap("second page");
  EXPECT_TRUE(Has(Row(snap("second page"), 24), "Page 2 of 2")) << snap("second page");
  EXPECT_EQ(ListLine(snap("back"), 0), ListLine(snap("first page"), 0));
}

TEST_F(ChangeHistoryScreenTest, RestoresADeletedClientFromItsLastImage) {
  std::string restored_name, restored_city;
  std::vector<ClientChange> changes;
  Run("ED<snap deleted><enter>N<snap kept><enter>Y<snap restored><esc><esc><esc>",
      [&](ContactContext& ctx) {
        ASSERT_EQ(ctx.file->ReadByAccount("A2"), rm::kOk);
        ASSERT_EQ(ctx.file->DeleteShown(), rm::kOk);
        ctx.file->First();
        BrowseClients(ctx, {});
        restored_name = Stored(ctx, "A2", field::kName);
        restored_city = Stored(ctx, "A2", 23);
        ASSERT_EQ(ctx.history->Read("A2", &changes), rm::kOk);
      });
  const std::string& deleted = snap("deleted");
  EXPECT_TRUE(Has(Row(deleted, 1), "Deleted Clients")) << deleted;
  EXPECT_TRUE(Has(Row(deleted, 3), "12/22/26 10:05")) << deleted;
  EXPECT_TRUE(Has(Row(deleted, 3), "A2")) << deleted;
  EXPECT_TRUE(Has(Row(deleted, 3), "Carter Tools Inc")) << deleted;
  EXPECT_TRUE(Has(Row(deleted, 21), "1 Carter Tools Inc Street  Springfield  IL  10001"))
      << deleted;
  EXPECT_TRUE(FrameFaults(deleted).empty()) << deleted;
  // N to the question leaves the client deleted.
  EXPECT_TRUE(Has(Row(snap("kept"), 3), "A2")) << snap("kept");
  const std::string& restored = snap("restored");
  EXPECT_TRUE(Has(Row(restored, 25), "Client A2 restored")) << restored;
  EXPECT_TRUE(Has(Row(restored, 3), "no deleted client is waiting")) << restored;
  EXPECT_EQ(restored_name, "Carter Tools Inc");
  EXPECT_EQ(restored_city, "Springfield");
  // The restore is a change of the history: an addition by undo.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, ChangeKind::kAdded);
  EXPECT_EQ(changes[0].source, "undo");
  EXPECT_EQ(changes[1].kind, ChangeKind::kDeleted);
}

// A client whose account key changed (it follows the account number)
// shows the changes from before, filed under its old key, and one of them
// is undone on the client as it is now.
TEST_F(ChangeHistoryScreenTest, TheChangesUnderTheOldAccountKeyAreShownAndUndone) {
  std::string type_at_end;
  Run("E<snap list><end>UY<snap undone><esc><esc>", [&](ContactContext& ctx) {
    Change(ctx, "A3", field::kType, "Lead");
    Change(ctx, "A3", field::kAccountNumber, "A9");
    ASSERT_EQ(ctx.file->ReadByAccount("A9"), rm::kOk);
    ctx.file->RememberPosition();
    BrowseClients(ctx, {});
    type_at_end = Stored(ctx, "A9", field::kType);
  });
  const std::string& list = snap("list");
  EXPECT_TRUE(Has(Row(list, 1), "Change History: ADAMS;JOHN (A9)")) << list;
  EXPECT_TRUE(Has(ListLine(list, 0), "   2 chg")) << list;
  EXPECT_TRUE(Has(ListLine(list, 1), "\"A3\" -> \"A9\"")) << list;
  EXPECT_TRUE(Has(ListLine(list, 2), "   1 chg")) << list;
  EXPECT_TRUE(Has(ListLine(list, 2), "\"\" -> \"Lead\"")) << list;
  const std::string& undone = snap("undone");
  EXPECT_TRUE(Has(Row(undone, 25), "Change 1 undone")) << undone;
  EXPECT_TRUE(Has(ListLine(undone, 0), "   3 chg")) << undone;
  EXPECT_TRUE(Has(ListLine(undone, 0), "\"Lead\" -> \"\"")) << undone;
  EXPECT_EQ(type_at_end, "");
}

TEST_F(ChangeHistoryScreenTest, AClientWithoutChangesAndTheLinesOfAList) {
  Run("E<snap none><esc><esc>", [&](ContactContext& ctx) {
    ctx.file->First();
    BrowseClients(ctx, {});
  });
  EXPECT_TRUE(Has(ListLine(snap("none"), 0), "(no changes recorded for this client)"))
      << snap("none");

  // A field FIELDS.LST does not name shows its number.
  ClientChange c;
  c.time = "261222100500";
  c.initials = "JD";
  c.source = "global change";
  c.fields = {{14, "Dealer", "Lead"}, {91, "x", "y"}};
  const std::vector<ChangeListLine> lines =
      ChangeListLines({c}, FieldsList::FromLines({"Type of Client     14"}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text,
            FitWidth("   1 chg 12/22/26 10:05 JD  global chang Type of Client \"Dealer\" -> "
                     "\"Lead\"",
                     76));
  EXPECT_TRUE(Has(lines[1].text, " Field 91 ")) << lines[1].text;
  EXPECT_EQ(lines[1].number, 1);
}

}  // namespace
}  // namespace orv
