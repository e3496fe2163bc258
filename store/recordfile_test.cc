/*
 * Checks the handle and the batch writer on SQLite and PostgreSQL, with each test set up once per
 * store. The base fixture makes a new people file for each test and reaches it through a manager
 * that counts calls, so round trips can be compared as well as results. The batch tests build on
 * that fixture and write in the order Begin, Insert, Wrote, with Finish committing what is left. A
 * second manager plays another station: what it counts has been committed, which shows whether a
 * journal ran before or after its commit.
 */
#include "store/recordfile.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/text.h"
#include "store/batchwriter.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

// The typed handle and the batch writer, on both stores. Cases:
// RecordFileTest (reads along keys and their statuses, writes and their
// statuses, the handle's one call per operation, a routine of the
// caller's) and BatchWriterTest (commits per batch, the journal before the
// commit, a journal that fails, a run left by an exception, writes of
// their own).

namespace orv {
namespace {

// Records of 16 bytes: a name (10, duplicates) and an id (5, unique),
// then a dot.
FileSpec PeopleSpec() {
  FileSpec s;
  s.record_length = 16;
  s.page_size = 512;
  // Segment positions count from 1, and a key's number is its place in this list: key 0 is the
  // name in bytes 1 to 10. Its duplicates flag is what lets two people share a name.
  s.keys.push_back({{{1, 10, static_cast<uint16_t>(rm::kDuplicates | rm::kModifiable)}}});
  // Key 1 is the id in bytes 11 to 15. Without the duplicates flag, a second record with the same
  // id is refused with the duplicate-key status.
  s.keys.push_back({{{11, 5, rm::kModifiable}}});
  return s;
}

// The widths must add up to the spec's record length: 10 + 5 + 1 for the dot = 16. The id
// therefore starts at offset 10 of the string.
std::string Person(const std::string& name, const std::string& id) {
  return FitWidth(name, 10) + FitWidth(id, 5) + ".";
}

// A record manager that counts its calls by operation and can be told to
// refuse one operation.
class CountingManager : public RecordManager {
 public:
  using RecordManager::RecordManager;
  int Call(int op, PositionBlock& block, std::string& data, uint16_t& length, std::string& key,
           int key_number) override {
    // Counted before the refusal, so a refused call shows in the counts too.
    ++calls[op];
    if (op == refuse) return rm::kFileInUse;
    return RecordManager::Call(op, block, data, length, key, key_number);
  }
  int Count(int op) const {
    auto it = calls.find(op);
    // Looks the operation up without adding it, because a zero entry would upset the test that
    // compares the whole map.
    return it == calls.end() ? 0 : it->second;
  }
  std::map<int, int> calls;
  // The value -1 refuses nothing; tests set it back to that when they are done.
  int refuse = -1;
};

class RecordFileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip in the base SetUp only returns from that function, so it has to be tested here before
    // the store is used.
    if (IsSkipped()) return;
    path_ = dir_.Path("PEOPLE.BTR");
    ASSERT_TRUE(CreateRecordFile(rm_, path_, PeopleSpec()).ok());
  }

  // The names along key 0, one read after the other in `direction`.
  std::vector<std::string> Names(RecordFile& f, Direction start, Direction step) {
    std::vector<std::string> out;
    // Any status but ok ends the list, so a read that fails early shows as missing names. The last
    // call is always one that failed.
    for (RecordStatus st = f.Get(start, 0); st.ok(); st = f.Get(step, 0)) {
      out.push_back(TrimRight(f.record().substr(0, 10)));
    }
    return out;
  }

  // Members are destroyed in reverse order, so the manager goes before the directory its file was
  // named in.
  TempDir dir_;
  std::string path_;
  CountingManager rm_{options()};
};

