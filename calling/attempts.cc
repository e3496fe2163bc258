/*
 * Decides whether a client may be called at a given moment, counts the calls made, and stores what
 * their results mean for later calls. CheckAttempt weighs a record against the client's limits and
 * one number's, merging each finding into a single Wait that Refused turns into text. CountAttempt
 * and ApplyResults change that record in memory. CallingLimits ties these to storage: Check only
 * reads, while Claim and Record make their changes inside file_.Change. The free functions at the
 * end open a CallingLimits for a single call. Where a call is both counted and given results, the
 * counting comes first, because ApplyResults reads the latest attempt.
 */
#include "calling/attempts.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "calling/callinghours.h"
#include "calling/donotcall.h"
#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv::calling {
namespace {

constexpr int64_t kDaySeconds = 24 * 60 * 60;

int64_t Seconds(std::string_view stamp) { return ToEpochSeconds(StampTime(stamp)); }

// `t` rounded up to a whole minute, as a stamp: the moment a call is
// allowed again is shown, and compared, to the minute.
std::string MinuteStamp(int64_t t) { return Stamp(FromEpochSeconds((t + 59) / 60 * 60)); }

// The earliest a call is allowed by one set of limits, and why: kept as
// the latest of the waits found.
using Reason = AttemptCheck::Reason;
struct Wait {
  int64_t at = 0;  // epoch seconds; a call is allowed from here on
  bool never = false;
  std::string why;
  Reason reason = Reason::kNone;

