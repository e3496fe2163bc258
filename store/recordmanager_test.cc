/*
 * Runs the record manager through its public calls, and checks the status numbers, the records
 * read back and the kept record count. The main fixture creates one small file and opens it. Its
 * helpers then wrap Call, so that a test reads as a list of operations on block_. A second
 * RecordManager on the same path plays another station, and forked children play stations in other
 * processes. What a station sees depends on its read snapshot, so tests end the snapshots before
 * they compare views. The later cases move, remove, replace and create whole files, and the last
 * one checks the create buffer without a file.
 */
#include "store/recordmanager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "platform/files.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

// Every case with a store parameter runs on SQLite files and on a
// PostgreSQL database (tests/teststore.h). SQLite only, as they look into
// the file itself: the modes of a new file and its journals
// (NewFilesAndTheirJournalsFollowTheUmask), schema objects added behind
// the record manager's back (RecordManagerSchema), a file from before the
// kept count (RecordManagerSqliteTest), and the parts of
// BadFilesGetClearStatuses and RecordFilesTest about what lies in the
// folder (text where a file should be, a file cut short, the write-ahead
// log).

namespace orv {
namespace {

// A small file: name (10, case-folding, duplicates), id (5, unique),
// and a two-segment key: code (1) then day (4), both exact, duplicates.
FileSpec SmallSpec() {
  // The fields lie at 1-based positions: name 1 to 10, id 11 to 15, day 16 to 19 and code 20;
  // bytes 21 to 24 belong to no key. Rec builds its records to this layout, so the two must change
  // together.
  FileSpec s;
  s.record_length = 24;
  s.page_size = 512;
  const uint16_t dm = rm::kDuplicates | rm::kModifiable;
  // A key takes its flags from its first segment. This one allows duplicates and folds case; the
  // next, on the id, has no kDuplicates and is therefore the key that refuses a second record with
  // status 5.
  s.keys.push_back({{{1, 10, static_cast<uint16_t>(dm | rm::kAltCollating)}}});
  s.keys.push_back({{{11, 5, rm::kModifiable}}});
  // kSegmented on the first segment says that another segment follows in the same key; the second
  // lacks it and so ends the key. The code at byte 20 sorts before the day at byte 16, although it
  // lies behind it in the record.
  s.keys.push_back({{{20, 1, static_cast<uint16_t>(dm | rm::kSegmented)}, {16, 4, dm}}});
  s.collating_name = "UPPER";
  // Lower-case letters get the weight of their capitals, as 'a' (97) sorts as 65. Every other byte
  // keeps its own value, so digits and blanks sort by their codes.
  for (int c = 0; c < 256; ++c)
    s.collating[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

// The three fields and the code fill 20 bytes, and dots fill the rest up to the record length of
// 24. Counted from zero, the id starts at offset 10, which is where the tests cut it out of a
// record.
std::string Rec(const std::string& name, const std::string& id, const std::string& day, char code) {
  std::string r = FitWidth(name, 10) + FitWidth(id, 5) + FitWidth(day, 4) + code;
  r.resize(24, '.');
  return r;
}

// Runs SQL on a file behind the record manager's back, as someone with
// write access to the shared folder could.
void Tamper(const std::string& path, const std::string& sql) {
  // The helper returns void because the ASSERT macros leave a function with a plain return. A
  // failed open therefore ends just this helper, and the calling test goes on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  // On success err stays null; sqlite3_free accepts that, so one path serves both outcomes.
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  sqlite3_free(err);
  sqlite3_close(db);
}

// Gives each test a freshly created file of SmallSpec, open in block_, and short forms of the
// calls on it. The helpers act on rm_ and block_ unless a test hands Do or StatCount another
// manager and block, which is how a second station joins in.
class RecordManagerTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip raised in the base SetUp returns from that function alone. Without this check the
    // file would still be created on a store that the test is meant to skip.
    if (IsSkipped()) return;
    path_ = dir_.Path("SMALL.BTR");
    std::string def = SmallSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    // The key buffer of Create and Open is a path ended by NUL. Adding the character puts a real
    // zero byte into the string, which c_str() alone would not count in its size.
    std::string key = path_ + '\0';
    ASSERT_EQ(rm_.Call(rm::kCreate, block_, def, len, key, 0), rm::kOk);
    ASSERT_EQ(Open(rm_, block_), rm::kOk);
  }

  // Works on the shared path with buffers of its own, so a test can open the same file through a
  // second manager or a second block without disturbing its data.
  int Open(RecordManager& rm, PositionBlock& b, int mode = rm::kOpenNormal) {
    std::string data;
    uint16_t len = 0;
    std::string key = path_ + '\0';
    return rm.Call(rm::kOpen, b, data, len, key, mode);
  }

  // The key comes by value, so whatever key a read returns is dropped here; a test that needs it
  // must use Call. The default of 32 blanks is longer than the longest key, 10 bytes, so it never
  // causes status 21.
  int Do(int op, std::string& data, std::string key = std::string(32, ' '), int k = 0,
         RecordManager* rm = nullptr, PositionBlock* b = nullptr) {
    uint16_t len = 24;
    // A shorter buffer is filled up with blanks to a whole record. That also lets a test pass the
    // bare 4-byte address of kGetDirect: it stays in front, and the record read takes its place.
    if (data.size() < 24) data.resize(24, ' ');
    return (rm ? *rm : rm_).Call(op, b ? *b : block_, data, len, key, k);
  }

  int Insert(const std::string& r) {
    // Call takes its data buffer by non-const reference, so the record is copied first and the
    // caller's stays as it was.
    std::string d = r;
    return Do(rm::kInsert, d);
  }

  // The names along key k from first to last, then back again.
  std::string Walk(int k, int first = rm::kGetFirst, int next = rm::kGetNext) {
    std::string out, d;
    // The loop ends at the first status other than kOk, normally kEndOfFile, and gives an empty
    // string for an empty file. Passing kGetLast and kGetPrevious walks the same key backwards.
    for (int st = Do(first, d, std::string(32, ' '), k); st == rm::kOk;
         st = Do(next, d, std::string(32, ' '), k)) {
      out += TrimRight(d.substr(0, 10)) + ",";
    }
    return out;
  }

  // The record count Stat reports.
  int64_t StatCount(RecordManager* rm = nullptr, PositionBlock* b = nullptr) {
    std::string d(512, '\0'), key(32, ' ');
    uint16_t len = 512;
    // A failed Stat gives -1, which no walk over a file can give, so a comparison with WalkCount
    // then fails visibly.
    if ((rm ? *rm : rm_).Call(rm::kStat, b ? *b : block_, d, len, key, 0) != rm::kOk) return -1;
    int64_t n = 0;
    // The count is four bytes at offset 6, lowest byte first, so the loop starts at the highest.
    // Bytes 44, 1, 0, 0 give 0, 0, 1 and then 1 * 256 + 44 = 300.
    for (int i = 3; i >= 0; --i) n = n * 256 + static_cast<uint8_t>(d[6 + i]);
    return n;
  }
  // The records found by walking key 1 from first to last.
  int64_t WalkCount() {
    // This counts by reading each record instead of asking for the kept number, which makes it an
    // independent check on StatCount.
    int64_t n = 0;
    std::string d;
    for (int st = Do(rm::kGetFirst, d, std::string(32, ' '), 1); st == rm::kOk;
         st = Do(rm::kGetNext, d, std::string(32, ' '), 1)) {
      ++n;
    }
    return n;
  }
  // Begin, end and abort need neither data nor key, so empty buffers do. The transaction belongs
  // to the whole manager, which keeps a single flag for it, and not to the block passed here.
  int Transaction(int op) {
    std::string d, key(32, ' ');
    uint16_t len = 0;
    return rm_.Call(op, block_, d, len, key, 0);
  }

  // Members are destroyed in reverse order, so rm_ goes before dir_. Keep the directory declared
  // first, or the manager would outlive the folder its file is in.
  TempDir dir_;
  std::string path_;
  RecordManager rm_{options()};
  PositionBlock block_;
};

// Both spellings of smith fold to one key value, so their order shows how duplicates are placed:
// forwards as inserted, backwards the other way round. Along key 2 the records compare as A0101,
// A0301, B0101 and B0105, which gives SMITH, baker, Adams, smith.
TEST_P(RecordManagerTest, KeyOrdersCaseFoldingDuplicatesAndSegments) {
  ASSERT_EQ(Insert(Rec("smith", "3", "0105", 'B')), rm::kOk);
  ASSERT_EQ(Insert(Rec("Adams", "1", "0101", 'B')), rm::kOk);
  ASSERT_EQ(Insert(Rec("SMITH", "2", "0101", 'A')), rm::kOk);
  ASSERT_EQ(Insert(Rec("baker", "4", "0301", 'A')), rm::kOk);
  // Case-insensitive, duplicates in insertion order.
  EXPECT_EQ(Walk(0), "Adams,baker,smith,SMITH,");
  EXPECT_EQ(Walk(0, rm::kGetLast, rm::kGetPrevious), "SMITH,smith,baker,Adams,");
  EXPECT_EQ(Walk(1), "Adams,SMITH,smith,baker,");
  // First segment (code) then second (day).
  EXPECT_EQ(Walk(2), "SMITH,baker,Adams,smith,");
}

TEST_P(RecordManagerTest, PartialGreaterOrEqualAndEqual) {
  for (const char* n : {"Adams", "Baker", "Bates", "Carter"})
    ASSERT_EQ(Insert(Rec(n, n, "0101", 'A')), rm::kOk);
  std::string d;
  // The search value is "ba" followed by blanks. Folded to BA it sorts just before BAKER, so
  // greater-or-equal works as a search by the first letters.
  EXPECT_EQ(Do(rm::kGetGreaterOrEqual, d, FitWidth("ba", 32)), rm::kOk);
  EXPECT_EQ(TrimRight(d.substr(0, 10)), "Baker");
  EXPECT_EQ(Do(rm::kGetNext, d), rm::kOk);
  EXPECT_EQ(TrimRight(d.substr(0, 10)), "Bates");
  EXPECT_EQ(Do(rm::kGetGreaterOrEqual, d, FitWidth("Z", 32)), rm::kEndOfFile);
  EXPECT_EQ(TrimRight(d.substr(0, 10)), "Bates") << "a failed read leaves the buffer";
  EXPECT_EQ(Do(rm::kGetEqual, d, FitWidth("Bates", 32), 1), rm::kOk);
  // Equality is over the full five bytes of the key. "Bat" with two blanks is not "Bates", so the
  // start of a key finds nothing here.
  EXPECT_EQ(Do(rm::kGetEqual, d, FitWidth("Bat", 32), 1), rm::kKeyNotFound);
  // Two bytes cannot hold the five-byte key 1, and the call is refused with a status of its own
  // instead of being treated as a key that was not found.
  EXPECT_EQ(Do(rm::kGetEqual, d, "Ba", 1), rm::kKeyBufferShort);
  // The file has keys 0 to 2, so 9 is out of range. Neither this nor the failed searches before it
  // change the current key, which is still 1 from the last good read; the Next by key 0 below is
  // refused for that reason.
  EXPECT_EQ(Do(rm::kGetFirst, d, FitWidth("", 32), 9), rm::kBadKeyNumber);
  // Next on another key than the current one.
  EXPECT_EQ(Do(rm::kGetNext, d, FitWidth("", 32), 0), rm::kDifferentKeyNumber);
}

TEST_P(RecordManagerTest, EndOfFileKeepsPlaceAndEmptyFile) {
  std::string d;
  EXPECT_EQ(Do(rm::kGetFirst, d), rm::kEndOfFile);
  // Next needs a place to go on from. The failed First on the empty file gave none, hence
  // kBadPositioning and not another kEndOfFile.
  EXPECT_EQ(Do(rm::kGetNext, d), rm::kBadPositioning);
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  ASSERT_EQ(Insert(Rec("B", "2", "0101", 'A')), rm::kOk);
  EXPECT_EQ(Do(rm::kGetLast, d), rm::kOk);
  EXPECT_EQ(Do(rm::kGetNext, d), rm::kEndOfFile);
  // The Next that ran off the end left the cursor on B, so Previous goes to A. Had the cursor
  // moved past the end, it would have returned B again.
  EXPECT_EQ(Do(rm::kGetPrevious, d), rm::kOk);
  EXPECT_EQ(d[0], 'A');
}

TEST_P(RecordManagerTest, DeleteTheOnlyRecordThenNextAndPreviousEndTheFile) {
  ASSERT_EQ(Insert(Rec("Only", "1", "0101", 'A')), rm::kOk);
  std::string d;
  ASSERT_EQ(Do(rm::kGetFirst, d), rm::kOk);
  ASSERT_EQ(Do(rm::kDelete, d), rm::kOk);
  // A deleted record leaves its place behind: both directions still start from there and find no
  // neighbour, which is the end of the file. Only an operation on the record itself, such as the
  // second Delete, is told that there is no current record.
  EXPECT_EQ(Do(rm::kGetNext, d), rm::kEndOfFile);
  EXPECT_EQ(Do(rm::kGetPrevious, d), rm::kEndOfFile);
  EXPECT_EQ(Do(rm::kDelete, d), rm::kBadPositioning);
}

TEST_P(RecordManagerTest, DeleteInTheMiddleMovesOnToTheNeighbour) {
  for (const char* n : {"A", "B", "C"}) ASSERT_EQ(Insert(Rec(n, n, "0101", 'A')), rm::kOk);
  std::string d;
  ASSERT_EQ(Do(rm::kGetEqual, d, FitWidth("B", 32)), rm::kOk);
  ASSERT_EQ(Do(rm::kDelete, d), rm::kOk);
  // The place of B lies between A and C, so Next must give C: a cursor that fell back to the start
  // would give A, and one that skipped would reach the end.
  ASSERT_EQ(Do(rm::kGetNext, d), rm::kOk);
  EXPECT_EQ(d[0], 'C');
  EXPECT_EQ(Walk(0), "A,C,");
}

TEST_P(RecordManagerTest, DuplicateUniqueKeyAndUpdateOfKeys) {
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  // The names differ, but the id 1 is already taken on key 1, the one key without duplicates.
  EXPECT_EQ(Insert(Rec("B", "1", "0101", 'A')), rm::kDuplicateKey);
  ASSERT_EQ(Insert(Rec("B", "2", "0101", 'A')), rm::kOk);
  std::string d;
  ASSERT_EQ(Do(rm::kGetEqual, d, FitWidth("2", 32), 1), rm::kOk);
  d = Rec("B", "1", "0101", 'A');
  EXPECT_EQ(Do(rm::kUpdate, d, FitWidth("", 32), 1), rm::kDuplicateKey);
  d = Rec("Zed", "9", "0101", 'A');
  // No read stands between the two updates. The one refused for its duplicate id left record 2
  // current and unchanged, so the next one can still act on it, and it moves the record along both
  // keys.
  EXPECT_EQ(Do(rm::kUpdate, d, FitWidth("", 32), 1), rm::kOk);
  EXPECT_EQ(Walk(0), "A,Zed,");
  EXPECT_EQ(Walk(1), "A,Zed,");
}

TEST_P(RecordManagerTest, PositionDirectAndStep) {
  for (const char* n : {"C", "A", "B"}) ASSERT_EQ(Insert(Rec(n, n, "0101", 'A')), rm::kOk);
  std::string d;
  ASSERT_EQ(Do(rm::kGetEqual, d, FitWidth("A", 32)), rm::kOk);
  std::string pos;
  uint16_t len = 4;
  std::string key(32, ' ');
  // The position call writes the address of the current record into the data buffer. Its first
  // four bytes are kept and given back to kGetDirect later, after another read by a different key.
  ASSERT_EQ(rm_.Call(rm::kGetPosition, block_, pos, len, key, 0), rm::kOk);
  ASSERT_EQ(Do(rm::kGetFirst, d, key, 1), rm::kOk);
  std::string direct = pos.substr(0, 4);
  ASSERT_EQ(Do(rm::kGetDirect, direct), rm::kOk);
  EXPECT_EQ(direct[0], 'A');
  // Physical order is insertion order.
  PositionBlock other;
  // A second block on the same manager has a cursor of its own. Nothing has been read through it,
  // so its first step starts at the first record in the file.
  ASSERT_EQ(Open(rm_, other), rm::kOk);
  std::string seen;
  for (int st = Do(rm::kStepDirect, d, key, 0, nullptr, &other); st == rm::kOk;
       st = Do(rm::kStepDirect, d, key, 0, nullptr, &other)) {
    seen += d[0];
  }
  EXPECT_EQ(seen, "CAB");
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  // The address belongs to none of the three records.
  std::string bad("\x77\x77\x00\x00", 4);
  EXPECT_EQ(Do(rm::kGetDirect, bad), rm::kBadRecordAddress);
}

TEST_P(RecordManagerTest, StatReportsDefinitionAndCount) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Insert(Rec("N", std::to_string(i), "0101", 'A')), rm::kOk);
  std::string d(512, '\0');
  uint16_t len = 512;
  std::string key(32, ' ');
  ASSERT_EQ(rm_.Call(rm::kStat, block_, d, len, key, 0), rm::kOk);
  // Bytes are widened as unsigned, since a plain char of 128 or more could turn negative and spoil
  // the sums below.
  auto u = [&](int at) { return static_cast<uint8_t>(d[at]); };
  EXPECT_EQ(u(0) | u(1) << 8, 24);
  EXPECT_EQ(u(2) | u(3) << 8, 512);
  EXPECT_EQ(u(4), 3);
  EXPECT_EQ(u(6) + 256 * u(7) + 65536 * u(8), 5);
  // The length comes back as the size of the answer, not of the 512-byte buffer: 16 bytes of
  // header, 16 for each of the four segments, and 1 + 8 + 256 for the collating table, 345 in all.
  EXPECT_EQ(len, 16 + 4 * 16 + 265);
}

