// orvautil's calling commands as an administrator runs them: the calling
// records made beside the client file, a number found however it is
// written, the do-not-call list kept and changed.

#include <gtest/gtest.h>

#include <cstdio>

#include "apps/orvautil/shared.h"
#include "calling/attempts.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "contact/calllistfile.h"
#include "platform/files.h"
#include "store/recordfile.h"
#include "tests/orvautil_fixture.h"

namespace orv {
namespace {

class OrvautilCallingTest : public OrvautilRunTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Util("demo CLIENTS.BTR 5").status, 0) << Err();
    ASSERT_EQ(Util("set CLIENTS.BTR D000002 2=212.555.0123 3=x77 6=030-1234567 92=Germany").status,
              0)
        << Err();
    ASSERT_EQ(Util("set CLIENTS.BTR D000004 2='555 01' 6=").status, 0) << Err();
  }
};

TEST_F(OrvautilCallingTest, PhonesListsInvalidNumbersAndFindTakesAnyForm) {
  Outcome phones = Util("phones CLIENTS.BTR");
  ASSERT_EQ(phones.status, 0) << Err();
  EXPECT_NE(phones.out.find("D000004\tphone 1\t555 01\tnot a valid number\n"), std::string::npos)
      << phones.out;
  EXPECT_NE(phones.out.find("5 clients, "), std::string::npos) << phones.out;
  // Nothing changed: nothing written the second time.
  EXPECT_NE(Util("phones CLIENTS.BTR").out.find(", 0 records written\n"), std::string::npos);

  // Phone 2 of a client in Germany, written in every way.
  for (const char* written : {"'+49 30 1234567'", "0049301234567", "'011 49 (30) 123-4567'"}) {
    Outcome found = Util(std::string("find CLIENTS.BTR --phone ") + written);
    EXPECT_EQ(found.status, 0) << written << Err();
    EXPECT_EQ(found.out.substr(0, 21), "D000002\t+49301234567\t") << written;
  }
  Outcome none = Util("find CLIENTS.BTR --phone '+1 212 555 0100'");
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.out, "no client has +12125550100\n");
  EXPECT_EQ(Util("find CLIENTS.BTR --phone 12").status, 1);
  EXPECT_EQ(Err(), "orvautil: 12 is not a valid telephone number\n");
}

// Every orvautil command that writes clients keeps their calling records
// in step, so a number set or imported a moment ago is found in any form
// without `orvautil phones`.
TEST_F(OrvautilCallingTest, NumbersSetOrImportedAreFoundAtOnce) {
  ASSERT_EQ(Util("set CLIENTS.BTR D000003 2=312.555.0142").status, 0) << Err();
  Outcome set = Util("find CLIENTS.BTR --phone +13125550142");
  EXPECT_EQ(set.status, 0) << Err();
  EXPECT_EQ(set.out.substr(0, 8), "D000003\t") << set.out;

  Write("IN.CSV", "Company,Phone\r\nBrand New Co,415.555.0199\r\n");
  Write("IN.MAP", "Company = 1\nPhone = 2\n");
  ASSERT_EQ(Util("import-csv CLIENTS.BTR IN.CSV --map IN.MAP").status, 0) << Err();
  Outcome imported = Util("find CLIENTS.BTR --phone '+1 (415) 555 0199'");
  EXPECT_EQ(imported.status, 0) << Err();
  EXPECT_NE(imported.out.find("\t+14155550199\tBrand New Co"), std::string::npos) << imported.out;
}

TEST_F(OrvautilCallingTest, TheDefaultCountryComesFromTheSettings) {
  Write("CALLING.DAT", "# calling settings\r\nCOUNTRY=DE\r\n");
  ASSERT_EQ(Util("phones CLIENTS.BTR").status, 0) << Err();
  EXPECT_EQ(Util("find CLIENTS.BTR --phone 030/1234567").out.substr(0, 8), "D000002\t");
  Write("CALLING.DAT", "COUNTRY=Atlantis\r\nSPEED=9\r\n");
  EXPECT_EQ(Util("find CLIENTS.BTR --phone +49301234567").status, 0);
  EXPECT_EQ(Err(),
            "orvautil: CALLING.DAT line 1: unknown country Atlantis\n"
            "orvautil: CALLING.DAT line 2: unknown setting SPEED\n");
}

