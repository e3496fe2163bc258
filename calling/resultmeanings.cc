/*
 * Turns a call's result codes into do-not-call entries. The settings beside the client file decide
 * whether a code counts; when one does, the client's phones are taken from its record and the
 * valid ones are listed, with an entry for the whole client as the fallback.
 */
#include "calling/resultmeanings.h"

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "formats/text.h"

namespace orv::calling {

int ApplyResultMeanings(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, const std::vector<std::string>& results,
                        std::string_view initials, const DateTime& when, ResultListing* listing) {
  ResultListing local;
  ResultListing& out = listing ? *listing : local;
  out = ResultListing{};
  const CallingPaths paths = CallingPaths::Beside(client_file_path);
  const CallingSettings settings = CallingSettings::Load(paths.settings, nullptr);
  std::string code;
  for (const std::string& r : results) {
    if (settings.MeaningOf(r) == ResultMeaning::kDoNotCall) {
      // The first matching code is the one the entry names: for "3" then "7", with only "7"
      // meaning do-not-call, the source is "result 7".
      code = Trim(r);
      break;
    }
  }
  if (code.empty()) return rm::kOk;
  const CallingRecord now = CallingRecordOfClient(client, settings.default_region, nullptr);
  DoNotCallList list(rm);
  if (const int st = list.OpenOrMake(paths.do_not_call); st != rm::kOk) return st;
  DoNotCallEntry entry{"",
                       now.account,
                       Stamp(when),
                       std::string(initials),
                       "result " + code,
                       "the client asked in a call"};
  bool any_valid = false;
  for (const CallingPhone& phone : now.phones) {
    if (!phone.number.valid) continue;
    any_valid = true;
    entry.e164 = phone.number.e164;
    bool new_entry = false;
    if (const int st = list.Add(entry, &new_entry); st != rm::kOk) return st;
    out.numbers += new_entry;
  }
  // Numbers listed earlier count here too, so `numbers` may be 0 without the whole client being
  // listed.
  if (any_valid) return rm::kOk;
  if (now.account.empty()) {
    out.unlisted = true;
    return rm::kOk;
  }
  out.whole_client = true;
  // The entry's e164 is still empty here, as no valid phone filled it.
  return list.AddClient(entry);
}

}  // namespace orv::calling