TEST_P(RecordFileTest, ReadsAlongAKeyAndTheirStatuses) {
  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  // Inserted out of name order and with ALICE twice, so that key order, physical order and
  // duplicates can be told apart below.
  for (const auto& [name, id] : std::vector<std::pair<std::string, std::string>>{
           {"CAROL", "3"}, {"ALICE", "1"}, {"BOB", "2"}, {"ALICE", "4"}}) {
    ASSERT_TRUE(f.Insert(Person(name, id)).ok()) << name;
  }
  EXPECT_EQ(Names(f, Direction::kFirst, Direction::kNext),
            (std::vector<std::string>{"ALICE", "ALICE", "BOB", "CAROL"}));
  // Reading backwards has to give both ALICE records as well, one call each.
  EXPECT_EQ(Names(f, Direction::kLast, Direction::kPrevious),
            (std::vector<std::string>{"CAROL", "BOB", "ALICE", "ALICE"}));

  // The record and its key stay as they were after a read that fails.
  ASSERT_TRUE(f.Equal(1, "2").ok());
  EXPECT_EQ(f.record(), Person("BOB", "2"));
  EXPECT_EQ(f.key(), "2    ");
  // The rows run in order on one handle and build on each other. After Greater BOB lands on CAROL,
  // Next finds the end and the buffer still holds CAROL. "B" padded with blanks sorts below "BOB",
  // so GreaterOrEqual finds BOB. ALICE is the lowest name, so Less finds nothing. Key 7 does not
  // exist, as the file has keys 0 and 1.
  const struct {
    Direction direction;
    int key;
    const char* value;
    int status;
    const char* record;  // what the record buffer holds afterwards
  } kCases[] = {
      {Direction::kEqual, 1, "9", rm::kKeyNotFound, "BOB"},
      {Direction::kGreaterOrEqual, 0, "B", rm::kOk, "BOB"},
      {Direction::kGreater, 0, "BOB", rm::kOk, "CAROL"},
      {Direction::kNext, 0, "", rm::kEndOfFile, "CAROL"},
      {Direction::kLessOrEqual, 0, "ALICE", rm::kOk, "ALICE"},
      {Direction::kLess, 0, "ALICE", rm::kEndOfFile, "ALICE"},
      {Direction::kGreater, 0, "D", rm::kEndOfFile, "ALICE"},
      {Direction::kEqual, 7, "", rm::kBadKeyNumber, "ALICE"},
  };
  for (const auto& c : kCases) {
    const RecordStatus st = f.Get(c.direction, c.key, c.value);
    EXPECT_EQ(st.code(), c.status) << static_cast<int>(c.direction) << " " << c.value;
    EXPECT_EQ(TrimRight(f.record().substr(0, 10)), c.record) << static_cast<int>(c.direction);
  }
  EXPECT_TRUE(f.Equal(1, "9").IsNotFound());
  EXPECT_TRUE(f.Last(0).ok());
  EXPECT_TRUE(f.Next(0).IsEndOfFile());

  // Physical order is the order of the inserts.
  RecordFile walk(rm_);
  // A second handle has its own position, so its steps start at the first record wherever f
  // stands.
  ASSERT_TRUE(walk.Open(path_, OpenMode::kReadOnly).ok());
  std::string ids;
  while (walk.StepDirect().ok()) ids += walk.record().substr(10, 1);
  // Offset 10 is the first character of the id, so the string lists the ids as inserted: 3, 1, 2,
  // 4.
  EXPECT_EQ(ids, "3124");
  long long count = -1;
  EXPECT_TRUE(walk.Count(&count).ok());
  EXPECT_EQ(count, 4);
}

