/*
 * Keeps a fixed-width record of calling data for a client account and converts it between bytes
 * and a CallingRecord. ToBytes and FromBytes work from the same table of spans, so a field moved
 * there moves for both. CallingRecordOfClient brings the phones in line with the client's own
 * record, keeping the call counts of numbers that did not change. CallingFile stores the result:
 * Refresh runs that function inside Change, which reads, edits, writes and tries again when
 * another writer got in between. FindNumber goes the other way, from a number to the accounts
 * holding it.
 */
#include "calling/callingrecord.h"

#include <algorithm>
#include <cstdlib>

#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv::calling {
namespace {

// The record's layout: offset and width of each field.
struct Span {
  // Counted from 0, while the key segments in CallingFileSpec count from 1.
  int offset;
  int width;
};
constexpr Span kAccount{0, 20};
// Each phone: E.164 16, extension 10, state 1, written 40, lifetime
// attempts 6, attempts that day 4, three spare; 80 in all.
constexpr int kPhoneBase = 20;
// Three phones fill bytes 20 to 259, so kZone starts at 260. The phone spans below count from the
// start of their own phone.
constexpr int kPhoneWidth = 80;
constexpr Span kE164{0, 16};
constexpr Span kExtension{16, 10};
constexpr Span kState{26, 1};
constexpr Span kWritten{27, 40};
constexpr Span kPhoneLifetime{67, 6};
constexpr Span kPhoneDay{73, 4};
constexpr Span kZone{260, 40};
constexpr Span kLifetime{300, 6};
constexpr Span kDay{306, 8};
constexpr Span kDayAttempts{314, 4};
constexpr Span kLastAttempt{318, 14};
constexpr Span kNextAllowed{332, 14};
// Ten stamps of 14 bytes end at 486, exactly where the phone marks begin.
constexpr int kRecentBase = 346;  // kRecentAttempts times 14
constexpr int kStampWidth = 14;
constexpr Span kRecentPhones{486, 10};  // kRecentAttempts phone marks
constexpr Span kLastMeaning{496, 1};    // ResultMeaning as a digit
constexpr Span kFinal{497, 1};          // "F" once a final result is recorded

constexpr std::array<int, 3> kClientPhoneFields = {field::kPhone1, field::kPhone2, field::kPhone3};

// Phones count from 0: the state of phone 1 is at 20 + 80 + 26 = 126.
Span PhoneSpan(int phone, Span s) { return {kPhoneBase + phone * kPhoneWidth + s.offset, s.width}; }

// The fitted text must be exactly s.width bytes, or replace would change the record's length and
// shift the fields after it.
void Put(std::string& bytes, Span s, std::string_view value) {
  bytes.replace(static_cast<size_t>(s.offset), static_cast<size_t>(s.width),
                FitWidth(value, s.width));
}
void PutCount(std::string& bytes, Span s, long value) { Put(bytes, s, std::to_string(value)); }
std::string Take(std::string_view bytes, Span s) {
  return TrimRight(bytes.substr(static_cast<size_t>(s.offset), static_cast<size_t>(s.width)));
}
// A blank count reads as 0, which is what atol gives for text without digits.
long TakeCount(std::string_view bytes, Span s) { return std::atol(Take(bytes, s).c_str()); }

}  // namespace

// The first country is looked up with an empty default, so an empty answer hands over to the
// second country; the caller's default counts only there.
std::string RegionOfClient(std::string_view client, std::string_view default_region) {
  const std::string region = RegionOfCountry(GetField(client, field::kCountry1), "");
  return region.empty() ? RegionOfCountry(GetField(client, field::kCountry2), default_region)
                        : region;
}

// Key 0, the account, takes no duplicates, and Change relies on that to notice two writers adding
// the same account. Key p + 1 is the number of phone p, at positions 21, 101 and 181; clients may
// share a number, and it may be changed in place.
FileSpec CallingFileSpec() {
  FileSpec s;
  s.record_length = kCallingRecordLength;
  s.page_size = 1024;
  s.keys.push_back(KeySpec{{KeySegment{1, 20, 0}}});
  for (int p = 0; p < kPhones; ++p) {
    const Span e = PhoneSpan(p, kE164);
    s.keys.push_back(
        KeySpec{{KeySegment{static_cast<uint16_t>(e.offset + 1), static_cast<uint16_t>(e.width),
                            rm::kDuplicates | rm::kModifiable}}});
  }
  return s;
}