TEST_P(RecordManagerTest, ReadOnlyOpenRefusesWrites) {
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  RecordManager other(options());
  PositionBlock b;
  ASSERT_EQ(Open(other, b, rm::kOpenReadOnly), rm::kOk);
  std::string d;
  EXPECT_EQ(Do(rm::kInsert, d = Rec("B", "2", "0101", 'A'), FitWidth("", 32), 0, &other, &b),
            rm::kAccessDenied);
  // The read comes first so that Delete has a current record. Without it, the refusal could be
  // about the missing position rather than the read-only mode.
  ASSERT_EQ(Do(rm::kGetFirst, d, FitWidth("", 32), 0, &other, &b), rm::kOk);
  EXPECT_EQ(Do(rm::kDelete, d, FitWidth("", 32), 0, &other, &b), rm::kAccessDenied);
}

TEST_P(RecordManagerTest, ConflictWhenAnotherHandleChangedTheRecord) {
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  RecordManager station2(options());
  PositionBlock b2;
  ASSERT_EQ(Open(station2, b2), rm::kOk);
  std::string mine, theirs;
  ASSERT_EQ(Do(rm::kGetFirst, mine), rm::kOk);
  ASSERT_EQ(Do(rm::kGetFirst, theirs, FitWidth("", 32), 0, &station2, &b2), rm::kOk);
  theirs = Rec("A2", "1", "0101", 'A');
  ASSERT_EQ(Do(rm::kUpdate, theirs, FitWidth("", 32), 0, &station2, &b2), rm::kOk);
  mine = Rec("A1", "1", "0101", 'A');
  EXPECT_EQ(Do(rm::kUpdate, mine), rm::kConflict);
  // The refused Update did not bring the handle up to date, so Delete meets the same conflict. A
  // station cannot get past another's change by trying again; it has to read the record again.
  EXPECT_EQ(Do(rm::kDelete, mine), rm::kConflict);
  // After reading again the update goes through.
  rm_.EndReadSnapshot();
  ASSERT_EQ(Do(rm::kGetFirst, mine), rm::kOk);
  EXPECT_EQ(mine.substr(0, 2), "A2");
  mine = Rec("A1", "1", "0101", 'A');
  EXPECT_EQ(Do(rm::kUpdate, mine), rm::kOk);
  // The other station's delete of a record changed here meets the conflict too.
  EXPECT_EQ(Do(rm::kDelete, theirs, FitWidth("", 32), 0, &station2, &b2), rm::kConflict);
}

