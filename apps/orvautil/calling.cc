
/*
 * Carries out the commands that work on the client file together with the files kept beside it:
 * calling records, possible duplicates, the do-not-call list, a calendar of recalls and visits,
 * and the recycling of a call list. Apart from recycling, the handlers first resolve the client
 * file and load the calling settings beside it, then open record files through a RecordManager of
 * their own. The calling records that phones writes are what find searches, so phones has to run
 * first. Results go to standard output and settings problems to standard error, and the Command
 * tables at the end tie handlers to names, options and help.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "calling/duplicatedecisions.h"
#include "calling/duplicates.h"
#include "client/callarchive.h"
#include "client/callstats.h"
#include "client/clientrecord.h"
#include "client/config.h"
#include "contact/calllistfile.h"
#include "contact/calllistrecycle.h"
#include "exchange/csvexchange.h"
#include "exchange/icalendar.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace orv::util {
namespace {

using calling::CallingFile;
using calling::CallingPaths;
using calling::CallingRecord;
using calling::CallingSettings;
using calling::NumberState;

CallingSettings SettingsBeside(const std::string& client_file) {
  std::vector<std::string> problems;
  CallingSettings s = CallingSettings::Load(CallingPaths::Beside(client_file).settings, &problems);
  // Problems go to standard error so that they do not mix with the results a script may read, and
  // the command carries on with the settings that Load returned.
  for (const std::string& p : problems) std::fprintf(stderr, "orvautil: %s\n", p.c_str());
  return s;
}

// The client file of a command that reads it whole: FILE (else the data
// directory's) open to read, with the calling settings beside it.
struct WholeClientFile {
  std::string client_file;
  CallingSettings settings;
  RecordManager rm{Options()};
  // Built from rm, so it must stay declared after it: members are constructed in this order and
  // destroyed in reverse, which ends clients while rm still exists.
  RecordFile clients{rm};

  // kExitDone, or an exit status after the message.
  int Open(const Arguments& args) {
    // An empty name stands for no FILE given. Callers must return a status other than kExitDone at
    // once, because clients is not open then.
    const auto named = ClientFileOf(args.positional.empty() ? "" : args.positional[0]);
    if (!named) return kExitFailed;
    client_file = *named;
    settings = SettingsBeside(client_file);
    const int st = clients.Open(client_file, OpenMode::kReadOnly).code();
    if (st != rm::kOk) return Fail("cannot open " + client_file + ": status " + std::to_string(st));
    return kExitDone;
  }
};

// phones [FILE]: the calling record of every client brought up to date.
int CmdPhones(const Arguments& args) {
  WholeClientFile whole;
  int st = whole.Open(args);
  if (st != kExitDone) return st;
  const WholeClientFile& w = whole;
  const CallingSettings& settings = whole.settings;
  RecordManager& rm = whole.rm;
  RecordFile& clients = whole.clients;
  CallingFile side(rm);
  const std::string side_path = CallingPaths::Beside(w.client_file).side_file;
  st = side.OpenOrMake(side_path);
  if (st != rm::kOk) return Fail("cannot open " + side_path + ": status " + std::to_string(st));
  long count = 0, numbers = 0, invalid = 0, changed = 0;
  // st belongs to the loop, so the result of Refresh goes into put instead. After the loop
  // kEndOfFile means that the whole file was read; another status is a read error.
  for (st = clients.First(1).code(); st == rm::kOk; st = clients.Next(1).code()) {
    const std::string client = clients.record();
    CallingRecord r;
    bool written = false;
    const int put = side.Refresh(client, settings.default_region, &r, &written);
    if (put == rm::kKeyNotFound) continue;  // no account key: nothing to keep it by
    if (put != rm::kOk)
      return Fail("cannot write " + side_path + ": status " + std::to_string(put));
    ++count;
    // Adds 1 when Refresh reports that it wrote the record, so the last figure of the summary can
    // be far below the number of clients.
    changed += written;
    for (size_t p = 0; p < r.phones.size(); ++p) {
      // Blank phones are left out of the figures. An invalid one counts both as a number and as
      // invalid, and is listed by its position from 1, so r.phones[0] prints as phone 1.
      if (r.phones[p].state == NumberState::kBlank) continue;
      ++numbers;
      if (r.phones[p].state != NumberState::kInvalid) continue;
      ++invalid;
      std::printf("%s\tphone %zu\t%s\tnot a valid number\n", r.account.c_str(), p + 1,
                  r.phones[p].number.written.c_str());
    }
  }
  if (st != rm::kEndOfFile)
    return Fail("reading " + w.client_file + ": status " + std::to_string(st));
  std::printf("%ld clients, %ld numbers, %ld not valid, %ld records written\n", count, numbers,
              invalid, changed);
  return 0;
}

// find [FILE] --phone NUMBER: the clients with that number in any form.
int CmdFind(const Arguments& args) {
  // The search cannot do without --phone although it is declared as an option, so its absence is
  // caught here, before a file is touched.
  auto it = args.options.find("--phone");
  if (it == args.options.end()) return BadValue("find needs --phone NUMBER");
  const auto client_file = ClientFileOf(args.positional.empty() ? "" : args.positional[0]);
  if (!client_file) return kExitFailed;
  // Holds a reference into client_file, which must therefore stay alive and unchanged for the rest
  // of the function.
  const struct { const std::string& client_file; } w{*client_file};
  const RecordManager::Options options = Options();
  const CallingSettings settings = SettingsBeside(w.client_file);
  // No client is known yet, so a number typed without a country code is read in the default region
  // of the settings. The search then goes by the E.164 form, where the typed punctuation no longer
  // matters.
  const calling::CallingNumber number =
      calling::NormaliseNumber(it->second, "", settings.default_region);
  if (!number.valid) return Fail(it->second + " is not a valid telephone number");
  RecordManager rm(options);
  CallingFile side(rm);
  const std::string side_path = CallingPaths::Beside(w.client_file).side_file;
  // Tested before OpenOrMake, which would otherwise make an empty side file and lead to the answer
  // that no client has the number.
  if (!RecordFileExists(rm, side_path)) {
    return Fail("no calling records beside " + w.client_file + " (orvautil phones makes them)");
  }
  int st = side.OpenOrMake(side_path);
  if (st != rm::kOk) return Fail("cannot open " + side_path + ": status " + std::to_string(st));
  RecordFile clients(rm);
  st = clients.Open(w.client_file, OpenMode::kReadOnly).code();
  if (st != rm::kOk) return Fail("cannot open " + w.client_file + ": status " + std::to_string(st));
  const auto accounts = side.FindNumber(number.e164);
  for (const std::string& account : accounts) {
    std::string name;
    // An account in the side file may have no record in the client file any more; it is still
    // listed, with an empty name.
    if (clients.Equal(1, account).ok()) name = TrimRight(GetField(clients.record(), field::kName));
    std::printf("%s\t%s\t%s\n", account.c_str(), number.e164.c_str(), name.c_str());
  }
  if (accounts.empty()) {
    std::printf("no client has %s\n", number.e164.c_str());
    // A number that no client has gets its own exit status, so a script can tell this answer from
    // a failure such as a file that does not open.
    return kExitRefusals;
  }
  return 0;
}

// duplicates [FILE] [--csv OUT]: the pairs of clients that may be one
// client entered twice, best first, with the reasons.
int CmdDuplicates(const Arguments& args) {
  WholeClientFile whole;
  int st = whole.Open(args);
  if (st != kExitDone) return st;
  const WholeClientFile& w = whole;
  const CallingSettings& settings = whole.settings;
  RecordFile& clients = whole.clients;
  calling::DuplicateFinder finder(settings.default_region);
  for (st = clients.First(1).code(); st == rm::kOk; st = clients.Next(1).code()) {
    const std::string client = clients.record();
    // Pairs are named by account key, so a client without one could be neither reported nor
    // matched with an earlier decision.
    if (TrimRight(GetField(client, field::kAccountKey)).empty()) continue;
    finder.Add(client);
  }
  // Pairs is asked for after this check, since a file read in part would give a list that looks
  // complete but lacks pairs.
  if (st != rm::kEndOfFile)
    return Fail("reading " + w.client_file + ": status " + std::to_string(st));
  // A pair a person has decided (merged, or not one client) is not
  // proposed again.
  std::set<std::pair<std::string, std::string>> decided;
  // When the decisions cannot be read the command stops, as going on would propose pairs that a
  // person has already settled.
  if (const int read = calling::ReadDecidedPairs(whole.rm, w.client_file, &decided);
      read != rm::kOk) {
    return Fail("cannot read " + calling::DuplicateDecisionsPath(w.client_file) + ": status " +
                std::to_string(read));
  }
  const std::vector<calling::DuplicatePair> pairs =
      calling::WithoutDecided(finder.Pairs(), decided);
  const auto reasons = [](const calling::DuplicatePair& p) { return calling::ReasonsText(p); };
  const std::string csv = args.Option("--csv");
  if (!csv.empty()) {
    // With --csv the pairs go to the file below this heading row, and standard output gets just
    // the closing count.
    std::string bytes = CsvRow({"first", "second", "score", "reasons"}, ',');
    for (const calling::DuplicatePair& p : pairs)
      bytes += CsvRow({p.first, p.second, std::to_string(p.score), reasons(p)}, ',');
    if (!WriteFileBytes(csv,
                        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())))
      return Fail("cannot write " + csv + ": " + LastWriteError());
  } else {
    for (const calling::DuplicatePair& p : pairs)
      std::printf("%s\t%s\t%d\t%s\n", p.first.c_str(), p.second.c_str(), p.score,
                  reasons(p).c_str());
  }
  std::printf("%zu possible duplicate pairs\n", pairs.size());
  return 0;
}

// calendar FROM TO [FILE] [--out OUT] [--salesperson S]: the recalls and
// meetings of the days as an iCalendar file.
int CmdCalendar(const Arguments& args) {
  CalendarRange range;
  if (const int st = DateRangeArguments(args, &range.from, &range.to); st != kExitDone) return st;
  range.initials = args.Option("--salesperson");
  // FROM and TO take the first two places, so FILE is the third argument here and not the first as
  // in phones.
  const auto named = ClientFileOf(args.positional.size() > 2 ? args.positional[2] : "");
  if (!named) return kExitFailed;
  const std::string& client_file = *named;
  const CallingSettings settings = SettingsBeside(client_file);
  // Gathers the codes that mean a meeting into one string of digits: if codes 3 and 7 have that
  // meaning, meeting_results becomes "37". Adding to '0' gives a digit for codes up to 9.
  for (int code = 1; code <= calling::kResultCodes; ++code) {
    if (settings.MeaningOf(std::to_string(code)) == calling::ResultMeaning::kMeeting)
      range.meeting_results += static_cast<char>('0' + code);
  }
  RecordManager rm(Options());
  RecordFile clients(rm);
  int st = clients.Open(client_file, OpenMode::kReadOnly).code();
  if (st != rm::kOk) return Fail("cannot open " + client_file + ": " + StatusText(rm, st));
  // The file is written as the events are found, one at a time, so any
  // number of them takes no more memory than one: to OUT (named only once
  // complete), else to standard output.
  const std::string out = args.Option("--out");
  OutputFile file;
  // Opened before a client is read, so that a path that cannot be written ends the command at
  // once.
  if (!out.empty() && !file.Open(out)) return CannotWrite(out);
  bool unmade = false;  // libical made no text for a piece
  const auto write = [&](const std::string& text) {
    // Sets unmade and returns false in one step. The flag lets the end of the function tell a
    // piece that has no text from a write that failed.
    if (text.empty()) return !(unmade = true);
    if (out.empty()) return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return file.Write(text);
  };
  // Taken once, before the first event, so that all events of one export carry the same stamp.
  const int64_t stamp = LocalToUtcSeconds(MakeClockFromEnvironment()->Now());
  long long events = 0;
  // Once written is false it stays false: put returns at once and the reading loop ends, so no
  // event follows a piece that was lost.
  bool written = write(CalendarBegin());
  // A visit logged in the archive and still in the client's history is
  // one visit: the UIDs of the history's visits are kept.
  std::set<std::string> visits;
  const auto put = [&](const std::optional<CalendarEvent>& e, bool from_history) {
    if (!e || !written) return;
    // Visits from a history have their UIDs remembered, and a visit from the archive with a
    // remembered UID is dropped. The histories must therefore be gone through before the archive.
    // Recalls pass without this test.
    if (e->kind == CalendarEventKind::kVisit) {
      if (from_history) {
        visits.insert(e->uid);
      } else if (visits.contains(e->uid)) {
        return;
      }
    }
    written = write(CalendarEventText(*e, stamp));
    ++events;
  };
  for (st = clients.First(1).code(); st == rm::kOk && written; st = clients.Next(1).code()) {
    const std::string& client = clients.record();
    put(RecallEvent(client, range), true);
    for (int n = 1; n <= HistoryCountValue(client) && n <= kHistoryLines; ++n) {
      const auto call =
          CallOfHistoryLine(client, GetField(client, kFirstHistoryField + n - 1), "", 'H');
      if (call) put(VisitEvent(client, *call, range), true);
    }
  }
  // If a failed write ended the loop, st may still be kOk; testing written first keeps that from
  // being reported as a read error.
  if (written && st != rm::kEndOfFile) {
    return Fail("reading " + client_file + ": " + StatusText(rm, st));
  }
  // Visits older than the ten calls a history keeps are in the archive.
  const std::string archive = CallArchivePath(client_file);
  // A missing archive is no error; the calendar then holds what the histories gave.
  if (written && RecordFileExists(rm, archive)) {
    std::vector<ArchivedCall> calls;
    st = ReadArchivedCalls(rm, archive, StatsFilter{range.from, range.to, range.initials}, &calls);
    if (st != rm::kOk) return Fail("cannot read " + archive + ": " + StatusText(rm, st));
    for (const ArchivedCall& call : calls) {
      // The filter above narrows by days and initials but not by call type, so the personal visits
      // are picked out here.
      if (call.call_type != 'L') continue;
      const bool there = clients.Equal(1, call.account).ok();
      // A call whose client is no longer in the file is still passed on, with an empty string in
      // place of the client record.
      put(VisitEvent(there ? clients.record() : std::string(), call, range), false);
    }
  }
  written = written && write(CalendarEnd());
  // Tested ahead of the write errors because a piece without text leaves written false too, and
  // would otherwise be reported as a failed write.
  if (unmade) return Fail("the calendar could not be made (libical)");
  // Without --out the command ends here and prints no count, since standard output holds the
  // calendar itself.
  if (out.empty()) return written ? kExitDone : Fail("the calendar could not be written");
  // Finish is reached when every piece was written, so a calendar that broke off does not take the
  // name OUT.
  if (!written || !file.Finish()) return CannotWrite(out);
  std::printf("%lld events written to %s\n", events, out.c_str());
  return kExitDone;
}

// The initials of the data directory's station (control file line 3),
// "UTL" where there is none.
std::string StationInitials() {
  if (!FileExists(std::string(kControlFileName))) return "UTL";
  const auto control =
      ControlFile::Load(std::string(kControlFileName), ControlFile::Reading::kWhole);
  // A control file that does not load and a line of blanks both end up as an empty string here,
  // and so give "UTL" like a missing file.
  const std::string initials = control ? TrimRight(control->Line(kControlInitials)) : "";
  return initials.empty() ? "UTL" : initials;
}

std::string ShownStamp(const std::string& s) {
  // A stamp runs from the year to the second in 14 characters: "20240131093000" is shown as
  // "2024-01-31 09:30:00". Text of another length is shown as it stands.
  if (s.size() != 14) return s;
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(8, 2) + ":" +
         s.substr(10, 2) + ":" + s.substr(12, 2);
}

// dnc add|remove|list|import|export [--file FILE] ...
int CmdDnc(const Arguments& args) {
  // The first argument picks the action and the others belong to it. Every action's branch below
  // ends in a return, so a word that gets past them all is unknown.
  const std::string what = args.positional[0];
  const auto client_file = ClientFileOf(args.Option("--file"));
  if (!client_file) return kExitFailed;
  const struct {
    const std::string& client_file;
    std::vector<std::string> rest;
  } w{*client_file, std::vector<std::string>(args.positional.begin() + 1, args.positional.end())};
  const RecordManager::Options options = Options();
  const CallingSettings settings = SettingsBeside(w.client_file);
  const CallingPaths paths = CallingPaths::Beside(w.client_file);
  RecordManager rm(options);
  calling::DoNotCallList list(rm);
  // Runs for every action, so list and export work on an empty list where there was none before,
  // instead of failing.
  int st = list.OpenOrMake(paths.do_not_call);
  if (st != rm::kOk)
    return Fail("cannot open " + paths.do_not_call + ": status " + std::to_string(st));
  auto clock = MakeClockFromEnvironment();
  const std::string initials = StationInitials();
  long valid = 0;  // numbers that were valid, listed now or before
  // Adds the numbers `written`; counts the new ones.
  const auto add = [&](const std::vector<std::string>& written, const std::string& region,
                       const std::string& account, const std::string& source, long* added,
                       long* refused) {
    // Blank texts are skipped without a word, as unused phone fields of a client and empty lines
    // of an import arrive here too. Other text that is no valid number is reported, counted in
    // refused and passed over. The result is false just when the list cannot be written.
    for (const std::string& text : written) {
      const calling::CallingNumber n = calling::NormaliseNumber(text, "", region);
      if (!n.valid) {
        if (!TrimRight(text).empty()) {
          std::fprintf(stderr, "orvautil: %s is not a valid telephone number; not added\n",
                       text.c_str());
          ++*refused;
        }
        continue;
      }
      // Counted before Add, so numbers listed earlier are included: of two valid numbers with one
      // already on the list, valid rises by 2 and added by 1.
      ++valid;
      calling::DoNotCallEntry e{n.e164,   account, calling::Stamp(clock->Now()),
                                initials, source,  args.Option("--reason")};
      bool now = false;
      if (list.Add(e, &now) != rm::kOk) return false;
      *added += now;
    }
    return true;
  };
  long added = 0, refused = 0;
  if (what == "add") {
    std::vector<std::string> numbers = w.rest;
    std::string account = args.Option("--client");
    std::string region = settings.default_region;
    if (!account.empty()) {
      RecordFile clients(rm);
      // The client is looked up before a number is added, so a mistyped account key leaves the
      // list as it was.
      if (!clients.Open(w.client_file, OpenMode::kReadOnly).ok() ||
          !clients.Equal(1, account).ok()) {
        return Fail("no client with account key " + account + " in " + w.client_file);
      }
      for (int f : {field::kPhone1, field::kPhone2, field::kPhone3}) {
        numbers.push_back(TrimRight(GetField(clients.record(), f)));
      }
      // The client's region replaces the default, so its phones are read in its own country.
      // Numbers typed along with --client are read in that region as well.
      region = calling::RegionOfClient(clients.record(), settings.default_region);
    }
    // With --client the three phone fields have been appended, blank or not, so this stops a
    // command that has neither numbers nor a client.
    if (numbers.empty()) return Fail("dnc add takes NUMBER ... or --client ACCOUNTKEY");
    const std::string source =
        args.Option("--source").empty() ? "orvautil" : args.Option("--source");
    if (!add(numbers, region, account, source, &added, &refused)) {
      return Fail("cannot write " + paths.do_not_call);
    }
    // A client without a valid number is listed by its account key.
    if (!account.empty() && valid == 0) {
      bool now = false;
      st = list.AddClient(
          {"", account, calling::Stamp(clock->Now()), initials, source, args.Option("--reason")},
          &now);
      if (st != rm::kOk) return Fail("cannot write " + paths.do_not_call);
      std::printf("client %s has no valid number: listed by its account key\n", account.c_str());
      return 0;
    }
    std::printf("%ld numbers added\n", added);
    // The valid numbers have been added even when the status is 1; it tells a script that others
    // were refused, and those were named on standard error.
    return refused > 0 ? 1 : 0;
  }
  if (what == "remove") {
    // The reason is trimmed before the test, so one made of blanks counts as missing.
    if (w.rest.size() != 1 || TrimRight(args.Option("--reason")).empty()) {
      return Fail("dnc remove takes NUMBER --reason TEXT (a removal needs a reason)");
    }
    const calling::CallingNumber n =
        calling::NormaliseNumber(w.rest[0], "", settings.default_region);
    if (!n.valid) return Fail(w.rest[0] + " is not a valid telephone number");
    st = list.Remove(n.e164, args.Option("--reason"), initials, clock->Now());
    if (st == rm::kKeyNotFound) return Fail(n.e164 + " is not on the do-not-call list");
    if (st != rm::kOk) return Fail("cannot remove " + n.e164 + ": status " + std::to_string(st));
    std::printf("%s removed\n", n.e164.c_str());
    return 0;
  }
  if (what == "list") {
    for (const auto& e : list.All()) {
      // An entry made for a client by its account key has no number to show, so the first column
      // holds a marker and the key stands in the last.
      const std::string what = calling::IsClientEntry(e) ? "(client)" : e.e164;
      std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", what.c_str(), ShownStamp(e.added).c_str(),
                  e.initials.c_str(), e.source.c_str(), e.reason.c_str(), e.account.c_str());
    }
    return 0;
  }
  if (what == "import") {
    if (w.rest.size() != 1) return Fail("dnc import takes one FILE of numbers, one a line");
    const auto lines = ReadTextLines(w.rest[0]);
    if (!lines) return Fail("cannot read " + w.rest[0]);
    // The default source keeps the file's name without its folder: importing "lists/national.txt"
    // gives "import national.txt".
    const std::string source =
        args.Option("--source").empty()
            ? "import " + std::filesystem::path(w.rest[0]).filename().string()
            : args.Option("--source");
    if (!add(*lines, settings.default_region, "", source, &added, &refused))
      return Fail("cannot write " + paths.do_not_call);
    // Unlike add, an import ends with status 0 even if lines were refused; the second figure is
    // what tells the user about them.
    std::printf("%ld numbers added, %ld not valid\n", added, refused);
    return 0;
  }
  if (what == "export") {
    if (w.rest.size() != 1) return Fail("dnc export takes one OUT file");
    std::vector<std::string> lines;
    for (const auto& e : list.All()) {
      // The file takes one number a line, so entries that stand for a client are left out and the
      // count printed below does not include them.
      if (!calling::IsClientEntry(e)) lines.push_back(e.e164);
    }
    if (!WriteTextLines(w.rest[0], lines)) return Fail("cannot write " + w.rest[0]);
    std::printf("%zu numbers written\n", lines.size());
    return 0;
  }
  return BadValue("dnc takes add, remove, list, import or export, not " + what);
}

// recycle LIST [--dry-run]: the entries of call list LIST of the data
// directory that is the current directory that go back to calling now.
int CmdRecycle(const Arguments& args) {
  const std::string name = args.positional[0];
  // The name goes into a path further down, so it must be a plain file name, and kNoCallList is
  // turned away along with names that are too long.
  if (name.empty() || name.size() > 8 || !IsPlainFileName(name) || name == kNoCallList) {
    return BadValue("LIST is a call list's name, at most 8 characters, not " + args.positional[0]);
  }
  const DeviceSettings devices = DeviceSettings::Load();
  const auto files = FilesTable::Load(std::string(kFilesTableName), devices);
  const auto paths = DataDirectoryFiles();
  if (!files || !paths) {
    return Fail("no data directory here (ORVAFILE.DAT and ORVACNTR.DAT)");
  }
  const std::string directory = files->Directory(FilesTable::kCallLists);
  const std::string list_path = CallListPath(directory, name);
  // Tested apart from loading, so that a list that does not exist and one that cannot be read get
  // different messages.
  if (!FileExists(list_path)) return Fail("no call list " + name + " (" + list_path + ")");
  CallList list;
  if (!LoadCallList(directory, name, list)) return Fail("cannot read " + list_path);
  auto clock = MakeClockFromEnvironment();
  RecordManager rm(Options());
  std::vector<std::string> problems;
  // Planning and changing are two steps: this finds the entries, ApplyRecycle puts them back in
  // the list in memory, and SaveCallList writes it. A dry run ends between the first two, after
  // the same lines have been printed.
  const std::vector<RecycledEntry> plan =
      PlanRecycle(rm, paths->first, list, clock->Now(), &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "orvautil: %s\n", p.c_str());
  for (const RecycledEntry& e : plan) {
    PrintForUser(std::to_string(e.entry) + "\t" + e.account + "\t" + ForUser(e.name, false) + "\n");
  }
  std::printf("%zu %s back on %s\n", plan.size(), plan.size() == 1 ? "client" : "clients",
              name.c_str());
  if (args.options.contains("--dry-run")) {
    std::printf("dry run: %s not written\n", name.c_str());
    return kExitDone;
  }
  ApplyRecycle(list, plan);
  // An empty plan leaves the list's file untouched, and the command still succeeds.
  if (!plan.empty() && !SaveCallList(directory, list)) return CannotWrite(list_path);
  return kExitDone;
}

}  // namespace

// CmdRecycle reads LIST from positional[0] without a check, so LIST has to stay a required
// argument.
const Command kRecycleCommand = {
    .name = "recycle",
    .arguments = "LIST",
    .options = {{"--dry-run", "", "show what would go back, writing nothing"}},
    .help =
        "put clients that may be called back on LIST\n"
        "\n"
        "An entry called without reaching the client (a no-contact result, RESULT.n= in "
        "CALLING.DAT) or skipped for its call limits goes back to calling when its retry "
        "delay has run out and its limits (LIMIT.* in CALLING.DAT) allow a call now; "
        "never a client on the do-not-call list, one with a final result or one whose "
        "every number is marked bad. Prints each entry put back (position, account key, "
        "name). --dry-run prints the same and writes nothing. Works in the data directory "
        "that is the current directory; a station that has LIST active saves its own copy "
        "over it.",
    .run = CmdRecycle,
};

const Command kPhonesCommand = {
    .name = "phones",
    .arguments = "[FILE]",
    .help =
        "bring the calling records (FILE.CAL) up to date\n"
        "\n"
        "Every client's three phones in E.164, read in the client's country (field 92, "
        "else 93) or in COUNTRY= of CALLING.DAT beside the client file (default US); "
        "numbers that are not valid are listed and kept as written. Without FILE, the "
        "client file of the data directory that is the current directory.",
    .run = CmdPhones,
};

// The synopsis shows --phone without brackets, though it stands among the options, because CmdFind
// refuses to run without it.
const Command kFindCommand = {
    .name = "find",
    .arguments = "[FILE]",
    .options = {{"--phone", "NUMBER", "the number, written in any way"}},
    .synopsis = "[FILE] --phone NUMBER",
    .help =
        "the clients with a number, in any written form\n"
        "\n"
        "\"+1 212 555 0123\", \"011 1 212...\", \"00...\", dots, dashes and \"x12\" "
        "extensions all find the same client, through the calling records that phones "
        "keeps. Exit status 3 when no client has the number.",
    .run = CmdFind,
};

// CmdCalendar relies on the steady UIDs described here as well: they are how it knows an archive
// visit that a history has already given.
const Command kCalendarCommand = {
    .name = "calendar",
    .arguments = "FROM TO [FILE]",
    .options = {{"--out", "OUT",
                 "write the calendar to OUT (an .ics file) instead of standard "
                 "output"},
                {"--salesperson", "INITIALS", "only the events of calls these initials made"}},
    .help =
        "call-backs and meetings as an iCalendar file\n"
        "\n"
        "Every client whose recall date falls from FROM to TO (YYYY-MM-DD or MM/DD/YY, "
        "both days included) is an event: \"Call back\", or \"Meeting\" when the call that "
        "set the recall arranged an appointment (follow-up A, or a result code that "
        "CALLING.DAT gives the meaning meeting). A recall with a time lasts 15 minutes (a "
        "meeting an hour); one without a time is an all-day event. Every personal visit "
        "(call type L) of those days, in the clients' histories and in the call archive "
        "beside the client file, is a \"Visit\" at its time and for its length. Each event "
        "names the client, the contact, the phones and the call with its notes (comment and "
        "the memo pages it names); times are the station's local times, written in UTC. An "
        "event's UID stays the same from one export to the next, so a calendar program that "
        "reads the file again updates its events instead of adding them twice. --out "
        "writes the file under its name only once it is complete. Without FILE, the client "
        "file of the data directory that is the current directory.",
    .run = CmdCalendar,
};

// Decided pairs are taken out before the output is made, so the closing count leaves them out too.
const Command kDuplicatesCommand = {
    .name = "duplicates",
    .arguments = "[FILE]",
    .options = {{"--csv", "OUT", "write the pairs to the CSV file OUT instead"}},
    .help =
        "clients that may be one client entered twice\n"
        "\n"
        "Pairs of account keys with a score (60 to 100) and the reasons: a phone in any "
        "written form (E.164), the company and the contact compared without case, "
        "punctuation or the legal form (Inc., GmbH, Ltd, Co.), first names in their usual "
        "variants (Tom, Thomas) and small typos, the zip code with the street. Only clients "
        "sharing a phone, a zip and house number, a company or a contact are compared. "
        "A pair that was merged, or that a person marked as not one client, is not listed "
        "again (FILE's name with .DUP keeps those decisions). "
        "Without FILE, the client file of the data directory that is the current directory.",
    .run = CmdDuplicates,
};

// One set of options serves all the actions: --client is read by add alone, --source by add and
// import, and --reason may be left out except for remove. Import and export take their file as the
// argument after ACTION, while --file names the client file.
const Command kDncCommand = {
    .name = "dnc",
    .arguments = "ACTION [NUMBER]...",
    .options = {{"--file", "FILE", "the client file the list is beside"},
                {"--reason", "R", "why the number is added or removed"},
                {"--source", "S", "where the entry comes from (default orvautil)"},
                {"--client", "ACCOUNTKEY", "add every number of that client"}},
    .synopsis =
        "add (NUMBER ... | --client ACCOUNTKEY) [--reason R] [--source S] [--file FILE]\n"
        "remove NUMBER --reason R [--file FILE]\n"
        "list | import NUMBERS | export OUT [--file FILE]",
    .help =
        "the do-not-call list beside the client file\n"
        "\n"
        "The list is DONOTCAL.BTR beside the client file. add lists numbers; a number listed "
        "already keeps its entry; a client (--client) with no valid number is listed by its "
        "account key, shown as (client) by list and left out by export. remove needs a "
        "reason and is logged in DONOTCAL.LOG. import reads a national list file, "
        "numbers one a line; export writes the listed numbers one a line. The "
        "autodialer refuses a listed number at the moment of dialling.",
    .run = CmdDnc,
};

}  // namespace orv::util
