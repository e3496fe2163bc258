// The client file itself: create, stat, walk, get, set and demo.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "apps/orvautil/command.h"
#include "apps/orvautil/families.h"
#include "apps/orvautil/shared.h"
#include "client/clientfile.h"
#include "client/clientrecord.h"
#include "client/historyundo.h"
#include "formats/text.h"
#include "platform/clock.h"
#include "store/recordmanager.h"

namespace orv::util {
namespace {

// Runs the commands that work on the client file itself: making it, describing it, listing it in
// key order, showing or changing one client, and listing or undoing a client's changes. stat and
// walk read through a bare RecordFile, while get, set and the undo go through ClientFile. For set
// and the undo a ClientHistory is attached to the ClientFile before it is opened, so that what
// they change is recorded. Arguments are checked before the file they concern is opened, and a
// ProgramEnd thrown by the client code becomes a failing exit status.
int CmdCreate(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  RecordManager rm(Options());
  const int st = CreateClientFile(rm, a[0]);
  if (st != rm::kOk) return Fail("cannot create " + a[0] + ": " + StatusText(rm, st));
  return 0;
}

// Stat fills d with a binary description: 16 bytes about the file, then one 16-byte entry for each
// key segment. The fields are picked out by their byte offsets.
int CmdStat(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  RecordManager rm(Options());
  RecordFile f(rm);
  RecordStatus st = f.Open(a[0], OpenMode::kReadOnly);
  if (!st.ok()) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st.code()));
  std::string d;
  if (!(st = f.Stat(&d)).ok()) return Fail("stat failed: " + StatusText(rm, st.code()));
  // Reads a 16-bit number stored low byte first: the bytes B2 09 give 0x09B2, which is 2482. The
  // casts to uint8_t keep a byte of 80 or above from turning negative and spoiling the high half.
  auto word = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1])
                                                                   << 8);
  };
  // The record count takes 32 bits in two words, the low one first: 0x86A0 followed by 1 is
  // 0x186A0, or 100000 records.
  const unsigned long long count = word(6) | static_cast<unsigned long long>(word(8)) << 16;
  std::printf("File: %s\nRecord length: %u\nPage size: %u\nKeys: %u\nRecords: %llu\n", a[0].c_str(),
              word(0), word(2), word(4), count);
  // The first segment entry follows the 16 bytes about the file. From here on, at runs through all
  // keys and is not reset between them.
  size_t at = 16;
  const unsigned keys = word(4);
  for (unsigned k = 0; k < keys; ++k) {
    std::printf("Key %u", k);
    // A key beyond the known letters is still shown, by its number alone.
    if (k < kKeyLetters.size()) std::printf(" (%c)", kKeyLetters[k]);
    std::printf(":");
    // The header counts keys, not segments, so the flags have to tell where a key ends: the
    // segmented flag means that another entry of the same key follows. A first key of two segments
    // takes the entries at 16 and 32, and the second key starts at 48.
    for (;;) {
      const unsigned flags = word(at + 4);
      std::printf(" [position %u, length %u, flags %u%s%s%s%s]", word(at), word(at + 2), flags,
                  flags & rm::kDuplicates ? " duplicates" : "",
                  flags & rm::kModifiable ? " modifiable" : "",
                  flags & rm::kSegmented ? " segmented" : "",
                  flags & rm::kAltCollating ? " collating" : "");
      // Moves on before the flag is tested, so that the last segment of a key is passed as well
      // and the next key starts at its own entry.
      at += 16;
      if (!(flags & rm::kSegmented)) break;
    }
    std::printf("\n");
  }
  // The definition may be absent or name no collating sequence; the line is then left out.
  if (const FileSpec* spec = f.Definition(); spec && !spec->collating_name.empty()) {
    std::printf("Collating sequence: %s\n", TrimRight(spec->collating_name).c_str());
  }
  return 0;
}