  // A tie keeps the earlier reason, since only a strictly later moment replaces it. Once a wait is
  // permanent, timed waits no longer alter its text.
  void Until(int64_t when, std::string text, Reason r = Reason::kLimit) {
    if (!never && when > at) {
      at = when;
      why = std::move(text);
      reason = r;
    }
  }
  // The first permanent reason wins over later ones, and it replaces the text of a timed wait
  // found before it.
  void Never(std::string text, Reason r = Reason::kLimit) {
    if (!never) {
      why = std::move(text);
      reason = r;
    }
    never = true;
  }
  void Add(const Wait& other) {
    if (other.never) {
      Never(other.why, other.reason);
    } else {
      Until(other.at, other.why, other.reason);
    }
  }
};

// The counts one set of limits is held against: the client's or one
// number's.
struct Counts {
  long lifetime = 0;
  long today = 0;
  // These views point into the strings of the CallingRecord they were taken from, so that record
  // must stay alive and unchanged while the counts are in use.
  std::vector<std::string_view> recent;  // newest first
};

// The caller's text brings the opening bracket and this adds the closing one: "day limit (" with 3
// gives "day limit (3)".
std::string Limit(const char* what, int n) { return std::string(what) + std::to_string(n) + ")"; }

// Holds one set of counts against one set of limits; a limit of zero or less is switched off. The
// result starts at `now`, so a wait that has already run out leaves no trace, and `at == now`
// without `never` means the call is allowed.
Wait WaitOf(const AttemptLimits& l, const Counts& c, int64_t now, const std::string& prefix) {
  Wait w;
  w.at = now;
  if (l.lifetime > 0 && c.lifetime >= l.lifetime) {
    w.Never(prefix + Limit("lifetime limit (", l.lifetime));
    return w;
  }
  if (l.day > 0 && c.today >= l.day) {
    const DateTime d = FromEpochSeconds(now);
    // The day limit lifts at the next midnight: reached at 16:40 on December 22, it holds until
    // 00:00 on December 23.
    w.Until(ToEpochSeconds(DateTime{d.year, d.month, d.day, 0, 0, 0}) + kDaySeconds,
            prefix + Limit("day limit (", l.day));
  }
  if (l.rolling > 0 && c.recent.size() >= static_cast<size_t>(l.rolling)) {
    // The attempt that matters is the limit-th newest, because a place comes free when that one is
    // 24 hours old. With a limit of 3 and calls at 08:00, 09:00, 11:00 and 13:00, index 2 is the
    // 09:00 call, so the wait ends at 09:00 the next day.
    const int64_t oldest = Seconds(c.recent[static_cast<size_t>(l.rolling - 1)]);
    w.Until(oldest + kDaySeconds, prefix + Limit("24-hour limit (", l.rolling));
  }
  if (l.gap_minutes > 0 && !c.recent.empty()) {
    w.Until(Seconds(c.recent[0]) + int64_t{l.gap_minutes} * 60,
            prefix + "gap of " + std::to_string(l.gap_minutes) + " min");
  }
  return w;
}

// Phones are indexed from 0 but marked from '1'; a blank stands for a call on no known number.
char PhoneMark(int phone) { return phone >= 0 ? static_cast<char>('1' + phone) : ' '; }

// Picks one number's attempts out of the client's common list, where recent_phones[i] tells which
// number recent[i] went to. The order stays newest first, as WaitOf needs. When the record's day
// is not today, its day count is taken as zero and the record itself is left alone.
Counts NumberCounts(const CallingRecord& r, int phone, bool today) {
  const CallingPhone& p = r.phones[static_cast<size_t>(phone)];
  Counts c{p.lifetime_attempts, today ? p.day_attempts : 0, {}};
  for (size_t i = 0; i < r.recent.size() && i < r.recent_phones.size(); ++i) {
    if (r.recent_phones[i] == PhoneMark(phone)) c.recent.push_back(r.recent[i]);
  }
  return c;
}

AttemptCheck Refused(const Wait& w, int phone, const DateTime& now) {
  AttemptCheck c;
  c.phone = phone;
  c.reason = w.reason;
  std::string why = w.why;
  if (!why.empty()) why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
  if (w.never) {
    c.refusal = why + " -- not called again";
  } else {
    // Rounding up keeps the shown time from falling before the wait ends: 14:04:20 becomes 14:05.
    c.callable_at = MinuteStamp(w.at);
    // As the calling hours say theirs: "14:05", "Tue 09:00", "01/12 09:00".
    c.refusal = why + " -- callable " + CallableText(now, StampTime(c.callable_at));
  }
  return c;
}

// The order of strength of a call's meanings: the strongest is kept as
// the call's.
int Strength(ResultMeaning m) {
  // Meanings not named here rank 1, so that they still replace kNone when ApplyResults looks for
  // the strongest.
  switch (m) {
    case ResultMeaning::kFinal:
      return 5;
    case ResultMeaning::kDoNotCall:
      return 4;
    case ResultMeaning::kBadNumber:
      return 3;
    case ResultMeaning::kNoContact:
      return 2;
    case ResultMeaning::kNone:
      return 0;
    default:
      return 1;
  }
}

}  // namespace

DateTime StampTime(std::string_view stamp) {
  const std::string s = Trim(stamp);
  // The digit check keeps std::stoi from throwing. Text that is not a 14-digit stamp becomes the
  // epoch, which CheckAttempt sees as a wait long past; "20261222100500" reads as December 22,
  // 2026, 10:05:00.
  if (s.size() != 14 || s.find_first_not_of("0123456789") != std::string::npos) {
    return FromEpochSeconds(0);
  }
  const auto n = [&](size_t at, size_t width) { return std::stoi(s.substr(at, width)); };
  return DateTime{n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2)};
}

