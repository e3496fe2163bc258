#include "platform/devices.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/files.h"

namespace orv {
namespace {

// The cast matters: toupper is undefined for a negative char, which a byte from 80h up can be.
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
    // The first equals sign splits the line, so the value may hold more of them: DATABASE=host=a
    // dbname=b keeps "host=a dbname=b" whole.
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    // When a name comes twice, the later line wins.
    d.values_[Upper(Trim(t.substr(0, eq)))] = Trim(t.substr(eq + 1));
  }
  return d;
}

DeviceSettings DeviceSettings::LoadFile(const std::string& path) {
  // The text and who may change it, from the one file opened: a file put
  // in its place between a look and the read is never taken for it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return DeviceSettings{};
  struct stat st {};
  std::string text;
  bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  for (ssize_t n; read && (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      read = errno == EINTR;
      continue;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!read) return DeviceSettings{};
  DeviceSettings d = FromText(text);
  d.commands_refused_ = CommandRefusal(path, st.st_uid, st.st_mode);
  return d;
}

std::string DeviceSettings::CommandRefusal(const std::string& path, unsigned owner, unsigned mode) {
  std::error_code ec;
  std::string shown = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) shown = path;
  if (owner != ::geteuid() && owner != 0) {
    const std::string own = StationFile();
    return "Commands of " + shown + " not run: it belongs to another user (keep your own in " +
           (own.empty() ? std::string("~/.config/orvantis/") : own) + ")";
  }
  if ((mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "Commands of " + shown + " not run: others may change it (chmod go-w " + shown + ")";
  }
  return {};
}

bool DeviceSettings::HasCommands() const {
  for (const auto& [name, value] : values_) {
    const bool printer =
        name.size() == 4 && name.starts_with("LPT") && Upper(Trim(value)).starts_with("COMMAND:");
    if (printer || name == "DIALER" || name == "QUILLO") return true;
  }
  return false;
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
    // The empty result tells FileToLoad that there is no home to look in.
    if (home.empty()) return "";
    config = home + "/.config";
  }
  // `config` cannot be empty here, which back() needs: it starts with a slash or ends in
  // "/.config".
  if (config.back() != '/') config += '/';
  return config + "orvantis/" + std::string(kDeviceFileName);
}

std::string DeviceSettings::FileToLoad() {
  // ORVA_DEVICES wins without a check that the file exists, so a wrong path gives empty settings
  // rather than the station's file.
  if (const char* env = std::getenv("ORVA_DEVICES"); env && *env) return env;
  const std::string station = StationFile();
  if (!station.empty() && FileExists(station)) return station;
  return std::string(kDeviceFileName);
}

DeviceSettings DeviceSettings::Load() { return LoadFile(FileToLoad()); }

// A name set to nothing returns an empty string, not nullopt, so callers can tell it from a name
// that is missing.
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
  // The first printer has no number in its default: 1 gives "spool:PRINT", 2 gives "spool:PRINT2".
  return number <= 1 ? "spool:PRINT" : "spool:PRINT" + std::to_string(number);
}

std::string DeviceSettings::SerialPort(int number) const {
  if (auto v = Get("COM" + std::to_string(number))) return *v;
  // COM ports count from 1 and the host's from 0, so COM1 is /dev/ttyS0; a number below 1 gives
  // that port too.
  return "/dev/ttyS" + std::to_string(number > 0 ? number - 1 : 0);
}

std::optional<std::string> DeviceSettings::Dialler(std::string* refused) const {
  auto v = Get("DIALER");
  if (!v) return std::nullopt;
  if (!commands_refused_.empty()) {
    if (refused) *refused = commands_refused_;
    return std::nullopt;
  }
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
  // Both words are taken in either case; any other value, like a missing one, means "wal".
  if (v && (Upper(*v) == "ROLLBACK" || Upper(*v) == "DELETE")) return "rollback";
  return "wal";
}

namespace {

// Whether libpq reads `conninfo` (keyword=value pairs or a URI) as a
// connection string, and then whether it names a password. libpq's own
// reading, with every quote, escape and percent-encoding decoded as the
// server's client library will, so no spelling of a keyword slips past.
// nullopt when it is no connection string.
std::optional<bool> ConninfoNamesPassword(const std::string& conninfo) {
  // libpq's message is not kept: it may quote the string, password and all.
  char* parse_error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &parse_error);
  PQfreemem(parse_error);
  if (options == nullptr) return std::nullopt;
  bool password = false;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // libpq marks the settings whose values are secrets ("password",
    // "sslpassword") with the display character "*".
    const bool secret = (o->dispchar != nullptr && std::string_view(o->dispchar) == "*") ||
                        std::string_view(o->keyword).ends_with("password");
    password |= secret && o->val != nullptr;
  }
  PQconninfoFree(options);
  return password;
}

}  // namespace

std::optional<std::string> DeviceSettings::Database(std::string* error) const {
  auto v = Get("DATABASE");
  if (!v) return std::string();
  const size_t first = v->find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::string value = v->substr(first, v->find_last_not_of(" \t") - first + 1);
  const std::string setting = "DATABASE in " + std::string(kDeviceFileName);
  std::optional<bool> password = ConninfoNamesPassword(value);
  if (!password) {
    // libpq's keywords are lower case; read in lower case, a string that
    // names "PASSWORD" is refused for what it holds.
    std::string lower = value;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ConninfoNamesPassword(lower).value_or(false)) password = true;
  }
  if (!password) {
    *error =
        setting + " is not a PostgreSQL connection string (NAME=VALUE pairs or postgresql://...)";
    return std::nullopt;
  }
  if (*password) {
    *error =
        setting + " holds a password; keep it in the PostgreSQL password file (~/.pgpass) instead";
    return std::nullopt;
  }
  return value;
}

// With C: set to /srv/c, the path \DATA gives "/srv/c/DATA/". Without a drive letter a leading
// slash stays, and the path is absolute on the host.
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
      // An empty folder stays empty, since a slash added to it would name the host's root
      // directory.
      if (!root.empty() && root.back() != '/') root += '/';
    }
    // A drive without a folder stands for the current directory, and a
    // path from its root is then relative to it.
    if (!p.empty() && p[0] == '/') p.erase(0, 1);
  }
  std::string dir = root + p;
  // A result that is not empty ends in a slash, so a file name can be appended directly. An empty
  // one stays empty and means the current directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace orv
