// The maintenance command as an administrator runs it: real processes on
// files in a scratch folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"
#include "tests/orvautil_fixture.h"
#include "tests/test_support.h"

namespace orv {
namespace {

using OrvautilTest = OrvautilRunTest;

// Runs orvautil as real processes on files in a scratch folder and checks exit statuses, exact
// messages and the files left behind. Util fixes the clock, so history times and generated keys
// can be compared as text. Several tests also open the same client file in the test process, as a
// second station or to count records while a load runs. ERR is overwritten by each Util run, so
// Err() has to be read before the next one.
TEST_F(OrvautilTest, DemoStatWalkAndRoundTrip) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 2000").status, 0) << Err();
  Outcome stat = Util("stat CLIENTS.BTR");
  ASSERT_EQ(stat.status, 0);
  EXPECT_NE(stat.out.find("Record length: 2482\n"), std::string::npos) << stat.out;
  EXPECT_NE(stat.out.find("Page size: 2560\n"), std::string::npos);
  EXPECT_NE(stat.out.find("Records: 2000\n"), std::string::npos);
  EXPECT_NE(stat.out.find("Key 5 (D): [position 460, length 8, flags 19"), std::string::npos);

  // Name order ignores case.
  Outcome walk = Util("walk CLIENTS.BTR C");
  ASSERT_EQ(walk.status, 0);
  std::istringstream lines(walk.out);
  std::string line, previous;
  int count = 0;
  while (std::getline(lines, line)) {
    // The first 30 columns hold the name. Both sides are put in capitals, since the key order
    // ignores case and a plain comparison would not.
    const std::string key = UpperAscii(line.substr(0, 30));
    EXPECT_LE(previous, key) << "line " << count;
    previous = key;
    ++count;
  }
  // The count shows that the walk reached every client and did not stop early.
  EXPECT_EQ(count, 2000);
  // The recall key shows date, am/pm flag and time as stored.
  Outcome by_date = Util("walk CLIENTS.BTR D");
  ASSERT_EQ(by_date.status, 0);
  // The date takes 8 characters, as in 27/03/07, and the flag and time the other 6, so the first
  // tab stands at offset 14.
  EXPECT_EQ(by_date.out.find('\t'), 14u);

  ASSERT_EQ(Util("export CLIENTS.BTR ALL.ASC").status, 0) << Err();
  ASSERT_EQ(Util("create COPY.BTR").status, 0);
  Outcome imported = Util("import COPY.BTR ALL.ASC");
  ASSERT_EQ(imported.status, 0) << Err();
  // The whole output is compared: loading into an empty file must not add a line about duplicates.
  EXPECT_EQ(imported.out, "2000 records added\n");
  ASSERT_EQ(Util("export COPY.BTR AGAIN.ASC").status, 0);
  // Each line is the 2482 bytes of the record plus CR LF, 2484 in all.
  EXPECT_EQ(File("ALL.ASC").size(), 2000u * 2484);
  // A plain truth check keeps a failure from printing two files of nearly 5 MB each.
  EXPECT_TRUE(File("ALL.ASC") == File("AGAIN.ASC")) << "every record byte for byte";

  // A second load lists every record as a duplicate.
  Outcome twice = Util("import COPY.BTR ALL.ASC");
  ASSERT_EQ(twice.status, 0);
  EXPECT_NE(twice.out.find("# of Duplicates: 2000"), std::string::npos) << twice.out;
  // DUPES.ASC gets one line for each record that came in under a replacement key.
  EXPECT_EQ(ReadTextLines(dir_.Path("DUPES.ASC"))->size(), 2000u);
}

TEST_F(OrvautilTest, GetAndSetOneClient) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 20").status, 0);
  // The date is typed as month/day/year; 3/7/27 must come back as 27/03/07, the form that sorts by
  // date.
  ASSERT_EQ(Util("set CLIENTS.BTR D000003 '1=Smith;Anna' 42=3/7/27 65='first memo line'").status, 0)
      << Err();
  Outcome get = Util("get CLIENTS.BTR D000003");
  ASSERT_EQ(get.status, 0);
  // The first 13 characters are the field number, a tab, the ten characters of the name and the
  // newline.
  EXPECT_EQ(get.out.substr(0, 13), "1\tSmith;Anna\n");
  // The newline in front ties the match to the start of a line, so 42 cannot be found inside other
  // text.
  EXPECT_NE(get.out.find("\n42\t27/03/07\n"), std::string::npos) << "stored in key form";
  EXPECT_NE(get.out.find("\n65\tfirst memo line\n"), std::string::npos);
  EXPECT_NE(get.out.find("\n95\tD000003\n"), std::string::npos);
  std::istringstream lines(get.out);
  int n = 0;
  for (std::string l; std::getline(lines, l);) ++n;
  // One line per field, the fields without stored data included.
  EXPECT_EQ(n, 95);
}

// set writes the client's history; history lists it newest first, one
// field per line, and --undo puts back one change, or says which later
// change is in the way (exit status 3).
TEST_F(OrvautilTest, HistoryListsTheChangesOfSetAndUndoesOne) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 3").status, 0);
  // One set command with two fields makes one change with two lines, listed by field number and
  // not in the order typed.
  ASSERT_EQ(Util("set CLIENTS.BTR D000002 14=Lead 4=Ann").status, 0) << Err();
  ASSERT_EQ(Util("set CLIENTS.BTR D000002 14=Customer").status, 0) << Err();
  const Outcome list = Util("history CLIENTS.BTR D000002");
  ASSERT_EQ(list.status, 0) << Err();
  // Both changes carry the same time from the fixed clock, so their order rests on the change
  // numbers.
  EXPECT_EQ(list.out,
            "2 12/22/26 10:00:00 UTL orvautil set: changed\n"
            "  14: \"Lead\" -> \"Customer\"\n"
            "1 12/22/26 10:00:00 UTL orvautil set: changed\n"
            "  04: \"\" -> \"Ann\"\n"
            "  14: \"Dealer\" -> \"Lead\"\n");
  // Change 1 set field 14 to Lead and change 2 has since made it Customer, so undoing change 1
  // would overwrite the later value.
  const Outcome refused = Util("history CLIENTS.BTR D000002 --undo 1");
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(Err(),
            "orvautil: change 1 of D000002 not undone: field 14 has changed since: 2 12/22/26 "
            "10:00:00 UTL orvautil set: changed, 14: \"Lead\" -> \"Customer\"\n");
  const Outcome undone = Util("history CLIENTS.BTR D000002 --undo 2");
  EXPECT_EQ(undone.status, 0) << Err();
  EXPECT_EQ(undone.out, "change 2 of D000002 undone\n");
  // Undoing change 2 brings back the value from before it, Lead, and not the demo value Dealer.
  EXPECT_NE(Util("get CLIENTS.BTR D000002").out.find("\n14\tLead\n"), std::string::npos);
  // The history file exists by now, but demo itself recorded no change for D000001.
  EXPECT_EQ(Util("history CLIENTS.BTR D000001").out, "no changes of D000001 in CLIENTS.HST\n");
}

TEST_F(OrvautilTest, ErrorsSayWhatIsWrong) {
  // The shell creates an empty ERR before orvautil starts, so `stat ERR` finds a file that is not
  // a client file. In 42=27/01/22 the 27 stands where the month belongs.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"stat MISSING.BTR", "cannot open MISSING.BTR: status 12: file not found"},
      {"stat ERR", "not a client data file"},
      {"walk CLIENTS.BTR X", "unknown key letter X"},
      {"frobnicate", "unknown command frobnicate"},
      {"demo CLIENTS.BTR many", "N must be a number"},
      {"get CLIENTS.BTR NOBODY", "no client with account key NOBODY"},
      {"set CLIENTS.BTR D000001 39=Y", "field 39 is not stored"},
      {"set CLIENTS.BTR D000001 x", "bad change x"},
      {"set CLIENTS.BTR D000001 42=27/01/22", "field 42: 27/01/22 is not a date"},
      {"import CLIENTS.BTR NONE.ASC", "cannot read NONE.ASC"},
  };
  // The file has to exist first, or the cases on CLIENTS.BTR would fail for the wrong reason.
  ASSERT_EQ(Util("demo CLIENTS.BTR 3").status, 0);
  for (const auto& c : cases) {
    Outcome r = Util(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(Err().find(c.message), std::string::npos) << c.args << ": " << Err();
  }
  Outcome help = Util("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("walk FILE KEYLETTER"), std::string::npos);
}

// A client file another station has open is never made again under it:
// create over it is refused (after the station's wait for a file in use)
// and leaves it whole. Once the station has closed it, create and demo
// replace it.
TEST_F(OrvautilTest, FileAStationHasOpenIsNotMadeAgainUnderIt) {
  ASSERT_EQ(Util("demo CLIENTS.BTR 20").status, 0) << Err();
  {
    RecordManager station;
    // The test process plays the other station. The inner block ends its hold on the file before
    // the commands that must succeed.
    RecordFile file(station);
    ASSERT_EQ(file.Open(dir_.Path("CLIENTS.BTR")).code(), rm::kOk);
    EXPECT_NE(Util("create CLIENTS.BTR").status, 0);
    // Err() comes before the stat below, which would replace the message.
    EXPECT_NE(Err().find("file in use by another station"), std::string::npos) << Err();
    EXPECT_NE(Util("stat CLIENTS.BTR").out.find("Records: 20\n"), std::string::npos);
    // A refused create must not leave its new file lying beside the old one.
    EXPECT_FALSE(FileExists(dir_.Path("CLIENTS.BTR.NEW")));
  }
  const struct {
    const char* args;
    const char* records;
  } cases[] = {{"create CLIENTS.BTR", "Records: 0\n"}, {"demo CLIENTS.BTR 5", "Records: 5\n"}};
  // The record counts differ from the 20 of before, so they show that the file was really
  // replaced.
  for (const auto& c : cases) {
    ASSERT_EQ(Util(c.args).status, 0) << c.args << ": " << Err();
    EXPECT_NE(Util("stat CLIENTS.BTR").out.find(c.records), std::string::npos) << c.args;
    EXPECT_FALSE(FileExists(dir_.Path("CLIENTS.BTR.NEW"))) << c.args;
  }
}

}  // namespace
}  // namespace orv