AttemptCheck CheckAttempt(const CallingRecord& r, const CallingSettings& s, const DateTime& now,
                          int phone) {
  const int64_t t = ToEpochSeconds(now);
  Wait client;
  client.at = t;
  if (r.final) client.Never("final result recorded", Reason::kFinal);
  bool any_bad = false, any_valid = false;
  for (const CallingPhone& p : r.phones) {
    any_bad |= p.state == NumberState::kBad;
    any_valid |= p.state == NumberState::kValid;
  }
  // A client with no number marked bad is not refused here, even when none is valid.
  if (any_bad && !any_valid) client.Never("every number marked bad", Reason::kBadNumbers);
  if (!r.next_allowed.empty())
    client.Until(Seconds(r.next_allowed), "retry delay", Reason::kRetryDelay);
  // The first eight characters of a stamp are its date. Day counts left from another date count as
  // zero.
  const bool today = r.day == Stamp(now).substr(0, 8);
  Counts mine{r.lifetime_attempts, today ? r.day_attempts : 0, {}};
  for (const std::string& stamp : r.recent) mine.recent.push_back(stamp);
  client.Add(WaitOf(s.client_limits, mine, t, ""));

  // The number: the one asked for, else the first valid one not marked
  // bad that its limits allow now, else the one allowed soonest.
  int chosen = -1;
  if (phone >= 0 && phone < kPhones) {
    const CallingPhone& p = r.phones[static_cast<size_t>(phone)];
    const std::string name = "phone " + std::to_string(phone + 1) + " ";
    chosen = phone;
    if (p.state == NumberState::kBad) {
      client.Never(name + "marked bad", Reason::kBadNumbers);
    } else if (p.state == NumberState::kValid) {
      // The number's wait is added to the client's, so both sets of limits must allow the call and
      // the later moment decides.
      client.Add(WaitOf(s.number_limits, NumberCounts(r, phone, today), t, name));
    }
  } else if (phone != kNumberNotOnFile && any_valid) {
    std::optional<Wait> best;
    for (int p = 0; p < kPhones; ++p) {
      if (r.phones[static_cast<size_t>(p)].state != NumberState::kValid) continue;
      const Wait w = WaitOf(s.number_limits, NumberCounts(r, p, today), t,
                            "phone " + std::to_string(p + 1) + " ");
      // A number that can be called later beats one that is barred for good, and an earlier moment
      // beats a later one. With phone 1 free at 15:00, phone 2 at 14:30 and phone 3 at its
      // lifetime limit, phone 2 is chosen.
      const bool sooner = !best || (best->never && !w.never) || (!w.never && w.at < best->at);
      if (sooner) {
        best = w;
        chosen = p;
      }
      if (!w.never && w.at <= t) break;
    }
    // `best` is set by now, because any_valid means that the loop met at least one valid number.
    client.Add(*best);
  }
  if (client.never || client.at > t) return Refused(client, chosen, now);
  AttemptCheck ok;
  ok.phone = chosen;
  return ok;
}

// Adds one attempt to the record without testing limits; the caller does that first where it
// matters. A phone outside the range counts for the client alone.
void CountAttempt(CallingRecord& r, const DateTime& now, int phone) {
  const std::string stamp = Stamp(now);
  const std::string today = stamp.substr(0, 8);
  // Dates written as year, month and day compare correctly as text. The client's and the numbers'
  // day counts are reset together, since they share the one `day`.
  if (r.day < today) {
    r.day = today;
    r.day_attempts = 0;
    for (CallingPhone& p : r.phones) p.day_attempts = 0;
  }
  // A station whose clock is still on the day before counts no day: the
  // counts of the record's day stay whole.
  const bool on_day = r.day == today;
  ++r.lifetime_attempts;
  r.day_attempts += on_day;
  if (phone >= 0 && phone < kPhones) {
    ++r.phones[static_cast<size_t>(phone)].lifetime_attempts;
    r.phones[static_cast<size_t>(phone)].day_attempts += on_day;
  }
  r.last_attempt = stamp;
  // The marks are brought to the length of the stamps before both get a new first entry; otherwise
  // a mark would stand beside the wrong stamp.
  r.recent_phones.resize(r.recent.size(), ' ');
  r.recent.insert(r.recent.begin(), stamp);
  r.recent_phones.insert(r.recent_phones.begin(), PhoneMark(phone < kPhones ? phone : -1));
  if (r.recent.size() > CallingRecord::kRecentAttempts) {
    r.recent.resize(CallingRecord::kRecentAttempts);
    r.recent_phones.resize(CallingRecord::kRecentAttempts);
  }
}

