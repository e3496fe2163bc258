// A client file made anew over an old one sets the old file's
// account-keyed side files aside, on both stores, keeping their records.
#include "client/replaceclientfile.h"

#include <gtest/gtest.h>

#include "client/clienthistory.h"
#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

TEST(ReplaceClientFileTest, SideFilesAndTheirSetAsideNames) {
  EXPECT_EQ(AccountKeyedFilesBeside("/d/CLIENTS.BTR"),
            (std::vector<std::string>{"/d/CLIENTS.HST", "/d/CLIENTS.CAL", "/d/CLIENTS.HLA",
                                      "/d/CLIENTS.MRG", "/d/CLIENTS.DUP"}));
  // The parts of the time are six different values, so a swapped pair would show; the single
  // digits show the zero padding.
  EXPECT_EQ(SetAsideName("/d/CLIENTS.HST", DateTime{2027, 1, 2, 3, 4, 5}),
            "/d/CLIENTS-20270102-030405.HST");
}

class ReplaceClientFileStoreTest : public StoreTest {
 protected:
  // Makes `path` with `spec` holding `records` records.
  void Make(RecordManager& rm, const std::string& path, const FileSpec& spec, int records) {
    // The file is closed again before Make returns, since the replacement needs the old file open
    // at no station.
    RecordFile f(rm);
    ASSERT_EQ(f.OpenOrMake(path, spec).code(), rm::kOk);
    for (int i = 0; i < records; ++i) {
      std::string rec = BlankClientRecord();
      // Counting from 100000 gives distinct keys of one width: A100000, A100001 and so on.
      SetField(rec, field::kAccountKey, "A" + std::to_string(100000 + i));
      // For another layout the client record is cut or zero-filled to length; the tests count
      // these records and do not read their fields.
      if (spec.record_length != ClientFileSpec().record_length) rec.resize(spec.record_length);
      ASSERT_EQ(f.Insert(rec).code(), rm::kOk);
    }
    ASSERT_EQ(f.Close().code(), rm::kOk);
  }
  long long Records(RecordManager& rm, const std::string& path) {
    RecordFile f(rm);
    // -1 sets a file that does not open apart from one without records.
    if (!f.Open(path, OpenMode::kReadOnly).ok()) return -1;
    long long n = 0;
    EXPECT_EQ(f.Count(&n).code(), rm::kOk);
    return n;
  }
  int MakeEmpty(RecordManager& rm, const std::string& path, const DateTime& when) {
    return ReplaceClientFile(
        rm, path,
        [&rm](const std::string& at) { return CreateRecordFile(rm, at, ClientFileSpec()).code(); },
        when);
  }

  TempDir dir_;
};

TEST_P(ReplaceClientFileStoreTest, ReplacingSetsTheOldHistoryAndCallingRecordsAside) {
  RecordManager rm(options());
  const std::string clients = dir_.path() + "/CLIENTS.BTR";
  const std::string history = dir_.path() + "/CLIENTS.HST";
  const std::string calling = dir_.path() + "/CLIENTS.CAL";
  const DateTime first{2027, 1, 2, 3, 4, 5};

  // A new file where none was leaves side files of that name alone.
  Make(rm, history, ClientHistorySpec(), 2);
  ASSERT_EQ(MakeEmpty(rm, clients, first), rm::kOk);
  EXPECT_EQ(Records(rm, history), 2);

  // Adds three records to the empty client file made just now, so the count of 0 below shows that
  // a new file took its place.
  Make(rm, clients, ClientFileSpec(), 3);
  // Client records will do here: the replacement goes by a side file's name, not its layout.
  Make(rm, calling, ClientFileSpec(), 3);
  ASSERT_EQ(MakeEmpty(rm, clients, first), rm::kOk);
  EXPECT_EQ(Records(rm, clients), 0);
  EXPECT_FALSE(RecordFileExists(rm, history));
  EXPECT_FALSE(RecordFileExists(rm, calling));
  EXPECT_EQ(Records(rm, dir_.path() + "/CLIENTS-20270102-030405.HST"), 2);
  EXPECT_EQ(Records(rm, dir_.path() + "/CLIENTS-20270102-030405.CAL"), 3);

  // Again within the same second: the first set-aside files stay whole.
  Make(rm, clients, ClientFileSpec(), 1);
  Make(rm, history, ClientHistorySpec(), 5);
  // The same `first` gives the same stamp, so the plain name is taken and the history goes to
  // "-2"; the counts 2 and 5 tell the two files apart.
  ASSERT_EQ(MakeEmpty(rm, clients, first), rm::kOk);
  EXPECT_EQ(Records(rm, dir_.path() + "/CLIENTS-20270102-030405.HST"), 2);
  EXPECT_EQ(Records(rm, dir_.path() + "/CLIENTS-20270102-030405-2.HST"), 5);
}

// Runs the TEST_P above once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, ReplaceClientFileStoreTest, ::testing::Values(kSqlite, kPostgres),
                         StoreName);

}  // namespace
}  // namespace orv