TEST_P(RecordFileTest, WritesAndTheirStatuses) {
  RecordFile missing(rm_);
  EXPECT_TRUE(missing.Open(dir_.Path("NONE.BTR")).IsFileNotFound());
  EXPECT_FALSE(missing.IsOpen());

  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  ASSERT_TRUE(f.Insert(Person("ALICE", "1")).ok());
  // The name is new but id 1 is taken, and key 1 allows no duplicates. The refused record is not
  // in the count further down.
  EXPECT_TRUE(f.Insert(Person("OTHER", "1")).IsDuplicateKey());
  ASSERT_TRUE(f.Insert(Person("BOB", "2")).ok());

  // Another station changes Alice after this handle read her.
  RecordManager other_rm(options());
  RecordFile other(other_rm);
  ASSERT_TRUE(other.Open(path_).ok());
  // Both handles read the same version before either writes. The other station's update then makes
  // the version f holds stale, so both its Update and its Delete are refused.
  ASSERT_TRUE(f.Equal(1, "1").ok());
  ASSERT_TRUE(other.Equal(1, "1").ok());
  ASSERT_TRUE(other.Update(Person("ALICIA", "1"), 1).ok());
  EXPECT_TRUE(f.Update(Person("ALINE", "1"), 1).IsConflict());
  EXPECT_TRUE(f.Delete(1).IsConflict());
  // Ends the manager's read snapshot ahead of the second read, which is to see the other station's
  // ALICIA.
  rm_.EndReadSnapshot();
  ASSERT_TRUE(f.Equal(1, "1").ok());
  EXPECT_EQ(f.record(), Person("ALICIA", "1"));
  ASSERT_TRUE(f.Update(Person("ALINE", "1"), 1).ok());
  ASSERT_TRUE(f.Delete(1).ok());
  long long count = -1;
  ASSERT_TRUE(f.Count(&count).ok());
  // Two records went in, ALICE and BOB, and the one with id 1 was deleted, so one is left.
  EXPECT_EQ(count, 1);

  RecordFile reader(rm_);
  ASSERT_TRUE(reader.Open(path_, OpenMode::kReadOnly).ok());
  EXPECT_EQ(reader.Insert(Person("CAROL", "3")).code(), rm::kAccessDenied);
  // Closed, the handle says so and the destructor has nothing to do.
  ASSERT_TRUE(reader.Close().ok());
  EXPECT_FALSE(reader.IsOpen());
  // A read on a closed handle comes back as a status, so a caller needs no check of its own first.
  EXPECT_EQ(reader.First(0).code(), rm::kNotOpen);
}

TEST_P(RecordFileTest, EveryOperationIsOneCall) {
  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(f.Insert(Person("P" + std::to_string(i), std::to_string(i))).ok());
  // Forgets the create, the open and the 20 inserts, so only the operations below are compared.
  rm_.calls.clear();
  EXPECT_EQ(Names(f, Direction::kFirst, Direction::kNext).size(), 20u);
  long long count = 0;
  f.Count(&count);
  f.Equal(1, "7");
  // Passes the handle its own record buffer, the path on which nothing is copied.
  f.Update(f.record(), 1);
  f.Delete(1);
  // Reading 20 names takes one First and 20 Nexts: 19 that find a record and one that meets the
  // end. The whole map is compared, so an extra call of any other operation fails the test too.
  const std::map<int, int> expected = {{rm::kGetFirst, 1}, {rm::kGetNext, 20}, {rm::kStat, 1},
                                       {rm::kGetEqual, 1}, {rm::kUpdate, 1},   {rm::kDelete, 1}};
  EXPECT_EQ(rm_.calls, expected);
}

TEST_P(RecordFileTest, CallsGoThroughTheRoutineAndTheEndClosesPastIt) {
  std::vector<int> ops;
  {
    // The routine notes each operation and passes it on to the same manager, so ops holds what
    // went through the routine and the manager's counts hold everything.
    RecordFile f(rm_,
                 [&](int op, PositionBlock& b, std::string& d, uint16_t& l, std::string& k, int n) {
                   ops.push_back(op);
                   return rm_.Call(op, b, d, l, k, n);
                 });
    ASSERT_TRUE(f.Open(path_).ok());
    ASSERT_TRUE(f.BeginTransaction().ok());
    ASSERT_TRUE(f.Insert(Person("ALICE", "1")).ok());
    ASSERT_TRUE(f.EndTransaction().ok());
    ASSERT_TRUE(f.First(0).ok());
  }
  // No close is in this list although the manager counted one, which shows that the destructor
  // went past the routine.
  EXPECT_EQ(ops, (std::vector<int>{rm::kOpen, rm::kBeginTransaction, rm::kInsert,
                                   rm::kEndTransaction, rm::kGetFirst}));
  EXPECT_EQ(rm_.Count(rm::kClose), 1) << "closed by the handle's end";
  // Nothing is left open: the file can go.
  EXPECT_EQ(rm_.Remove(path_), rm::kOk);
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordFileTest, ::testing::Values(kSqlite, kPostgres), StoreName);