void ApplyResults(CallingRecord& r, const CallingSettings& s,
                  const std::vector<std::string>& results, const DateTime& now, int phone) {
  // One call can carry several results: the strongest meaning is kept, and the longest retry delay
  // among the no-contact codes is used. A final result or a bad number is marked at once, even if
  // a later call has been counted meanwhile.
  ResultMeaning strongest = ResultMeaning::kNone;
  int retry = 0;
  for (const std::string& code : results) {
    const ResultMeaning m = s.MeaningOf(code);
    if (Strength(m) > Strength(strongest)) strongest = m;
    if (m == ResultMeaning::kNoContact) retry = std::max(retry, s.RetryMinutesOf(code));
    if (m == ResultMeaning::kFinal) r.final = true;
    if (m == ResultMeaning::kBadNumber) {
      // Without a given phone, the number of the latest counted attempt is taken: mark '2' gives
      // index 1. A blank mark gives a negative index and marks nothing.
      const int called = phone >= 0                ? phone
                         : r.recent_phones.empty() ? -1
                                                   : r.recent_phones[0] - '1';
      if (called >= 0 && called < kPhones) {
        CallingPhone& p = r.phones[static_cast<size_t>(called)];
        if (p.state == NumberState::kValid) p.state = NumberState::kBad;
      }
    }
  }
  // With no retry delay the stamp is empty, which clears an earlier delay when this result belongs
  // to the latest call.
  const std::string next =
      retry > 0 ? Stamp(FromEpochSeconds(ToEpochSeconds(now) + int64_t{retry} * 60)) : "";
  if (r.last_attempt <= Stamp(now)) {
    r.last_meaning = strongest;
    r.next_allowed = next;
  } else {
    // The result of a call older than the latest one counted (another
    // station called meanwhile): it never shortens the wait the later
    // call's result set.
    r.next_allowed = std::max(r.next_allowed, next);
  }
}

int PhoneOfNumber(const CallingRecord& r, std::string_view written, std::string_view region) {
  const CallingNumber n = NormaliseNumber(written, "", region);
  for (int p = 0; p < kPhones; ++p) {
    const CallingNumber& mine = r.phones[static_cast<size_t>(p)].number;
    if (mine.Blank()) continue;
    // A number that can't be normalised is compared as it was written, apart from trailing blanks.
    if (n.valid ? mine.e164 == n.e164 : mine.written == TrimRight(written)) return p;
  }
  return -1;
}

// --- The side records, open ---------------------------------------------------

CallingLimits::CallingLimits(RecordManager& rm, const std::string& client_file_path)
    : rm_(rm), client_file_path_(client_file_path), file_(rm) {
  const CallingPaths paths = CallingPaths::Beside(client_file_path);
  settings_path_ = paths.settings;
  // The version is taken before the settings are read, so a change made in between shows up as a
  // difference at the next Reload.
  settings_version_ = VersionOfFile(settings_path_);
  settings_ = CallingSettings::Load(settings_path_, nullptr);
  if (const int st = file_.OpenOrMake(paths.side_file); st != rm::kOk) {
    open_refusal_ = "Can't call -- calling records not readable (" + std::to_string(st) + ")";
  }
}

void CallingLimits::Reload() {
  const FileVersion now = VersionOfFile(settings_path_);
  if (now == settings_version_) return;
  settings_ = CallingSettings::Load(settings_path_, nullptr);
  settings_version_ = now;
}

CallingRecord CallingLimits::Current(std::string_view client, int* status) {
  Reload();
  if (status) *status = rm::kOk;
  const std::string account = TrimRight(GetField(client, field::kAccountKey));
  std::optional<CallingRecord> existing;
  if (!account.empty() && open_refusal_.empty()) {
    int st = rm::kOk;
    existing = file_.GetFresh(account, &st);
    // A client without a side record yet is no error; the record is then built from the client
    // alone. A failed opening isn't reported through `status` either, so Check tests open_refusal_
    // first.
    if (!existing && st != rm::kKeyNotFound && status) *status = st;
  }
  return CallingRecordOfClient(client, settings_.default_region, existing ? &*existing : nullptr);
}