// zone shows where a client's zone comes from and whether it may be
// called now in its own time; a zone typed for the client wins until it is
// cleared. The station is in New York at 10:00 on a Tuesday.
TEST_F(OrvautilCallingTest, ZoneShowsTypesAndClearsTheClientsZone) {
  env_ = "TZ=America/New_York ";
  ASSERT_EQ(Util("set CLIENTS.BTR D000001 24=IL 25=60601").status, 0) << Err();
  EXPECT_EQ(Util("zone D000001 --file CLIENTS.BTR").out,
            "D000001\tAmerica/Chicago\tfrom the zip code\n"
            "no calling hours set (HOURS= in CALLING.DAT)\n")
      << Err();
  Write("CALLING.DAT", "HOURS=0900-2000\r\n");
  const struct {
    const char* args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"D000001", 0, "D000001\tAmerica/Chicago\tfrom the zip code\n09:00 there: callable now\n",
       ""},
      {"D000001 Asia/Tokyo", 0,
       "D000001\tAsia/Tokyo\ttyped for the client\n"
       "00:00 there: outside calling hours; callable 19:00 (the station's time)\n",
       ""},
      {"D000001 asia/TOKYO", 0,
       "D000001\tAsia/Tokyo\ttyped for the client\n"
       "00:00 there: outside calling hours; callable 19:00 (the station's time)\n",
       ""},
      {"D000001", 0,
       "D000001\tAsia/Tokyo\ttyped for the client\n"
       "00:00 there: outside calling hours; callable 19:00 (the station's time)\n",
       ""},
      {"D000001 Mars/Olympus", 2, "",
       "orvautil: Mars/Olympus is not a time zone of tzdata (such as America/Chicago)\n"},
      {"D000001 --clear", 0,
       "D000001\tAmerica/Chicago\tfrom the zip code\n09:00 there: callable now\n", ""},
      {"NOSUCH", 1, "", "orvautil: no client has the account key NOSUCH\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Util(std::string("zone ") + c.args + " --file CLIENTS.BTR");
    EXPECT_EQ(o.status, c.status) << c.args;
    EXPECT_EQ(o.out, c.out) << c.args;
    EXPECT_EQ(Err(), c.err) << c.args;
  }
}

TEST_F(OrvautilCallingTest, DuplicatesListsTheSameClientTypedAgainWithItsReasons) {
  EXPECT_EQ(Util("duplicates CLIENTS.BTR").out, "0 possible duplicate pairs\n") << Err();
  // D000001 is "Heritage Tools Inc", 229-555-0829, "Heidi Rossi".
  ASSERT_EQ(Util("set CLIENTS.BTR D000003 '1=HERITAGE TOOLS, INCORPORATED' 2=+12295550829 "
                 "'4=Heidi Rosi'")
                .status,
            0)
      << Err();
  const std::string pair =
      "D000001\tD000003\t95\tsame phone +12295550829; same company \"heritage tools\"; near "
      "contact \"heidi rosi\"\n";
  EXPECT_EQ(Util("duplicates CLIENTS.BTR").out, pair + "1 possible duplicate pairs\n");
  ASSERT_EQ(Util("duplicates CLIENTS.BTR --csv PAIRS.CSV").status, 0) << Err();
  EXPECT_EQ(File("PAIRS.CSV"),
            "first,second,score,reasons\r\n"
            "D000001,D000003,95,\"same phone +12295550829; same company \"\"heritage tools\"\"; "
            "near contact \"\"heidi rosi\"\"\"\r\n");
  EXPECT_EQ(Util("duplicates NOPE.BTR").status, 1);
}

TEST_F(OrvautilCallingTest, TheDoNotCallListIsAddedToRemovedWithAReasonAndExchanged) {
  Outcome one = Util("dnc add --file CLIENTS.BTR '(212) 555-0142' --reason 'asked on the phone'");
  ASSERT_EQ(one.status, 0) << Err();
  EXPECT_EQ(one.out, "1 numbers added\n");
  // A whole client: its numbers, read in the client's country (Germany).
  EXPECT_EQ(Util("dnc add --file CLIENTS.BTR --client D000002 --reason letter").out,
            "2 numbers added\n")
      << Err();
  Write("NATIONAL.TXT", "2125550142\r\n+1 212 555 0177\r\nnot a number\r\n\r\n");
  Outcome imported = Util("dnc import --file CLIENTS.BTR NATIONAL.TXT");
  EXPECT_EQ(imported.out, "1 numbers added, 1 not valid\n") << Err();
  Outcome list = Util("dnc list --file CLIENTS.BTR");
  EXPECT_EQ(list.out,
            "+12125550142\t2026-12-22 10:00:00\tUTL\torvautil\tasked on the phone\t\n"
            "+12125550177\t2026-12-22 10:00:00\tUTL\timport NATIONAL.TXT\t\t\n"
            "+492125550123\t2026-12-22 10:00:00\tUTL\torvautil\tletter\tD000002\n"
            "+49301234567\t2026-12-22 10:00:00\tUTL\torvautil\tletter\tD000002\n");

  EXPECT_EQ(Util("dnc remove --file CLIENTS.BTR 2125550142").status, 1);
  EXPECT_EQ(Err(), "orvautil: dnc remove takes NUMBER --reason TEXT (a removal needs a reason)\n");
  EXPECT_EQ(Util("dnc remove --file CLIENTS.BTR 2125550142 --reason 'consent on file'").out,
            "+12125550142 removed\n");
  EXPECT_NE(File("DONOTCAL.LOG").find("removed +12125550142"), std::string::npos);
  EXPECT_EQ(Util("dnc remove --file CLIENTS.BTR 2125550142 --reason again").status, 1);
  ASSERT_EQ(Util("dnc export --file CLIENTS.BTR OUT.TXT").out, "3 numbers written\n");
  EXPECT_EQ(File("OUT.TXT"), "+12125550177\r\n+492125550123\r\n+49301234567\r\n");
}