#include <unistd.h>

#include <set>

#include "client/clientrecord.h"
#include "client/config.h"
#include "contact/clientform.h"
#include "formats/helplines.h"
#include "formats/windowfile.h"

namespace orv {
namespace {

TEST_F(OrvautilTest, SetupMakesADirectoryTheProgramsStartIn) {
  ASSERT_EQ(Util("setup DATA --demo 40").status, 0) << Err();
  EXPECT_NE(Util("setup DATA").status, 0) << "an existing directory is kept";
  EXPECT_NE(Err().find("--force"), std::string::npos);
  ASSERT_EQ(Util("setup DATA --force --demo 40").status, 0) << Err();

  // The installed files load as the contact manager loads them.
  const std::string data = dir_.Path("DATA");
  char old[4096];
  ASSERT_TRUE(::getcwd(old, sizeof old));
  // The loaders below take bare file names, so the process has to stand in the data directory. The
  // folder is process-wide: no fatal assertion may come between here and the change back, or later
  // tests would run in the wrong place.
  ASSERT_EQ(::chdir(data.c_str()), 0);
  ContactConfigLoad load = LoadContactConfig("ORVAFILE.DAT", DeviceSettings{});
  std::string error;
  auto help = HelpImage::Load("HELPLINE.DAT", &error);
  WindowBuffer buffer(ProgramKind::kContactManager);
  WindowTable table;
  const WindowLoad windows = LoadWindowFile("ORVANTIS.WIN", &buffer, &table);
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_TRUE(load.config);
  EXPECT_TRUE(load.failures.empty());
  EXPECT_EQ(load.config->client_file_path, "CLIENTS.BTR");
  // 95 fields less the seven skipped in the loop below (39 to 41 and 51 to 54) leave 88 names.
  EXPECT_EQ(load.config->fields.Names().size(), 88u);
  for (int n = 1; n <= 95; ++n) {
    if (n == 39 || n == 40 || n == 41 || (n >= 51 && n <= 54)) continue;
    EXPECT_NE(load.config->fields.LineOfField(n), 0) << "field " << n << " has a name";
  }
  ASSERT_TRUE(help) << error;
  EXPECT_NE(TrimRight(help->ForItem(2, 3)), "") << "main menu column 2, item 3";
  EXPECT_TRUE(windows.ok()) << windows.message;
  EXPECT_EQ(Trim(ReadTextLines(data + "/ACCOUNT#.DAT")->at(0)), "1000");
  Outcome stat = Util("stat DATA/CLIENTS.BTR");
  EXPECT_NE(stat.out.find("Records: 40"), std::string::npos);

  // The client information form is installed beside FIELDS.LST: every
  // line fits the printed 79 characters, every placed field fits its line
  // whole and none covers another.
  const auto form_lines = ReadTextLines(
      data + "/" + load.config->files.PathOf(FilesTable::kFieldNames, kFormTemplateName));
  ASSERT_TRUE(form_lines);
  const std::vector<FormLine> form = ParseFormTemplate(*form_lines);
  EXPECT_GE(form.size(), 40u);
  std::set<int> placed;
  for (const FormLine& line : form) {
    EXPECT_LE(line.text.size(), 79u) << line.text;
    // `used` is a map of the printed line: a blank is a free column, # one already taken by a
    // field.
    std::string used(80, ' ');
    for (const FormPlacement& p : line.placements) {
      placed.insert(p.field);
      // The field of a blank record still has its full stored width, and a field that is not
      // stored has width 0.
      const size_t width = GetField(BlankClientRecord(), p.field).size();
      EXPECT_GT(width, 0u) << "field " << p.field << " is stored";
      // Columns count from 1: a field of width 5 at column 10 covers offsets 9 to 13 and ends at
      // 14. The check is fatal because the substr and replace below need the range to fit.
      ASSERT_LE(p.column - 1 + width, 79u) << "field " << p.field << " on " << line.text;
      // After that field, one placed at column 12 would find # at offset 11 and fail here.
      EXPECT_EQ(used.substr(p.column - 1, width), std::string(width, ' ')) << line.text;
      used.replace(p.column - 1, width, std::string(width, '#'));
    }
  }
  // These fields must stay on the installed form; the loop above checks only how the placed ones
  // fit.
  for (int n : {1, 2, 4, 12, 14, 15, 20, 21, 25, 26, 30, 42, 55, 64, 65, 80, 81, 85, 86, 90}) {
    EXPECT_TRUE(placed.contains(n)) << "field " << n << " is on the form";
  }
}

}  // namespace
}  // namespace orv

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <set>

