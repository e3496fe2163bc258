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
//   RESULT.n=no-contact,MINUTES
//                  a no-contact result with its retry delay: the client
//                  is not called again (nor put back on a call list by
//                  orvautil recycle) until MINUTES have passed
//   LIMIT.LIFETIME=N   calls to a client in all
//   LIMIT.DAY=N        calls to a client on one calendar day
//   LIMIT.24H=N        calls to a client in any 24 hours (at most 10)
//   LIMIT.GAP=MINUTES  the least time between two calls to a client
//   LIMIT.NUMBER.LIFETIME=, LIMIT.NUMBER.DAY=, LIMIT.NUMBER.24H=,
//   LIMIT.NUMBER.GAP=  the same for each of a client's numbers
//                  A limit of 0 or none set is no limit. A call counts
//                  when it begins (the autodialer dials, a call from the
//                  call list or a single call starts), so two stations
//                  never both take a client's last call.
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

// How often a client, or one of its numbers, may be called; 0 is no limit.
struct AttemptLimits {
  int lifetime = 0;
  int day = 0;      // on one calendar day of the station's clock
  int rolling = 0;  // in any 24 hours; at most kMaxRollingLimit
  int gap_minutes = 0;
  bool operator==(const AttemptLimits&) const = default;
};
// The rolling count reads the side record's latest attempts, which keeps ten.
inline constexpr int kMaxRollingLimit = 10;

struct CallingSettings {
  std::string default_region = "US";
  // The meaning of result codes 1 to 9 (index 0 is code 1).
  std::array<ResultMeaning, kResultCodes> results{};
  // The retry delay of each no-contact code in minutes; 0 none.
  std::array<int, kResultCodes> retry_minutes{};
  AttemptLimits client_limits;
  AttemptLimits number_limits;

  // The retry delay of the result code `code` ("3"); 0 for none.
  int RetryMinutesOf(std::string_view code) const;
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