int CmdWalk(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  const bool raw = args.options.contains("--raw");
  // An argument of more or less than one character gets the same -1 as an unknown letter, so one
  // check refuses both.
  const int k = a[1].size() == 1 ? KeyNumberOfLetter(a[1][0]) : -1;
  if (k < 0) return Fail("unknown key letter " + a[1] + " (one of CAZTPD12)");
  RecordManager rm(Options());
  RecordFile f(rm);
  RecordStatus st = f.Open(a[0], OpenMode::kReadOnly);
  if (!st.ok()) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st.code()));
  std::string out;
  // The loop ends at the first status that is not ok, whether that is the end of the file or an
  // error; the test after it tells them apart.
  for (st = f.First(k); st.ok(); st = f.Next(k)) {
    out += ForUser(f.key(), raw);
    out += '\t';
    out += ForUser(TrimRight(GetField(f.record(), field::kName)), raw);
    out += '\n';
    // Lines are gathered and written in blocks of about 60000 bytes, which saves calls and keeps
    // memory small however many clients there are.
    if (out.size() > 60000) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // Writes what is left in the last block. This comes before the status check, so a walk that
  // fails halfway still shows the clients it reached.
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!st.IsEndOfFile()) return Fail("walk stopped: " + StatusText(rm, st.code()));
  return 0;
}

// get and set: the client of one account key, shown (as stored when
// `raw`) or changed.
int CmdGetOrSet(const std::vector<std::string>& a, bool set, bool raw) {
  // Every FIELD=VALUE is checked before the file is opened, so one bad argument means that none of
  // the changes is made.
  std::vector<std::pair<int, std::string>> changes;
  for (size_t i = 2; i < a.size(); ++i) {
    // Only the first equals sign divides the argument, so a value may hold others: 12=a=b puts a=b
    // into field 12.
    const size_t eq = a[i].find('=');
    const std::string number = eq == std::string::npos ? std::string() : a[i].substr(0, eq);
    char* end = nullptr;
    const long n = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
    // end stays null when no number stands before the equals sign, and points at a leftover
    // character for input such as 12x. Testing the pointer before what it points at is what makes
    // =x fail cleanly.
    if (eq == std::string::npos || !end || *end || n < 1 || n > kFieldCount) {
      return Fail("bad change " + a[i] + " (expected FIELD=VALUE, FIELD 1-95)");
    }
    if (!Field(static_cast<int>(n)).Stored()) {
      return Fail("field " + std::to_string(n) + " is not stored in the client file");
    }
    // Nothing after the equals sign is a valid, empty value; for the recall date it passes the
    // check below, which looks only at values that are not blank.
    const std::string value = a[i].substr(eq + 1);
    // The client file keeps the stored recall date when the new one is
    // not a date; here that would be a change reported as made.
    if (n == field::kRecallDate && !TrimRight(value).empty() &&
        RecallDateForKey(TrimRight(value), "").bad) {
      return Fail("field " + std::to_string(n) + ": " + value + " is not a date (MM/DD/YY)");
    }
    changes.emplace_back(static_cast<int>(n), value);
  }
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  ClientFileSettings settings;
  settings.path = a[0];
  // get opens the file read-only and also goes without the history and the side records, since it
  // changes nothing.
  settings.read_only = !set;
  ClientFile file(rm, ui, *clock, settings);
  ClientHistory history(rm, ClientHistoryPath(a[0]), UtilityInitials(),
                        [&file] { return file.Timestamp(); });
  if (set) file.SetHistory(&history);
  // Names set as the origin of the change in the history.
  file.set_change_source(change_source::kSet);
  int st = rm::kOk;
  try {
    st = file.Open();
    if (st != rm::kOk) return Fail("cannot open " + a[0] + ": " + StatusText(rm, st));
    if (set) KeepSideRecords(file, rm, a[0]);
    st = file.ReadByAccount(a[1]);
    if (st != rm::kOk) return Fail("no client with account key " + a[1]);
    if (set) {
      // The edit copy starts from the client just read, so fields not named on the command line
      // keep their values. A field named twice takes the later value, as the changes are applied
      // in order.
      file.LoadEditCopy();
      for (const auto& [n, v] : changes) file.edit()[n] = v;
      // Ended before the save, so that saving looks at the file as it is now and not as it was
      // when the client was read.
      rm.EndReadSnapshot();
      st = file.SaveEdited();
      if (st != rm::kOk) return Fail("not saved: " + StatusText(rm, st));
    }
  } catch (const ProgramEnd&) {
    return 1;
  }
  // The file is still open and positioned on the client here, which is why it is closed only after
  // the fields are printed.
  if (!set) {
    for (int n = 1; n <= kFieldCount; ++n) {
      std::printf("%d\t%s\n", n, ForUser(TrimRight(GetField(file.record(), n)), raw).c_str());
    }
  }
  file.Close();
  return 0;
}

