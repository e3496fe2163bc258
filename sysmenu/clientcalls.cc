/*
 * Runs the client-file operations of a menu function through one routine that fits the key buffer,
 * calls the record manager and turns its status into a plain return, a message or an exception.
 * The record-file handle is given that routine as a callback at construction, so Open, Close and
 * Count reach it through the handle, while Create passes it to the file replacement with a
 * position block of its own. Without a record manager there is no handle, and Open and Create go
 * straight to the status handling, which then throws.
 */
#include "sysmenu/clientcalls.h"

#include "client/clientrecord.h"
#include "client/replaceclientfile.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr size_t kKeyBufferLength = 50;
constexpr int kRecallKeyNumber = 5;
constexpr size_t kRecallKeyLength = 17;

}  // namespace

Key PressAnyKeyToContinue(SystemMenuContext& ctx) {
  ctx.line.ShowMessage("Press [any key] to continue");
  const Key k = ctx.keys.ReadKey();
  ctx.line.ClearMessageLine();
  return k;
}

ClientCalls::ClientCalls(SystemMenuContext& ctx, int (*site_of)(int op))
    : ctx_(ctx), site_of_(site_of) {
  if (!ctx_.rm) return;
  // The callback captures this, so the object must stay at the address where it was built; the
  // deleted copy operations keep it there.
  file_.emplace(*ctx_.rm, [this](int op, PositionBlock& block, std::string& data, uint16_t& length,
                                 std::string& key, int key_number) {
    return Call(SiteOf(op), op, block, data, length, key, key_number);
  });
}

int ClientCalls::SiteOf(int op) const {
  switch (op) {
    case rm::kOpen:
      return menusite::kOpenClientFile;
    case rm::kClose:
      return menusite::kCloseClientFile;
    case rm::kStat:
      return menusite::kCountClients;
    default:
      return site_of_ ? site_of_(op) : menusite::kOpenClientFile;
  }
}

int ClientCalls::Call(int call_site, int op, PositionBlock& block, std::string& data,
                      uint16_t& length, std::string& key, int key_number) {
  // Noted before the call, so whoever catches an exception thrown from here on finds the site of
  // this call.
  ctx_.call_site = call_site;
  // Key 5 gets an exact length, so a longer value is cut as well. Other keys from 0 up are only
  // lengthened: a 60-character path keeps its 60. A negative number, such as the -2 of a read-only
  // open, leaves the buffer as given.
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
  // PrintNumber brings its own blanks, so the five numbers stay apart without separators: 5 goes
  // in as blank, 5, blank.
  ctx_.line.Say("File Error (" + PrintNumber(call_site) + PrintNumber(op) + PrintNumber(status) +
                PrintNumber(key_number) + PrintNumber(kClientFileNumber) + ")---");
  if (PressAnyKeyToContinue(ctx_) == Key::Char(kEscChar)) throw ProgramEnd{1};
  return status;
}

int ClientCalls::Open(const std::string& path, bool read_only) {
  ctx_.line.Say("Opening Client data file");
  ctx_.console.Flush();  // the open may wait for another station
  if (!file_) {
    // This does not return: the missing-manager status waits for a key and throws BackToMenu.
    return Report(menusite::kOpenClientFile, rm::kOpen, rm::kNotLoaded,
                  read_only ? rm::kOpenReadOnly : rm::kOpenNormal);
  }
  return file_->Open(path, read_only ? OpenMode::kReadOnly : OpenMode::kNormal).code();
}

void ClientCalls::Close() {
  if (!IsOpen()) return;
  ctx_.line.Say("Closing Client data file");
  file_->Close();
}

long long ClientCalls::Count() {
  long long n = 0;
  // Without a handle the answer is 0 and nothing is shown, unlike Open and Create.
  if (file_) file_->Count(&n);
  return n;
}

int ClientCalls::Create(const std::string& path) {
  std::string spec = ClientFileSpec().ToCreateBuffer();
  uint16_t len = static_cast<uint16_t>(spec.size());
  PositionBlock none;
  if (!ctx_.rm) return Report(menusite::kCreateClientFile, rm::kCreate, rm::kNotLoaded, 0);
  // A failing Create reports itself; a new file that cannot take the old
  // one's name (another station has that open) is reported here.
  bool made = false;
  const int st = ReplaceClientFile(
      *ctx_.rm, path,
      [&](const std::string& at) {
        // The closing zero goes in before Call pads with blanks, so the path ends at the zero and
        // the padding is no part of it.
        std::string key = at + '\0';
        const int created = Call(menusite::kCreateClientFile, rm::kCreate, none, spec, len, key, 0);
        made = created == rm::kOk;
        return created;
      },
      ctx_.clock.Now());
  // Only a create that returned kOk sets made, so a failure is shown once: a refused create was
  // already shown inside Call and is just passed up, while a status 85 after a good create still
  // has to be reported.
  if (st == rm::kOk || !made) return st;
  return Report(menusite::kCreateClientFile, rm::kCreate, st, 0);
}

}  // namespace orv
