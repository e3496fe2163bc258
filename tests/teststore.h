#pragma once
// The record manager's two stores as a test parameter. A suite derived
// from StoreTest runs each case once on SQLite files and once on a
// PostgreSQL database of its own (tests/pgtestdb.h); the PostgreSQL case
// skips itself where no server can be had. Files are named by their path
// on both: every RecordManager of a case, in this process or in a child
// it forks, is made with options(), so all of them reach the same files.
//
//   class MyTest : public StoreTest { ... };
//   TEST_P(MyTest, Something) { RecordManager rm(options()); ... }
//   INSTANTIATE_TEST_SUITE_P(Stores, MyTest, ::testing::Values(kSqlite, kPostgres),
//                            StoreName);

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/recordmanager.h"
#include "tests/pgtestdb.h"

namespace orv {

enum StoreKind { kSqlite, kPostgres };

// "Sqlite" or "Postgres", the last part of a case's name.
inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == kSqlite ? "Sqlite" : "Postgres";
}

namespace testing {

// The record-manager options that put files in one store: SQLite files
// at their paths, or a fresh database of this test.
class TestStore {
 public:
  explicit TestStore(StoreKind kind) : kind_(kind) {
    if (kind_ != kPostgres) return;
    db_ = std::make_unique<TestDatabase>();
    if (db_->Available()) options_.database = db_->Conninfo();
  }
  bool Ready() const { return kind_ == kSqlite || db_->Available(); }
  std::string Why() const { return Ready() ? "" : db_->Why(); }
  StoreKind kind() const { return kind_; }
  const RecordManager::Options& options() const { return options_; }
  // The test's database; only on PostgreSQL.
  const TestDatabase* database() const { return db_.get(); }

 private:
  StoreKind kind_;
  std::unique_ptr<TestDatabase> db_;
  RecordManager::Options options_;
};

}  // namespace testing

// A fixture over both stores. A derived SetUp calls StoreTest::SetUp()
// first and returns when IsSkipped().
class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (!store_.Ready()) GTEST_SKIP() << store_.Why();
  }
  const RecordManager::Options& options() const { return store_.options(); }
  bool OnSqlite() const { return store_.kind() == kSqlite; }

  testing::TestStore store_{GetParam()};
};

}  // namespace orv
