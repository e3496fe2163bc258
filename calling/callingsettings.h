#pragma once
// The calling settings of a data folder: CALLING.DAT beside the client
// file, text lines NAME=VALUE (blank lines and lines starting with "#"
// are skipped). A missing file gives the defaults.
//
//   COUNTRY=US     the region of numbers written without a country
//                  prefix, for clients whose country field is blank
//   RESULT.n=M     what result code n (1 to 9, the wrap-up's result
//                  fields) means: contact, no-contact, sale, meeting,
//                  call-back, do-not-call, bad-number or final
//   HOURS=, HOURS.MON= ... HOURS.SUN=, HOLIDAY=, NOHOLIDAY=
//                  the calling hours in the client's own time and the
//                  site's holiday rules (calling/callinghours)

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calling/callinghours.h"

namespace orv::calling {

inline constexpr char kCallingSettingsName[] = "CALLING.DAT";

// What a call's result means for calling.
enum class ResultMeaning {
  kNone,  // no meaning configured
  kContact,
  kNoContact,
  kSale,
  kMeeting,
  kCallBack,
  kDoNotCall,  // the client asked not to be called: its numbers go on the list at once
  kBadNumber,
  kFinal,
};

// The meaning named `text` ("do-not-call"); nullopt for none of them.
std::optional<ResultMeaning> ResultMeaningNamed(std::string_view text);

inline constexpr int kResultCodes = 9;

struct CallingSettings {
  std::string default_region = "US";
  // The meaning of result codes 1 to 9 (index 0 is code 1).
  std::array<ResultMeaning, kResultCodes> results{};
  HoursSettings hours;

  // The meaning of the result code `code` as a result field holds it
  // ("7"); kNone for a blank or unknown code.
  ResultMeaning MeaningOf(std::string_view code) const;

  // Reads `path`. A missing file gives the defaults; a line that cannot be
  // used is named in `problems` ("CALLING.DAT line 3: ...") and skipped.
  static CallingSettings Load(const std::string& path, std::vector<std::string>* problems);
};

// The files of calling beside a client file ("X.BTR"): the settings, the
// side records ("X.CAL") and the do-not-call list (DONOTCAL.BTR).
struct CallingPaths {
  std::string settings;
  std::string side_file;
  std::string do_not_call;
  static CallingPaths Beside(const std::string& client_file_path);
};

}  // namespace orv::calling
