#include "sysmenu/clientcalls.h"

#include "client/clientrecord.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 50;
constexpr int kRecallKeyNumber = 5;
constexpr size_t kRecallKeyLength = 17;
// The suffix of a client file being made to replace one of its name.

}  // namespace

Key PressAnyKeyToContinue(SystemMenuContext& ctx) {
  ctx.line.ShowMessage("Press [any key] to continue");
  const Key k = ctx.keys.ReadKey();
  ctx.line.ClearMessageLine();
  return k;
}

ClientCalls::ClientCalls(SystemMenuContext& ctx)
    : ctx_(ctx), record_(kClientRecordLength, ' '), key_(kKeyBufferLength, ' ') {}

ClientCalls::~ClientCalls() {
  if (block_.IsOpen() && ctx_.rm) {
    std::string data;
    uint16_t len = 0;
    std::string key(kKeyBufferLength, ' ');
    ctx_.rm->Call(rm::kClose, block_, data, len, key, 0);
  }
}

int ClientCalls::Call(int call_site, int op, int key_number, std::string_view key_text) {
  key_ = std::string(key_text);
  uint16_t len = kClientRecordLength;
  if (record_.size() < len) record_.resize(len, ' ');
  return Call(call_site, op, block_, record_, len, key_, key_number);
}

int ClientCalls::Call(int call_site, int op, PositionBlock& block, std::string& data,
                      uint16_t& length, std::string& key, int key_number) {
  ctx_.call_site = call_site;
  if (key_number == kRecallKeyNumber) {
    key = FitWidth(key, kRecallKeyLength);
  } else if (key_number >= 0 && key.size() < kKeyBufferLength) {
    key.resize(kKeyBufferLength, ' ');
  }
  const int status = ctx_.rm ? ctx_.rm->Call(op, block, data, length, key, key_number)
                             : static_cast<int>(rm::kNotLoaded);
  return Report(call_site, op, status, key_number);
}

int ClientCalls::Report(int call_site, int op, int status, int key_number) {
  switch (status) {
    case rm::kOk:
    case rm::kDataBufferShort:
      return rm::kOk;
    case rm::kNotOpen:
    case rm::kKeyNotFound:
    case rm::kDuplicateKey:
      return status;
    case rm::kEndOfFile:
      ctx_.line.Say("File Boundary ");
      ctx_.kit.Beep();
      return status;
    case rm::kIoError:
      ctx_.line.Say(ctx_.rm && ctx_.rm->OnServer() ? "Database Server Problem "
                                                   : "Hardware Problem ");
      ctx_.kit.Beep();
      PressAnyKeyToContinue(ctx_);
      return status;
    case rm::kNotLoaded:
      ctx_.line.Say("File Manager is Missing...");
      PressAnyKeyToContinue(ctx_);
      throw BackToMenu{};
    default:
      break;
  }
  ctx_.line.Say("File Error (" + PrintNumber(call_site) + PrintNumber(op) + PrintNumber(status) +
                PrintNumber(key_number) + PrintNumber(kClientFileNumber) + ")---");
  if (PressAnyKeyToContinue(ctx_) == Key::Char(kEscChar)) throw ProgramEnd{1};
  return status;
}

int ClientCalls::Open(const std::string& path, bool read_only) {
  ctx_.line.Say("Opening Client data file");
  ctx_.console.Flush();  // the open may wait for another station
  return Call(menusite::kOpenClientFile, rm::kOpen, read_only ? rm::kOpenReadOnly : rm::kOpenNormal,
              path + '\0');
}

void ClientCalls::Close() {
  if (!block_.IsOpen()) return;
  ctx_.line.Say("Closing Client data file");
  Call(menusite::kCloseClientFile, rm::kClose, 0, "");
}

long long ClientCalls::Count() {
  if (Call(menusite::kCountClients, rm::kStat, 0, "") != rm::kOk) return 0;
  const auto byte = [this](size_t i) { return static_cast<long long>(uint8_t(record_[i])); };
  return byte(6) + 256 * byte(7) + 65536 * byte(8) + (1LL << 24) * byte(9);
}

int ClientCalls::Create(const std::string& path) {
  std::string spec = ClientFileSpec().ToCreateBuffer();
  uint16_t len = static_cast<uint16_t>(spec.size());
  PositionBlock none;
  if (!ctx_.rm) return Report(menusite::kCreateClientFile, rm::kCreate, rm::kNotLoaded, 0);
  // A failing Create reports itself; a new file that cannot take the old
  // one's name (another station has that open) is reported here.
  bool made = false;
  const int st = ReplaceRecordFile(*ctx_.rm, path, [&](const std::string& at) {
    std::string key = at + '\0';
    const int created = Call(menusite::kCreateClientFile, rm::kCreate, none, spec, len, key, 0);
    made = created == rm::kOk;
    return created;
  });
  if (st == rm::kOk || !made) return st;
  return Report(menusite::kCreateClientFile, rm::kCreate, st, 0);
}

RecordCall ClientCalls::TransferRoutine(int (*site_of)(int op)) {
  return [this, site_of](int op, PositionBlock& block, std::string& data, uint16_t& length,
                         std::string& key, int key_number) {
    return Call(site_of(op), op, block, data, length, key, key_number);
  };
}

}  // namespace orv