// recycle in a data directory: the entries called without contact whose
// retry has run out go back, and one skipped for its limits; not one
// still waiting, with a final or a contact result, on the do-not-call
// list or missing from the file. The dry run prints what the real run
// then does, and writes nothing.
TEST_F(OrvautilCallingTest, RecycleDryRunPrintsWhatTheRealRunDoes) {
  ASSERT_EQ(Util("setup D --demo 12").status, 0) << Err();
  const std::string data = dir_.Path("D");
  char old[4096];
  ASSERT_TRUE(::getcwd(old, sizeof old));
  ASSERT_EQ(::chdir(data.c_str()), 0);
  const auto paths = util::DataDirectoryFiles();
  const auto files = FilesTable::Load(std::string(kFilesTableName), DeviceSettings::Load());
  ASSERT_EQ(::chdir(old), 0);
  ASSERT_TRUE(paths && files);
  std::string client_file = paths->first;
  if (client_file[0] != '/') client_file = data + "/" + client_file;
  std::string lists = files->Directory(FilesTable::kCallLists);
  if (lists.empty() || lists[0] != '/') lists = data + "/" + lists;
  ASSERT_TRUE(WriteTextLines(calling::CallingPaths::Beside(client_file).settings,
                             {"RESULT.1=contact", "RESULT.2=no-contact,30", "RESULT.5=final"}));
  const struct {
    const char* at;  // the call, on the fixed clock's day; "" none
    const char* result;
    const char* date_column;
  } kEntries[] = {
      {"09:00", "2", "12/22/26 "}, {"09:10", "2", "12/22/26 "}, {"09:50", "2", "12/22/26 "},
      {"08:00", "5", "12/22/26 "}, {"08:00", "1", "12/22/26 "}, {"09:00", "2", "12/22/26 "},
      {"", "", "Limit"},           {"09:00", "2", "DoNotCall"}, {"09:00", "2", "12/22/26 "},
  };
  CallList list;
  list.name = "RUN";
  {
    RecordManager rm;
    RecordFile clients(rm);
    ASSERT_TRUE(clients.Open(client_file).ok());
    int k = 0;
    for (const auto& e : kEntries) {
      char account[8];
      std::snprintf(account, sizeof account, "D%06d", ++k);
      ASSERT_TRUE(clients.Equal(1, account).ok()) << account;
      const std::string rec = clients.record();
      if (*e.at) {
        const DateTime when{2026, 12, 22, std::atoi(e.at), std::atoi(e.at + 3), 0};
        ASSERT_EQ(calling::RecordCallResults(rm, client_file, rec, {e.result}, when, true),
                  rm::kOk);
      }
      list.entries.push_back({ShownCount(k), FitWidth(GetField(rec, field::kName), 30),
                              e.date_column, "Called", FitWidth(account, 20)});
    }
    // Entry 6's client asked not to be called; entry 9's is gone.
    calling::DoNotCallList dnc(rm);
    ASSERT_EQ(dnc.OpenOrMake(calling::CallingPaths::Beside(client_file).do_not_call), rm::kOk);
    ASSERT_EQ(dnc.Add({"+19999999999", "D000006", "20261222090000", "T", "test", ""}), rm::kOk);
    ASSERT_TRUE(clients.Equal(1, "D000009").ok());
    ASSERT_TRUE(clients.Delete().ok());
  }
  list.entries[8].account_key = FitWidth("D000009", 20);
  ASSERT_TRUE(SaveCallList(lists, list));
  const std::string before = File("D/" + std::string(CallListPath("", "RUN")));
  ASSERT_FALSE(before.empty()) << lists;

  const auto run = [&](const std::string& args) {
    const std::string cmd = "cd '" + data + "' && ORVA_CLOCK='2026-12-22 10:00:00' '" +
                            std::string(ORV_BINARY_DIR) + "/apps/orvautil' " + args + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
  };
  const std::string dry = run("recycle RUN --dry-run");
  EXPECT_EQ(File("D/" + std::string(CallListPath("", "RUN"))), before)
      << "a dry run writes nothing";
  const std::string real = run("recycle RUN");
  EXPECT_EQ(dry, real + "dry run: RUN not written\n");
  EXPECT_NE(real.find("\n1\tD000001\t"), std::string::npos) << real;
  EXPECT_NE(real.find("\n2\tD000002\t"), std::string::npos) << real;
  EXPECT_NE(real.find("\n7\tD000007\t"), std::string::npos) << real;
  EXPECT_NE(real.find("3 clients back on RUN\n"), std::string::npos) << real;
  EXPECT_NE(real.find("orvautil: entry 9: no client D000009\n"), std::string::npos) << real;
  CallList after;
  ASSERT_TRUE(LoadCallList(lists, "RUN", after));
  ASSERT_EQ(after.count(), 9);
  for (int k = 1; k <= 9; ++k) {
    EXPECT_EQ(after.entry(k).status, k == 1 || k == 2 || k == 7 ? "      " : "Called") << k;
  }
  EXPECT_NE(run("recycle RUN").find("0 clients back on RUN\n"), std::string::npos);
  EXPECT_NE(run("recycle NOLIST").find("orvautil: no call list NOLIST"), std::string::npos);
}