std::string CallingRecord::ToBytes() const {
  std::string b(kCallingRecordLength, ' ');
  Put(b, kAccount, account);
  for (int p = 0; p < kPhones; ++p) {
    const CallingPhone& phone = phones[static_cast<size_t>(p)];
    Put(b, PhoneSpan(p, kE164), phone.number.e164);
    Put(b, PhoneSpan(p, kExtension), phone.number.extension);
    Put(b, PhoneSpan(p, kState), std::string(1, static_cast<char>(phone.state)));
    Put(b, PhoneSpan(p, kWritten), phone.number.written);
    PutCount(b, PhoneSpan(p, kPhoneLifetime), phone.lifetime_attempts);
    PutCount(b, PhoneSpan(p, kPhoneDay), phone.day_attempts);
  }
  Put(b, kZone, time_zone);
  PutCount(b, kLifetime, lifetime_attempts);
  Put(b, kDay, day);
  PutCount(b, kDayAttempts, day_attempts);
  Put(b, kLastAttempt, last_attempt);
  Put(b, kNextAllowed, next_allowed);
  // Stamps past kRecentAttempts are left out, as they would run into the phone marks.
  for (size_t i = 0; i < recent.size() && i < kRecentAttempts; ++i) {
    Put(b, {kRecentBase + static_cast<int>(i) * kStampWidth, kStampWidth}, recent[i]);
  }
  Put(b, kRecentPhones, recent_phones.substr(0, std::min(recent_phones.size(), recent.size())));
  Put(b, kLastMeaning, std::string(1, static_cast<char>('0' + static_cast<int>(last_meaning))));
  Put(b, kFinal, final ? "F" : "");
  return b;
}

CallingRecord CallingRecord::FromBytes(std::string_view bytes) {
  std::string b(bytes);
  // A short record is filled with blanks, so every span can be taken.
  b.resize(kCallingRecordLength, ' ');
  CallingRecord r;
  r.account = Take(b, kAccount);
  for (int p = 0; p < kPhones; ++p) {
    CallingPhone& phone = r.phones[static_cast<size_t>(p)];
    phone.number.e164 = Take(b, PhoneSpan(p, kE164));
    phone.number.extension = Take(b, PhoneSpan(p, kExtension));
    const std::string state = Take(b, PhoneSpan(p, kState));
    phone.state = state.empty() ? NumberState::kBlank : static_cast<NumberState>(state[0]);
    phone.number.written = Take(b, PhoneSpan(p, kWritten));
    // Validity is not stored but follows from the state; a number marked kBad still counts as
    // valid.
    phone.number.valid = phone.state == NumberState::kValid || phone.state == NumberState::kBad;
    phone.lifetime_attempts = TakeCount(b, PhoneSpan(p, kPhoneLifetime));
    phone.day_attempts = TakeCount(b, PhoneSpan(p, kPhoneDay));
  }
  r.time_zone = Take(b, kZone);
  r.lifetime_attempts = TakeCount(b, kLifetime);
  r.day = Take(b, kDay);
  r.day_attempts = TakeCount(b, kDayAttempts);
  r.last_attempt = Take(b, kLastAttempt);
  r.next_allowed = Take(b, kNextAllowed);
  for (int i = 0; i < kRecentAttempts; ++i) {
    std::string stamp = Take(b, {kRecentBase + i * kStampWidth, kStampWidth});
    // Blank slots are skipped, and the number of stamps found decides how many marks are read, so
    // stamps must be stored without gaps to stay paired with their marks.
    if (!stamp.empty()) r.recent.push_back(std::move(stamp));
  }
  // Read whole: a blank mark is a number not on file, not a missing one.
  r.recent_phones = b.substr(static_cast<size_t>(kRecentPhones.offset), r.recent.size());
  const std::string meaning = Take(b, kLastMeaning);
  // Anything but a known digit leaves last_meaning at its default.
  if (meaning.size() == 1 && meaning[0] >= '0' &&
      meaning[0] <= '0' + static_cast<int>(ResultMeaning::kFinal)) {
    r.last_meaning = static_cast<ResultMeaning>(meaning[0] - '0');
  }
  r.final = Take(b, kFinal) == "F";
  return r;
}