TEST_P(RecordManagerTest, SnapshotHeldUntilEnded) {
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  RecordManager station2(options());
  PositionBlock b2;
  ASSERT_EQ(Open(station2, b2), rm::kOk);
  std::string d;
  ASSERT_EQ(Do(rm::kGetFirst, d, FitWidth("", 32), 0, &station2, &b2), rm::kOk);
  ASSERT_EQ(Insert(Rec("B", "2", "0101", 'A')), rm::kOk);
  // Station 2 took its snapshot with the read of A, before B was committed, so for it the file
  // still ends after A.
  EXPECT_EQ(Do(rm::kGetNext, d, FitWidth("", 32), 0, &station2, &b2), rm::kEndOfFile);
  station2.EndReadSnapshot();
  // Ending the snapshot does not lose the place: the cursor still stands on A, and Next finds the
  // record that came in meanwhile.
  EXPECT_EQ(Do(rm::kGetNext, d, FitWidth("", 32), 0, &station2, &b2), rm::kOk);
  EXPECT_EQ(d[0], 'B');
}

TEST_P(RecordManagerTest, TwoProcessesShareTheFile) {
  // The snapshot is ended before the fork so that the parent holds no read open while the child
  // starts. The child opens the file through a manager of its own, because a database connection
  // must not be used on both sides of a fork.
  rm_.EndReadSnapshot();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RecordManager rm(options());
    PositionBlock b;
    int bad = Open(rm, b) != rm::kOk;
    for (int i = 0; i < 200 && !bad; ++i) {
      // The two writers use the letters c and p in front of their numbers, so their ids never meet
      // on the unique key, and a failed insert is a failure of the sharing itself.
      std::string d = Rec("child", "c" + std::to_string(i), "0101", 'A');
      uint16_t len = 24;
      std::string key(32, ' ');
      bad = rm.Call(rm::kInsert, b, d, len, key, 0) != rm::kOk;
    }
    // _exit leaves without running destructors, so the child does not tear down the parent's
    // manager, folder or test state that it inherited.
    _exit(bad);
  }
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(Insert(Rec("parent", "p" + std::to_string(i), "0101", 'A')), rm::kOk);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  rm_.EndReadSnapshot();
  std::string d(512, '\0');
  uint16_t len = 512;
  std::string key(32, ' ');
  ASSERT_EQ(rm_.Call(rm::kStat, block_, d, len, key, 0), rm::kOk);
  // Both hundreds must be there: 400 is 144 + 256 * 1 in the two low bytes of the count.
  EXPECT_EQ(static_cast<uint8_t>(d[6]) + 256 * static_cast<uint8_t>(d[7]), 400);
}