class BatchWriterTest : public RecordFileTest {
 protected:
  // Records in the file as another station sees them.
  long long Seen() {
    // A manager of its own sees only what is committed, even while f has a transaction open. Any
    // failure gives -1, which cannot be taken for a count.
    RecordManager other_rm(options());
    RecordFile other(other_rm);
    long long n = -1;
    if (!other.Open(path_, OpenMode::kReadOnly).ok() || !other.Count(&n).ok()) return -1;
    return n;
  }

  // Writes `n` people through `batch` and `f`, stopping at the first
  // failure; the failing status.
  RecordStatus Write(RecordFile& f, BatchWriter& batch, int n, int first = 0) {
    // Begin comes before each write and Wrote after it. Finish is left to the caller, so a last
    // batch that is not full stays open. `first` shifts the numbers, so a second run does not
    // repeat ids.
    for (int i = first; i < first + n; ++i) {
      if (RecordStatus st = batch.Begin(); !st.ok()) return st;
      if (RecordStatus st = f.Insert(Person("P" + std::to_string(i), std::to_string(i))); !st.ok())
        return st;
      if (RecordStatus st = batch.Wrote(); !st.ok()) return st;
    }
    return RecordStatus();
  }
};

TEST_P(BatchWriterTest, CommitsEveryBatchWithItsJournalFirst) {
  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  std::vector<std::string> events;
  // Ten writes in batches of 4 make commits of 4, 4 and 2, the last one by Finish. The journal is
  // told the writes of its own batch, while progress is told the running total: 4, 8, 10.
  BatchWriter batch(f, {.batch = 4,
                        .bulk_load = true,
                        .journal =
                            [&](long long writes) {
                              // Not yet in the file for the other stations.
                              events.push_back("journal " + std::to_string(writes) + " seen " +
                                               std::to_string(Seen()));
                              return true;
                            },
                        .progress =
                            [&](long long committed) {
                              events.push_back("committed " + std::to_string(committed) + " seen " +
                                               std::to_string(Seen()));
                            }});
  ASSERT_TRUE(Write(f, batch, 10).ok());
  EXPECT_TRUE(batch.InBatch());
  ASSERT_TRUE(batch.Finish().ok());
  EXPECT_FALSE(batch.InBatch());
  EXPECT_EQ(events, (std::vector<std::string>{"journal 4 seen 0", "committed 4 seen 4",
                                              "journal 4 seen 4", "committed 8 seen 8",
                                              "journal 2 seen 8", "committed 10 seen 10"}));
  EXPECT_EQ(batch.committed(), 10);
  // Begin was called ten times but opened a transaction only when none was open, so three were
  // begun and three ended.
  EXPECT_EQ(rm_.Count(rm::kBeginTransaction), 3);
  EXPECT_EQ(rm_.Count(rm::kEndTransaction), 3);
}

TEST_P(BatchWriterTest, AJournalThatFailsDropsItsBatch) {
  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  int journals = 0;
  // The journal accepts the first batch (1 < 2) and refuses the second (2 < 2 is false). The sixth
  // write therefore ends in an I/O error, with 3 records committed and 3 dropped.
  BatchWriter batch(f, {.batch = 3, .journal = [&](long long) { return ++journals < 2; }});
  EXPECT_EQ(Write(f, batch, 10).code(), rm::kIoError);
  EXPECT_EQ(batch.committed(), 3);
  EXPECT_EQ(Seen(), 3) << "the second batch is not in the file";
  EXPECT_FALSE(batch.InBatch());
}

