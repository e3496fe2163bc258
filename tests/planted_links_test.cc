// A data folder that several users can write may hold a symbolic link that
// one of them put there under the name of a file the programs write,
// pointing at a file of whoever runs them. Every kind of file the contact
// manager and orvautil write is tried here with such a link: none is
// written through it, the file it points at stays as it was, and the
// program says why (a whole-file rewrite replaces the link itself). The
// system menu's export and DUPES.ASC, the letters, the spool jobs and the
// macro files have theirs beside their other tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "contact/asciidump.h"
#include "contact/clientpage.h"
#include "contact/search.h"
#include "contact/searchconditions.h"
#include "tests/contact_fixture.h"
#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

constexpr char kOwnText[] = "another user's file";

// A file outside the data folder and a link to it under `name` in `folder`.
void PlantLink(const std::string& folder, const std::string& name, const std::string& target) {
  ASSERT_TRUE(WriteTextLines(target, {kOwnText}));
  std::filesystem::remove(folder + "/" + name);
  std::filesystem::create_symlink(target, folder + "/" + name);
}

class OrvautilLinksTest : public OrvautilRunTest {};

TEST_F(OrvautilLinksTest, NoCommandWritesThroughALink) {
  ASSERT_EQ(Util("demo C.BTR 3").status, 0) << Err();
  ASSERT_EQ(Util("export C.BTR ALL.ASC").status, 0) << Err();
  std::ofstream(dir_.Path("IN.CSV")) << "Company,Account\r\nNew Co,N1\r\n";
  std::ofstream(dir_.Path("IN.MAP")) << "Company = 1\nAccount = 12\n";
  const struct {
    const char* command;
    const char* link;
    const char* error;  // on standard error; empty: done, the link replaced
  } cases[] = {
      {"export C.BTR EXPORT.ASC", "EXPORT.ASC", "cannot write EXPORT.ASC: a symbolic link"},
      {"import C.BTR ALL.ASC", "DUPES.ASC",
       "the list of duplicates could not be written to DUPES.ASC: a symbolic link"},
      {"export-csv C.BTR OUT.CSV", "OUT.CSV", "cannot write OUT.CSV: a symbolic link"},
      {"export-vcard C.BTR OUT.VCF", "OUT.VCF", "cannot write OUT.VCF: a symbolic link"},
      {"calendar 2020-01-01 2030-12-31 C.BTR --out OUT.ICS", "OUT.ICS",
       "cannot write OUT.ICS: a symbolic link"},
      {"import-csv C.BTR IN.CSV --map IN.MAP --journal J.JNL", "J.JNL",
       "cannot create the journal J.JNL (a symbolic link; it must not exist yet)"},
      {"import-csv C.BTR IN.CSV --map IN.MAP --journal J2.JNL --report R.RPT", "R.RPT", ""},
  };
  const std::string target = dir_.Path("../elsewhere-" + std::to_string(::getpid()) + ".txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PlantLink(dir_.path(), c.link, target);
    const Outcome r = Util(c.command);
    EXPECT_EQ(ReadTextLines(target), std::vector<std::string>{kOwnText});
    if (*c.error) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Err().rfind("orvautil: " + std::string(c.error), 0), 0u) << Err();
      EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path(c.link)));
    } else {
      EXPECT_EQ(r.status, 0) << Err();
      EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path(c.link)));
    }
  }
  std::filesystem::remove(target);
}

class ContactLinksTest : public ContactScreenTest {
 protected:
  void SetUp() override {
    ContactScreenTest::SetUp();
    target_ = dir_.Path("../elsewhere-" + std::to_string(::getpid()) + ".txt");
  }
  void TearDown() override { std::filesystem::remove(target_); }
  void Switch(const std::string& line) {
    auto lines = Lines("ORVASET.DAT");
    lines.push_back(line);
    ASSERT_TRUE(WriteTextLines(dir_.Path("ORVASET.DAT"), lines));
  }
  // Runs `screen` after the start-up; a run-time error it raises is kept.
  std::vector<std::string> RunCatching(const std::string& keys,
                                       const std::function<void(ContactContext&)>& screen) {
    return Run(keys, [&](ContactContext& ctx) {
      try {
        screen(ctx);
      } catch (const RunError& e) {
        error_ = e.what();
      }
    });
  }
  void ExpectTargetKept() { EXPECT_EQ(ReadTextLines(target_), std::vector<std::string>{kOwnText}); }

