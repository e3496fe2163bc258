// The client search's phone condition (field 96) on the headless front end,
// on both stores: a number typed in any written form finds the clients
// that have it in any of their phones, through the number keys of the
// calling records; a value that is no number and missing calling records
// are said before the walk.

#include <gtest/gtest.h>

#include <map>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "contact/clientpage.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "store/recordfile.h"
#include "tests/contact_fixture.h"

namespace orv {
namespace {

namespace sf = search_field;

class PhoneSearchTest : public OnEitherStore<ContactScreenTest> {
 protected:
  void SetUp() override {
    OnEitherStore<ContactScreenTest>::SetUp();
    if (IsSkipped()) return;
    // The fixture's clients with one number written three ways, and a
    // German client whose national number is read in its country.
    SetPhones("A1", "212.555.0123", "", "");
    SetPhones("A2", "", "415 555 0101", "12125550123");
    SetPhones("A3", "030 1234567", "", "", "Germany");
  }

  // Writes the client's phones and its calling record, as a save in the
  // contact manager or `orvautil phones` does.
  void SetPhones(const std::string& account, const std::string& p1, const std::string& p2,
                 const std::string& p3, const std::string& country = "") {
    RecordManager rm(store_);
    RecordFile file(rm);
    ASSERT_EQ(file.Open(StoredClientFile()).code(), rm::kOk);
    ASSERT_EQ(file.Equal(1, account).code(), rm::kOk);
    std::string rec = file.record();
    SetField(rec, field::kPhone1, p1);
    SetField(rec, field::kPhone2, p2);
    SetField(rec, field::kPhone3, p3);
    SetField(rec, field::kCountry1, country);
    ASSERT_EQ(file.Update(rec, 1).code(), rm::kOk);
    calling::CallingFile side(rm);
    ASSERT_EQ(side.OpenOrMake(calling::CallingPaths::Beside(StoredClientFile()).side_file),
              rm::kOk);
    ASSERT_EQ(side.Refresh(rec, "US", nullptr), rm::kOk);
  }

  // Runs the search over the form `form` (the listing on the screen,
  // from the first client by name) with `keys`.
  void Search(const std::string& keys, const std::map<int, std::string>& form) {
    Run(keys, [&](ContactContext& ctx) {
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      ctx.search_form[sf::kPause] = "N";
      ctx.search_form[sf::kOutput] = "";
      ctx.search_form[sf::kScreenListing] = "Y";
      ctx.search_form[sf::kScreenList] = "1/16";
      ctx.search_form[sf::kStart] = "F";
      for (const auto& [n, v] : form) ctx.search_form[static_cast<size_t>(n)] = v;
      ShowClient(ctx);
      RunSearch(ctx, false);
    });
  }

  // The names the listing shows, top down.
  std::vector<std::string> Listed(const std::string& snap) {
    std::vector<std::string> names;
    for (int r = 1; r <= 24; ++r) {
      const std::string row = TrimRight(Row(snap, r));
      if (row.empty()) break;
      names.push_back(TrimRight(row.substr(0, row.find("\xE2\x94\x82"))));
    }
    return names;
  }
};

const std::string kThroughForm = [] {
  std::string keys;
  for (int i = 0; i < sf::kLastPlain; ++i) keys += "<Enter>";
  return keys;
}();

// The user types 96, the operator and the number into condition 1.
TEST_P(PhoneSearchTest, AnyWrittenFormOfANumberFindsItsClients) {
  const struct {
    const char* op;
    const char* typed;
    std::vector<std::string> listed;
  } kCases[] = {
      {"", "(212) 555-0123", {"BAKER;ANNA", "Carter Tools Inc"}},
      {"=$", "+1 212 555 0123", {"BAKER;ANNA", "Carter Tools Inc"}},
      {"$$", "001-212-5550123", {"BAKER;ANNA", "Carter Tools Inc"}},
      {"=$", "0049 30 1234567", {"ADAMS;JOHN"}},
      {"=$", "4155550101", {"Carter Tools Inc"}},
      {"~$", "212 555 0123", {"ADAMS;JOHN"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    Search("96<Enter>" + std::string(c.op) + "<Enter>" + c.typed + "<Enter>" +
               kThroughForm.substr(0, 7 * (sf::kLastPlain - 3)) +
               "<snap form><Enter><snap listing><Enter>",
           {});
    EXPECT_EQ(Cells(snap("form"), 2, 21, 2), "96") << snap("form");
    EXPECT_EQ(Listed(snap("listing")), c.listed) << snap("listing");
  }
}

TEST_P(PhoneSearchTest, ANumberThatIsNoneAndMissingPhoneKeysAreSaidBeforeTheWalk) {
  const std::map<int, std::string> form = {{sf::kField1, "96"}, {sf::kValue1, "12"}};
  Search(kThroughForm + "<Enter><snap refused><Enter><snap form again><Esc>", form);
  EXPECT_EQ(TrimRight(Row(snap("refused"), 25)),
            "Not a Valid Phone Number: 12--Press <anykey> to continue")
      << snap("refused");
  EXPECT_NE(Row(snap("form again"), 1).find("Client Search"), std::string::npos)
      << snap("form again");

  RecordManager rm(store_);
  ASSERT_EQ(rm.Remove(calling::CallingPaths::Beside(StoredClientFile()).side_file), rm::kOk);
  Search(kThroughForm + "<Enter><snap no keys><Enter><Esc>",
         {{sf::kField1, "96"}, {sf::kValue1, "212 555 0123"}});
  EXPECT_NE(snap("no keys").find("No Phone Keys (X.CAL) Beside the Client File: orvautil phones"),
            std::string::npos)
      << snap("no keys");
}

INSTANTIATE_TEST_SUITE_P(Stores, PhoneSearchTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv
