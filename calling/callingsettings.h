#pragma once
// The calling settings of a data folder: CALLING.DAT beside the client
// file, text lines NAME=VALUE (blank lines and lines starting with "#"
// are skipped). A missing file gives the defaults.
//
//   COUNTRY=US     the region of numbers written without a country
//                  prefix, for clients whose country field is blank

#include <optional>
#include <string>
#include <vector>

namespace orv::calling {

inline constexpr char kCallingSettingsName[] = "CALLING.DAT";

struct CallingSettings {
  std::string default_region = "US";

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
