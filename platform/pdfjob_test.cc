// The PDF printer: every reviewed print job of tests/golden printed to a
// pdf: folder reads back (pdftotext -layout) as the same text, page by
// page; code page 437 letters and box characters; print modes; the job
// file never appears before it is complete; failures leave no file.
#include "platform/pdfjob.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/cp437.h"
#include "platform/printer.h"
#include "tests/test_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Pages = std::vector<std::vector<std::string>>;

bool HavePdfToText() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// Trailing blanks off every line and empty lines off the end of a page.
void Tidy(std::vector<std::string>& page) {
  for (std::string& line : page) line.erase(line.find_last_not_of(' ') + 1);
  while (!page.empty() && page.back().empty()) page.pop_back();
}

// The lines of a page as UTF-8, tidied.
std::vector<std::string> PageText(const std::vector<std::u32string>& lines) {
  std::vector<std::string> page;
  for (const auto& l : lines) {
    std::string utf8;
    for (const char32_t c : l) AppendUtf8(c, &utf8);
    page.push_back(utf8);
  }
  Tidy(page);
  return page;
}

// A number attribute of a pdftotext -bbox element.
double Attribute(const std::string& element, const std::string& name) {
  const size_t at = element.find(name + "=\"");
  return at == std::string::npos ? 0 : std::atof(element.c_str() + at + name.size() + 2);
}

std::string Unescape(std::string text) {
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

// The text of a PDF page by page, as pdftotext -bbox places its words:
// each word on the line and at the column of the page's grid its box lies
// on (the column width is that of the word's own characters, so lines of
// either pitch come out in their columns).
Pages PdfText(const std::string& pdf) {
  const std::string out = pdf + ".html";
  const std::string command = "pdftotext -bbox '" + pdf + "' '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string html = FileContents(out);
  const double margin = 18, pitch = 756.0 / PdfJob::kPageLines;
  Pages pages;
  std::vector<std::u32string> lines;
  auto end_page = [&] {
    pages.push_back(PageText(lines));
    lines.clear();
  };
  bool in_page = false;
  for (size_t at = 0; (at = html.find('<', at)) != std::string::npos;) {
    const size_t close = html.find('>', at);
    const std::string element = html.substr(at, close - at + 1);
    at = close + 1;
    if (element.starts_with("<page")) {
      in_page = true;
    } else if (element == "</page>") {
      end_page();
      in_page = false;
    } else if (in_page && element.starts_with("<word")) {
      const size_t end = html.find("</word>", at);
      const auto word = DecodeUtf8(Unescape(html.substr(at, end - at)));
      if (!word || word->empty()) continue;
      const double x0 = Attribute(element, "xMin"), x1 = Attribute(element, "xMax");
      const double y = (Attribute(element, "yMin") + Attribute(element, "yMax")) / 2;
      const double width = (x1 - x0) / double(word->size());
      const auto row = static_cast<size_t>((y - margin) / pitch);
      const auto column = static_cast<size_t>((x0 - margin) / width + 0.5);
      if (lines.size() <= row) lines.resize(row + 1);
      std::u32string& l = lines[row];
      if (l.size() < column + word->size()) l.resize(column + word->size(), U' ');
      l.replace(column, word->size(), *word);
    }
  }
  return pages;
}

// What a plain printer of `width` columns puts on its pages for `bytes`:
// lines as UTF-8, a page per form feed or 66 lines, escape sequences
// (ESC and its letter) and other control bytes printing nothing.
Pages PaperText(std::string_view raw, int width) {
  LineWidthFilter filter;
  filter.SetWidth(width);
  const std::string bytes = filter.Apply(raw);
  Pages pages;
  std::vector<std::u32string> lines(1);
  size_t column = 0;
  auto end_page = [&] {
    pages.push_back(PageText(lines));
    lines.assign(1, {});
    column = 0;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if (c == 27) {
      ++i;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      column = 0;
      if (lines.size() == PdfJob::kPageLines) {
        end_page();
      } else {
        lines.emplace_back();
      }
    } else if (c == '\f') {
      end_page();
    } else if (c == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (c >= 32 && c != 127) {
      std::u32string& l = lines.back();
      if (l.size() <= column) l.resize(column + 1, U' ');
      l[column++] = Cp437ToUnicode(c);
    }
  }
  bool any = false;
  for (const auto& l : lines) any = any || !l.empty();
  // A job that prints nothing is one blank page.
  if (any || pages.empty()) end_page();
  return pages;
}

// Prints `bytes` at line width `width` through a pdf: folder printer in
// `dir`; the path of the one PDF it leaves.
std::string PrintToPdf(const std::string& dir, std::string_view bytes, int width) {
  auto printer = OpenPdfPrinter(1, dir);
  printer->SetWidth(width);
  EXPECT_EQ(printer->Status(), kPrinterReady);
  EXPECT_EQ(printer->Write(bytes), 0);
  EXPECT_EQ(printer->EndJob(), 0);
  const auto names = FolderNames(dir);
  EXPECT_EQ(names.size(), 1u);
  if (names.empty()) return "";
  EXPECT_TRUE(names[0].ends_with(".PDF")) << names[0];
  return dir + "/" + names[0];
}

std::string Join(const Pages& pages) {
  std::string out;
  for (size_t p = 0; p < pages.size(); ++p) {
    out += "--- page " + std::to_string(p + 1) + "\n";
    for (const auto& l : pages[p]) out += l + "\n";
  }
  return out;
}

TEST(PdfPrinterTest, EveryGoldenJobReadsBackAsTheSameTextPageByPage) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const std::string golden = std::string(ORV_SOURCE_DIR) + "/tests/golden";
  int jobs = 0;
  for (const auto& entry : fs::directory_iterator(golden)) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = FileContents(entry.path().string());
    // Reports print at the report width; forms, letters and labels at 80.
    const int width = bytes.find("\x1b\x0f") != std::string::npos ? 132 : 80;
    TempDir dir;
    const std::string pdf = PrintToPdf(dir.path() + "/pdf", bytes, width);
    ASSERT_FALSE(pdf.empty()) << name;
    EXPECT_EQ(Join(PdfText(pdf)), Join(PaperText(bytes, width))) << name;
    ++jobs;
  }
  EXPECT_GT(jobs, 20);
}

