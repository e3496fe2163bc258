#include "calling/dialcheck.h"

#include <optional>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/phonenumbers.h"

namespace orv::calling {
namespace {

// The list beside the client file, open; the refusal when it cannot be.
struct OpenList {
  CallingPaths paths;
  CallingSettings settings;
  DoNotCallList list;
  std::string refusal;

  OpenList(RecordManager& rm, const std::string& client_file_path)
      : paths(CallingPaths::Beside(client_file_path)),
        settings(CallingSettings::Load(paths.settings, nullptr)),
        list(rm) {
    if (const int st = list.OpenOrMake(paths.do_not_call); st != rm::kOk) {
      refusal = "Can't dial -- do-not-call list not readable (" + std::to_string(st) + ")";
    }
  }
};

std::string Listed(std::string_view what) {
  return "Do Not Call -- " + std::string(what) + " is on the list";
}

}  // namespace

std::string DialRefusal(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string_view written) {
  OpenList open(rm, client_file_path);
  if (!open.refusal.empty()) return open.refusal;
  const CallingNumber number =
      NormaliseNumber(written, "", RegionOfClient(client, open.settings.default_region));
  if (!number.valid) return "";  // never listed: the list holds valid numbers only
  if (open.list.Find(number.e164)) return Listed(number.e164);
  return "";
}

std::string ClientRefusal(RecordManager& rm, const std::string& client_file_path,
                          std::string_view client) {
  OpenList open(rm, client_file_path);
  if (!open.refusal.empty()) return open.refusal;
  const CallingRecord now = CallingRecordOfClient(client, open.settings.default_region, nullptr);
  if (!now.account.empty() && open.list.FindAccount(now.account)) {
    return Listed("client " + now.account);
  }
  for (const CallingPhone& phone : now.phones) {
    if (phone.number.valid && open.list.Find(phone.number.e164)) return Listed(phone.number.e164);
  }
  return "";
}

}  // namespace orv::calling