int CmdGet(const Arguments& args) {
  return CmdGetOrSet(args.positional, false, args.options.contains("--raw"));
}

// Passes false for raw because set prints no fields.
int CmdSet(const Arguments& args) { return CmdGetOrSet(args.positional, true, false); }

// history FILE ACCOUNTKEY --undo N: change N undone through the client
// file.
int UndoHistoryChange(const std::string& path, const std::string& account,
                      const std::string& number_text) {
  // The list numbers changes from 1, so 0 is refused along with text that is not a count. The
  // upper limit also lets the number be narrowed to int further down.
  const auto number = ParseCount(number_text);
  if (!number || *number < 1 || *number > 1000000) {
    return BadValue("--undo takes the number of a change as the list shows it");
  }
  RecordManager rm(Options());
  ConsoleUi ui;
  auto clock = MakeClockFromEnvironment();
  std::string initials;
  ClientFileSettings settings = DataDirectorySettings(path, &initials);
  ClientFile file(rm, ui, *clock, settings);
  ClientHistory history(rm, ClientHistoryPath(path), UtilityInitials(),
                        [&file] { return file.Timestamp(); });
  // With the history attached, the undo is itself recorded as a change.
  file.SetHistory(&history);
  UndoChangeResult r;
  try {
    if (const int st = file.Open(); st != rm::kOk) {
      return Fail("cannot open " + path + ": " + StatusText(rm, st));
    }
    KeepSideRecords(file, rm, path);
    // A merge is undone whole: both clients come back.
    file.SetMergeUndo([&file, &path](std::string_view keep) {
      // Undoing a merge touches two clients, so UndoChange gets this callback for it. It passes on
      // only the status and the refusal, the same two outcomes that are reported below.
      const MergeResult m = UndoMerge(file, MergePlacesOf(path), keep);
      return std::make_pair(m.status, m.refusal);
    });
    r = UndoChange(file, account, static_cast<int>(*number));
    file.Close();
  } catch (const ProgramEnd&) {
    return kExitFailed;
  }
  // A failed file operation and a declined undo end differently: the first as a failure, the
  // second with the reason and the status for refusals.
  if (r.status != rm::kOk) return Fail("not undone: " + StatusText(rm, r.status));
  if (!r.refusal.empty()) {
    std::fprintf(stderr, "orvautil: change %lld of %s not undone: %s\n", *number,
                 ForUser(account, false).c_str(), ForUser(r.refusal, false).c_str());
    return kExitRefusals;
  }
  std::printf("change %lld of %s undone\n", *number, ForUser(account, false).c_str());
  return kExitDone;
}

// history FILE ACCOUNTKEY: the client's changes, newest first.
int CmdHistory(const Arguments& args) {
  const std::string& path = args.positional[0];
  const std::string& account = args.positional[1];
  // --undo takes over the whole command; the list is not printed then.
  if (auto undo = args.options.find("--undo"); undo != args.options.end()) {
    return UndoHistoryChange(path, account, undo->second);
  }
  RecordManager rm(Options());
  // The history is only read here, so no change needs a time and the timestamp callback may return
  // nothing.
  ClientHistory history(rm, ClientHistoryPath(path), UtilityInitials(),
                        [] { return std::string(); });
  std::vector<ClientChange> changes;
  const int st = history.Read(account, &changes);
  if (st != rm::kOk) return Fail("cannot read " + history.path() + ": " + StatusText(rm, st));
  // A client without recorded changes is an ordinary answer, not a failure.
  if (changes.empty()) {
    std::printf("no changes of %s in %s\n", ForUser(account, false).c_str(),
                history.path().c_str());
    return 0;
  }
  for (const std::string& line : ChangeLines(changes)) {
    std::printf("%s\n", ForUser(line, false).c_str());
  }
  return 0;
}

int CmdDemo(const Arguments& args) {
  const std::vector<std::string>& a = args.positional;
  const auto n = ParseCount(a[1]);
  // A bad N ends the command before MakeDemo is called, so FILE is left as it was.
  if (!n) return BadValue("N must be a number from 0 to 16000000");
  RecordManager rm(Options());
  const int st = MakeDemo(rm, a[0], *n);
  if (st != rm::kOk) return Fail("demo stopped: " + StatusText(rm, st));
  std::printf("%lld demo clients in %s\n", *n, a[0].c_str());
  return 0;
}