// The character pitch of every word, in points, in the order pdftotext
// finds them.
std::vector<std::pair<std::string, double>> WordPitches(const std::string& pdf) {
  const std::string out = pdf + ".words.html";
  EXPECT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + out + "'").c_str()), 0);
  const std::string html = FileContents(out);
  std::vector<std::pair<std::string, double>> words;
  for (size_t at = 0; (at = html.find("<word", at)) != std::string::npos;) {
    const size_t close = html.find('>', at);
    const std::string element = html.substr(at, close - at + 1);
    const size_t end = html.find("</word>", close);
    const auto word = DecodeUtf8(Unescape(html.substr(close + 1, end - close - 1)));
    const double width = Attribute(element, "xMax") - Attribute(element, "xMin");
    std::string text;
    for (const char32_t c : *word) AppendUtf8(c, &text);
    words.emplace_back(text, width / double(word->size()));
    at = end;
  }
  return words;
}

// The first page drawn in grey at `dpi`; dark(x, y) in points.
class Raster {
 public:
  Raster(const std::string& pdf, int dpi) : scale_(dpi / 72.0) {
    const std::string base = pdf + ".raster";
    const std::string command =
        "pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " '" + pdf + "' '" + base + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const std::string pgm = FileContents(base + ".pgm");
    std::istringstream in(pgm);
    std::string magic;
    int max = 0;
    in >> magic >> width_ >> height_ >> max;
    in.get();
    pixels_ = pgm.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(pixels_.size(), size_t(width_) * height_);
  }
  // Some pixel within `reach` points of (x, y) is dark.
  bool DarkNear(double x, double y, double reach) const {
    for (int py = int((y - reach) * scale_); py <= int((y + reach) * scale_); ++py) {
      for (int px = int((x - reach) * scale_); px <= int((x + reach) * scale_); ++px) {
        if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
        if (static_cast<uint8_t>(pixels_[size_t(py) * width_ + px]) < 128) return true;
      }
    }
    return false;
  }
  double pixel() const { return 1 / scale_; }

 private:
  double scale_;
  int width_ = 0, height_ = 0;
  std::string pixels_;
};

// Where the cells of the page lie, in points.
constexpr double kMargin = 18, kPitch = 756.0 / PdfJob::kPageLines, kColumn = 576.0 / 80;
double CellX(int column) { return kMargin + (column + 0.5) * kColumn; }
double CellY(int row) { return kMargin + (row + 0.5) * kPitch; }

std::string Fonts(const std::string& pdf) {
  const std::string out = pdf + ".fonts";
  EXPECT_EQ(std::system(("pdffonts '" + pdf + "' > '" + out + "'").c_str()), 0);
  return FileContents(out);
}

