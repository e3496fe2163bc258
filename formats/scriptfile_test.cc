/*
 * Exercises the page record, the files made of it and the source parsers against literal bytes and
 * messages. SamplePage supplies a page of differing values for encoding, decoding and writing in
 * place. FileBytes and SetFileBytes reach the disk without the code under test, so padding, line
 * ends and incomplete files can be seen and made exactly. Tests that need files work in a TempDir
 * of their own.
 */
#include "formats/scriptfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// Binary mode keeps the "\r\n" of a text file visible where the platform would translate it. A
// file that cannot be opened yields an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// next read. Old content is replaced.
void SetFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

ScriptPage SamplePage() {
  ScriptPage p;
  p.fields[1] = "42";
  p.fields[2] = "7";
  p.fields[3] = "13";
  p.fields[4] = "41";
  p.fields[5] = "Y";
  p.fields[6] = "n";
  p.fields[7] = "43";
  p.Line(1) = "Good morning, this is";
  p.Line(15) = "abcdefghijklmnopqrstuvwxyz";
  return p;
}

TEST(ScriptFileTest, PageRecordHasTheFixedLayout) {
  const std::string r = EncodeScriptPage(SamplePage());
  ASSERT_EQ(r.size(), 403u);
  // Fields 1 to 7 back to back: "42", "7 ", "13", "41", "Y", "n", "43". The blank after 7 is
  // padding.
  EXPECT_EQ(r.substr(0, 12), "427 1341Yn43");
  EXPECT_EQ(r.substr(12, 26), "Good morning, this is     ");
  EXPECT_EQ(r.substr(12 + 26, 26), std::string(26, ' '));
  EXPECT_EQ(r.substr(12 + 14 * 26, 26), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(r[402], ' ');
  // Texts are cut at their width.
  ScriptPage long_line;
  long_line.Line(2) = std::string(30, 'x');
  long_line.fields[1] = "123";
  const std::string cut = EncodeScriptPage(long_line);
  EXPECT_EQ(cut.substr(0, 2), "12");
  EXPECT_EQ(cut.substr(38, 26), std::string(26, 'x'));
  EXPECT_EQ(cut.substr(64, 1), " ");

  const ScriptPage back = DecodeScriptPage(r);
  // The round trip is exact only because no sample field ends in a blank; decoding would drop it.
  EXPECT_EQ(back.fields, SamplePage().fields);
  EXPECT_EQ(back.PageNumber(), 42);
  EXPECT_EQ(back.AnswerTarget(1), 7);
  EXPECT_EQ(back.AnswerTarget(2), 13);
  EXPECT_EQ(back.PreviousPage(), 41);
  EXPECT_EQ(back.NextPage(), 43);
  EXPECT_EQ(back.AnswerKey(1), 'Y');
  EXPECT_EQ(back.AnswerKey(2), 'n');
}

TEST(ScriptFileTest, OddRecordsDecodeSafely) {
  // A hole in a file extended past a page (NUL bytes), a short record and
  // links that are not numbers.
  const ScriptPage zeros = DecodeScriptPage(std::string(403, '\0'));
  EXPECT_EQ(zeros.PageNumber(), 0);
  EXPECT_EQ(zeros.AnswerKey(1), 0);
  EXPECT_EQ(zeros.Line(1), "");
  const ScriptPage short_record = DecodeScriptPage("5 ");
  EXPECT_EQ(short_record.PageNumber(), 5);
  EXPECT_EQ(short_record.Line(15), "");
  // The first eight characters cover fields 1 to 4: blanks, "xx", "-3", blanks. With 395 more
  // blanks the record is its full 403 bytes, and byte 8, the key of answer 1, is blank.
  const ScriptPage odd = DecodeScriptPage(std::string("  xx-3  ") + std::string(395, ' '));
  EXPECT_EQ(odd.PageNumber(), 0);
  EXPECT_EQ(odd.AnswerTarget(1), 0);
  // A sign is part of a number to LeadingValue, and Number does not limit the result to page
  // numbers.
  EXPECT_EQ(odd.AnswerTarget(2), -3);
  EXPECT_EQ(odd.AnswerKey(1), 0) << "a blank key is no key";
}

TEST(ScriptFileTest, FreshPagesLinkInOrder) {
  const struct {
    int page;
    const char* number;
    const char* previous;
    const char* next;
    const char* line1;
  } cases[] = {{1, "1", "0", "2", "Page 1 is empty."},
               {42, "42", "41", "43", "Page 42 is empty."},
               {99, "99", "98", "00", "Page 99 is empty."}};
  for (const auto& c : cases) {
    const ScriptPage p = FreshScriptPage(c.page);
    EXPECT_EQ(p.fields[1], c.number);
    EXPECT_EQ(p.fields[4], c.previous);
    EXPECT_EQ(p.fields[7], c.next);
    EXPECT_EQ(p.Line(1), c.line1);
    EXPECT_EQ(p.fields[2], "");
    EXPECT_EQ(p.fields[5], "");
  }
  // "00" and "0" differ as text but both read as no page.
  EXPECT_EQ(FreshScriptPage(99).NextPage(), 0);
  EXPECT_EQ(FreshScriptPage(1).PreviousPage(), 0);
}

TEST(ScriptFileTest, ScriptFileReadsAndWritesPagesInPlace) {
  TempDir dir;
  const std::string path = dir.Path(ScriptFileName(3));
  EXPECT_EQ(ScriptFileName(3), "SCRIPT99.S3");
  EXPECT_FALSE(ReadScriptPage(path, 1)) << "missing file";
  ASSERT_TRUE(CreateScriptFile(path));
  EXPECT_EQ(FileSize(path), 99 * 403);
  ASSERT_TRUE(ReadScriptPage(path, 99));
  EXPECT_EQ(ReadScriptPage(path, 99)->Line(1), "Page 99 is empty.");
  EXPECT_FALSE(ReadScriptPage(path, 0));
  EXPECT_FALSE(ReadScriptPage(path, 100));

  ScriptPage page = SamplePage();
  ASSERT_TRUE(WriteScriptPage(path, 42, page));
  EXPECT_EQ(FileSize(path), 99 * 403);
  EXPECT_EQ(ReadScriptPage(path, 42)->fields, page.fields);
  EXPECT_EQ(ReadScriptPage(path, 41)->Line(1), "Page 41 is empty.") << "neighbours untouched";
  EXPECT_EQ(ReadScriptPage(path, 43)->Line(1), "Page 43 is empty.");
  EXPECT_FALSE(WriteScriptPage(path, 100, page));
}

TEST(ScriptFileTest, ShortFilesAndWritesPastTheEnd) {
  TempDir dir;
  const std::string path = dir.Path("SCRIPT99.S1");
  // A write into a missing file creates it; the pages before are blank.
  ASSERT_TRUE(WriteScriptPage(path, 3, SamplePage()));
  EXPECT_EQ(FileSize(path), 3 * 403);
  // Records 1 and 2 were skipped by the write; the gap holds blanks, not NULs.
  EXPECT_EQ(FileBytes(path).substr(0, 2 * 403), std::string(2 * 403, ' '));
  EXPECT_EQ(ReadScriptPage(path, 3)->Line(1), "Good morning, this is");
  EXPECT_FALSE(ReadScriptPage(path, 4)) << "no record 4";
  // Half a record is not a page.
  SetFileBytes(path, std::string(403 + 100, ' '));
  // 503 bytes hold record 1 whole and only 100 bytes of record 2.
  EXPECT_TRUE(ReadScriptPage(path, 1));
  EXPECT_FALSE(ReadScriptPage(path, 2));
}

TEST(ScriptFileTest, BulletinBoardUsesRecordOne) {
  TempDir dir;
  const std::string path = dir.Path("MESSAGE.DAT");
  const std::array<std::string, 15> empty{};
  EXPECT_EQ(ReadBulletin(path), empty) << "missing";
  SetFileBytes(path, "");
  EXPECT_EQ(ReadBulletin(path), empty) << "empty";

  // Whatever fields 1 to 7 held, writing leaves a blank in each.
  SetFileBytes(path, EncodeScriptPage(SamplePage()) + EncodeScriptPage(FreshScriptPage(2)));
  // Only the first and last entries are set, so an index off by one at either end would show.
  std::array<std::string, 15> lines{};
  lines[0] = "Sales meeting Friday 9:00";
  lines[14] = "Last line";
  ASSERT_TRUE(WriteBulletin(path, lines));
  const std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 2u * 403);
  EXPECT_EQ(bytes.substr(0, 12), std::string(12, ' '));
  EXPECT_EQ(bytes.substr(12, 26), "Sales meeting Friday 9:00 ");
  EXPECT_EQ(bytes.substr(403), EncodeScriptPage(FreshScriptPage(2))) << "record 2 kept";
  EXPECT_EQ(ReadBulletin(path), lines);
}

