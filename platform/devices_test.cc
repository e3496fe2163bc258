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
