#include "calling/callingsettings.h"

#include <filesystem>

#include "calling/phonenumbers.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv::calling {

CallingSettings CallingSettings::Load(const std::string& path, std::vector<std::string>* problems) {
  CallingSettings s;
  const auto lines = ReadTextLines(path);
  if (!lines) return s;
  const std::string name = std::filesystem::path(path).filename().string();
  for (size_t i = 0; i < lines->size(); ++i) {
    const std::string line = TrimRight((*lines)[i]);
    if (line.empty() || line[0] == '#') continue;
    const auto problem = [&](const std::string& what) {
      if (problems) problems->push_back(name + " line " + std::to_string(i + 1) + ": " + what);
    };
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problem("expected NAME=VALUE");
      continue;
    }
    const std::string key = TrimRight(line.substr(0, eq));
    const std::string value = TrimRight(line.substr(eq + 1));
    if (key == "COUNTRY") {
      const std::string region = RegionOfCountry(value, "");
      if (region.empty()) {
        problem("unknown country " + value);
      } else {
        s.default_region = region;
      }
    } else {
      problem("unknown setting " + key);
    }
  }
  return s;
}

CallingPaths CallingPaths::Beside(const std::string& client_file_path) {
  const std::filesystem::path client(client_file_path);
  const std::filesystem::path folder = client.parent_path();
  CallingPaths p;
  p.settings = (folder / kCallingSettingsName).string();
  p.side_file = std::filesystem::path(client).replace_extension(".CAL").string();
  p.do_not_call = (folder / "DONOTCAL.BTR").string();
  return p;
}

}  // namespace orv::calling