// What --raw of walk and get does.
constexpr std::string_view kRawHelp =
    "the client file's code page 437 bytes as stored, instead of the text in the character "
    "set of the locale";

}  // namespace

// A const object at namespace scope is local to its source file unless it was declared extern
// before. The declarations in families.h do that for every entry here, so leaving out that include
// would keep the command table from linking to them.
const Command kCreateCommand = {
    .name = "create",
    .arguments = "FILE",
    .help =
        "make an empty client file\n"
        "\n"
        "Makes FILE a client file without clients: 2482-byte records with the eight keys "
        "and the collating sequence of the contact manager. A FILE that is there already "
        "is made again only while no station has it open.",
    .run = CmdCreate,
};

const Command kStatCommand = {
    .name = "stat",
    .arguments = "FILE",
    .help =
        "record length, page size, keys, record count\n"
        "\n"
        "Shows the definition FILE was made with (record length, page size, every key "
        "with its segments and flags, the collating sequence) and how many records it "
        "holds.",
    .run = CmdStat,
};

// --raw names no value, so CmdWalk tests only whether it is there. It applies to the key value and
// to the name alike.
const Command kWalkCommand = {
    .name = "walk",
    .arguments = "FILE KEYLETTER",
    .options = {{"--raw", "", kRawHelp}},
    .help =
        "the clients in the order of a key (CAZTPD12)\n"
        "\n"
        "Writes one line per client of FILE in the order of the key KEYLETTER: the key's "
        "value as the file holds it, a tab and the client's name, in the character set of "
        "the locale. The keys: C client "
        "name, A account number, Z zip code, T type, P priority, D date for recall, 1 and "
        "2 the custom fields 17 and 19.",
    .run = CmdWalk,
};

// get and set are two entries over one function, CmdGetOrSet, so a change to how it opens or reads
// the file affects both.
const Command kGetCommand = {
    .name = "get",
    .arguments = "FILE ACCOUNTKEY",
    .options = {{"--raw", "", kRawHelp}},
    .help =
        "show fields 1-95 of one client\n"
        "\n"
        "Writes the client of FILE whose account key is ACCOUNTKEY, one line per field: "
        "its number, a tab and its value without trailing blanks, in the character set of "
        "the locale. FILE is only read.",
    .run = CmdGet,
};

const Command kSetCommand = {
    .name = "set",
    .arguments = "FILE ACCOUNTKEY FIELD=VALUE ...",
    .help =
        "change fields of one client\n"
        "\n"
        "Puts every VALUE into its FIELD (a number 1-95 of a field the client file "
        "stores) of the client whose account key is ACCOUNTKEY, and saves the client as "
        "the contact manager does: what another station changed meanwhile in other "
        "fields is kept.",
    .run = CmdSet,
};

// --undo carries a value, unlike the switches of the other commands here; it reaches
// UndoHistoryChange as text and is checked there.
const Command kHistoryCommand = {
    .name = "history",
    .arguments = "FILE ACCOUNTKEY",
    .options = {{"--undo", "N",
                 "undo change N of the list (numbered from the oldest, so a change keeps its "
                 "number): its fields get their old values "
                 "back, a deleted client comes back, an added one goes; refused, naming the "
                 "later change, when a field it changed holds another value now (exit status "
                 "3). The undo is a change of its own."}},
    .help =
        "a client's changes, newest first; undo one\n"
        "\n"
        "Lists the changes of the client whose account key is ACCOUNTKEY from FILE's change "
        "history (FILE's name with .HST), newest first and numbered from the oldest (1 the first "
        "change): when, who (the "
        "station's initials), from where (screen, global change, call list, import, import "
        "undo, orvautil set) and whether the client was added, changed or deleted; then one "
        "line per field with its number, the old and the new value. A client whose account key "
        "was changed has with them the changes filed under the keys it had before, up to each "
        "change of key.",
    .run = CmdHistory,
};

const Command kDemoCommand = {
    .name = "demo",
    .arguments = "FILE N",
    .help =
        "make FILE with N demo clients\n"
        "\n"
        "Makes FILE a client file of N invented clients (0 to 16000000) with the account "
        "numbers D000001 onwards. A FILE that is there already is made again only while "
        "no station has it open.",
    .run = CmdDemo,
};
}  // namespace orv::util