TEST_P(RecordManagerTest, TransactionsCommitAndAbort) {
  std::string d, key(32, ' ');
  uint16_t len = 0;
  ASSERT_EQ(rm_.Call(rm::kEndTransaction, block_, d, len, key, 0), rm::kNoTransaction);
  ASSERT_EQ(rm_.Call(rm::kBeginTransaction, block_, d, len, key, 0), rm::kOk);
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  EXPECT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kDuplicateKey) << "only the statement fails";
  ASSERT_EQ(Insert(Rec("B", "2", "0101", 'A')), rm::kOk);
  ASSERT_EQ(rm_.Call(rm::kAbortTransaction, block_, d, len, key, 0), rm::kOk);
  // The abort takes back the inserts made before and after the refused one, so nothing of the
  // group is left.
  EXPECT_EQ(Walk(0), "");
  ASSERT_EQ(rm_.Call(rm::kBeginTransaction, block_, d, len, key, 0), rm::kOk);
  ASSERT_EQ(Insert(Rec("C", "3", "0101", 'A')), rm::kOk);
  ASSERT_EQ(rm_.Call(rm::kEndTransaction, block_, d, len, key, 0), rm::kOk);
  EXPECT_EQ(Walk(0), "C,");
}

// A record-manager transaction holds the file: another station's writes
// wait for its end and, past their busy timeout, give up with status 85,
// so that a record read inside the transaction stays as it was read until
// the holder writes it (the client file's last retry after conflicts
// relies on this). Reads go on meanwhile.
TEST_P(RecordManagerTest, TransactionHoldsTheFileAgainstOtherStationsWrites) {
  ASSERT_EQ(Insert(Rec("A", "1", "0101", 'A')), rm::kOk);
  rm_.EndReadSnapshot();
  RecordManager::Options waiting_briefly = options();
  // The refused writes wait for the whole timeout before they give up, so it is kept short here.
  waiting_briefly.busy_timeout_ms = 50;
  RecordManager station2(waiting_briefly);
  PositionBlock b2;
  ASSERT_EQ(Open(station2, b2), rm::kOk);
  std::string theirs, mine;
  // Station 2 reads the record before the transaction starts, to have a current record for its
  // Update. Otherwise the call could fail for want of a position, not because the file is held.
  ASSERT_EQ(Do(rm::kGetFirst, theirs, std::string(32, ' '), 0, &station2, &b2), rm::kOk);
  station2.EndReadSnapshot();
  ASSERT_EQ(Transaction(rm::kBeginTransaction), rm::kOk);
  ASSERT_EQ(Do(rm::kGetFirst, mine), rm::kOk);
  theirs = Rec("Theirs", "1", "0101", 'A');
  EXPECT_EQ(Do(rm::kUpdate, theirs, std::string(32, ' '), 0, &station2, &b2), rm::kFileInUse);
  std::string other = Rec("B", "2", "0101", 'A');
  EXPECT_EQ(Do(rm::kInsert, other, std::string(32, ' '), 0, &station2, &b2), rm::kFileInUse);
  std::string seen;
  // This read also renews station 2's current record, but the holder has not written yet, so it is
  // still the old version. That is why the later Update ends in a conflict although the file is
  // free again.
  EXPECT_EQ(Do(rm::kGetFirst, seen, std::string(32, ' '), 0, &station2, &b2), rm::kOk);
  EXPECT_EQ(seen.substr(0, 1), "A");
  station2.EndReadSnapshot();
  mine = Rec("Mine", "1", "0101", 'A');
  ASSERT_EQ(Do(rm::kUpdate, mine), rm::kOk);
  ASSERT_EQ(Transaction(rm::kEndTransaction), rm::kOk);
  // Station 2's copy is old now; once read again its write goes through.
  theirs = Rec("Theirs", "1", "0101", 'A');
  EXPECT_EQ(Do(rm::kUpdate, theirs, std::string(32, ' '), 0, &station2, &b2), rm::kConflict);
  rm_.EndReadSnapshot();
  EXPECT_EQ(Walk(0), "Mine,");
}

class RecordManagerFilesTest : public StoreTest {};

TEST_P(RecordManagerFilesTest, BadFilesGetClearStatuses) {
  TempDir dir;
  RecordManager rm(options());
  PositionBlock b;
  std::string d, key;
  uint16_t len = 0;
  auto open = [&](const std::string& p) {
    key = p + '\0';
    return rm.Call(rm::kOpen, b, d, len, key, 0);
  };
  EXPECT_EQ(open(dir.Path("MISSING.BTR")), rm::kFileNotFound);
  std::string def = SmallSpec().ToCreateBuffer();
  if (OnSqlite()) {
    // Files in the folder that are no record files.
    std::ofstream(dir.Path("TEXT.BTR")) << "this is not a record file at all\r\n";
    EXPECT_EQ(open(dir.Path("TEXT.BTR")), rm::kNotRecordFile);
    std::ofstream(dir.Path("EMPTY.BTR"));
    EXPECT_EQ(open(dir.Path("EMPTY.BTR")), rm::kNotRecordFile);
    // A real file cut short.
    len = static_cast<uint16_t>(def.size());
    key = dir.Path("CUT.BTR") + '\0';
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
    std::filesystem::resize_file(dir.Path("CUT.BTR"), 1000);
    // Cutting the file to 1000 bytes leaves part of a database. Which status that gives is left
    // open; the case asks only that the file is not opened.
    EXPECT_NE(open(dir.Path("CUT.BTR")), rm::kOk);
  }
  // Calls on a block that is not open.
  PositionBlock closed;
  EXPECT_EQ(rm.Call(rm::kGetFirst, closed, d, len, key, 0), rm::kNotOpen);
  // A malformed definition.
  std::string junk = "\x01\x00";
  len = 2;
  key = dir.Path("JUNK.BTR") + '\0';
  EXPECT_NE(rm.Call(rm::kCreate, b, junk, len, key, 0), rm::kOk);
  // A file made again over one with records in it starts empty.
  auto create = [&](const std::string& p) {
    // The definition is copied for each Create, as Call may write to its data buffer and def is
    // needed again.
    std::string buffer = def;
    len = static_cast<uint16_t>(buffer.size());
    key = p + '\0';
    return rm.Call(rm::kCreate, b, buffer, len, key, 0);
  };
  ASSERT_EQ(create(dir.Path("TWICE.BTR")), rm::kOk);
  ASSERT_EQ(open(dir.Path("TWICE.BTR")), rm::kOk);
  std::string rec = Rec("A", "1", "0101", 'A'), k(32, ' ');
  len = 24;
  ASSERT_EQ(rm.Call(rm::kInsert, b, rec, len, k, 0), rm::kOk);
  len = 0;
  ASSERT_EQ(rm.Call(rm::kClose, b, d, len, k, 0), rm::kOk);
  ASSERT_EQ(create(dir.Path("TWICE.BTR")), rm::kOk);
  ASSERT_EQ(open(dir.Path("TWICE.BTR")), rm::kOk);
  len = 24;
  // The second Create ran over a file with one record, so an end of file on the first read shows
  // that the old record is gone.
  EXPECT_EQ(rm.Call(rm::kGetFirst, b, rec, len, k, 0), rm::kEndOfFile);
}

