#pragma once
// The calling record of a client: a side record kept by account key in
// its own record file beside the client file ("X.CAL"), so that the
// client record's format stays as it is. It holds the client's three
// numbers in standard form (in full, however long), the client's time
// zone and the counters of calls made, shared by every station.
//
// 600-byte records of fixed-width text fields; key 0 the account key
// (unique), keys 1 to 3 the E.164 forms of phones 1 to 3 (duplicates), so
// a number in any written form finds its client.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calling/callingsettings.h"
#include "calling/phonenumbers.h"
#include "client/clientrecord.h"
#include "store/recordfile.h"
#include "store/recordmanager.h"

namespace orv::calling {

inline constexpr int kCallingRecordLength = 600;
inline constexpr int kPhones = 3;

// The state of one of the record's numbers.
enum class NumberState : char {
  kBlank = ' ',
  kValid = 'V',
  kInvalid = 'I',  // written, but not a valid number: flagged, kept as written
  kBad = 'B',      // a call found it wrong (result "bad number"); calling skips it
};

struct CallingPhone {
  CallingNumber number;
  NumberState state = NumberState::kBlank;
  long lifetime_attempts = 0;
  long day_attempts = 0;  // on CallingRecord::day
};

struct CallingRecord {
  std::string account;  // the client's account key (field 95), trimmed
  std::array<CallingPhone, kPhones> phones;
  std::string time_zone;  // an IANA zone name; empty when unknown
  long lifetime_attempts = 0;
  std::string day;  // YYYYMMDD of day_attempts
  long day_attempts = 0;
  std::string last_attempt;  // YYYYMMDDHHMMSS, local clock; empty when none
  std::string next_allowed;  // YYYYMMDDHHMMSS: no call before (a result's retry delay)
  // The times of the latest attempts, newest first, for the rolling
  // 24-hour count (at most kRecentAttempts kept).
  std::vector<std::string> recent;
  // For each of `recent`, the phone called ('1' to '3'; ' ' a number not
  // on file), for the counts of each number.
  std::string recent_phones;
  static constexpr int kRecentAttempts = 10;
  // What the latest call's results meant (the strongest of them: final,
  // do-not-call, bad-number, no-contact, then the others).
  ResultMeaning last_meaning = ResultMeaning::kNone;
  // A final result was recorded: the client is never called again.
  bool final = false;

  std::string ToBytes() const;
  static CallingRecord FromBytes(std::string_view bytes);
};

// The region numbers of the client record `client` are read in: its
// country field (field 92, else field 93), else `default_region`.
std::string RegionOfClient(std::string_view client, std::string_view default_region);

// The side file's definition.
FileSpec CallingFileSpec();

// The calling record of the client record `client`, its numbers
// normalised in the region of its country field (field 92, else field 93,
// else `default_region`); the counters, zone and the "bad number" marks of
// numbers still written the same are taken over from `existing`. With
// `before`, the client's values before the save that wrote `client` (as
// stored), a number whose fields and country fields that save left as
// they were, and which `existing` holds written the same, is kept without
// being parsed again.
CallingRecord CallingRecordOfClient(std::string_view client, std::string_view default_region,
                                    const CallingRecord* existing,
                                    const FieldValues* before = nullptr);

// The side file, open.
class CallingFile {
 public:
  explicit CallingFile(RecordManager& rm) : file_(rm) {}
  int OpenOrMake(const std::string& path) {
    return file_.OpenOrMake(path, CallingFileSpec()).code();
  }
  void Close() {
    if (file_.IsOpen()) file_.Close();
  }

  // The record of `account`, or nullopt when it has none (`status` gets
  // the status when not null).
  std::optional<CallingRecord> Get(std::string_view account, int* status = nullptr);
  // The same, read afresh: what another station wrote a moment ago.
  std::optional<CallingRecord> GetFresh(std::string_view account, int* status = nullptr) {
    file_.manager().EndReadSnapshot();
    return Get(account, status);
  }
  // Reads the account's record (a new one when it has none), applies
  // `change` and writes it, again from the newest copy when another
  // station wrote it meanwhile. The record as written goes to `out`.
  int Change(std::string_view account, const std::function<void(CallingRecord&)>& change,
             CallingRecord* out = nullptr);
  // Brings the record of the client record `client` up to date; returns
  // it. `written` tells whether anything changed.
  // `before` as for CallingRecordOfClient.
  int Refresh(std::string_view client, std::string_view default_region, CallingRecord* out,
              bool* written = nullptr, const FieldValues* before = nullptr);
  // The accounts whose phones include `e164`, in account order, each once.
  std::vector<std::string> FindNumber(std::string_view e164);

 private:
  int Write(const CallingRecord& record, bool exists);
  RecordFile file_;
};

}  // namespace orv::calling
