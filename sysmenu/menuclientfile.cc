#include "sysmenu/menuclientfile.h"

#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv {

bool MenuClientFile::Open() {
  const std::string path = ctx_.files.PathOf(FilesTable::kClientFile,
                                             TrimRight(ctx_.Control(kControlClientFile)) + ".BTR");
  if (calls_.Open(path, /*read_only=*/true) != rm::kOk) return false;
  count_ = calls_.Count();
  return true;
}

int MenuClientFile::First(int key) {
  key_ = key;
  return Read(menusite::kFirstClient, rm::kGetFirst);
}

int MenuClientFile::Next() { return Read(menusite::kNextClient, rm::kGetNext); }

int MenuClientFile::Read(int site, int op) {
  const int st = calls_.Call(site, op, key_, "");
  // The record buffer keeps the record read last whatever the status.
  if (st == rm::kOk) record_ = calls_.record().substr(0, kClientRecordLength);
  if (record_.size() < static_cast<size_t>(kClientRecordLength)) {
    record_.resize(kClientRecordLength, ' ');
  }
  return st;
}

}  // namespace orv
