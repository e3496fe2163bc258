#include "exchange/importjournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr std::string_view kMagic = "ORVANTIS IMPORT JOURNAL 1 ";
constexpr int kUndoBatch = 500;

int Plain(RecordManager& rm, int op) {
  std::string data, key(128, ' ');
  uint16_t len = 0;
  PositionBlock none;
  return rm.Call(op, none, data, len, key, 0);
}

}  // namespace

ImportJournalWriter::~ImportJournalWriter() { Close(); }

bool ImportJournalWriter::Open(const std::string& path, const std::string& client_path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    return false;
  }
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(client_path, ec).string();
  const std::string header = std::string(kMagic) + (ec ? client_path : absolute) + "\n";
  failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
  return Flush();
}

void ImportJournalWriter::AddCreated(const std::string& after) {
  if (!file_) return;
  const std::string entry = "C\n" + after + "\n";
  if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size()) failed_ = true;
}

void ImportJournalWriter::AddUpdated(const std::string& before, const std::string& after) {
  if (!file_) return;
  const std::string entry = "U\n" + before + "\n" + after + "\n";
  if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size()) failed_ = true;
}

bool ImportJournalWriter::Flush() {
  if (!file_) return false;
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) failed_ = true;
  return !failed_;
}

bool ImportJournalWriter::Close() {
  if (!file_) return !failed_;
  Flush();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

std::optional<ImportJournal> ReadImportJournal(const std::string& path, std::string* error) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const size_t header_end = text.find('\n');
  if (text.substr(0, kMagic.size()) != kMagic || header_end == std::string_view::npos) {
    *error = path + " is not an import journal";
    return std::nullopt;
  }
  ImportJournal journal;
  journal.client_path = std::string(text.substr(kMagic.size(), header_end - kMagic.size()));
  const size_t image = kClientRecordLength + 1;
  size_t at = header_end + 1;
  while (at < text.size()) {
    const std::string_view tag = text.substr(at, 2);
    const size_t images = tag == "C\n" ? 1 : tag == "U\n" ? 2 : 0;
    if (images == 0 || at + 2 + images * image > text.size()) {
      *error = path + " is damaged or cut short at byte " + std::to_string(at);
      return std::nullopt;
    }
    JournalEntry e;
    e.created = images == 1;
    at += 2;
    if (!e.created) {
      e.before = std::string(text.substr(at, kClientRecordLength));
      at += image;
    }
    e.after = std::string(text.substr(at, kClientRecordLength));
    at += image;
    journal.entries.push_back(std::move(e));
  }
  return journal;
}

UndoOutcome UndoImport(RecordManager& rm, const ImportJournal& journal) {
  UndoOutcome out;
  PositionBlock block;
  std::string data(4096, ' ');
  std::string key = journal.client_path + '\0';
  uint16_t len = 0;
  out.status = rm.Call(rm::kOpen, block, data, len, key, rm::kOpenNormal);
  if (out.status != rm::kOk) return out;
  bool in_transaction = false;
  int in_batch = 0;
  // Counted once their batch is committed.
  long long restored = 0, removed = 0;
  for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
    if (!in_transaction) in_transaction = Plain(rm, rm::kBeginTransaction) == rm::kOk;
    const std::string account = TrimRight(GetField(it->after, field::kAccountKey));
    key = account;
    key.resize(128, ' ');
    data.assign(4096, ' ');
    len = static_cast<uint16_t>(data.size());
    int st = rm.Call(rm::kGetEqual, block, data, len, key, 1);
    if (st == rm::kKeyNotFound) {
      out.refused.emplace_back(account, "no longer in the file");
      continue;
    }
    if (st != rm::kOk) {
      out.status = st;
      break;
    }
    if (data.substr(0, kClientRecordLength) != it->after) {
      out.refused.emplace_back(account, "status 80: changed by another station since the import");
      continue;
    }
    if (it->created) {
      st = rm.Call(rm::kDelete, block, data, len, key, 1);
    } else {
      data = it->before;
      len = static_cast<uint16_t>(kClientRecordLength);
      st = rm.Call(rm::kUpdate, block, data, len, key, 1);
    }
    if (st == rm::kConflict) {
      out.refused.emplace_back(account, "status 80: changed by another station since the import");
      continue;
    }
    if (st != rm::kOk) {
      out.status = st;
      break;
    }
    ++(it->created ? removed : restored);
    if (!in_transaction || ++in_batch >= kUndoBatch) {
      st = in_transaction ? Plain(rm, rm::kEndTransaction) : rm::kOk;
      in_transaction = false;
      in_batch = 0;
      if (st != rm::kOk) {
        out.status = st;
        break;
      }
      out.restored += restored;
      out.removed += removed;
      restored = removed = 0;
    }
  }
  if (in_transaction) {
    const bool commit = out.status == rm::kOk;
    const int st = Plain(rm, commit ? rm::kEndTransaction : rm::kAbortTransaction);
    if (commit && st == rm::kOk) {
      out.restored += restored;
      out.removed += removed;
    }
    if (commit) out.status = st;
  }
  data.assign(4096, ' ');
  len = 0;
  rm.Call(rm::kClose, block, data, len, key, 0);
  return out;
}

}  // namespace orv
