#pragma once
// A data directory with three known clients and the contact manager run in
// it on the headless front end, for screen tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "contact/context.h"
#include "contact/main.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/keyscript.h"
#include "platform/terminal_headless.h"
#include "store/recordfile.h"
#include "tests/recordwalk.h"
#include "tests/snapshots.h"
#include "tests/test_support.h"
#include "tests/teststore.h"

namespace orv {

namespace fs = std::filesystem;

// The station's time zone ($TZ, which calling hours read) set to `zone`
// for the life of the object, then put back.
class ScopedStationZone {
 public:
  explicit ScopedStationZone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~ScopedStationZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ScopedStationZone(const ScopedStationZone&) = delete;
  ScopedStationZone& operator=(const ScopedStationZone&) = delete;

 private:
  std::optional<std::string> old_;
};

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

  // Where the frames of a snapshot do not meet (rows 1 to 24): a line
  // that runs up or down into a cell without a line towards it, or a
  // line-drawing character beside another whose arm does not answer its
  // own. The Enter key's picture in texts is no frame. Empty when every
  // frame meets.
  static std::vector<std::string> FrameFaults(const std::string& snap) {
    // up, down, left, right
    static const std::map<char32_t, std::array<bool, 4>> kArms = {
        {U'─', {0, 0, 1, 1}}, {U'│', {1, 1, 0, 0}}, {U'┌', {0, 1, 0, 1}}, {U'┐', {0, 1, 1, 0}},
        {U'└', {1, 0, 0, 1}}, {U'┘', {1, 0, 1, 0}}, {U'├', {1, 1, 0, 1}}, {U'┤', {1, 1, 1, 0}},
        {U'┬', {0, 1, 1, 1}}, {U'┴', {1, 0, 1, 1}}, {U'┼', {1, 1, 1, 1}}, {U'═', {0, 0, 1, 1}},
        {U'║', {1, 1, 0, 0}}, {U'╔', {0, 1, 0, 1}}, {U'╗', {0, 1, 1, 0}}, {U'╚', {1, 0, 0, 1}},
        {U'╝', {1, 0, 1, 0}}, {U'╠', {1, 1, 0, 1}}, {U'╣', {1, 1, 1, 0}}, {U'╦', {0, 1, 1, 1}},
        {U'╩', {1, 0, 1, 1}}, {U'╬', {1, 1, 1, 1}}, {U'╒', {0, 1, 0, 1}}, {U'╓', {0, 1, 0, 1}},
        {U'╕', {0, 1, 1, 0}}, {U'╖', {0, 1, 1, 0}}, {U'╘', {1, 0, 0, 1}}, {U'╙', {1, 0, 0, 1}},
        {U'╛', {1, 0, 1, 0}}, {U'╜', {1, 0, 1, 0}}, {U'╞', {1, 1, 0, 1}}, {U'╟', {1, 1, 0, 1}},
        {U'╡', {1, 1, 1, 0}}, {U'╢', {1, 1, 1, 0}}, {U'╤', {0, 1, 1, 1}}, {U'╥', {0, 1, 1, 1}},
        {U'╧', {1, 0, 1, 1}}, {U'╨', {1, 0, 1, 1}}, {U'╪', {1, 1, 1, 1}}, {U'╫', {1, 1, 1, 1}},
    };
    std::vector<std::u32string> rows;
    for (int r = 1; r <= 24; ++r) {
      std::u32string text = DecodeUtf8(Row(snap, r)).value_or(U"");
      text.resize(80, U' ');
      for (const std::u32string enter : {U"◄─┘", U"◄┘"}) {
        for (size_t at = text.find(enter); at != std::u32string::npos; at = text.find(enter)) {
          text.replace(at, enter.size(), std::u32string(enter.size(), U' '));
        }
      }
      rows.push_back(text);
    }
    auto arms = [&](int r, int c) -> std::optional<std::array<bool, 4>> {
      if (r < 0 || r >= 24 || c < 0 || c >= 80) return std::nullopt;
      const auto it = kArms.find(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      if (it == kArms.end()) return std::array<bool, 4>{};
      return it->second;
    };
    std::vector<std::string> faults;
    for (int r = 0; r < 24; ++r) {
      for (int c = 0; c < 80; ++c) {
        const char32_t ch = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
        if (!kArms.contains(ch)) continue;
        const std::array<bool, 4> own = kArms.at(ch);
        const struct {
          int dr, dc, mine, theirs;
          bool any_neighbour;  // vertical lines must meet a line; beside text a line may end
        } kSides[] = {
            {-1, 0, 0, 1, true}, {1, 0, 1, 0, true}, {0, -1, 2, 3, false}, {0, 1, 3, 2, false}};
        for (const auto& side : kSides) {
          const auto other = arms(r + side.dr, c + side.dc);
          if (!other) continue;
          const char32_t next =
              rows[static_cast<size_t>(r + side.dr)][static_cast<size_t>(c + side.dc)];
          if (!side.any_neighbour && !kArms.contains(next)) continue;
          if (own[static_cast<size_t>(side.mine)] != (*other)[static_cast<size_t>(side.theirs)]) {
            std::string where =
                "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + " ";
            AppendUtf8(ch, &where);
            where += " against ";
            AppendUtf8(next, &where);
            faults.push_back(where);
          }
        }
      }
    }
    return faults;
  }

 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(std::string(ORV_BINARY_DIR) + "/data")) {
      fs::copy_file(e.path(), fs::path(dir_.path()) / e.path().filename());
    }
    ASSERT_TRUE(WriteTextLines(dir_.Path("ACCOUNT#.DAT"), {" 1000 "}));
    RecordManager rm(store_);
    ASSERT_EQ(CreateRecordFile(rm, StoredClientFile(), ClientFileSpec()).code(), rm::kOk);
    RecordFile file(rm);
    ASSERT_EQ(file.Open(StoredClientFile()).code(), rm::kOk);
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
      ASSERT_EQ(file.Insert(rec).code(), rm::kOk);
    }
  }

  // Runs the contact manager in the data directory with `keys`; its
  // screens are then found by name with snap() and final_screen(). (It
  // also returns every snapshot, the final screen last: the old way of
  // reading them by position.) With `screen`, the program starts up as
  // usual and then runs `screen` instead of the main menu.
  std::vector<std::string> Run(const std::string& keys,
                               const std::function<void(ContactContext&)>& screen = {}) {
    char old[4096];
    EXPECT_TRUE(::getcwd(old, sizeof old));
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
    auto clock = MakeFixedClock(DateTime{2026, 12, 22, 10, 5, 0});
    HeadlessTerminal terminal(ParseKeyScript(keys, "test"), *clock);
    std::vector<std::string> snaps;
    {
      ContactContext ctx(terminal, *clock, devices_);
      ctx.console.AddPreWaitHook([&ctx] {
        if (ctx.rm) ctx.rm->EndReadSnapshot();
      });
      if (on_key_wait_) {
        ctx.console.AddPreWaitHook([&] { on_key_wait_(terminal.snapshots().size()); });
      }
      if (after_snap_) {
        ctx.console.AddPreWaitHook([&] {
          const auto& names = terminal.snapshot_names();
          after_snap_(names.empty() ? std::string_view() : std::string_view(names.back()));
        });
      }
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
    shots_ = testing::Snapshots::Of(terminal);
    EXPECT_EQ(::chdir(old), 0);
    return snaps;
  }

  // The screen the last run took at `<snap NAME>`, and the screen it ended
  // on (its keys run out, or the program ended).
  const std::string& snap(std::string_view name) const { return shots_.Named(name); }
  const std::string& final_screen() const { return shots_.Final(); }

  // One entry of a call list as its file stores it: the client's name and
  // account key, the date and the status mark.
  struct ListEntry {
    std::string name;
    std::string account;
    std::string date = "12/22/26n";
    std::string status;
  };
  // Makes TODAY the active list of the master list and writes TODAY.CL
  // with `entries`.
  void WriteTodayList(const std::vector<ListEntry>& entries) {
    ASSERT_TRUE(WriteTextLines(
        dir_.Path("MASTER.CLM"),
        {"TODAY", "TODAY", ".", ".", ".", ".", ".", ".", ".", ".",
         FitWidth(std::to_string(entries.size()), 2), "0", "0", "0", "0", "0", "0", "0", "0"}));
    std::vector<std::string> lines;
    int number = 0;
    for (const ListEntry& e : entries) {
      lines.push_back(FitWidth(std::to_string(++number), 2));
      lines.push_back(FitWidth(e.name, 30));
      lines.push_back(e.date);
      lines.push_back(FitWidth(e.status, 6));
      lines.push_back(FitWidth(e.account, 20));
    }
    lines.push_back("");
    ASSERT_TRUE(WriteTextLines(dir_.Path("TODAY.CL"), lines));
  }

  // The finished jobs of the spool folder, oldest first, each as its bytes.
  std::vector<std::string> Jobs() {
    std::vector<std::string> names;
    const fs::path spool = fs::path(dir_.path()) / "PRINT";
    if (!fs::is_directory(spool)) return {};
    for (const auto& e : fs::directory_iterator(spool)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> jobs;
    for (const std::string& n : names) {
      EXPECT_NE(n[0], '.') << "a job was left unfinished: " << n;
      std::ifstream in(spool / n, std::ios::binary);
      jobs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return jobs;
  }

  // Sets lines of the data directory's control file.
  void SetControlLines(const std::vector<std::pair<int, std::string>>& lines) {
    auto control =
        ControlFile::Load(dir_.Path(std::string(kControlFileName)), ControlFile::Reading::kWhole);
    ASSERT_TRUE(control);
    for (const auto& [n, value] : lines) control->SetLine(n, value);
    ASSERT_TRUE(control->Write(dir_.Path(std::string(kControlFileName))));
  }

  std::vector<std::string> Lines(const std::string& name) {
    return ReadTextLines(dir_.Path(name)).value_or(std::vector<std::string>{});
  }

  // The names along the account key, as stored.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    const auto records = testing::ReadAlongKey(store_, StoredClientFile(), kClientRecordLength);
    for (const auto& r : records.value_or(std::vector<testing::StoredRecord>{})) {
      names.push_back(TrimRight(GetField(r.data, field::kName)));
      records_[names.back()] = r.data;
    }
    return names;
  }

  TempDir dir_;
  // The station's device settings for Run (defaults: spool folder PRINT).
  DeviceSettings devices_;
  // The client file as SetUp and StoredNames name it: its path in the data
  // directory, or on a server the name the program opens there.
  std::string StoredClientFile() const {
    return store_.database.empty() ? dir_.Path("CLIENTS.BTR") : "CLIENTS.BTR";
  }
  // Puts `e164` on the do-not-call list beside the client file, as another
  // station would; with `account` the client is listed as a whole.
  void ListDoNotCall(const std::string& e164, const std::string& account = "") {
    RecordManager rm(store_);
    calling::DoNotCallList list(rm);
    ASSERT_EQ(list.OpenOrMake(calling::CallingPaths::Beside(StoredClientFile()).do_not_call),
              rm::kOk);
    ASSERT_EQ(list.Add({e164, account, "20261222100000", "XY", "test", "asked"}), rm::kOk);
  }
  // Called by Run whenever the program waits for a key, with the number of
  // snapshots taken so far: a test acts between two keys (a <snap> in the
  // keys marks the place).
  std::function<void(size_t snapshots)> on_key_wait_;
  // Called by Run whenever the program waits for a key, with the name of
  // the latest snapshot taken ("" before the first): a test acts between
  // two keys, the place marked by a <snap NAME> in the keys.
  std::function<void(std::string_view latest_snapshot)> after_snap_;
  // What the last run took.
  testing::Snapshots shots_;
  // Where SetUp makes the client file and StoredNames reads it; a derived
  // fixture that sets `database` in its constructor puts it on a server.
  RecordManager::Options store_;
  int status_ = -1;
  std::map<std::string, std::string> records_;
};

// A contact-manager fixture `Base` with the client file on either store:
// SQLite files in the data directory, or a database of the case's own
// named by the station's ORVADEV.DAT.
template <class Base>
class OnEitherStore : public Base, public ::testing::WithParamInterface<StoreKind> {
 protected:
  OnEitherStore() { this->store_ = test_store_.options(); }
  void SetUp() override {
    if (!test_store_.Ready()) GTEST_SKIP() << test_store_.Why();
    Base::SetUp();
    if (!this->store_.database.empty()) {
      this->devices_ = DeviceSettings::FromText("DATABASE=" + this->store_.database + "\n");
    }
  }

  testing::TestStore test_store_{this->GetParam()};
};

// `length` characters of a snapshot's row from `column` (1-based).
inline std::string Cells(const std::string& snap, int row, int column, int length) {
  const std::u32string text = DecodeUtf8(ContactScreenTest::Row(snap, row)).value_or(U"");
  std::string out;
  for (int i = 0; i < length; ++i) {
    const size_t at = static_cast<size_t>(column - 1 + i);
    if (at < text.size()) AppendUtf8(text[at], &out);
  }
  return out;
}

}  // namespace orv