#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "store/recordmanager.h"

namespace orv {
namespace {

// Writes `n` record lines: account number and key `key` (none when empty),
// or demo clients when `demo` is set.
void WriteRecords(const std::string& path, int n, const std::string& key, bool demo = false) {
  std::ofstream out(path, std::ios::binary);
  DemoClients clients;
  for (int i = 0; i < n; ++i) {
    // Demo records depend on the index alone, so two files written this way, or a file made by
    // demo, hold the same accounts.
    std::string r = demo ? clients.Record(static_cast<uint64_t>(i)) : BlankClientRecord();
    if (!demo) {
      SetField(r, field::kName, "Client " + std::to_string(i));
      // The same key in every record forces the load to make replacement keys; an empty one makes
      // it supply plain keys.
      SetField(r, field::kAccountNumber, key);
      SetField(r, field::kAccountKey, key);
    }
    out << r << "\r\n";
  }
}

// The replacement keys of the DUPES.ASC lines; each line checked for its form.
std::vector<std::string> ListedKeys(const std::string& path) {
  std::vector<std::string> keys;
  // A file that cannot be read gives an empty list, which the callers' size checks then report.
  for (const auto& line : ReadTextLines(path).value_or(std::vector<std::string>{})) {
    // The mark stands at offset 30 and the replacement key starts right after it, at offset 35.
    EXPECT_EQ(line.substr(30, 5), " [D]-") << line;
    const std::string k = line.substr(35);
    // A key is the 12 digits of date and time plus 2 to 4 more characters.
    EXPECT_GE(k.size(), 14u) << line;
    EXPECT_LE(k.size(), 16u) << line;
    keys.push_back(k);
  }
  return keys;
}

TEST_F(OrvautilTest, ManyDuplicatesInOneSecondLoadedTwice) {
  constexpr int kLines = 25000;
  WriteRecords(dir_.Path("SAME.ASC"), kLines, "SAME");
  ASSERT_EQ(Util("create CLIENTS.BTR").status, 0) << Err();
  // Two loads, each its own process, in the same second of the fixed clock.
  for (int load = 0; load < 2; ++load) {
    Outcome r = Util("import CLIENTS.BTR SAME.ASC");
    ASSERT_EQ(r.status, 0) << "load " << load << ": " << Err();
    EXPECT_NE(r.out.find(std::to_string(kLines) + " records added\n"), std::string::npos) << r.out;
    // In the first load one record keeps SAME and 24999 are duplicates; in the second the key is
    // taken from the start, so all 25000 are.
    EXPECT_NE(r.out.find("# of Duplicates: " + std::to_string(kLines - 1 + load)),
              std::string::npos)
        << r.out;
  }
  EXPECT_NE(Util("stat CLIENTS.BTR").out.find("Records: 50000\n"), std::string::npos);
  const std::vector<std::string> keys = ListedKeys(dir_.Path("DUPES.ASC"));
  // DUPES.ASC is added to by the second load: 24999 + 25000 = 49999 lines.
  ASSERT_EQ(keys.size(), 2u * kLines - 1);
  // The second process must not start again at the first key of that second, or the set would be
  // smaller than the list.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  // 2026-12-22 10:00:00 written as yymmddhhmmss. With the clock standing still, the characters
  // after these 12 have to tell the keys apart.
  for (const auto& k : keys) ASSERT_EQ(k.substr(0, 12), "261222100000") << k;
}

// Two stations load into one client file at once on the same fixed clock:
// records with a taken key and records with no key at all need fresh keys
// in both loads, and no key is made twice.
TEST_F(OrvautilTest, TwoStationsLoadingAtOnceMakeDifferentKeys) {
  constexpr int kLines = 3000;
  WriteRecords(dir_.Path("SAME.ASC"), kLines, "SAME");
  WriteRecords(dir_.Path("NONE.ASC"), kLines, "");
  ASSERT_EQ(Util("create CLIENTS.BTR").status, 0) << Err();
  {
    // The block closes the script, and so flushes it, before bash reads it.
    std::ofstream script(dir_.Path("BOTH.SH"));
    // Four loads run in the background, two of each text. The script bypasses Util, so it sets the
    // clock itself and gives each load its own OUT and ERR file. Waiting for the process numbers
    // one by one passes on a failed load.
    script << "cd '" << dir_.path() << "'\nexport ORVA_CLOCK='2026-12-22 10:00:00'\n"
           << "n=0\nfor t in SAME NONE SAME NONE; do\n  n=$((n + 1))\n"
           << "  '" << ORV_BINARY_DIR << "/apps/orvautil' import CLIENTS.BTR $t.ASC --batch 200"
           << " >OUT.$n 2>ERR.$n &\ndone\n"
           << "for p in $(jobs -p); do wait $p || exit 1; done\n";
  }
  ASSERT_EQ(std::system(("bash '" + dir_.Path("BOTH.SH") + "'").c_str()), 0)
      << File("ERR.1") << File("ERR.2") << File("ERR.3") << File("ERR.4");
  Outcome stat = Util("stat CLIENTS.BTR");
  // Four loads of 3000 lines give 12000 records; a lost batch would show here.
  ASSERT_NE(stat.out.find("Records: " + std::to_string(4 * kLines) + "\n"), std::string::npos)
      << stat.out;
  // Every replacement key, plain or behind "[D]-", is different.
  Outcome walk = Util("walk CLIENTS.BTR A");
  ASSERT_EQ(walk.status, 0);
  std::istringstream lines(walk.out);
  std::set<std::string> made;
  int marked = 0, plain = 0;
  for (std::string line; std::getline(lines, line);) {
    std::string k = TrimRight(line.substr(0, 20));
    // One record got in first and kept the key SAME, so it is not a made key.
    if (k == "SAME") continue;
    if (k.rfind("[D]-", 0) == 0) {
      // With the mark cut off, both kinds go into one set, so a plain key equal to a marked one
      // also counts as made twice.
      k = k.substr(4);
      ++marked;
    } else {
      ++plain;
    }
    EXPECT_TRUE(made.insert(k).second) << k << " made twice";
  }
  // The two SAME loads bring 6000 records, of which one kept its key: 5999 are marked. The two
  // NONE loads bring 6000 plain keys.
  EXPECT_EQ(marked, 2 * kLines - 1);
  EXPECT_EQ(plain, 2 * kLines);
  // Records that came without a key are not duplicates and are not listed, and the two SAME loads
  // writing at once lose no line.
  EXPECT_EQ(ListedKeys(dir_.Path("DUPES.ASC")).size(), 2u * kLines - 1);
}

// The records in a client file, or -1 when it cannot be opened.
long long RecordCount(const std::string& path) {
  // A new manager and a read-only open on each call show the file as another station would find it
  // at that moment.
  RecordManager rm;
  RecordFile file(rm);
  long long n = -1;
  if (!file.Open(path, OpenMode::kReadOnly).ok() || !file.Count(&n).ok()) return -1;
  return n;
}

// A load killed half way (SIGKILL: nothing is flushed or closed) leaves a
// sound file of whole batches, and loading the same text again completes:
// the records already there come in again as marked duplicates.
TEST_F(OrvautilTest, LoadKilledHalfWayLeavesWholeBatches) {
  constexpr int kLines = 30000, kBatch = 1000;
  WriteRecords(dir_.Path("DEMO.ASC"), kLines, "", true);
  ASSERT_EQ(Util("create CLIENTS.BTR").status, 0) << Err();
  const std::string util = std::string(ORV_BINARY_DIR) + "/apps/orvautil";
  const std::string client_file = dir_.Path("CLIENTS.BTR");
  // The load is started directly and not through Util, so that `pid` is orvautil itself and the
  // kill does not hit a shell in between.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // If the folder or the program cannot be reached the child exits normally, and the WIFSIGNALED
    // check in the parent fails.
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    ::execl(util.c_str(), "orvautil", "import", "CLIENTS.BTR", "DEMO.ASC", "--batch",
            std::to_string(kBatch).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Kill it as soon as the first batch is in the file.
  int status = 0;
  bool ended = false;
  // A count of -1, when the file cannot be opened just then, is also below 1000 and simply means
  // another try.
  while (RecordCount(client_file) < kBatch) {
    // waitpid gives 0 while the load runs. Once it returns the pid the child is gone for good, so
    // `ended` prevents a second wait.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    ::usleep(500);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    // Waiting makes sure the process is gone before the file is examined, and fetches the status
    // that tells a kill from a normal end.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << "the load ended before it could be killed";

  const long long kept = RecordCount(client_file);
  EXPECT_GT(kept, 0);
  // A count of 30000 would mean that the load had finished and nothing was cut short.
  EXPECT_LT(kept, kLines);
  // A batch counts whole or not at all: 3000 records would do, 3400 would mean that part of one
  // was kept.
  EXPECT_EQ(kept % kBatch, 0) << kept << " records";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(client_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The client file is an SQLite database, and its integrity check answers with the one row "ok"
    // when it finds no damage.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The first records of the text, each once, in account order.
  Outcome walk = Util("walk CLIENTS.BTR A");
  ASSERT_EQ(walk.status, 0) << Err();
  std::istringstream lines(walk.out);
  long long n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    // Line n must hold the account of demo record n, so a gap, a repeat or a later batch without
    // an earlier one fails at once.
    ASSERT_EQ(TrimRight(line.substr(0, 20)), DemoClients::Account(static_cast<uint64_t>(n)));
  }
  EXPECT_EQ(n, kept);

  Outcome again = Util("import CLIENTS.BTR DEMO.ASC --batch " + std::to_string(kBatch));
  ASSERT_EQ(again.status, 0) << Err();
  // All 30000 lines are added again; those already in the file get replacement keys and the rest
  // keep their own.
  EXPECT_NE(again.out.find(std::to_string(kLines) + " records added\n"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("# of Duplicates: " + std::to_string(kept) + "\n"), std::string::npos)
      << again.out;
  // With 3000 records kept, for example, the second load reports 3000 duplicates and the file ends
  // at 33000.
  EXPECT_EQ(RecordCount(client_file), kept + kLines);
  EXPECT_EQ(ListedKeys(dir_.Path("DUPES.ASC")).size(), static_cast<size_t>(kept));
}

// Another station keeps saving a client while a load runs: every save gets
// through (the load holds the file only for one batch at a time), and the
// load completes.
TEST_F(OrvautilTest, StationSavesWhileALoadRuns) {
  constexpr int kLines = 30000;
  ASSERT_EQ(Util("demo CLIENTS.BTR 20").status, 0) << Err();
  // The text starts with the same 20 clients that demo put in the file, which gives the load
  // exactly 20 duplicates.
  WriteRecords(dir_.Path("DEMO.ASC"), kLines, "", true);
  const std::string util = std::string(ORV_BINARY_DIR) + "/apps/orvautil";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    // The redirection survives execl, so the output of the load can be read from LOAD.OUT
    // afterwards.
    if (!std::freopen("LOAD.OUT", "w", stdout)) ::_exit(126);
    ::execl(util.c_str(), "orvautil", "import", "CLIENTS.BTR", "DEMO.ASC", "--batch", "5000",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0, saved_during_load = 0;
  for (int i = 0;; ++i) {
    // This is asked before the save, so a save is counted when the load was still running as it
    // began. Both ways out of the loop follow the first answer other than 0, so a finished child
    // is not waited for twice.
    const bool loading = ::waitpid(pid, &status, WNOHANG) == 0;
    if (!loading && i > 0) break;
    // A new number each round shows that this very save was stored; 1000 + i % 9000 keeps it at
    // four digits.
    const std::string phone = "312-555-" + std::to_string(1000 + i % 9000);
    Outcome set = Util("set CLIENTS.BTR D000003 2=" + phone);
    ASSERT_EQ(set.status, 0) << "save " << i << ": " << Err();
    EXPECT_NE(Util("get CLIENTS.BTR D000003").out.find("\n2\t" + phone + "\n"), std::string::npos);
    saved_during_load += loading;
    if (!loading) break;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << File("LOAD.OUT");
  // Without at least one save during the load the test would have shown nothing about sharing the
  // file.
  EXPECT_GT(saved_during_load, 0);
  EXPECT_NE(File("LOAD.OUT").find("# of Duplicates: 20\n"), std::string::npos) << File("LOAD.OUT");
  // The saves change a client in place, so the total is the 20 from demo plus the 30000 loaded.
  EXPECT_EQ(RecordCount(dir_.Path("CLIENTS.BTR")), 20 + kLines);
}

}  // namespace
}  // namespace orv

// The table of commands as a user meets it: the help of every command and
// the usage errors made from the entries.

#include <filesystem>

namespace orv {
namespace {

TEST_F(OrvautilTest, HelpOfEveryCommandShowsItsSynopsis) {
  // This table must name the same commands as the help list, since the two sets are compared
  // below; a new command needs an entry here. Usage texts without a final newline are only the
  // start of a longer synopsis.
  const struct {
    std::string name;
    std::string usage;  // how its usage lines begin
  } kCommands[] = {
      {"create", "usage: orvautil create FILE\n"},
      {"stat", "usage: orvautil stat FILE\n"},
      {"walk", "usage: orvautil walk FILE KEYLETTER [--raw]\n"},
      {"get", "usage: orvautil get FILE ACCOUNTKEY [--raw]\n"},
      {"set", "usage: orvautil set FILE ACCOUNTKEY FIELD=VALUE ...\n"},
      {"history", "usage: orvautil history FILE ACCOUNTKEY [--undo N]\n"},
      {"demo", "usage: orvautil demo FILE N\n"},
      {"export", "usage: orvautil export FILE ASCII\n"},
      {"import", "usage: orvautil import FILE ASCII [--batch N] [--duplicates]\n"},
      {"export-csv", "usage: orvautil export-csv FILE OUT [--fields LIST]"},
      {"import-csv", "usage: orvautil import-csv FILE IN --map MAP"},
      {"export-vcard", "usage: orvautil export-vcard FILE OUT [--version 3.0|4.0]\n"},
      {"import-vcard",
       "usage: orvautil import-vcard FILE IN [--match account|name-zip|duplicates|none]"},
      {"undo", "usage: orvautil undo JOURNAL\n"},
      {"setup", "usage: orvautil setup DIR [--demo N] [--force]\n"},
      {"switch", "usage: orvautil switch [N [VALUE]]\n"},
      {"archive-import", "usage: orvautil archive-import FILE [ARCHIVE]\n"},
      {"stats", "usage: orvautil stats FROM TO [--by GROUP] [--salesperson INITIALS]\n"},
      {"phones", "usage: orvautil phones [FILE]\n"},
      {"find", "usage: orvautil find [FILE] --phone NUMBER\n"},
      {"dnc", "usage: orvautil dnc add (NUMBER ... | --client ACCOUNTKEY) [--reason R]\n"},
      {"duplicates", "usage: orvautil duplicates [FILE] [--csv OUT]\n"},
      {"recycle", "usage: orvautil recycle LIST [--dry-run]\n"},
      {"merge", "usage: orvautil merge FILE KEEP GONE [--yes]\n"},
      {"zone", "usage: orvautil zone ACCOUNTKEY [ZONE] [--clear] [--file FILE]\n"},
      {"calendar",
       "usage: orvautil calendar FROM TO [FILE] [--out OUT] [--salesperson INITIALS]\n"},
      {"migrate", "usage: orvautil migrate (--to-server | --to-database CONN) [--batch N]\n"},
      {"help", "usage: orvautil help [COMMAND]\n"},
  };
  const Outcome list = Util("help");
  ASSERT_EQ(list.status, 0) << Err();
  EXPECT_EQ(Util("--help").out, list.out);
  std::set<std::string> listed, expected;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // A command's row starts with two spaces and a small letter; lines indented further or
    // starting otherwise are passed over.
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && std::islower(line[2])) {
      // In "  walk FILE" the next space is at offset 6, so 6 - 2 = 4 characters from offset 2 give
      // walk.
      listed.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.name);
    expected.insert(c.name);
    const Outcome help = Util("help " + c.name);
    EXPECT_EQ(help.status, 0) << Err();
    EXPECT_EQ(help.out.rfind("orvautil " + c.name + " - ", 0), 0u) << help.out;
    // The blank line in front fixes the place of the synopsis, after the heading and its
    // description.
    EXPECT_NE(help.out.find("\n\n" + c.usage), std::string::npos) << help.out;
    const Outcome asked = Util(c.name + " --help");
    EXPECT_EQ(asked.status, 0) << Err();
    EXPECT_EQ(asked.out, help.out);
  }
  // Comparing sets finds a command that is listed but not in the table as well as the reverse.
  EXPECT_EQ(listed, expected) << list.out;
  const Outcome version = Util("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("orvautil 1.", 0), 0u) << version.out;
  // Help reads and writes no file.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // ERR comes from the shell's redirection in Util, not from orvautil.
    EXPECT_EQ(entry.path().filename(), "ERR");
  }
}

// Every exit status orvautil gives: 0 done, 1 failed, 2 a usage error
// (also a value an option cannot take), 3 done with refusals.
TEST_F(OrvautilTest, ExitStatusesSayHowTheCommandEnded) {
  ASSERT_EQ(Util("create C.BTR").status, 0);
  // The second row has a zip but no company; it is the one refused, while the first goes in.
  Write("R.CSV", "Company,Zip\r\nGood Co,11111\r\n,22222\r\n");
  Write("R.MAP", "Company = 1\nZip = 25\n");
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"--version", 0},
      {"stat C.BTR", 0},
      {"stat NOWHERE.BTR", 1},
      {"bogus", 2},
      {"stat", 2},
      {"stat C.BTR --bogus", 2},
      {"demo D.BTR many", 2},
      {"export-csv C.BTR OUT.CSV --dates never", 2},
      {"import-csv C.BTR R.CSV --map R.MAP --journal R.JNL", 3},  // the row without a name
  };
  // The cases share C.BTR, and the import, which adds a client to it, stands last.
  for (const auto& c : cases) EXPECT_EQ(Util(c.args).status, c.status) << c.args << "\n" << Err();
}

TEST_F(OrvautilTest, UsageErrorsNameTheCommandAndItsSynopsis) {
  const struct {
    const char* args;
    const char* err;  // all that standard error says
  } kCases[] = {
      {"frobnicate NEW.BTR",
       "orvautil: unknown command frobnicate (orvautil help lists the commands)\n"},
      {"help frobnicate",
       "orvautil: unknown command frobnicate (orvautil help lists the commands)\n"},
      {"walk NEW.BTR",
       "orvautil: walk: missing KEYLETTER\nusage: orvautil walk FILE KEYLETTER [--raw]\n"},
      {"set NEW.BTR D000001",
       "orvautil: set: missing FIELD=VALUE\n"
       "usage: orvautil set FILE ACCOUNTKEY FIELD=VALUE ...\n"},
      {"create NEW.BTR OTHER.BTR",
       "orvautil: create: unexpected argument OTHER.BTR\nusage: orvautil create FILE\n"},
      {"demo NEW.BTR 5 --fast",
       "orvautil: demo: unknown option --fast\nusage: orvautil demo FILE N\n"},
      {"import NEW.BTR A.ASC --batch",
       "orvautil: import: --batch needs a value (--batch N)\n"
       "usage: orvautil import FILE ASCII [--batch N] [--duplicates]\n"},
      {"setup NEWDIR --force=yes",
       "orvautil: setup: --force takes no value\n"
       "usage: orvautil setup DIR [--demo N] [--force]\n"},
      {"export-vcard NEW.BTR OUT.VCF --version",
       "orvautil: export-vcard: --version needs a value (--version 3.0|4.0)\n"
       "usage: orvautil export-vcard FILE OUT [--version 3.0|4.0]\n"},
  };
  for (const auto& c : kCases) {
    const Outcome r = Util(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // The whole text is compared, so an additional line or a changed synopsis also fails.
    EXPECT_EQ(Err(), c.err) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    // The arguments have to be checked before a file is touched: a create or setup with a bad
    // option leaves nothing behind.
    EXPECT_FALSE(FileExists(dir_.Path("NEW.BTR"))) << c.args;
    EXPECT_FALSE(FileExists(dir_.Path("NEWDIR"))) << c.args;
  }
  // Without a command the list of commands goes to standard error.
  const Outcome none = Util("");
  EXPECT_EQ(none.status, 2);
  // Kept in a variable because the help run below overwrites ERR.
  const std::string list = Err();
  EXPECT_EQ(list, Util("help").out);
}

// The README's orvautil section is the list of commands as `orvautil help`
// prints it.
TEST_F(OrvautilTest, ReadmeShowsTheListOfCommands) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  std::string block;
  std::istringstream help(Util("help").out);
  for (std::string line; std::getline(help, line);) {
    // The README shows the list indented by six spaces, with empty lines left empty and no spaces
    // at their end.
    block += (line.empty() ? "" : "      " + line) + "\n";
  }
  // The block must appear in one piece, so a change to the help text needs the same change in
  // README.md.
  EXPECT_NE(readme.str().find(block), std::string::npos) << "README.md should show:\n" << block;
}

}  // namespace
}  // namespace orv