TEST(ScriptFileTest, ScriptListReadsTenLines) {
  TempDir dir;
  const std::string path = dir.Path("SCRIPT99.DAT");
  EXPECT_FALSE(ReadScriptList(path));
  // Four lines instead of ten: the active number and three names, the last four characters too
  // long.
  ASSERT_TRUE(WriteTextLines(path, {"4", "Software intro", "", std::string(40, 'N')}));
  auto list = ReadScriptList(path);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->active, 4);
  EXPECT_EQ(list->names[0], "Software intro");
  EXPECT_EQ(list->names[1], "");
  EXPECT_EQ(list->names[2], std::string(36, 'N')) << "cut at 36";
  EXPECT_EQ(list->names[8], "") << "missing lines read empty";

  // "0" and "12" are out of range; "" and "X" have no leading digits and read as 0, ending in the
  // same fallback.
  for (const char* bad : {"0", "12", "", "X"}) {
    ASSERT_TRUE(WriteTextLines(path, {bad}));
    EXPECT_EQ(ReadScriptList(path)->active, 1) << "active \"" << bad << "\"";
  }

  ScriptList out;
  out.active = 7;
  out.names[6] = "Renewals";
  ASSERT_TRUE(WriteScriptList(path, out));
  const auto lines = ReadTextLines(path);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 10u);
  EXPECT_EQ((*lines)[0], "7");
  EXPECT_EQ((*lines)[7], "Renewals");
  EXPECT_EQ(FileBytes(path).substr(0, 3), "7\r\n");
  EXPECT_EQ(ReadScriptList(path)->names, out.names);
}

