#include "calling/dialcheck.h"

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/phonenumbers.h"

namespace orv::calling {

std::string DialRefusal(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string_view written) {
  const CallingPaths paths = CallingPaths::Beside(client_file_path);
  const CallingSettings settings = CallingSettings::Load(paths.settings, nullptr);
  const CallingNumber number =
      NormaliseNumber(written, "", RegionOfClient(client, settings.default_region));
  if (!number.valid) return "";  // never listed: the list holds valid numbers only
  DoNotCallList list(rm);
  if (const int st = list.OpenOrMake(paths.do_not_call); st != rm::kOk) {
    return "Can't dial -- do-not-call list not readable (" + std::to_string(st) + ")";
  }
  if (list.Find(number.e164)) return "Do Not Call -- " + number.e164 + " is on the list";
  return "";
}

}  // namespace orv::calling