// A file made by one member of a group is written by the others: its mode,
// and its journal files' modes, follow the umask.
TEST(RecordManagerFiles, NewFilesAndTheirJournalsFollowTheUmask) {
  for (const mode_t mask : {mode_t{002}, mode_t{022}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    // The umask belongs to the whole process, so the old one is kept and put back before the modes
    // are looked at.
    const mode_t old_mask = ::umask(mask);
    TempDir dir;
    const std::string path = dir.Path("SHARED.BTR");
    RecordManager rm;
    PositionBlock block;
    std::string def = SmallSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = path + '\0';
    ASSERT_EQ(rm.Call(rm::kCreate, block, def, len, key, 0), rm::kOk);
    std::string none;
    len = 0;
    ASSERT_EQ(rm.Call(rm::kOpen, block, none, len, key, 0), rm::kOk);
    std::string rec = "Adams     " + std::string(14, ' ');
    len = 24;
    std::string k(32, ' ');
    ASSERT_EQ(rm.Call(rm::kInsert, block, rec, len, k, 0), rm::kOk);
    ::umask(old_mask);
    // The block is still open here, and it has to be: SQLite removes the -wal and -shm files when
    // the last connection closes. For a umask of 002 each mode must be 0664, for 022 it must be
    // 0644.
    for (const std::string& name : {path, path + "-wal", path + "-shm"}) {
      struct stat st {};
      ASSERT_EQ(::stat(name.c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
    }
  }
}

TEST(RecordManagerSchema, FilesWithForeignSchemaObjectsAreRefused) {
  // Each statement changes a freshly made file in one way. Index records_k1 serves the unique key
  // and the other two the keys with duplicates, so a rebuilt index is of the wrong kind, covers
  // part of the rows or stands on another column, though its name is right. ANALYZE counts as
  // well, because SQLite then adds a table of its own.
  const struct {
    const char* what;
    const char* sql;
  } kTampered[] = {
      {"trigger", "CREATE TRIGGER wipe AFTER INSERT ON records BEGIN DELETE FROM records; END"},
      {"trigger on the definition",
       "CREATE TRIGGER t BEFORE UPDATE ON orv_file BEGIN SELECT 1; END"},
      {"view", "CREATE VIEW everyone AS SELECT data FROM records"},
      {"extra table", "CREATE TABLE notes(x)"},
      {"extra index", "CREATE INDEX records_data ON records(data)"},
      {"unique index made a duplicates one",
       "DROP INDEX records_k1; CREATE INDEX records_k1 ON records(k1)"},
      {"duplicates index made a partial one",
       "DROP INDEX records_k0; CREATE INDEX records_k0 ON records(k0) WHERE ver > 0"},
      {"index on another column", "DROP INDEX records_k2; CREATE INDEX records_k2 ON records(k1)"},
      {"index dropped", "DROP INDEX records_k2"},
      {"column added with a default", "ALTER TABLE records ADD COLUMN extra DEFAULT 1"},
      {"statistics table", "ANALYZE"},
  };
  for (const auto& t : kTampered) {
    SCOPED_TRACE(t.what);
    TempDir dir;
    const std::string path = dir.Path("T.BTR");
    RecordManager rm;
    PositionBlock b;
    std::string def = SmallSpec().ToCreateBuffer(), key = path + '\0';
    uint16_t len = static_cast<uint16_t>(def.size());
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
    Tamper(path, t.sql);
    EXPECT_EQ(rm.Call(rm::kOpen, b, def, len, key, 0), rm::kNotRecordFile);
    // A refused Open must leave the block closed, so that no later call can reach the file through
    // it.
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(rm.Call(rm::kOpen, b, def, len, key, rm::kOpenReadOnly), rm::kNotRecordFile);
  }
}

TEST_P(RecordManagerTest, FileOpensAgainAfterManyOperations) {
  std::string d, key(32, ' ');
  uint16_t len = 0;
  // One transaction around the 300 inserts makes them a single commit.
  ASSERT_EQ(rm_.Call(rm::kBeginTransaction, block_, d, len, key, 0), rm::kOk);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(Insert(Rec("n" + std::to_string(i % 7), std::to_string(i), "0101", 'A')), rm::kOk);
  }
  ASSERT_EQ(rm_.Call(rm::kEndTransaction, block_, d, len, key, 0), rm::kOk);
  for (int i = 0; i < 50; ++i) {
    // The reads go by key 0, from both ends in turn. Every third round deletes, which is 17 of the
    // 50, and the others rename the record to a name starting with u; this moves it behind all
    // names starting with n, so both keys and records change.
    ASSERT_EQ(Do(i % 2 ? rm::kGetLast : rm::kGetFirst, d), rm::kOk);
    // Ten characters replace ten, so the id, day and code behind the name keep their offsets.
    d.replace(0, 10, FitWidth("u" + std::to_string(i), 10));
    ASSERT_EQ(Do(i % 3 ? rm::kUpdate : rm::kDelete, d), rm::kOk);
  }
  len = 0;
  ASSERT_EQ(rm_.Call(rm::kClose, block_, d, len, key, 0), rm::kOk);
  ASSERT_EQ(Open(rm_, block_), rm::kOk);
  RecordManager other(options());
  PositionBlock b;
  EXPECT_EQ(Open(other, b, rm::kOpenReadOnly), rm::kOk);
}

// The client file's own message for a file it cannot use, through the
// contact manager's access routine.
class MessageUi : public ClientFileUi {
 public:
  // Clearing empties line_ but leaves shown_, so the last full message can still be checked after
  // the caller has cleaned up its line.
  void ClearMessageLine() override { line_.clear(); }
  void ShowMessage(std::string_view text) override {
    // Messages may arrive in pieces, so the text is appended until the line is cleared.
    line_ += text;
    shown_ = line_;
  }
  // A key is answered at once; a real wait would stop the test at the prompt.
  Key WaitKey() override { return Key::Char(' '); }
  void ErrorTone() override {}
  void ClearScreenWith(std::string_view) override {}
  std::string line_, shown_;
};

TEST(RecordManagerSchema, ClientFileWithATriggerIsRefusedWithItsMessage) {
  TempDir dir;
  const std::string path = dir.Path("CLIENTS.BTR");
  {
    // The manager lives in this inner block so that it is gone, and with it its hold on the file,
    // before the trigger is added.
    RecordManager rm;
    PositionBlock b;
    std::string def = ClientFileSpec().ToCreateBuffer(), key = path + '\0';
    uint16_t len = static_cast<uint16_t>(def.size());
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
  }
  Tamper(path, "CREATE TRIGGER t AFTER UPDATE ON records BEGIN DELETE FROM records; END");
  RecordManager rm;
  MessageUi ui;
  auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
  ClientFileSettings settings;
  settings.path = path;
  ClientFile file(rm, ui, *clock, settings);
  EXPECT_EQ(file.Open(), rm::kNotRecordFile);
  // The 30 in the message is the status of the refused Open, so the user sees the reason and not
  // merely that something failed.
  EXPECT_EQ(ui.shown_, "File Error ( 1  0  30  0  1 ) Press <anykey> to continue ");
}

TEST_P(RecordManagerTest, KeptCountFollowsEveryWrite) {
  RecordManager station2(options());
  PositionBlock b2;
  ASSERT_EQ(Open(station2, b2), rm::kOk);
  std::string d, theirs;
  // The steps build on each other and must run in this order. The count goes 6 after the inserts,
  // stays 6, then 5 after the delete, 5, 4 after the other station's delete, 5 with t0, 5 after
  // the abort, and 7 with t3 and t4.
  const struct {
    const char* what;
    std::function<void()> run;
  } kSteps[] = {
      {"inserts",
       [&] {
         for (int i = 0; i < 6; ++i) ASSERT_EQ(Insert(Rec("n", std::to_string(i), "0101", 'A')), 0);
       }},
      {"a duplicate key is refused", [&] { EXPECT_EQ(Insert(Rec("x", "3", "0101", 'A')), 5); }},
      {"a delete",
       [&] {
         ASSERT_EQ(Do(rm::kGetFirst, d), 0);
         ASSERT_EQ(Do(rm::kDelete, d), 0);
       }},
      {"a delete that meets another station's change",
       [&] {
         ASSERT_EQ(Do(rm::kGetFirst, d, std::string(32, ' '), 1), 0);
         ASSERT_EQ(Do(rm::kGetFirst, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         // Only the first letter of the name changes, so the record keeps its place along key 1
         // and both stations go on speaking of the same one.
         theirs[0] = 'T';
         ASSERT_EQ(Do(rm::kUpdate, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         EXPECT_EQ(Do(rm::kDelete, d), rm::kConflict);
       }},
      {"a delete of a record already deleted by another station",
       [&] {
         rm_.EndReadSnapshot();
         ASSERT_EQ(Do(rm::kGetLast, d, std::string(32, ' '), 1), 0);
         ASSERT_EQ(Do(rm::kGetLast, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         ASSERT_EQ(Do(rm::kDelete, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         // The record was deleted once, by station 2. The refused second delete must not lower the
         // count again.
         EXPECT_EQ(Do(rm::kDelete, d), rm::kConflict);
       }},
      {"a delete in a transaction that meets another station's change",
       [&] {
         rm_.EndReadSnapshot();
         ASSERT_EQ(Do(rm::kGetFirst, d, std::string(32, ' '), 1), 0);
         station2.EndReadSnapshot();
         ASSERT_EQ(Do(rm::kGetFirst, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         theirs[1] = 'U';
         ASSERT_EQ(Do(rm::kUpdate, theirs, std::string(32, ' '), 1, &station2, &b2), 0);
         station2.EndReadSnapshot();
         ASSERT_EQ(Transaction(rm::kBeginTransaction), 0);
         EXPECT_EQ(Do(rm::kDelete, d), rm::kConflict);
         // The conflict fails just that Delete and not the transaction: the insert after it is
         // still committed, and the count rises by this one.
         ASSERT_EQ(Insert(Rec("t", "t0", "0101", 'A')), 0);
         ASSERT_EQ(Transaction(rm::kEndTransaction), 0);
       }},
      {"an aborted transaction",
       [&] {
         ASSERT_EQ(Transaction(rm::kBeginTransaction), 0);
         ASSERT_EQ(Insert(Rec("t", "t1", "0101", 'A')), 0);
         ASSERT_EQ(Do(rm::kGetFirst, d), 0);
         ASSERT_EQ(Do(rm::kDelete, d), 0);
         ASSERT_EQ(Insert(Rec("t", "t2", "0101", 'A')), 0);
         // The count has to follow uncommitted writes as well: 5 before, then an insert, a delete
         // and another insert make 6, and the abort brings it back to 5.
         EXPECT_EQ(StatCount(), WalkCount()) << "inside the transaction";
         ASSERT_EQ(Transaction(rm::kAbortTransaction), 0);
       }},
      {"a transaction with a failing insert",
       [&] {
         ASSERT_EQ(Transaction(rm::kBeginTransaction), 0);
         ASSERT_EQ(Insert(Rec("t", "t3", "0101", 'A')), 0);
         EXPECT_EQ(Insert(Rec("t", "t3", "0101", 'A')), 5);
         ASSERT_EQ(Insert(Rec("t", "t4", "0101", 'A')), 0);
         ASSERT_EQ(Transaction(rm::kEndTransaction), 0);
       }},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.what);
    step.run();
    // Both snapshots end before the comparison; otherwise either station could count the file as
    // it was before the step.
    rm_.EndReadSnapshot();
    station2.EndReadSnapshot();
    const int64_t walked = WalkCount();
    EXPECT_EQ(StatCount(), walked);
    EXPECT_EQ(StatCount(&station2, &b2), walked) << "as another station sees it";
  }
  EXPECT_EQ(WalkCount(), 7);
}

// Cases that look into the SQLite file itself.
class RecordManagerSqliteTest : public RecordManagerTest {};

TEST_P(RecordManagerSqliteTest, FileWithoutAKeptCountGetsItOnce) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Insert(Rec("n", std::to_string(i), "0101", 'A')), 0);
  rm_.EndReadSnapshot();
  std::string d, key(32, ' ');
  uint16_t len = 0;
  // The file is closed before its count row is deleted by plain SQL, so the managers opened
  // afterwards meet a file that never had one.
  ASSERT_EQ(rm_.Call(rm::kClose, block_, d, len, key, 0), rm::kOk);
  // As a file made before the count was kept.
  Tamper(path_, "DELETE FROM orv_file WHERE name = 'count'");
  RecordManager reader(options());
  PositionBlock rb;
  ASSERT_EQ(Open(reader, rb, rm::kOpenReadOnly), rm::kOk);
  // A read-only handle cannot store the missing number, so it must come from the records
  // themselves.
  EXPECT_EQ(StatCount(&reader, &rb), 5) << "counted while the file cannot be written";
  ASSERT_EQ(Open(rm_, block_), rm::kOk);
  ASSERT_EQ(Insert(Rec("n", "new", "0101", 'A')), rm::kOk);
  EXPECT_EQ(StatCount(), 6);
  reader.EndReadSnapshot();
  EXPECT_EQ(StatCount(&reader, &rb), 6);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT value FROM orv_file WHERE name = 'count'", -1, &st, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << "the count is kept in the file from now on";
  EXPECT_EQ(sqlite3_column_int64(st, 0), 6);
  // The statement is finalized first, because sqlite3_close refuses a connection that still has
  // one.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Three processes insert and delete at once, some of it in transactions
// that are ended or aborted; the count stays exact.
TEST_P(RecordManagerTest, CountStaysExactWithSeveralWritersAtOnce) {
  rm_.EndReadSnapshot();
  constexpr int kRounds = 120;
  // Each writer keeps (rounds - rounds/3 deleted - aborted rounds) records.
  auto writer = [&](RecordManager& rm, PositionBlock& b, const std::string& me) {
    // The data goes in by value, so a record read through this helper does not come back. The
    // writer needs only the status and the cursor that the read leaves.
    auto call = [&](int op, std::string d, const std::string& key_text, int k) {
      uint16_t len = 24;
      d.resize(24, ' ');
      std::string key = FitWidth(key_text, 32);
      return rm.Call(op, b, d, len, key, k);
    };
    int kept = 0;
    for (int i = 0; i < kRounds; ++i) {
      const std::string id = me + std::to_string(i);
      // Rounds 0, 5, 10 and so on run in a transaction, and every second one of these is aborted,
      // so the count is tested with single writes, commits and aborts mixed.
      const bool in_transaction = i % 5 == 0, abort = i % 10 == 0;
      if (in_transaction && call(rm::kBeginTransaction, "", "", 0) != rm::kOk) return -1;
      if (call(rm::kInsert, Rec(me, id, "0101", 'A'), "", 0) != rm::kOk) return -1;
      int change = 1;
      if (i % 3 == 2) {
        const std::string earlier = me + std::to_string(i - 1);
        std::string d(24, ' ');
        // The record of the round before may be missing: in round 11 the one from round 10 was
        // aborted. Nothing is deleted then, and the round still adds one record.
        if (call(rm::kGetEqual, d, earlier, 1) == rm::kOk) {
          uint16_t len = 24;
          std::string key(32, ' ');
          std::string rec(24, ' ');
          if (rm.Call(rm::kDelete, b, rec, len, key, 1) != rm::kOk) return -1;
          --change;
        }
      }
      if (in_transaction &&
          call(abort ? rm::kAbortTransaction : rm::kEndTransaction, "", "", 0) != rm::kOk) {
        return -1;
      }
      // An aborted round leaves no trace, neither its insert nor its delete. Of 120 rounds 12
      // abort; 32 of the other 108 also delete a record, so a writer keeps 108 - 32 = 76.
      if (!abort) kept += change;
      rm.EndReadSnapshot();
    }
    return kept;
  };
  std::vector<pid_t> children;
  for (const char* me : {"a", "b"}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordManager rm(options());
      PositionBlock b;
      const int kept = Open(rm, b) == rm::kOk ? writer(rm, b, me) : -1;
      // The number kept travels home as the exit status, which holds 0 to 255, with 255 set aside
      // for failure. The 76 of a full run fits; with many more rounds it would not.
      _exit(kept < 0 ? 255 : kept);
    }
    children.push_back(child);
  }
  // The parent writes while the children are running and collects them afterwards, which makes
  // three writers at once.
  int expected = writer(rm_, block_, "p");
  ASSERT_GE(expected, 0);
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255);
    expected += WEXITSTATUS(status);
  }
  rm_.EndReadSnapshot();
  EXPECT_EQ(WalkCount(), expected);
  EXPECT_EQ(StatCount(), expected);
}

// Record files are moved and removed by the record manager with their
// journal files.
class RecordFilesTest : public StoreTest {
 protected:
  // The ids are the first letter of the file name and a number, so A.LOG with two records holds A0
  // and A1, and a later listing shows which file a record came from. The manager is local, so the
  // file is closed again on return.
  std::string Make(const std::string& name, int records) {
    const std::string path = dir_.Path(name);
    RecordManager rm(options());
    PositionBlock b;
    std::string def = SmallSpec().ToCreateBuffer(), key = path + '\0';
    uint16_t len = static_cast<uint16_t>(def.size());
    EXPECT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
    EXPECT_EQ(rm.Call(rm::kOpen, b, def, len, key, 0), rm::kOk);
    for (int i = 0; i < records; ++i)
      EXPECT_EQ(Add(rm, b, name.substr(0, 1) + std::to_string(i)), rm::kOk);
    return path;
  }
  static int Open(RecordManager& rm, PositionBlock& b, const std::string& path) {
    std::string d, key = path + '\0';
    uint16_t len = 0;
    return rm.Call(rm::kOpen, b, d, len, key, 0);
  }
  static int Add(RecordManager& rm, PositionBlock& b, const std::string& id) {
    std::string d = Rec("r", id, "0101", 'A'), key(32, ' ');
    uint16_t len = 24;
    return rm.Call(rm::kInsert, b, d, len, key, 0);
  }
  // The ids in the file along key 1, or "missing".
  std::string Ids(const std::string& path) {
    // A manager of its own reads the file as any newly arriving station would, without a snapshot
    // or cursor from the test.
    RecordManager rm(options());
    PositionBlock b;
    if (Open(rm, b, path) != rm::kOk) return "missing";
    std::string out, d(24, ' '), key(32, ' ');
    uint16_t len = 24;
    for (int st = rm.Call(rm::kGetFirst, b, d, len, key, 1); st == rm::kOk;
         st = rm.Call(rm::kGetNext, b, d, len, key, 1)) {
      // Position 11 of the key definition is offset 10 in the string.
      out += TrimRight(d.substr(10, 5)) + ",";
    }
    return out;
  }
  // A station that appends a record and is killed before it closes the
  // file: in SQLite the record is only in the write-ahead log.
  void AppendAndDie(const std::string& path, const std::string& id) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordManager rm(options());
      PositionBlock b;
      // _exit skips the manager's destructor, so SQLite never closes its connection and does not
      // copy the log into the file, as it would at an orderly end.
      _exit(Open(rm, b, path) == rm::kOk && Add(rm, b, id) == rm::kOk ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    if (OnSqlite()) {
      ASSERT_GT(FileSize(path + "-wal"), 0) << "the record waits in the log";
    }
  }
  // No file at `path`, nor any journal of one, and none to open.
  bool Gone(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      if (FileExists(path + suffix)) return false;
    }
    // On a server there is no such file in the folder to begin with, so the Open is what tells
    // there; a server that failed to answer would not give kFileNotFound and would not pass as
    // gone.
    RecordManager rm(options());
    PositionBlock b;
    return Open(rm, b, path) == rm::kFileNotFound;
  }

  TempDir dir_;
};

TEST_P(RecordFilesTest, RenameKeepsRecordsStillInTheWriteAheadLog) {
  const std::string from = Make("A.LOG", 2);
  AppendAndDie(from, "late");
  const std::string to = Make("A.OLD", 1);
  // Both files have a record waiting in a log. The one of the source must arrive with it, while
  // the target's log must not be applied to the file that takes over its name.
  AppendAndDie(to, "stale");
  RecordManager rm(options());
  ASSERT_EQ(rm.Rename(from, to), rm::kOk);
  EXPECT_TRUE(Gone(from));
  EXPECT_FALSE(FileExists(to + "-wal") && FileSize(to + "-wal") > 0);
  EXPECT_EQ(Ids(to), "A0,A1,late,") << "nothing of the file renamed over came back";
}

TEST_P(RecordFilesTest, RenameAndRemoveRefuseAFileAnotherStationHasOpen) {
  const std::string from = Make("B.LOG", 1);
  const std::string to = Make("OB.OLD", 1);
  // Each of the two files is held in turn, since a rename has to be refused both when its source
  // is in use and when its target is.
  for (const std::string& held : {from, to}) {
    SCOPED_TRACE(held);
    // Two pipes put the processes in step: over ready the child says that it has the file open,
    // and over done the parent lets it go, so the calls in between surely meet an open file.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordManager rm(options());
      PositionBlock b;
      std::string d(24, ' '), key(32, ' ');
      uint16_t len = 24;
      const bool ok =
          Open(rm, b, held) == rm::kOk && rm.Call(rm::kGetFirst, b, d, len, key, 0) == 0;
      // The child gives up its snapshot but keeps the file open. The refusals below must thus come
      // from the open handle alone, not from a read in progress.
      rm.EndReadSnapshot();
      char c = ok ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(2);
      _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    RecordManager::Options waiting_briefly = options();
    waiting_briefly.busy_timeout_ms = 50;
    RecordManager rm(waiting_briefly);
    EXPECT_EQ(rm.Rename(from, to), rm::kFileInUse);
    EXPECT_EQ(rm.Remove(held), rm::kFileInUse);
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    // The child has ended, so the files can be read, and each must still hold its own record after
    // the refused calls.
    EXPECT_EQ(Ids(from), "B0,");
    EXPECT_EQ(Ids(to), "O0,");
  }
  // Nor while this process has it open; once closed it goes.
  RecordManager rm(options());
  PositionBlock b;
  ASSERT_EQ(Open(rm, b, from), rm::kOk);
  EXPECT_EQ(rm.Rename(from, to), rm::kFileInUse);
  EXPECT_EQ(rm.Remove(from), rm::kFileInUse);
  std::string d, key;
  uint16_t len = 0;
  ASSERT_EQ(rm.Call(rm::kClose, b, d, len, key, 0), rm::kOk);
  EXPECT_EQ(rm.Rename(from, to), rm::kOk);
  EXPECT_EQ(Ids(to), "B0,");
}

// A file made again over one that is there takes its place only when no
// station has the old one open, and only when it was made whole; the new
// file under its temporary name never stays behind.
TEST_P(RecordFilesTest, ReplaceTakesThePlaceOnlyOfAFileNoStationHasOpen) {
  const std::string path = Make("R.BTR", 3);
  RecordManager::Options waiting_briefly = options();
  waiting_briefly.busy_timeout_ms = 50;
  RecordManager rm(waiting_briefly);
  // Makes a file of one record `id`, then answers `answer`.
  const auto make = [&rm](const std::string& id, int answer) {
    return [&rm, id, answer](const std::string& at) {
      PositionBlock b;
      std::string def = SmallSpec().ToCreateBuffer(), key = at + '\0';
      uint16_t len = static_cast<uint16_t>(def.size());
      int st = rm.Call(rm::kCreate, b, def, len, key, 0);
      if (st == rm::kOk) st = Open(rm, b, at);
      if (st == rm::kOk) st = Add(rm, b, id);
      // The file is closed whatever happened before: a file open in this manager can be neither
      // renamed nor removed, so the new one could not take its place or be cleared away.
      rm.Call(rm::kClose, b, def, len, key, 0);
      return st == rm::kOk ? answer : st;
    };
  };
  {
    RecordManager station(options());
    PositionBlock b;
    ASSERT_EQ(Open(station, b, path), rm::kOk);
    EXPECT_EQ(ReplaceRecordFile(rm, path, make("N", rm::kOk)), rm::kFileInUse);
    EXPECT_EQ(Ids(path), "R0,R1,R2,");
    EXPECT_TRUE(Gone(path + ".NEW"));
  }
  // The maker's status must come back unchanged, so the caller learns of the full disk and not
  // just that the replacement failed.
  EXPECT_EQ(ReplaceRecordFile(rm, path, make("N", rm::kDiskFull)), rm::kDiskFull);
  EXPECT_EQ(Ids(path), "R0,R1,R2,") << "a file not made whole takes no place";
  EXPECT_TRUE(Gone(path + ".NEW"));
  EXPECT_EQ(ReplaceRecordFile(rm, path, make("N", rm::kOk)), rm::kOk);
  EXPECT_EQ(Ids(path), "N,");
  EXPECT_TRUE(Gone(path + ".NEW"));
  const std::string fresh = dir_.Path("F.BTR");
  // With no file at the path there is none to give way, and the new file simply appears there.
  EXPECT_EQ(ReplaceRecordFile(rm, fresh, make("F", rm::kOk)), rm::kOk);
  EXPECT_EQ(Ids(fresh), "F,");
}

// A Create that makes a file only when none is there keeps a file that
// is there, every record included, and says so; a missing file it makes,
// and in SQLite also a file nothing was ever written into (a Create cut
// short) and one whose database was removed by hand, without reading the
// journals that removed file left into the new one.
TEST_P(RecordFilesTest, CreateIfMissingKeepsAFileThatIsThere) {
  // Each case lays out a starting state and names the status of the first Create and the ids found
  // afterwards. An empty list means a file that opens and has no records, since Ids answers
  // "missing" for one that does not open.
  const struct {
    const char* what;
    bool sqlite_only;
    std::function<std::string()> lay_out;  // the path
    int status;
    const char* ids;
  } kCases[] = {
      {"a file with records, one only in its journal", false,
       [this] {
         const std::string path = Make("T.LOG", 2);
         AppendAndDie(path, "late");
         return path;
       },
       rm::kFileExists, "T0,T1,late,"},
      {"no file", false, [this] { return dir_.Path("M.LOG"); }, rm::kOk, ""},
      {"an empty file", true,
       [this] {
         const std::string path = dir_.Path("E.LOG");
         EXPECT_TRUE(CreateEmptyFile(path));
         return path;
       },
       rm::kOk, ""},
      {"the journals of a file removed by hand", true,
       [this] {
         const std::string path = Make("J.LOG", 1);
         AppendAndDie(path, "late");
         // Only the database itself is removed; its log with the record "late" stays. If the new
         // file took up that log, the record would appear in it.
         EXPECT_TRUE(RemoveFile(path));
         return path;
       },
       rm::kOk, ""},
  };
  for (const auto& c : kCases) {
    // The check stands before lay_out is called, because these layouts rely on files lying in the
    // folder.
    if (c.sqlite_only && !OnSqlite()) continue;
    SCOPED_TRACE(c.what);
    const std::string path = c.lay_out();
    RecordManager rm(options());
    PositionBlock b;
    std::string def = SmallSpec().ToCreateBuffer(), key = path + '\0';
    uint16_t len = static_cast<uint16_t>(def.size());
    EXPECT_EQ(rm.Call(rm::kCreate, b, def, len, key, rm::kCreateIfMissing), c.status);
    EXPECT_EQ(Ids(path), c.ids);
    // A second Create must find the file made by the first, or kept by it, whichever case this
    // was.
    EXPECT_EQ(rm.Call(rm::kCreate, b, def, len, key, rm::kCreateIfMissing), rm::kFileExists)
        << "made once";
    EXPECT_TRUE(Gone(path + "-making")) << "nothing stays beside it";
  }
}

// Three stations find a file missing at the same moment and each writes
// a record into it: the file is made once, and every record is in it.
TEST_P(RecordFilesTest, StationsMakingAMissingFileAtOnceAllWriteIntoOne) {
  const std::string path = dir_.Path("S.LOG");
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    RecordManager rm(options());
    // Each round starts without the file. Removing one that was never there also gives kOk, so the
    // first round needs no exception.
    ASSERT_EQ(rm.Remove(path), rm::kOk);
    ASSERT_TRUE(AtTheSameMoment(
        3,
        [&](int station, const std::function<void()>& wait) {
          RecordManager mine(options());
          PositionBlock b;
          // The manager is built before the wait, so the stations set off together right at the
          // look for the file, where they can get in each other's way.
          wait();
          if (OpenOrCreateRecordFile(mine, b, path, SmallSpec(), rm::kOpenNormal) != rm::kOk)
            return 1;
          // The result 1 stands for a failed open or create and 2 for a failed insert, so a
          // failing round shows which step went wrong.
          return Add(mine, b, "S" + std::to_string(station)) == rm::kOk ? 0 : 2;
        }))
        << "round " << round;
    // The ids come in key order whichever station wrote first. A file made over another's would
    // have lost one of them.
    EXPECT_EQ(Ids(path), "S0,S1,S2,") << "round " << round;
  }
}

TEST_P(RecordFilesTest, RemoveAndRenameOfOtherFiles) {
  RecordManager rm(options());
  const std::string kept = Make("C.LOG", 1);
  AppendAndDie(kept, "late");
  // The last record is still in the log, so the journal has to go along with the file; Gone looks
  // for each of them.
  ASSERT_EQ(rm.Remove(kept), rm::kOk);
  EXPECT_TRUE(Gone(kept));
  EXPECT_EQ(rm.Remove(kept), rm::kOk) << "nothing there is gone as well";
  EXPECT_EQ(rm.Rename(kept, dir_.Path("C.OLD")), rm::kFileNotFound);
  if (!OnSqlite()) return;
  // A damaged file that is no database moves as it is.
  ASSERT_TRUE(WriteTextLines(dir_.Path("D.LOG"), {"not records"}));
  EXPECT_EQ(rm.Rename(dir_.Path("D.LOG"), dir_.Path("D.OLD")), rm::kOk);
  // If the moved file is missing, value_or gives an empty list, which differs from the expected
  // line, so the check fails instead of reading an empty optional.
  EXPECT_EQ(ReadTextLines(dir_.Path("D.OLD")).value_or(std::vector<std::string>{}),
            std::vector<std::string>{"not records"});
  EXPECT_EQ(rm.Remove(dir_.Path("D.OLD")), rm::kOk);
  EXPECT_TRUE(Gone(dir_.Path("D.OLD")));
}

// A parameterised test runs once for each store named here. The suite that opens the database with
// SQLite's own functions is given kSqlite alone, and the plain TEST cases take no store at all.
INSTANTIATE_TEST_SUITE_P(Stores, RecordManagerTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, RecordManagerFilesTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, RecordFilesTest, ::testing::Values(kSqlite, kPostgres), StoreName);
INSTANTIATE_TEST_SUITE_P(Stores, RecordManagerSqliteTest, ::testing::Values(kSqlite), StoreName);

TEST(FileSpecTest, CreateBufferRoundTrip) {
  const FileSpec s = SmallSpec();
  const std::string buf = s.ToCreateBuffer();
  EXPECT_EQ(buf.size(), 16u + 4 * 16 + 1 + 8 + 256);
  int status = 0;
  auto back = FileSpec::Parse(buf, &status);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->keys.size(), 3u);
  // The buffer holds four segments in a row, and the key count is three. The kSegmented flag is
  // what joins the last two into one key, of 1 + 4 = 5 bytes.
  EXPECT_EQ(back->keys[2].segments.size(), 2u);
  EXPECT_EQ(back->keys[2].Length(), 5);
  // The name fills eight characters in the buffer, so the parsed one comes back with three blanks
  // that the original did not have.
  EXPECT_EQ(back->collating_name, "UPPER   ");
  EXPECT_EQ(back->collating['q'], 'Q');
  // Forty bytes are the 16-byte header and one and a half of the four segments, so the buffer ends
  // inside the key definitions and the status is that of a short data buffer.
  EXPECT_FALSE(FileSpec::Parse(buf.substr(0, 40), &status));
  EXPECT_EQ(status, rm::kDataBufferShort);
}

}  // namespace
}  // namespace orv
