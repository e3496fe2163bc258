/*
 * Turns the NAME=VALUE lines of a settings file into a CallingSettings and answers what a result
 * code means and how long its retry delay is. Load starts from the defaults and goes through the
 * lines in order: for the country, the result codes and the limits a later line replaces an
 * earlier one, and a line that fails a check is reported and changes none of them.
 * CallingPaths::Beside stands apart and derives file names from a path without touching the disk.
 */
#include "calling/callingsettings.h"

#include <filesystem>

#include "calling/phonenumbers.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv::calling {
namespace {

// kNone has no name here, so no line can configure it. The message in Load for an unknown meaning
// spells these names out again and has to follow a change here.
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

// The limits named after "LIMIT." (client) and "LIMIT.NUMBER." (each number).
struct LimitName {
  std::string_view name;
  // A pointer to member, so that one table serves both client_limits and number_limits.
  int AttemptLimits::*field;
};
constexpr LimitName kLimitNames[] = {
    {"LIFETIME", &AttemptLimits::lifetime},
    {"DAY", &AttemptLimits::day},
    {"24H", &AttemptLimits::rolling},
    {"GAP", &AttemptLimits::gap_minutes},
};

// A count or a number of minutes as CALLING.DAT writes it: digits only,
// at most six of them.
std::optional<int> CountValue(std::string_view text) {
  const std::string t = Trim(text);
  // The empty test must stay: find_first_not_of finds nothing wrong in an empty string, and
  // std::stoi would throw on it. Six digits give at most 999999, which fits an int.
  if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoi(t);
}

}  // namespace

std::optional<ResultMeaning> ResultMeaningNamed(std::string_view text) {
  for (const auto& [name, meaning] : kMeaningNames) {
    if (UpperAscii(Trim(text)) == UpperAscii(name)) return meaning;
  }
  return std::nullopt;
}

ResultMeaning CallingSettings::MeaningOf(std::string_view code) const {
  const std::string c = Trim(code);
  // The range test guards the index: "7" reads results[6], while a blank, "0" or "12" never gets
  // that far.
  if (c.size() != 1 || c[0] < '1' || c[0] > '9') return ResultMeaning::kNone;
  return results[static_cast<size_t>(c[0] - '1')];
}

int CallingSettings::RetryMinutesOf(std::string_view code) const {
  const std::string c = Trim(code);
  if (c.size() != 1 || c[0] < '1' || c[0] > '9') return 0;
  return retry_minutes[static_cast<size_t>(c[0] - '1')];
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
    // Only the right end is trimmed, so "RESULT.9= final" leaves " final" here; ResultMeaningNamed
    // and CountValue trim for themselves.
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
      const size_t comma = value.find(',');
      const std::string named = value.substr(0, comma);
      const auto meaning = ResultMeaningNamed(named);
      // No comma means a delay of 0; nullopt is kept for a delay that is written but unusable.
      // "no-contact,90" gives 90, "no-contact," is refused.
      const std::optional<int> retry =
          comma == std::string::npos ? std::optional<int>(0) : CountValue(value.substr(comma + 1));
      if (code.size() != 1 || code[0] < '1' || code[0] > '9') {
        problem("result code " + code + " is not 1 to 9");
      } else if (!meaning) {
        problem("unknown result meaning " + named +
                " (contact, no-contact, sale, meeting, call-back, do-not-call, bad-number, final)");
      } else if (!retry) {
        problem("retry delay " + Trim(value.substr(comma + 1)) + " is not a number of minutes");
      } else if (*retry > 0 && *meaning != ResultMeaning::kNoContact) {
        problem("a retry delay goes with no-contact only, not " + Trim(named));
      } else {
        // Both are set together, so that a later RESULT.3=sale also clears the 60 minutes of an
        // earlier RESULT.3=no-contact,60.
        s.results[static_cast<size_t>(code[0] - '1')] = *meaning;
        s.retry_minutes[static_cast<size_t>(code[0] - '1')] = *retry;
      }
    } else if (key.rfind("LIMIT.", 0) == 0) {
      const bool number = key.rfind("LIMIT.NUMBER.", 0) == 0;
      // 13 and 6 are the lengths of the two prefixes: LIMIT.NUMBER.DAY and LIMIT.DAY both leave
      // DAY, and `number` alone tells them apart.
      const std::string which = key.substr(number ? 13 : 6);
      const LimitName* limit = nullptr;
      for (const LimitName& l : kLimitNames) {
        if (which == l.name) limit = &l;
      }
      const std::optional<int> count = CountValue(value);
      if (!limit) {
        problem("unknown limit " + key + " (LIFETIME, DAY, 24H or GAP)");
      } else if (!count) {
        problem(key + " " + value + " is not a whole number");
      } else if (limit->field == &AttemptLimits::rolling && *count > kMaxRollingLimit) {
        problem(key + " " + value + " is more than " + std::to_string(kMaxRollingLimit));
      } else {
        AttemptLimits& limits = number ? s.number_limits : s.client_limits;
        limits.*(limit->field) = *count;
      }
    } else if (std::string why; ReadHoursSetting(key, value, s.hours, &why)) {
      // The key was taken as an hours setting; a filled `why` says what was wrong with the line. A
      // key not taken falls to the unknown setting below.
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
  // X.BTR gives X.CAL, one for each client file, while the other two names are fixed and so shared
  // by the client files of a folder.
  p.side_file = std::filesystem::path(client).replace_extension(".CAL").string();
  p.do_not_call = (folder / "DONOTCAL.BTR").string();
  return p;
}

}  // namespace orv::calling