TEST(ScriptFileTest, ScriptSourceDescribesPages) {
  const std::vector<std::string> src = {
      "# opening",
      "page 1",
      "answer1 Y 2",
      "answer2 N 9",
      "next 2",
      "|Hello, this is Pat with",
      "|Caf\xC3\xA9 Supplies.",
      "",
      "page 9",
      "previous 1",
      "|Call back later.",
  };
  std::string error;
  auto pages = ParseScriptSource(src, &error);
  ASSERT_TRUE(pages) << error;
  ASSERT_EQ(pages->size(), 99u);
  const ScriptPage& p1 = (*pages)[0];
  EXPECT_EQ(p1.PageNumber(), 1);
  EXPECT_EQ(p1.AnswerKey(1), 'Y');
  EXPECT_EQ(p1.AnswerTarget(1), 2);
  EXPECT_EQ(p1.AnswerKey(2), 'N');
  EXPECT_EQ(p1.AnswerTarget(2), 9);
  EXPECT_EQ(p1.NextPage(), 2);
  EXPECT_EQ(p1.fields[4], "") << "links not given are empty";
  EXPECT_EQ(p1.Line(1), "Hello, this is Pat with");
  // The two UTF-8 bytes C3 A9 become the single byte 82.
  EXPECT_EQ(p1.Line(2), "Caf\x82 Supplies.") << "code page 437";
  EXPECT_EQ((*pages)[8].PreviousPage(), 1);
  // A fresh page 9 would link to page 10; describing the page cleared that link, and the source
  // gives no other.
  EXPECT_EQ((*pages)[8].NextPage(), 0);
  EXPECT_EQ((*pages)[1].fields, FreshScriptPage(2).fields) << "pages not described are fresh";

  // Each source is faulty in its last line, which is the line its message must name.
  const struct {
    std::vector<std::string> src;
    const char* error;
  } bad[] = {
      {{"|text"}, "line 1: a text line before the first page"},
      {{"page 100"}, "line 1: no page number 1 to 99"},
      {{"page 0"}, "line 1: no page number 1 to 99"},
      {{"page 2", "page 2"}, "line 2: page 2 described twice"},
      {{"page 2", "answer1 YY 3"}, "line 2: an answer is a key and a page number"},
      {{"page 2", "next x"}, "line 2: no page number 0 to 99"},
      {{"page 2", "|" + std::string(27, 'a')}, "line 2: longer than 26 characters"},
      {{"page 2", "goto 3"}, "line 2: unknown word \"goto\""},
  };
  for (const auto& b : bad) {
    std::string e;
    EXPECT_FALSE(ParseScriptSource(b.src, &e));
    EXPECT_EQ(e, b.error);
  }
  std::vector<std::string> sixteen = {"page 1"};
  for (int i = 0; i < 16; ++i) sixteen.push_back("|x");
  std::string e;
  EXPECT_FALSE(ParseScriptSource(sixteen, &e));
  EXPECT_EQ(e, "line 17: more than 15 lines on one page");
}

TEST(ScriptFileTest, BulletinSourceIsItsLines) {
  std::string error;
  // The comment takes no slot, a bare "|" takes one as an empty line, and the blanks after "three"
  // are dropped.
  auto board = ParseBulletinSource({"# notes", "|Line one", "|", "|Line three  "}, &error);
  ASSERT_TRUE(board) << error;
  EXPECT_EQ((*board)[0], "Line one");
  EXPECT_EQ((*board)[1], "");
  EXPECT_EQ((*board)[2], "Line three");
  EXPECT_EQ((*board)[3], "");
  EXPECT_FALSE(ParseBulletinSource({"Line without bar"}, &error));
  EXPECT_EQ(error, "line 1: a bulletin line starts with \"|\"");
  std::vector<std::string> sixteen(16, "|x");
  EXPECT_FALSE(ParseBulletinSource(sixteen, &error));
  EXPECT_EQ(error, "line 16: more than 15 lines");
}

}  // namespace
}  // namespace orv