AttemptCheck CallingLimits::Check(std::string_view client, const DateTime& now, int phone) {
  AttemptCheck refused;
  if (!open_refusal_.empty()) {
    refused.refusal = open_refusal_;
    return refused;
  }
  int st = rm::kOk;
  const CallingRecord r = Current(client, &st);
  if (st != rm::kOk) {
    refused.refusal = "Can't call -- calling records not readable (" + std::to_string(st) + ")";
    return refused;
  }
  return CheckAttempt(r, settings_, now, phone);
}

AttemptCheck CallingLimits::Claim(std::string_view client, const DateTime& now, int phone) {
  Reload();
  const std::string account = TrimRight(GetField(client, field::kAccountKey));
  // Without an open side file or an account key there is nothing to count in, so the answer comes
  // from Check and no attempt is stored.
  if (!open_refusal_.empty() || account.empty()) return Check(client, now, phone);
  AttemptCheck check;
  // The check and the count work on the same record within one Change, unlike a Check followed by
  // a separate count. A refusal leaves the counts as they were.
  const int st = file_.Change(account, [&](CallingRecord& r) {
    r = CallingRecordOfClient(client, settings_.default_region, &r);
    check = CheckAttempt(r, settings_, now, phone);
    if (check.ok()) CountAttempt(r, now, phone == kNumberNotOnFile ? -1 : check.phone);
  });
  if (st != rm::kOk) {
    // An allowed answer is dropped when the write fails, so that no call goes ahead uncounted.
    check = AttemptCheck{};
    check.refusal = "Can't call -- calling records not written (" + std::to_string(st) + ")";
  }
  return check;
}

int CallingLimits::Record(std::string_view client, const std::vector<std::string>& results,
                          const DateTime& now, bool count_now, int phone) {
  Reload();
  const std::string account = TrimRight(GetField(client, field::kAccountKey));
  if (account.empty()) return rm::kOk;
  if (!open_refusal_.empty()) return rm::kNotOpen;
  return file_.Change(account, [&](CallingRecord& r) {
    r = CallingRecordOfClient(client, settings_.default_region, &r);
    int called = phone;
    if (count_now) {
      // When no phone is given, the call is put down to the first valid number, whatever its
      // limits say.
      for (int p = 0; p < kPhones && called < 0; ++p) {
        if (r.phones[static_cast<size_t>(p)].state == NumberState::kValid) called = p;
      }
      // Counting comes before ApplyResults, which then finds this call as the latest attempt and
      // lets its results set the meaning and the delay.
      CountAttempt(r, now, called);
    }
    ApplyResults(r, settings_, results, now, called);
  });
}

AttemptCheck AttemptRefusal(RecordManager& rm, const std::string& client_file_path,
                            std::string_view client, const DateTime& now) {
  CallingLimits limits(rm, client_file_path);
  return limits.Check(client, now);
}

AttemptCheck ClaimAttempt(RecordManager& rm, const std::string& client_file_path,
                          std::string_view client, const DateTime& now, int phone) {
  CallingLimits limits(rm, client_file_path);
  return limits.Claim(client, now, phone);
}

AttemptCheck ClaimDialledAttempt(RecordManager& rm, const std::string& client_file_path,
                                 std::string_view client, std::string_view written,
                                 const DateTime& now) {
  CallingLimits limits(rm, client_file_path);
  // A dialled number that matches none of the client's phones is still claimed, against the
  // client's limits only.
  const int phone = PhoneOfNumber(limits.Current(client), written,
                                  RegionOfClient(client, limits.settings().default_region));
  return limits.Claim(client, now, phone >= 0 ? phone : kNumberNotOnFile);
}

int RecordCallResults(RecordManager& rm, const std::string& client_file_path,
                      std::string_view client, const std::vector<std::string>& results,
                      const DateTime& now, bool count_now, int phone) {
  CallingLimits limits(rm, client_file_path);
  return limits.Record(client, results, now, count_now, phone);
}

}  // namespace orv::calling