  std::string target_;
  std::string error_;
};

TEST_F(ContactLinksTest, TheTransactionLogIsNotOpenedThroughALink) {
  Switch("17-Y");
  PlantLink(dir_.path(), "TRANS.LOG", target_);
  Run("<snap first key>");
  // The start ends before the first key: the message is on the last screen.
  EXPECT_FALSE(shots_.Has("first key"));
  EXPECT_EQ(TrimRight(Row(final_screen(), 1)),
            "General Error ( 2300  75 ) cannot open TRANS.LOG: a symbolic link");
  ExpectTargetKept();
}

TEST_F(ContactLinksTest, TheChangeLogIsNotAppendedToThroughALink) {
  Switch("18-Y");
  PlantLink(dir_.path(), "CLIENTS.CHG", target_);
  RunCatching("", [](ContactContext& ctx) {
    ctx.file->LoadEditCopy();
    ctx.file->edit()[field::kZip] = "99999";
    ctx.file->edit()[field::kChangeNumber] = "1";  // a client whose changes are logged
    ctx.file->SaveEdited();
  });
  EXPECT_EQ(error_, "cannot append to CLIENTS.CHG: a symbolic link");
  ExpectTargetKept();
}

// Ctrl-D appends the record to DUMP.SM: the general error shows why on the
// row above its message. Ctrl-A rewrites ASCII.SM whole, which replaces
// the link.
TEST_F(ContactLinksTest, TheDumpsAreNotWrittenThroughALink) {
  PlantLink(dir_.path(), "DUMP.SM", target_);
  Run("S<C-D><snap general error> ");
  EXPECT_EQ(TrimRight(Row(snap("general error"), 24)), "cannot write DUMP.SM: a symbolic link");
  EXPECT_EQ(Row(snap("general error"), 25).find("General Error ( 2702 "), 0u)
      << Row(snap("general error"), 25);
  ExpectTargetKept();

  PlantLink(dir_.path(), "ASCII.SM", target_);
  Run("S<C-A>");
  ExpectTargetKept();
  EXPECT_FALSE(fs::is_symlink(dir_.Path("ASCII.SM")));
  EXPECT_FALSE(Lines("ASCII.SM").empty());
}

// The search's two export files, AUTOORVA.DAT ("A") and ADDRESS.DAT ("I").
TEST_F(ContactLinksTest, TheSearchExportsAreNotWrittenThroughALink) {
  namespace sf = search_field;
  const struct {
    const char* output;
    const char* file;
    const char* keys;
  } cases[] = {{"A", "AUTOORVA.DAT", "<Enter>P<Enter>"}, {"I", "ADDRESS.DAT", "<Enter><Enter>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    error_.clear();
    PlantLink(dir_.path(), c.file, target_);
    std::string keys;
    for (int i = 0; i < sf::kLastPlain; ++i) keys += "<Enter>";
    RunCatching(keys + c.keys, [&](ContactContext& ctx) {
      ctx.search_form = InitialSearchForm(ctx.config.control);
      ctx.search_form_set = true;
      ctx.search_form[sf::kPause] = "N";
      ctx.search_form[sf::kScreenListing] = "N";
      ctx.search_form[sf::kOutput] = c.output;
      ctx.search_form[sf::kField1] = "1";
      ctx.search_form[sf::kValue1] = "BAKER";
      ctx.search_form[sf::kStart] = "F";
      ShowClient(ctx);
      RunSearch(ctx, false);
    });
    EXPECT_EQ(error_, "cannot open " + std::string(c.file) + ": a symbolic link");
    ExpectTargetKept();
  }
}

TEST_F(ContactLinksTest, AMacroIsNotRecordedThroughALink) {
  PlantLink(dir_.path(), "LINK.MAC", target_);
  Run("<S-Tab>RLINK.MAC<Enter><Enter><snap refused>xAB");
  EXPECT_EQ(
      Row(snap("refused"), 25).rfind("Can't open macro LINK.MAC: a symbolic link -- Press", 0), 0u)
      << Row(snap("refused"), 25);
  ExpectTargetKept();
}

}  // namespace
}  // namespace orv
