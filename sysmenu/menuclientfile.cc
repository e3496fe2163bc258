#include "sysmenu/menuclientfile.h"

#include "common/clientrecord.h"
#include "common/errors.h"
#include "common/text.h"

namespace orv {
namespace {

constexpr int kStatusHardware = 2;
constexpr int kStatusDuplicate = 5;
constexpr int kStatusNotFound = 4;
constexpr int kStatusKeyValue = 3;
constexpr int kStatusNoManager = 20;
constexpr int kStatusRolledBack = 22;
constexpr size_t kKeyBufferLength = 50;
constexpr size_t kDateKeyLength = 17;
constexpr int kFileNumber = 1;
constexpr int kDateKey = 5;

}  // namespace

MenuClientFile::~MenuClientFile() {
  if (open_) {
    uint16_t len = 0;
    std::string key;
    ctx_.rm->Call(rm::kClose, block_, record_, len, key, 0);
  }
}

bool MenuClientFile::Open() {
  path_ = ctx_.files.PathOf(FilesTable::kClientFile,
                            TrimRight(ctx_.Control(kControlClientFile)) + ".BTR");
  ctx_.line.Say("Opening Client data file");
  record_.assign(kClientRecordLength, ' ');
  if (Call(rm::kOpen, rm::kOpenReadOnly, report_site::kOpen) != rm::kOk) return false;
  open_ = true;
  std::string stat(kClientRecordLength, '\0');
  std::swap(stat, record_);
  const int st = Call(rm::kStat, 0, report_site::kStat);
  std::swap(stat, record_);
  if (st != rm::kOk) return false;
  count_ = static_cast<uint8_t>(stat[6]) + 256LL * static_cast<uint8_t>(stat[7]) +
           65536LL * static_cast<uint8_t>(stat[8]);
  return true;
}

int MenuClientFile::First(int key) {
  key_ = key;
  return Call(rm::kGetFirst, key, report_site::kFirst);
}

int MenuClientFile::Next() { return Call(rm::kGetNext, key_, report_site::kNext); }

void MenuClientFile::Close() {
  if (!open_) return;
  ctx_.line.Say("Closing Client data file");
  Call(rm::kClose, 0, report_site::kClose);
  open_ = false;
}

int MenuClientFile::Call(int op, int key, int site) {
  std::string key_buffer;
  if (op == rm::kOpen) {
    key_buffer = path_ + '\0';
  } else {
    key_buffer.assign(key == kDateKey ? kDateKeyLength : kKeyBufferLength, ' ');
  }
  uint16_t len = kClientRecordLength;
  ctx_.call_site = site;
  const int st = ctx_.rm->Call(op, block_, record_, len, key_buffer, key);
  if (record_.size() < static_cast<size_t>(kClientRecordLength)) {
    record_.resize(kClientRecordLength, ' ');
  }
  switch (st) {
    case rm::kOk:
    case kStatusRolledBack:
    case kStatusKeyValue:
    case kStatusNotFound:
    case kStatusDuplicate:
      return st;
    case rm::kEndOfFile:
      ctx_.line.Say("File Boundary ");
      ctx_.kit.Beep();
      return st;
    case kStatusHardware:
      ctx_.line.Say("Hardware Problem ");
      ctx_.kit.Beep();
      ctx_.line.ShowMessage("Press [any key] to continue");
      ctx_.keys.ReadKey();
      return st;
    case kStatusNoManager:
      ctx_.line.Say("File Manager is Missing...");
      ctx_.line.ShowMessage("Press [any key] to continue");
      ctx_.keys.ReadKey();
      throw BackToMenu{};
    default: {
      ctx_.line.Say("File Error (" + PrintNumber(site) + PrintNumber(op) + PrintNumber(st) +
                    PrintNumber(key) + PrintNumber(kFileNumber) + ")---");
      ctx_.line.ShowMessage("Press [any key] to continue");
      if (ctx_.keys.ReadKey() == Key::Char(kEscChar)) throw ProgramEnd{};
      return st;
    }
  }
}

}  // namespace orv