TEST(PdfPrinterTest, AccentedLettersAndBoxCharactersOfTheCodePage) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // A box round two names, as code page 437 bytes.
  const std::string job =
      "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xbf\r\n"
      "\xb3 M\x81ller Caf\x82\xb3\r\n"
      "\xb3 Pe\xa4"
      "a \xe1 \x9c 5 \xb3\r\n"
      "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9\r\n"
      "\xc9\xcd\xcb\xcd\xbb \xb0\xb1\xb2\xdb\r\n";
  TempDir dir;
  const std::string pdf = PrintToPdf(dir.Path("pdf"), job, 80);
  EXPECT_EQ(Join(PdfText(pdf)),
            "--- page 1\n"
            "┌────────────┐\n"
            "│ Müller Café│\n"
            "│ Peña ß £ 5 │\n"
            "└────────────┘\n"
            "╔═╦═╗ ░▒▓█\n");
  // The lines of the box join from cell to cell: down the left side from
  // the middle of the top corner to the middle of the bottom one, and
  // along the top.
  const Raster page(pdf, 144);
  for (double y = CellY(0); y <= CellY(3); y += page.pixel()) {
    ASSERT_TRUE(page.DarkNear(CellX(0), y, 1.5)) << "gap in the left side at y " << y;
  }
  for (double x = CellX(0); x <= CellX(13); x += page.pixel()) {
    ASSERT_TRUE(page.DarkNear(x, CellY(0), 1.5)) << "gap in the top at x " << x;
  }
  // Inside the box there is paper.
  EXPECT_FALSE(page.DarkNear(CellX(1), CellY(1), 1.5));
}

TEST(PdfPrinterTest, PrintModesAsTheyPrint) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    std::string what;
    std::string job;
    std::string text;          // the page's text
    bool bold;                 // a bold font is used
    bool underlined_at_col_0;  // a line under the first cell of row 0
  };
  const Case cases[] = {
      {"plain", "Plain\r\n"s, "Plain\n", false, false},
      {"ESC E bold, ESC F back",
       "\x1b"
       "EBOLD\x1b"
       "F plain\r\n"s,
       "BOLD plain\n", true, false},
      {"struck twice", "TT\b\bTT\r\n"s, "TT\n", true, false},
      {"ESC - 1 underline", "\x1b-\x01under\x1b-\x00 not\r\n"s, "under not\n", false, true},
      {"ESC - with a digit", "\x1b-1under\x1b-0 not\r\n"s, "under not\n", false, true},
      {"underscore struck over", "word\r____\r\n"s, "word\n", false, true},
      {"ESC ! bold and underline",
       "\x1b!\x88"
       "both\r\n"s,
       "both\n", true, true},
      {"ESC @ resets",
       "\x1b"
       "E\x1b-1\x1b@Plain\r\n"s,
       "Plain\n", false, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string pdf = PrintToPdf(dir.Path("pdf"), c.job, 80);
    EXPECT_EQ(Join(PdfText(pdf)), "--- page 1\n" + c.text) << c.what;
    EXPECT_EQ(Fonts(pdf).find("Bold") != std::string::npos, c.bold) << c.what;
    // An underline runs just below the letters' baseline, and on between
    // them (where letters leave paper between cells).
    const Raster page(pdf, 144);
    const double below = kMargin + kPitch * 0.8, between = kMargin + kColumn;
    EXPECT_EQ(page.DarkNear(between, below, 0.4), c.underlined_at_col_0) << c.what;
  }
}

TEST(PdfPrinterTest, CompressedLinesPrint132ToTheLine) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // SI and ESC SI compress, DC2 and ESC @ end it; a line longer than 80
  // is compressed whatever was sent.
  const std::string job = "normal\r\n\x0fsmall\r\n\x12normal\r\n\x1b\x0fsmall\r\n\x1b@normal\r\n" +
                          std::string(100, 'w') + "\r\n";
  TempDir dir;
  const std::string pdf = PrintToPdf(dir.Path("pdf"), job, 132);
  const auto words = WordPitches(pdf);
  ASSERT_EQ(words.size(), 6u);
  for (const auto& [word, pitch] : words) {
    const double want = word == "normal" ? 576.0 / 80 : 576.0 / 132;
    EXPECT_NEAR(pitch, want, 0.1) << word;
  }
}

TEST(PdfPrinterTest, PagesAtFormFeedsAndFullPages) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::string job;
  for (int i = 1; i <= 70; ++i) job += "line " + std::to_string(i) + "\r\n";
  job +=
      "\x0c"
      "after\r\n\x0c\x0c"
      "last\r\n\x0c";
  TempDir dir;
  const Pages pages = PdfText(PrintToPdf(dir.Path("pdf"), job, 80));
  ASSERT_EQ(pages.size(), 5u);  // 66 lines, 4 lines, "after", a blank page, "last"
  EXPECT_EQ(pages[0].size(), 66u);
  EXPECT_EQ(pages[0].back(), "line 66");
  EXPECT_EQ(pages[1], (std::vector<std::string>{"line 67", "line 68", "line 69", "line 70"}));
  EXPECT_EQ(pages[2], std::vector<std::string>{"after"});
  EXPECT_TRUE(pages[3].empty());
  EXPECT_EQ(pages[4], std::vector<std::string>{"last"});
}