// A client without a valid number is listed by its account key: the
// list shows it, the export of numbers leaves it out.
TEST_F(OrvautilCallingTest, AClientWithoutAValidNumberIsListedByItsAccountKey) {
  const Outcome r = Util("dnc add --file CLIENTS.BTR --client D000004 --reason letter");
  ASSERT_EQ(r.status, 0) << Err();
  EXPECT_EQ(r.out, "client D000004 has no valid number: listed by its account key\n");
  EXPECT_EQ(Util("dnc list --file CLIENTS.BTR").out,
            "(client)\t2026-12-22 10:00:00\tUTL\torvautil\tletter\tD000004\n");
  EXPECT_EQ(Util("dnc export --file CLIENTS.BTR OUT.TXT").out, "0 numbers written\n");
}

// A thousand clients, their numbers imported, a hundred of their numbers listed, each
// written national, with +1 or with dots: importing the same clients
// again, twice, and merging a listed client into an unlisted one leave all
// hundred on the list; the merged client's numbers are refused in the kept one.
TEST_F(OrvautilCallingTest, ImportsAndAMergeTakeNoNumberOffTheList) {
  ASSERT_EQ(Util("demo S.BTR 1000").status, 0) << Err();
  std::string csv = "Company,Phone1,Phone2,Phone3,Account\r\n", numbers, listed;
  const auto ten = [](int n, int p) {
    char out[16];
    std::snprintf(out, sizeof out, "%d55%05d", (p == 0 ? 212 : p == 1 ? 312 : 415), n);
    return std::string(out);
  };
  for (int n = 0; n < 1000; ++n) {
    csv += "Company " + std::to_string(n);
    for (int p = 0; p < 3; ++p) {
      const std::string t = ten(n, p);
      const int way = (n / 10 + p) % 3;
      csv += "," + (way == 0   ? t.substr(0, 3) + "-" + t.substr(3, 3) + "-" + t.substr(6)
                    : way == 1 ? "+1" + t
                               : t.substr(0, 3) + "." + t.substr(3, 3) + "." + t.substr(6));
    }
    char account[16];
    std::snprintf(account, sizeof account, "D%06d", n + 1);
    csv += std::string(",") + account + "\r\n";
    if (n % 10 == 3) numbers += "+1" + ten(n, (n / 10) % 3) + "\r\n";
  }
  Write("S.CSV", csv);
  Write("S.MAP", "Company = 1\nPhone1 = 2\nPhone2 = 6\nPhone3 = 10\nAccount = 95\n");
  Write("LISTED.TXT", numbers);
  ASSERT_EQ(Util("import-csv S.BTR S.CSV --map S.MAP").status, 0) << Err();
  EXPECT_EQ(Util("dnc import --file S.BTR LISTED.TXT").out, "100 numbers added, 0 not valid\n")
      << Err();
  ASSERT_EQ(Util("dnc export --file S.BTR BEFORE.TXT").out, "100 numbers written\n");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Util("import-csv S.BTR S.CSV --map S.MAP").status, 0) << Err();
  }
  // D000004 is listed by its phone 1; D000001 is not listed.
  ASSERT_EQ(Util("merge S.BTR D000001 D000004 --yes").status, 0) << Err();
  ASSERT_EQ(Util("dnc export --file S.BTR AFTER.TXT").out, "100 numbers written\n");
  EXPECT_EQ(File("AFTER.TXT"), File("BEFORE.TXT"));
}

}  // namespace
}  // namespace orv
