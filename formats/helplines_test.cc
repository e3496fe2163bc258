/*
 * Exercises the help records through real files in a temporary directory: source lines or a vector
 * are written as an image, loaded back and compared by record. The document is checked for its
 * size as well, since its length shows how gaps are filled.
 */
#include "formats/helplines.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// The image of `records` as HELPLINE.DAT holds it, read back.
HelpImage ImageOf(const std::vector<std::string>& records) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(WriteHelpImage(dir.Path("HELPLINE.DAT"), records));
  auto image = HelpImage::Load(dir.Path("HELPLINE.DAT"), &error);
  EXPECT_TRUE(image) << error;
  // A failed load has already been reported above; the empty image then reads as blanks, so the
  // calling test can run on.
  return image.value_or(HelpImage{});
}

TEST(HelpLinesTest, RecordsOfMenusAndTheShownText) {
  std::vector<std::string> records(133);
  // Menu 2 has base 6, so item 3 is record 9, at index 8.
  records[8] = "Record nine";  // main menu column 2, item 3
  records[85] = "Shared";
  const HelpImage image = ImageOf(records);
  EXPECT_EQ(TrimRight(image.ForItem(2, 3)), "Record nine");
  EXPECT_EQ(image.ForItem(13, 8), image.ForItem(14, 1)) << "record 86 serves both menus";
  EXPECT_EQ(HelpLineText(image.ForItem(1, 1)), " \x10  \x11") << "a blank record: nothing between";
  EXPECT_EQ(HelpLineText(image.Record(9)), " \x10 Record nine \x11");
  EXPECT_EQ(image.Record(500), std::string(75, ' '));
}

TEST(HelpLinesTest, ImageAndDocumentFiles) {
  TempDir dir;
  std::string error;
  auto records = ParseHelpSource({"# comment", "", "9 Ninth", "2 Second line"}, &error);
  ASSERT_TRUE(records) << error;
  ASSERT_TRUE(WriteHelpImage(dir.Path("HELPLINE.DAT"), *records));
  auto image = HelpImage::Load(dir.Path("HELPLINE.DAT"), &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(TrimRight(image->Record(9)), "Ninth");
  // The highest number, 9, sets the size: 7 header bytes and 9 records, though just two have text.
  EXPECT_EQ(FileSize(dir.Path("HELPLINE.DAT")), 7 + 9 * 75);

  const std::string doc = dir.Path("HELPLINE.DOC");
  EXPECT_EQ(ReadHelpDocumentRecord(doc, 4), std::string(75, ' ')) << "no file yet";
  // Writing record 4 into a missing file must create records 1 to 3 as blanks, 300 bytes in all.
  ASSERT_TRUE(WriteHelpDocumentRecord(doc, 4, "Fourth"));
  EXPECT_EQ(FileSize(doc), 4 * 75);
  EXPECT_EQ(ReadHelpDocumentRecord(doc, 1), std::string(75, ' '));
  EXPECT_EQ(TrimRight(ReadHelpDocumentRecord(doc, 4)), "Fourth");
  // A record inside the file is replaced in place: the length stays and record 4 survives.
  ASSERT_TRUE(WriteHelpDocumentRecord(doc, 2, "Second"));
  EXPECT_EQ(FileSize(doc), 4 * 75);
  EXPECT_EQ(TrimRight(ReadHelpDocumentRecord(doc, 4)), "Fourth");

  EXPECT_FALSE(ParseHelpSource({"200 too far"}, &error));
  EXPECT_FALSE(ParseHelpSource({"x no number"}, &error));
  EXPECT_FALSE(HelpImage::Load(dir.Path("MISSING.DAT"), &error));
  // 140 records make 10500 bytes, which the length word can hold but the 10002-byte buffer cannot,
  // so writing succeeds and loading fails.
  std::vector<std::string> too_many(140, "x");
  ASSERT_TRUE(WriteHelpImage(dir.Path("BIG.DAT"), too_many));
  EXPECT_FALSE(HelpImage::Load(dir.Path("BIG.DAT"), &error)) << "longer than the help buffer";
}

}  // namespace
}  // namespace orv
