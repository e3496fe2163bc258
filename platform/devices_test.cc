#include "platform/devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/test_support.h"

namespace orv {
namespace {

// Sets an environment variable (or removes it) for the life of the object.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CwdGuard() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Where ORVADEV.DAT is read from. Each place's file names a different
// printer, so the printer shows which file was read.
TEST(DeviceSettingsTest, TheStationsOwnFileComesBeforeTheDataFolders) {
  enum Place { kNone, kData, kXdg, kHome, kExplicit };
  struct Case {
    const char* what;
    std::vector<Place> files;  // the places that hold an ORVADEV.DAT
    bool set_xdg;              // XDG_CONFIG_HOME names the xdg folder
    const char* xdg_override;  // or this value, when not null
    bool set_home;             // HOME is the home folder, else a folder without files
    bool set_explicit;         // ORVA_DEVICES names the explicit file
    Place read;
  };
  const Case cases[] = {
      {"no file anywhere", {}, true, nullptr, true, false, kNone},
      {"only the data folder", {kData}, true, nullptr, true, false, kData},
      {"station file under XDG_CONFIG_HOME", {kData, kXdg}, true, nullptr, true, false, kXdg},
      {"station file under ~/.config", {kData, kHome}, false, nullptr, true, false, kHome},
      {"XDG_CONFIG_HOME set: ~/.config is not looked at",
       {kData, kHome},
       true,
       nullptr,
       true,
       false,
       kData},
      {"empty XDG_CONFIG_HOME means ~/.config", {kData, kHome}, false, "", true, false, kHome},
      {"relative XDG_CONFIG_HOME is ignored", {kData, kHome}, false, "rel", true, false, kHome},
      {"home without a station file: data folder", {kData}, false, nullptr, false, false, kData},
      {"ORVA_DEVICES wins", {kData, kXdg, kExplicit}, true, nullptr, true, true, kExplicit},
      {"ORVA_DEVICES naming a missing file gives defaults",
       {kData, kXdg},
       true,
       nullptr,
       true,
       true,
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* sub : {"data", "xdg/orvantis", "home/.config/orvantis", "explicit"}) {
      std::filesystem::create_directories(dir.Path(sub));
    }
    const std::string paths[] = {
        "", dir.Path("data/ORVADEV.DAT"), dir.Path("xdg/orvantis/ORVADEV.DAT"),
        dir.Path("home/.config/orvantis/ORVADEV.DAT"), dir.Path("explicit/DEVICES.TXT")};
    const char* printers[] = {"spool:PRINT", "spool:DATA", "spool:XDG", "spool:HOME",
                              "spool:EXPLICIT"};
    for (Place p : c.files) {
      ASSERT_TRUE(WriteTextLines(paths[p], {"# test", "LPT1=" + std::string(printers[p])}));
    }
    std::optional<std::string> xdg;
    if (c.set_xdg) xdg = dir.Path("xdg");
    if (c.xdg_override) xdg = c.xdg_override;
    EnvGuard g1("XDG_CONFIG_HOME", xdg);
    EnvGuard g2("HOME", c.set_home ? std::optional<std::string>(dir.Path("home"))
                                   : std::optional<std::string>(dir.Path("nohome")));
    EnvGuard g3("ORVA_DEVICES",
                c.set_explicit ? std::optional<std::string>(paths[kExplicit]) : std::nullopt);
    CwdGuard cwd(dir.Path("data"));
    EXPECT_EQ(DeviceSettings::Load().Printer(1), printers[c.read]);
  }
}

TEST(DeviceSettingsTest, StationFileFollowsTheConfigFolder) {
  {
    EnvGuard xdg("XDG_CONFIG_HOME", "/etc/xdg-test/");
    EXPECT_EQ(DeviceSettings::StationFile(), "/etc/xdg-test/orvantis/ORVADEV.DAT");
  }
  {
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvGuard home("HOME", "/home/sales1");
    EXPECT_EQ(DeviceSettings::StationFile(), "/home/sales1/.config/orvantis/ORVADEV.DAT");
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(DeviceSettingsTest, SerialPortsAndTheDialler) {
  const DeviceSettings d =
      DeviceSettings::FromText("COM1=/dev/ttyACM0\nDIALER=command:linphonecsh dial\n");
  EXPECT_EQ(d.SerialPort(1), "/dev/ttyACM0");
  EXPECT_EQ(d.SerialPort(2), "/dev/ttyS1");
  EXPECT_EQ(d.Dialler(), "linphonecsh dial");
  EXPECT_EQ(DeviceSettings::FromText("DIALER=/usr/bin/dial -x\n").Dialler(), "/usr/bin/dial -x");
  EXPECT_EQ(DeviceSettings::FromText("DIALER=command:  \n").Dialler(), std::nullopt);
  EXPECT_EQ(DeviceSettings::FromText("").Dialler(), std::nullopt);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(DeviceSettingsTest, DatabaseIsAConnectionStringWithoutAPassword) {
  const struct {
    const char* line;  // the DATABASE line, or empty for none
    bool ok;
    const char* value_or_message_part;
  } kCases[] = {
      {"", true, ""},
      {"DATABASE=   ", true, ""},
      {"DATABASE=postgresql:///orvantis", true, "postgresql:///orvantis"},
      {"database= host=srv dbname=orvantis user=sales ", true,
       "host=srv dbname=orvantis user=sales"},
      {"DATABASE=postgres://sales@srv:5432/orvantis?sslmode=require", true,
       "postgres://sales@srv:5432/orvantis?sslmode=require"},
      // A quoted value may hold anything, also the word password.
      {"DATABASE=host=srv application_name='a password=x'", true,
       "host=srv application_name='a password=x'"},
      {"DATABASE=host=srv password=secret", false, "holds a password"},
      {"DATABASE=host=srv PassWord = 'se cret'", false, "holds a password"},
      {"DATABASE=postgresql://sales:secret@srv/orvantis", false, "holds a password"},
      {"DATABASE=postgresql://srv/orvantis?sslmode=require&password=secret", false,
       "holds a password"},
      // libpq decodes a URI's percent-encoding, in keywords too: what it
      // reads is what is checked.
      {"DATABASE=postgresql://srv/orvantis?pass%77ord=secret", false, "holds a password"},
      {"DATABASE=postgresql://srv/orvantis?%70assword=secret", false, "holds a password"},
      {"DATABASE=postgresql://sales:%73ecret@srv/orvantis", false, "holds a password"},
      {"DATABASE=postgresql://srv/orvantis?sslpassword=secret", false, "holds a password"},
      {"DATABASE=host=srv sslpassword=secret", false, "holds a password"},
      {"DATABASE=host=srv password=", false, "holds a password"},
      {"DATABASE=host=srv pass%77ord=secret", false, "is not a PostgreSQL connection string"},
      {"DATABASE=postgresql://srv/orvantis?application_name=pass%77ord", true,
       "postgresql://srv/orvantis?application_name=pass%77ord"},
      {"DATABASE=host=srv passfile=/home/sales/.pgpass", true,
       "host=srv passfile=/home/sales/.pgpass"},
      {"DATABASE=C:\\ORV\\DATA", false, "is not a PostgreSQL connection string"},
      {"DATABASE=host=srv password='secret", false, "is not a PostgreSQL connection string"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    const DeviceSettings d = DeviceSettings::FromText(std::string(c.line) + "\n");
    std::string error;
    const auto v = d.Database(&error);
    ASSERT_EQ(v.has_value(), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(*v, c.value_or_message_part);
    } else {
      EXPECT_NE(error.find(c.value_or_message_part), std::string::npos) << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << "the password is never shown";
    }
  }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Commands of a device file run only when no one but its user (or root)
// may change it, as ssh treats its files.
TEST(DeviceSettingsTest, CommandsRunOnlyFromAFileNoOneElseMayChange) {
  TempDir dir;
  const std::string file = dir.Path("ORVADEV.DAT");
  ASSERT_TRUE(WriteTextLines(file, {"COM1=/dev/ttyACM0", "DIALER=command:dial-it",
                                    "LPT2=command:lp -o raw", "QUILLO=command:wp"}));
  const unsigned me = ::geteuid();
  const unsigned other = me == 12345 ? 12346 : 12345;
  const struct {
    unsigned owner;
    mode_t mode;
    const char* refusal_part;  // empty: the commands run
  } cases[] = {
      {me, 0644, ""},
      {me, 0600, ""},
      {0, 0644, ""},
      {me, 0664, "others may change it (chmod go-w "},
      {me, 0646, "others may change it (chmod go-w "},
      {me, 0666, "others may change it (chmod go-w "},
      {0, 0620, "others may change it (chmod go-w "},
      {other, 0644, "it belongs to another user (keep your own in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.mode));
    const std::string refused = DeviceSettings::CommandRefusal(file, c.owner, c.mode);
    if (*c.refusal_part == 0) {
      EXPECT_EQ(refused, "");
    } else {
      EXPECT_EQ(refused.find("Commands of " + file + " not run: "), 0u) << refused;
      EXPECT_NE(refused.find(c.refusal_part), std::string::npos) << refused;
    }
    // The file itself, where this user can make it so.
    if (c.owner != me && me != 0) continue;
    ASSERT_EQ(::chown(file.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const DeviceSettings d = DeviceSettings::LoadFile(file);
    EXPECT_EQ(d.CommandsRefused(), refused);
    EXPECT_TRUE(d.HasCommands());
    EXPECT_EQ(d.SerialPort(1), "/dev/ttyACM0") << "the other settings count either way";
    std::string why;
    EXPECT_EQ(d.Dialler(&why),
              *c.refusal_part ? std::nullopt : std::optional<std::string>("dial-it"));
    EXPECT_EQ(why, refused);
  }
  // The refusal names the file as the user can find it from anywhere.
  CwdGuard cwd(dir.path());
  ASSERT_EQ(::chown(file.c_str(), me, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  EXPECT_NE(DeviceSettings::LoadFile("ORVADEV.DAT").CommandsRefused().find("chmod go-w " + file),
            std::string::npos);
  EXPECT_EQ(DeviceSettings::FromText("DIALER=dial\n").CommandsRefused(), "");
  EXPECT_FALSE(DeviceSettings::FromText("LPT1=spool:PRINT\nCOM1=/dev/ttyS0\n").HasCommands());
  EXPECT_TRUE(DeviceSettings::FromText("LPT3= Command:lp\n").HasCommands());
}

}  // namespace
}  // namespace orv
