/*
 * Reads the station's device settings, lines of NAME=VALUE, and answers what stands behind a
 * printer, a serial port, the dialler, a drive letter and the database. Load picks one file,
 * LoadFile reads it and FromText fills the map; the getters look names up without regard to case
 * and mostly supply a default when nothing is set. Database also checks its value and refuses one
 * that names a password. HostDirectory uses the drive settings to turn a drive and a backslash
 * path into a host directory.
 */
#include "platform/devices.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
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
  const auto lines = ReadTextLines(path);
  // A file that cannot be read is no error: the settings stay empty and the getters fall back on
  // their defaults.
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

std::optional<std::string> DeviceSettings::Dialler() const {
  auto v = Get("DIALER");
  if (!v) return std::nullopt;
  std::string command = *v;
  // The "command:" prefix may be left out. With nothing but blanks after it, there is no dialler.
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

// Whether a keyword=value connection string names a password. Values may
// be quoted with '...' (backslash escapes inside), so a keyword is only
// read where one can start. False with `well_formed` cleared when the text
// is not such a string.
bool ConninfoNamesPassword(const std::string& text, bool* well_formed) {
  *well_formed = true;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  // The scan goes on after a password is found, because a fault further along must still clear
  // `well_formed`.
  bool password = false;
  for (skip_blanks(); i < text.size(); skip_blanks()) {
    const size_t start = i;
    // A keyword ends at a blank or at the equals sign, so both "host=a" and "host = a" are read.
    while (i < text.size() && text[i] != '=' &&
           !std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    }
    const std::string keyword = Upper(text.substr(start, i - start));
    skip_blanks();
    if (keyword.empty() || i >= text.size() || text[i] != '=') {
      *well_formed = false;
      return false;
    }
    ++i;
    skip_blanks();
    if (i < text.size() && text[i] == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i) {
        // Steps over the escaped character, so the quote in 'a\'b' does not end the value. A
        // backslash at the very end pushes `i` past the text, which the test below catches as an
        // open quote.
        if (text[i] == '\\') ++i;
      }
      if (i >= text.size()) {
        *well_formed = false;
        return false;
      }
      ++i;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    }
    password |= keyword == "PASSWORD";
  }
  return password;
}

// Whether a postgresql:// URI holds a password: in the user part of its
// authority (user:password@) or as a password= parameter.
bool UriNamesPassword(const std::string& uri) {
  // The caller has already matched the scheme, so the search cannot fail.
  const size_t after_scheme = uri.find("://") + 3;
  const size_t authority_end = uri.find_first_of("/?", after_scheme);
  const std::string authority = uri.substr(after_scheme, authority_end - after_scheme);
  const size_t at = authority.rfind('@');
  // A colon counts only before the @ sign: "user:word@db" holds a password, while the colon in
  // "db:5432" only starts the port.
  if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) {
    return true;
  }
  const size_t query = uri.find('?');
  if (query == std::string::npos) return false;
  // The added & lets the first parameter match like the later ones, and keeps out longer names
  // that merely end in "password".
  const std::string params = "&" + Upper(uri.substr(query + 1));
  return params.find("&PASSWORD=") != std::string::npos;
}

}  // namespace

// An empty string means that no database is set; nullopt means that the value was refused and
// `*error` says why. `error` must not be null, and it is left alone in the other cases.
std::optional<std::string> DeviceSettings::Database(std::string* error) const {
  auto v = Get("DATABASE");
  if (!v) return std::string();
  const size_t first = v->find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::string value = v->substr(first, v->find_last_not_of(" \t") - first + 1);
  const std::string upper = Upper(value);
  bool names_password = false;
  // Only the scheme is compared in upper case; the value itself is checked and returned as
  // written.
  if (upper.starts_with("POSTGRESQL://") || upper.starts_with("POSTGRES://")) {
    names_password = UriNamesPassword(value);
  } else {
    bool well_formed = true;
    names_password = ConninfoNamesPassword(value, &well_formed);
    if (!well_formed) {
      // The value is not shown: it may hold a password.
      *error = "DATABASE in " + std::string(kDeviceFileName) +
               " is not a PostgreSQL connection string (NAME=VALUE pairs or postgresql://...)";
      return std::nullopt;
    }
  }
  if (names_password) {
    *error = "DATABASE in " + std::string(kDeviceFileName) +
             " holds a password; keep it in the PostgreSQL password file (~/.pgpass) instead";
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
