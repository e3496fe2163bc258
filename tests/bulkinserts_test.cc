// A bulk load whose failed insert ends the run and drops its batch
// (RecordManager::BulkInserts::kAtCommit: the demo generator, record
// copies, migrate), on both stores. The server store sends such a batch as
// one COPY and learns of a refused row only at the commit; either way the
// run stops with the row's status, the batches before it stay whole, the
// failing one leaves nothing, and the file's count and positions stay
// sound for the writes after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/clientrecord.h"
#include "exchange/demodata.h"
#include "formats/text.h"
#include "platform/files.h"
#include "store/batchwriter.h"
#include "store/recordfile.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {
namespace {

class BulkInsertsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (IsSkipped()) return;
    source_ = dir_.Path("SOURCE.BTR");
    target_ = dir_.Path("TARGET.BTR");
  }

  // The number of records `path` holds, or -1.
  long long Count(const std::string& path) {
    RecordManager rm(options());
    RecordFile file(rm);
    long long n = -1;
    if (!file.Open(path, OpenMode::kReadOnly).ok() || !file.Count(&n).ok()) return -1;
    return n;
  }

  TempDir dir_;
  std::string source_, target_;
};

// A copy into a file that holds one of the source's account keys already:
// the batch with that record is refused whole, with status 5.
TEST_P(BulkInsertsTest, ACopyMeetingADuplicateKeepsTheBatchesBeforeItOnly) {
  constexpr int kRecords = 50, kBatch = 10, kClash = 34;  // in the fourth batch
  RecordManager rm(options());
  ASSERT_EQ(MakeDemoFile(rm, source_, kRecords), rm::kOk);
  ASSERT_TRUE(CreateRecordFile(rm, target_, ClientFileSpec()).ok());
  RecordFile from(rm), to(rm);
  ASSERT_TRUE(from.Open(source_, OpenMode::kReadOnly).ok());
  ASSERT_TRUE(to.Open(target_).ok());
  std::string clash = DemoClients().Record(kClash);
  SetField(clash, field::kName, "ALREADY THERE");
  ASSERT_TRUE(to.Insert(std::move(clash)).ok());

  const RecordCopy r = CopyRecords(from, to, {.batch = kBatch});
  EXPECT_EQ(r.status.code(), rm::kDuplicateKey);
  // SQLite answers at the insert, the server at the commit of its batch.
  EXPECT_EQ(r.stopped, OnSqlite() ? RecordCopy::Stop::kRecord : RecordCopy::Stop::kWriting);
  const long long kept = (kClash / kBatch) * kBatch;
  long long n = 0;
  ASSERT_TRUE(to.Count(&n).ok());
  EXPECT_EQ(n, 1 + kept);
  // The first records of the source, each once, beside the one that was
  // there.
  std::vector<std::string> accounts;
  for (RecordStatus st = to.First(1); st.ok(); st = to.Next(1)) {
    if (TrimRight(GetField(to.record(), field::kName)) == "ALREADY THERE") continue;
    accounts.push_back(TrimRight(GetField(to.record(), field::kAccountKey)));
  }
  std::vector<std::string> expected;
  for (int i = 0; i < kept; ++i) expected.push_back(DemoClients::Account(static_cast<uint64_t>(i)));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(accounts, expected);
  // The file takes the next record at a new position, and counts it.
  std::string after = DemoClients().Record(kRecords + 1);
  ASSERT_TRUE(to.Insert(std::move(after)).ok());
  ASSERT_TRUE(to.Count(&n).ok());
  EXPECT_EQ(n, 2 + kept);
  to.Close();
  EXPECT_EQ(Count(target_), 2 + kept);
}

// Reads and counts in the middle of such a load see every record it has
// written so far, its own batch's too.
TEST_P(BulkInsertsTest, ReadsInsideTheLoadSeeItsOwnRecords) {
  RecordManager rm(options());
  ASSERT_TRUE(CreateRecordFile(rm, target_, ClientFileSpec()).ok());
  RecordFile to(rm);
  ASSERT_TRUE(to.Open(target_).ok());
  const DemoClients demo;
  BatchWriter batch(to, {.batch = 100, .bulk_load = true, .inserts_at_commit = true});
  for (int i = 0; i < 250; ++i) {
    ASSERT_TRUE(batch.Begin().ok());
    ASSERT_TRUE(to.Insert(demo.Record(static_cast<uint64_t>(i))).ok());
    ASSERT_TRUE(batch.Wrote().ok());
    if (i % 60 == 59) {
      long long n = 0;
      ASSERT_TRUE(to.Count(&n).ok());
      EXPECT_EQ(n, i + 1);
      std::string account = DemoClients::Account(static_cast<uint64_t>(i));
      account.resize(20, ' ');
      ASSERT_TRUE(to.Equal(1, account).ok()) << i;
    }
  }
  ASSERT_TRUE(batch.Finish().ok());
  EXPECT_EQ(Count(target_), 250);
}

INSTANTIATE_TEST_SUITE_P(Stores, BulkInsertsTest, ::testing::Values(kSqlite, kPostgres), StoreName);

}  // namespace
}  // namespace orv