// Works on a copy of the existing record, so the zone, the client's own counts and the stamps
// carry over; only the account, the phones and their marks can change.
CallingRecord CallingRecordOfClient(std::string_view client, std::string_view default_region,
                                    const CallingRecord* existing, const FieldValues* before) {
  CallingRecord r = existing ? *existing : CallingRecord{};
  r.account = TrimRight(GetField(client, field::kAccountKey));
  const std::string region = RegionOfClient(client, default_region);
  const auto unchanged = [&](int n) { return before && (*before)[n] == GetField(client, n); };
  const bool same_region = unchanged(field::kCountry1) && unchanged(field::kCountry2);
  for (size_t p = 0; p < kPhones; ++p) {
    const int f = kClientPhoneFields[p];
    CallingPhone& phone = r.phones[p];
    const std::string written = GetField(client, f), extension = GetField(client, f + 1);
    // A phone is kept without normalising it again if its fields and both countries are as in
    // `before`, or if StillNormalised accepts it for the present region.
    if (existing && ((same_region && unchanged(f) && unchanged(f + 1) &&
                      phone.number.written == Trim(written)) ||
                     StillNormalised(phone.number, written, extension, region))) {
      continue;
    }
    CallingNumber n = NormaliseNumber(written, extension, region);
    // An equal result keeps the state and counts. The same text under another country can give
    // another e164, and is then a new number.
    const bool same = existing && phone.number.written == n.written &&
                      phone.number.e164 == n.e164 && phone.number.extension == n.extension;
    // Marks are blanked, not removed, so the others stay beside their stamps: for p = 1, "1221"
    // becomes "1  1".
    if (!same) {
      // A new number starts with no calls of its own.
      std::replace(r.recent_phones.begin(), r.recent_phones.end(), static_cast<char>('1' + p), ' ');
      phone = CallingPhone{};
      phone.number = n;
      phone.state = n.Blank() ? NumberState::kBlank
                    : n.valid ? NumberState::kValid
                              : NumberState::kInvalid;
    }
  }
  return r;
}

std::optional<CallingRecord> CallingFile::Get(std::string_view account, int* status) {
  const int st = file_.Equal(0, account).code();
  if (status) *status = st;
  if (st != rm::kOk) return std::nullopt;
  return CallingRecord::FromBytes(file_.record());
}

// An update names no account and applies to the record the file is positioned on, so Get must come
// just before it.
int CallingFile::Write(const CallingRecord& record, bool exists) {
  return (exists ? file_.Update(record.ToBytes()) : file_.Insert(record.ToBytes())).code();
}

// `change` may run up to 20 times, each time on a freshly read record, so it must not add up
// effects outside that record. An account not on file starts as an empty record and is inserted.
// `out` is filled only on success.
int CallingFile::Change(std::string_view account, const std::function<void(CallingRecord&)>& change,
                        CallingRecord* out) {
  int st = rm::kOk;
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Without this a retry could read the same old snapshot and conflict again.
    file_.manager().EndReadSnapshot();
    auto current = Get(account, &st);
    if (!current && st != rm::kKeyNotFound) return st;
    CallingRecord record = current ? *current : CallingRecord();
    record.account = std::string(account);
    const std::string before = current ? current->ToBytes() : std::string();
    change(record);
    // Nothing to write when nothing changed.
    st = current && record.ToBytes() == before ? rm::kOk : Write(record, current.has_value());
    if (st == rm::kOk && out) *out = record;
    // A duplicate key means the account was added after Get missed it; the next pass finds it and
    // updates instead.
    if (st != rm::kConflict && st != rm::kDuplicateKey) return st;
  }
  return st;
}

int CallingFile::Refresh(std::string_view client, std::string_view default_region,
                         CallingRecord* out, bool* written, const FieldValues* before) {
  const std::string account = TrimRight(GetField(client, field::kAccountKey));
  if (written) *written = false;
  if (account.empty()) return rm::kKeyNotFound;
  return Change(
      account,
      [&](CallingRecord& r) {
        const std::string bytes = r.ToBytes();
        // The function copies r before editing, so r can be both source and target.
        r = CallingRecordOfClient(client, default_region, &r, before);
        if (written) *written = r.ToBytes() != bytes;
      },
      out);
}

std::vector<std::string> CallingFile::FindNumber(std::string_view e164) {
  std::vector<std::string> accounts;
  // An empty number would match the blank phones.
  if (e164.empty()) return accounts;
  file_.manager().EndReadSnapshot();
  const FileSpec* spec = file_.Definition();
  if (!spec) return accounts;
  for (int key = 1; key <= kPhones; ++key) {
    const std::string want = FitWidth(e164, spec->keys[static_cast<size_t>(key)].Length());
    for (RecordStatus st = file_.Equal(key, e164); st.ok(); st = file_.Next(key)) {
      const CallingRecord r = CallingRecord::FromBytes(file_.record());
      // Next runs on past the last duplicate into higher numbers, so the first different one ends
      // this key.
      if (FitWidth(r.phones[static_cast<size_t>(key - 1)].number.e164, 16) != want) break;
      accounts.push_back(r.account);
    }
  }
  // An account with the number on two of its phones is found under two keys but listed once.
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  return accounts;
}

}  // namespace orv::calling
