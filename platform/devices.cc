#include "platform/devices.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"

namespace orv {
namespace {

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

DeviceSettings DeviceSettings::FromText(const std::string& text) {
  DeviceSettings d;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    d.values_[Upper(Trim(t.substr(0, eq)))] = Trim(t.substr(eq + 1));
  }
  return d;
}

DeviceSettings DeviceSettings::LoadFile(const std::string& path) {
  const auto lines = ReadTextLines(path);
  if (!lines) return DeviceSettings{};
  std::string text;
  for (const std::string& line : *lines) text += line + "\n";
  return FromText(text);
}

std::string DeviceSettings::StationFile() {
  std::string config;
  // A relative XDG_CONFIG_HOME is not to be used.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
      home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) {
      home = pw->pw_dir;
    }
    if (home.empty()) return "";
    config = home + "/.config";
  }
  if (config.back() != '/') config += '/';
  return config + "orvantis/" + std::string(kDeviceFileName);
}

std::string DeviceSettings::FileToLoad() {
  if (const char* env = std::getenv("ORVA_DEVICES"); env && *env) return env;
  const std::string station = StationFile();
  if (!station.empty() && FileExists(station)) return station;
  return std::string(kDeviceFileName);
}

DeviceSettings DeviceSettings::Load() { return LoadFile(FileToLoad()); }

std::optional<std::string> DeviceSettings::Get(const std::string& name) const {
  auto it = values_.find(Upper(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void DeviceSettings::Set(const std::string& name, const std::string& value) {
  values_[Upper(name)] = value;
}

std::string DeviceSettings::Printer(int number) const {
  if (auto v = Get("LPT" + std::to_string(number))) return *v;
  return number <= 1 ? "spool:PRINT" : "spool:PRINT" + std::to_string(number);
}

std::string DeviceSettings::SerialPort(int number) const {
  if (auto v = Get("COM" + std::to_string(number))) return *v;
  return "/dev/ttyS" + std::to_string(number > 0 ? number - 1 : 0);
}

std::optional<std::string> DeviceSettings::Dialler() const {
  auto v = Get("DIALER");
  if (!v) return std::nullopt;
  std::string command = *v;
  if (command.starts_with("command:")) command.erase(0, 8);
  if (command.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
  return command;
}

std::optional<std::string> DeviceSettings::DriveFolder(char drive) const {
  return Get(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))) +
             ":");
}

std::string DeviceSettings::JournalMode() const {
  auto v = Get("JOURNAL");
  if (v && (Upper(*v) == "ROLLBACK" || Upper(*v) == "DELETE")) return "rollback";
  return "wal";
}

std::string HostDirectory(const std::string& drive, const std::string& path,
                          const DeviceSettings& devices) {
  std::string p = path;
  for (auto& c : p) {
    if (c == '\\') c = '/';
  }
  std::string root;
  const std::string d = Trim(drive);
  if (!d.empty() && std::isalpha(static_cast<unsigned char>(d[0]))) {
    if (auto folder = devices.DriveFolder(d[0])) {
      root = *folder;
      if (!root.empty() && root.back() != '/') root += '/';
    }
    // A drive without a folder stands for the current directory, and a
    // path from its root is then relative to it.
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
  }
  std::string dir = root + p;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace orv