// A station that watches the folder (a viewer, a mailer) while another
// prints never finds a PDF that is not complete.
TEST(PdfPrinterTest, AJobFileIsNeverSeenHalfWritten) {
  TempDir dir;
  const std::string folder = dir.Path("pdf");
  fs::create_directory(folder);
  constexpr int kJobs = 12;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto printer = OpenPdfPrinter(1, folder);
    for (int job = 0; job < kJobs; ++job) {
      for (int page = 0; page < 20; ++page) {
        for (int line = 0; line < 60; ++line) {
          if (printer->Write("job " + std::to_string(job) + " line " + std::to_string(line) +
                             " \xda\xc4\xbf \x81\r\n") != 0) {
            ::_exit(1);
          }
        }
        if (printer->Write("\x0c") != 0) ::_exit(1);
      }
      if (printer->EndJob() != 0) ::_exit(1);
    }
    ::_exit(0);
  }
  int checked = 0;
  int status = 0;
  for (bool done = false; !done;) {
    done = ::waitpid(child, &status, WNOHANG) == child;
    for (const auto& name : FolderNames(folder)) {
      if (!name.ends_with(".PDF")) {
        EXPECT_EQ(name[0], '.') << "only hidden files are unfinished: " << name;
        continue;
      }
      std::string pdf = FileContents(folder + "/" + name);
      ASSERT_TRUE(pdf.starts_with("%PDF-")) << name;
      while (!pdf.empty() && (pdf.back() == '\n' || pdf.back() == '\r')) pdf.pop_back();
      ASSERT_TRUE(pdf.ends_with("%%EOF")) << name << " is not complete";
      ++checked;
    }
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(FolderNames(folder).size(), size_t(kJobs));
  EXPECT_GT(checked, 0);
}

TEST(PdfPrinterTest, AJobThatFailsLeavesNoFile) {
  TempDir dir;
  const std::string folder = dir.Path("pdf");
  auto printer = OpenPdfPrinter(1, folder);
  ASSERT_EQ(printer->Status(), kPrinterReady);
  // The file may not grow past 2000 bytes: a page or the end fails.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 2000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  int error = 0;
  for (int page = 0; page < 20 && error == 0; ++page) {
    error = printer->Write(std::string(3000, 'x') + "\x0c");
  }
  const int end_error = printer->EndJob();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(error != 0 ? error : end_error, kErrDeviceIo);
  EXPECT_TRUE(FolderNames(folder).empty()) << "neither a job file nor its temporary file";
  ASSERT_EQ(printer->Write("again"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FolderNames(folder).size(), 1u);
}

TEST(PdfPrinterTest, PdfDestinationOfTheDeviceSettings) {
  TempDir dir;
  const DeviceSettings devices = DeviceSettings::FromText("LPT2= PDF:" + dir.Path("out") + "\n");
  auto lpt2 = OpenPrinter(2, devices);
  EXPECT_EQ(lpt2->Status(), kPrinterReady);
  ASSERT_EQ(lpt2->Write("two"), 0);
  ASSERT_EQ(lpt2->EndJob(), 0);
  const auto names = FolderNames(dir.Path("out"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("LPT2-") && names[0].ends_with(".PDF")) << names[0];
  EXPECT_EQ(lpt2->LastJob().where, dir.Path("out") + "/" + names[0]) << "the notice names the PDF";
  EXPECT_EQ(OpenPrinter(1, DeviceSettings::FromText("LPT1=pdf:\n"))->Status(), kPrinterUnavailable);
}

// A link someone put into a shared folder under the next job's name is
// passed over: the PDF never goes through it.
TEST(PdfPrinterTest, AJobIsNeverWrittenThroughALinkInTheFolder) {
  TempDir dir;
  const std::string folder = dir.Path("pdf");
  fs::create_directory(folder);
  std::ofstream(dir.Path("precious")) << "keep";
  fs::create_symlink(dir.Path("precious"), folder + "/LPT1-20261222-101530-0001.PDF");
  auto printer = OpenPdfPrinter(1, folder, [] { return DateTime{2026, 12, 22, 10, 15, 30}; });
  ASSERT_EQ(printer->Write("job"), 0);
  ASSERT_EQ(printer->EndJob(), 0);
  EXPECT_EQ(FileContents(dir.Path("precious")), "keep");
  EXPECT_TRUE(FileContents(folder + "/LPT1-20261222-101530-0002.PDF").starts_with("%PDF-"));
}

}  // namespace
}  // namespace orv
