// orvautil's calling commands as an administrator runs them: the calling
// records made beside the client file, a number found however it is
// written, the do-not-call list kept and changed.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
