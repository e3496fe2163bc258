#pragma once
// The do-not-call list: DONOTCAL.BTR beside the client file, one record
// per number in standard form (E.164), shared by every station on both
// stores. A number is taken off only by Remove, which needs a reason and
// is logged (DONOTCAL.LOG, one line each); adding a number already there
// keeps the entry it has, so no import, result or recycle ever takes one
// off.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv::calling {

inline constexpr int kDoNotCallRecordLength = 200;

struct DoNotCallEntry {
  std::string e164;
  std::string account;   // the client it was added for; empty for a number alone
  std::string added;     // YYYYMMDDHHMMSS, the station's clock
  std::string initials;  // of the station that added it
  std::string source;    // "orvautil", "import NAME", "result 07", ...
  std::string reason;

  std::string ToBytes() const;
  static DoNotCallEntry FromBytes(std::string_view bytes);
};

FileSpec DoNotCallSpec();

// Whether `entry` lists a client as a whole (AddClient) rather than a
// number: its number field holds "#" and the client's own key, which no
// number in standard form begins with, so it is never exported or dialled.
bool IsClientEntry(const DoNotCallEntry& entry);

// YYYYMMDDHHMMSS of `t`.
std::string Stamp(const DateTime& t);

class DoNotCallList {
 public:
  explicit DoNotCallList(RecordManager& rm) : file_(rm) {}
  // Opens the list at `path` (made when missing); its removal log is
  // `path` with ".LOG".
  int OpenOrMake(const std::string& path);
  void Close() {
    if (file_.IsOpen()) file_.Close();
  }

  // The entry of `e164`, read afresh (what another station added a moment
  // ago included); nullopt when it is not listed.
  std::optional<DoNotCallEntry> Find(std::string_view e164);
  // The first entry added for the client `account` as a whole (`orvautil
  // dnc add --client`, a do-not-call result): such a client stays listed
  // whatever numbers it has later. Read afresh.
  std::optional<DoNotCallEntry> FindAccount(std::string_view account);
  // Adds `entry`; kOk also when the number was listed already (the entry
  // there stays), `added_now` telling which.
  int Add(const DoNotCallEntry& entry, bool* added_now = nullptr);
  // Lists the client `entry.account` as a whole, for a client with no
  // valid number to list it by: an entry filed under the client's own key
  // (IsClientEntry) instead of a number. kOk also when the client is
  // listed already, by a number or as a whole (nothing is added then).
  int AddClient(DoNotCallEntry entry, bool* added_now = nullptr);
  // Takes `e164` off the list and logs it with `reason`, `initials` and
  // the time `when`. kKeyNotFound when it is not listed; a removal without
  // a reason is refused (kBadOperation).
  int Remove(std::string_view e164, std::string_view reason, std::string_view initials,
             const DateTime& when);
  // Gives every entry added for the client `from` to the client `to`
  // instead (a merge keeps the mark on the client that stays); the numbers
  // of the entries moved go to `moved`. Nothing is taken off the list.
  int Reassign(std::string_view from, std::string_view to, std::vector<std::string>* moved);
  // Gives the entries of `numbers` to the client `to` (a merge undone).
  int ReassignNumbers(const std::vector<std::string>& numbers, std::string_view to);
  // Every entry in number order.
  std::vector<DoNotCallEntry> All();

 private:
  RecordFile file_;
  std::string log_path_;
};

}  // namespace orv::calling
