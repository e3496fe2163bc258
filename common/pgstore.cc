// The PostgreSQL back end of the record manager (being built: until it is,
// every file it is asked for cannot be opened or made).

#include "common/recordstore.h"

namespace orv {
namespace store {
namespace {

class PostgresBackend : public Backend {
 public:
  explicit PostgresBackend(const RecordManager::Options&) {}
  int Create(const std::string&, const FileSpec&) override { return rm::kIoError; }
  std::unique_ptr<FileStore> Open(const std::string&, bool*, FileSpec*, int* status) override {
    *status = rm::kIoError;
    return nullptr;
  }
  int Remove(const std::string&) override { return rm::kIoError; }
  int Rename(const std::string&, const std::string&) override { return rm::kIoError; }
};

}  // namespace

std::unique_ptr<Backend> MakePostgresBackend(const RecordManager::Options& options) {
  return std::make_unique<PostgresBackend>(options);
}

}  // namespace store
}  // namespace orv
