#include "calling/callingsettings.h"

#include <filesystem>

#include "calling/phonenumbers.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv::calling {
namespace {

constexpr std::pair<std::string_view, ResultMeaning> kMeaningNames[] = {
    {"contact", ResultMeaning::kContact},
    {"no-contact", ResultMeaning::kNoContact},
    {"sale", ResultMeaning::kSale},
    {"meeting", ResultMeaning::kMeeting},
    {"call-back", ResultMeaning::kCallBack},
    {"do-not-call", ResultMeaning::kDoNotCall},
    {"bad-number", ResultMeaning::kBadNumber},
    {"final", ResultMeaning::kFinal},
};

}  // namespace

std::optional<ResultMeaning> ResultMeaningNamed(std::string_view text) {
  for (const auto& [name, meaning] : kMeaningNames) {
    if (UpperAscii(Trim(text)) == UpperAscii(name)) return meaning;
  }
  return std::nullopt;
}

ResultMeaning CallingSettings::MeaningOf(std::string_view code) const {
  const std::string c = Trim(code);
  if (c.size() != 1 || c[0] < '1' || c[0] > '9') return ResultMeaning::kNone;
  return results[static_cast<size_t>(c[0] - '1')];
}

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
    } else if (key.rfind("RESULT.", 0) == 0) {
      const std::string code = key.substr(7);
      const auto meaning = ResultMeaningNamed(value);
      if (code.size() != 1 || code[0] < '1' || code[0] > '9') {
        problem("result code " + code + " is not 1 to 9");
      } else if (!meaning) {
        problem("unknown result meaning " + value +
                " (contact, no-contact, sale, meeting, call-back, do-not-call, bad-number, final)");
      } else {
        s.results[static_cast<size_t>(code[0] - '1')] = *meaning;
      }
    } else if (std::string why; ReadHoursSetting(key, value, s.hours, &why)) {
      if (!why.empty()) problem(why);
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
