#include "calling/resultmeanings.h"

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "formats/text.h"

namespace orv::calling {

int ApplyResultMeanings(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const std::vector<std::string>& results,
                        std::string_view initials, const DateTime& when, int* added) {
  if (added) *added = 0;
  const CallingPaths paths = CallingPaths::Beside(client_file_path);
  const CallingSettings settings = CallingSettings::Load(paths.settings, nullptr);
  std::string code;
  for (const std::string& r : results) {
    if (settings.MeaningOf(r) == ResultMeaning::kDoNotCall) {
      code = Trim(r);
      break;
    }
  }
  if (code.empty()) return rm::kOk;
  const CallingRecord now = CallingRecordOfClient(client, settings.default_region, nullptr);
  DoNotCallList list(rm);
  if (const int st = list.OpenOrMake(paths.do_not_call); st != rm::kOk) return st;
  for (const CallingPhone& phone : now.phones) {
    if (!phone.number.valid) continue;
    bool new_entry = false;
    const int st = list.Add({phone.number.e164, now.account, Stamp(when), std::string(initials),
                             "result " + code, "the client asked in a call"},
                            &new_entry);
    if (st != rm::kOk) return st;
    if (added) *added += new_entry;
  }
  return rm::kOk;
}

}  // namespace orv::calling