TEST_P(BatchWriterTest, ARunLeftByAnExceptionKeepsItsOpenBatch) {
  std::vector<int> ops;
  bool give_up = false;
  RecordFile f(rm_,
               [&](int op, PositionBlock& b, std::string& d, uint16_t& l, std::string& k, int n) {
                 ops.push_back(op);
                 // Thrown after the operation is noted, so the call that failed is still the last
                 // in ops.
                 if (give_up) throw std::runtime_error("the user gave up");
                 return rm_.Call(op, b, d, l, k, n);
               });
  ASSERT_TRUE(f.Open(path_).ok());
  long long journalled = 0;
  {
    // A batch of 100 never fills here, so the five writes stay uncommitted until the writer's end
    // journals and commits them.
    BatchWriter batch(f, {.batch = 100, .journal = [&](long long w) {
                            journalled += w;
                            return true;
                          }});
    ASSERT_TRUE(Write(f, batch, 5).ok());
    give_up = true;
    // Number 5 is the first id not yet used. The batch is already open, so the first call to reach
    // the routine is the insert, and that one throws.
    EXPECT_THROW(Write(f, batch, 1, 5), std::runtime_error);
  }
  EXPECT_EQ(journalled, 5);
  EXPECT_EQ(Seen(), 5);
  EXPECT_EQ(ops.back(), rm::kInsert) << "the commit went past the routine";
}

TEST_P(BatchWriterTest, AbortDropsTheOpenBatch) {
  RecordFile f(rm_);
  ASSERT_TRUE(f.Open(path_).ok());
  int journals = 0;
  BatchWriter batch(f, {.batch = 4, .journal = [&](long long) { return ++journals > 0; }});
  // Six writes commit one batch of 4 and leave 2 open. Abort drops those two, and Finish then has
  // nothing to journal or commit.
  ASSERT_TRUE(Write(f, batch, 6).ok());
  batch.Abort();
  EXPECT_TRUE(batch.Finish().ok());
  EXPECT_EQ(Seen(), 4);
  EXPECT_EQ(journals, 1) << "the dropped batch was never journalled";
}

TEST_P(BatchWriterTest, EveryWriteOnItsOwnKeepsItsJournalInStep) {
  // Batches of one are transactions of one write, so each journal still
  // comes before its commit; a batch that cannot begin leaves the write
  // on its own, journalled just after it.
  const struct {
    const char* what;
    long long batch;
    int refuse;
    const char* first_journal;  // what the journal of the first write sees
    int commits;
  } kCases[] = {
      {"batches of one", 1, -1, "journal 1 seen 0", 2},
      {"a batch that cannot begin", 50, rm::kBeginTransaction, "journal 1 seen 1", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty file, and the first has to remove the one SetUp made. The handle of
    // the case before was closed at the end of its loop pass.
    rm_.Remove(path_);
    ASSERT_TRUE(CreateRecordFile(rm_, path_, PeopleSpec()).ok());
    RecordFile f(rm_);
    ASSERT_TRUE(f.Open(path_).ok());
    rm_.calls.clear();
    // Set only after the file is open, and the counts are cleared just before, so the commits
    // counted belong to this case alone.
    rm_.refuse = c.refuse;
    std::vector<std::string> events;
    BatchWriter batch(
        rm_,
        {.batch = c.batch,
         .journal =
             [&](long long w) {
               events.push_back("journal " + std::to_string(w) + " seen " + std::to_string(Seen()));
               return true;
             },
         .progress = [&](long long n) { events.push_back("committed " + std::to_string(n)); }});
    for (int i = 0; i < 2; ++i) {
      // The status is left untested because the second case makes Begin fail, and the write is to
      // go ahead without a transaction.
      batch.Begin();
      ASSERT_TRUE(f.Insert(Person("P" + std::to_string(i), std::to_string(i))).ok());
      ASSERT_TRUE(batch.Wrote().ok());
    }
    ASSERT_TRUE(batch.Finish().ok());
    rm_.refuse = -1;
    // Two writes give a journal and a progress event each. The size is asserted first because the
    // checks below index into the list.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], c.first_journal);
    EXPECT_EQ(events[1], "committed 1");
    EXPECT_EQ(events[3], "committed 2");
    EXPECT_EQ(rm_.Count(rm::kEndTransaction), c.commits);
  }
}

// A derived fixture is a suite of its own to GoogleTest, so it needs its own list of stores; the
// tests of RecordFileTest are not run again here.
INSTANTIATE_TEST_SUITE_P(Stores, BatchWriterTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv
