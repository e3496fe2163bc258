#pragma once
// A data directory with three known clients and the contact manager run in
// it on the headless front end, for screen tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "common/clientrecord.h"
#include "common/test_support.h"
#include "contact/context.h"
#include "contact/main.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"

namespace orv {

namespace fs = std::filesystem;

// Three clients with known names, zip codes and recall dates, in a data
// directory made from this build's installation data.
class ContactScreenTest : public ::testing::Test {
 public:
  // Row `row` (1-based) of a snapshot.
  static std::string Row(const std::string& snap, int row) {
    std::istringstream in(snap);
    std::string line;
    for (int r = 1; r <= row && std::getline(in, line); ++r) {
    }
    return line;
  }

 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(std::string(ORV_BINARY_DIR) + "/data")) {
      fs::copy_file(e.path(), fs::path(dir_.path()) / e.path().filename());
    }
    ASSERT_TRUE(WriteTextLines(dir_.Path("ACCOUNT#.DAT"), {" 1000 "}));
    RecordManager rm;
    PositionBlock b;
    std::string def = ClientFileSpec().ToCreateBuffer();
    uint16_t len = static_cast<uint16_t>(def.size());
    std::string key = dir_.Path("CLIENTS.BTR") + '\0';
    ASSERT_EQ(rm.Call(rm::kCreate, b, def, len, key, 0), rm::kOk);
    key = dir_.Path("CLIENTS.BTR") + '\0';
    ASSERT_EQ(rm.Call(rm::kOpen, b, def, len, key, 0), rm::kOk);
    const struct {
      const char* name;
      const char* account;
      const char* zip;
      const char* recall;
    } clients[] = {{"BAKER;ANNA", "A1", "60601", "26/12/24"},
                   {"Carter Tools Inc", "A2", "10001", "27/01/10"},
                   {"ADAMS;JOHN", "A3", "94105", "26/12/30"}};
    for (const auto& c : clients) {
      std::string rec = BlankClientRecord();
      SetField(rec, field::kName, c.name);
      SetField(rec, field::kAccountNumber, c.account);
      SetField(rec, field::kAccountKey, c.account);
      SetField(rec, field::kZip, c.zip);
      SetField(rec, field::kRecallDate, c.recall);
      SetField(rec, 21, std::string("1 ") + c.name + " Street");
      SetField(rec, 23, "Springfield");
      SetField(rec, 24, "IL");
      len = kClientRecordLength;
      key.assign(128, ' ');
      ASSERT_EQ(rm.Call(rm::kInsert, b, rec, len, key, 0), rm::kOk);
    }
  }

  // Runs the contact manager in the data directory with `keys`; returns
  // every snapshot, the final screen last. With `screen`, the program
  // starts up as usual and then runs `screen` instead of the main menu.
  std::vector<std::string> Run(const std::string& keys,
                               const std::function<void(ContactContext&)>& screen = {}) {
    char old[4096];
    EXPECT_TRUE(::getcwd(old, sizeof old));
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
    HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
    std::vector<std::string> snaps;
    {
      ContactContext ctx(terminal, *clock, DeviceSettings{});
      ctx.console.AddPreWaitHook([&ctx] {
        if (ctx.rm) ctx.rm->EndReadSnapshot();
      });
      try {
        if (screen) {
          status_ = StartContactManager(ctx) ? 0 : 1;
          if (status_ == 0) screen(ctx);
        } else {
          status_ = RunContactManager(ctx);
        }
        terminal.Finish(ctx.video.image());
      } catch (const KeysExhausted&) {
        status_ = 0;
      }
    }
    snaps = terminal.snapshots();
    EXPECT_EQ(::chdir(old), 0);
    return snaps;
  }


  std::vector<std::string> Lines(const std::string& name) {
    return ReadTextLines(dir_.Path(name)).value_or(std::vector<std::string>{});
  }

  // The names along the account key, as stored.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    RecordManager rm;
    PositionBlock b;
    std::string data(kClientRecordLength, ' '), key = dir_.Path("CLIENTS.BTR") + '\0';
    uint16_t len = 0;
    if (rm.Call(rm::kOpen, b, data, len, key, 0) != rm::kOk) return names;
    key.assign(128, ' ');
    for (int op = rm::kGetFirst;; op = rm::kGetNext) {
      len = kClientRecordLength;
      if (rm.Call(op, b, data, len, key, 0) != rm::kOk) break;
      names.push_back(TrimRight(GetField(data, field::kName)));
      records_[names.back()] = data;
    }
    return names;
  }

  TempDir dir_;
  int status_ = -1;
  std::map<std::string, std::string> records_;
};

}  // namespace orv
