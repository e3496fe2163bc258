/*
 * Keeps a side file of normalised phone numbers beside a client file and looks clients up in it by
 * number. RunCallingCommand sorts the command's words with ParseWords and passes them to
 * CmdPhones, which walks the client file and refreshes a side record per client, or to CmdFind,
 * which normalises the number asked for and searches those records. Both derive the settings and
 * side file paths from the client file's path, so a search sees only what a phones run on the same
 * FILE wrote. Results go to standard output separated by tabs, messages to standard error.
 */
#include "apps/orvautil/callingcommands.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "calling/callingrecord.h"
#include "calling/callingsettings.h"
#include "client/clientrecord.h"
#include "formats/text.h"

namespace orv::util {
namespace {

using calling::CallingFile;
using calling::CallingPaths;
using calling::CallingRecord;
using calling::CallingSettings;
using calling::NumberState;
using calling::RecordFile;

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvautil: %s\n", message.c_str());
  return 1;
}

// The words of a calling command: an optional FILE first, the options
// after. `valued` options take the next word.
struct Words {
  std::string client_file;
  std::vector<std::string> rest;
  std::map<std::string, std::string> options;
  // Empty when all words were read. Otherwise parsing stopped early or found no client file, and
  // the other fields must not be used.
  std::string error;
};

// For find, "A.BTR --phone 555" gives client_file "A.BTR" and options["--phone"] = "555". FILE is
// recognised only as the first word: in "--phone 555 A.BTR" the name lands in `rest`, which both
// commands refuse.
Words ParseWords(const std::vector<std::string>& a, const std::vector<std::string>& valued,
                 const std::optional<std::string>& data_folder_client_file, bool file_first) {
  Words w;
  size_t i = 0;
  if (file_first && i < a.size() && a[i].rfind("--", 0) != 0) w.client_file = a[i++];
  for (; i < a.size(); ++i) {
    if (std::find(valued.begin(), valued.end(), a[i]) != valued.end()) {
      if (i + 1 >= a.size()) {
        w.error = a[i] + " needs a value";
        return w;
      }
      // The next word is taken as the value even when it starts with "--", and a repeated option
      // keeps its last value.
      w.options[a[i]] = a[i + 1];
      ++i;
    } else if (a[i].rfind("--", 0) == 0) {
      w.error = "unknown option " + a[i];
      return w;
    } else {
      w.rest.push_back(a[i]);
    }
  }
  if (w.client_file.empty()) {
    if (!data_folder_client_file) {
      w.error = "no data directory here (ORVAFILE.DAT and ORVACNTR.DAT); name the client FILE";
    } else {
      w.client_file = *data_folder_client_file;
    }
  }
  return w;
}

CallingSettings SettingsBeside(const std::string& client_file) {
  std::vector<std::string> problems;
  CallingSettings s = CallingSettings::Load(CallingPaths::Beside(client_file).settings, &problems);
  // Problems in the settings are reported but do not stop the command; it goes on with whatever
  // Load returned.
  for (const std::string& p : problems) std::fprintf(stderr, "orvautil: %s\n", p.c_str());
  return s;
}

// phones [FILE]: the calling record of every client brought up to date.
int CmdPhones(const Words& w, const RecordManager::Options& options) {
  if (!w.rest.empty()) return Fail("phones takes at most one FILE");
  const CallingSettings settings = SettingsBeside(w.client_file);
  // Declared before the files built on it, so that it is destroyed after them.
  RecordManager rm(options);
  RecordFile clients(rm, ClientFileSpec());
  int st = clients.Open(w.client_file, rm::kOpenReadOnly);
  if (st != rm::kOk) return Fail("cannot open " + w.client_file + ": status " + std::to_string(st));
  CallingFile side(rm);
  const std::string side_path = CallingPaths::Beside(w.client_file).side_file;
  st = side.OpenOrMake(side_path);
  if (st != rm::kOk) return Fail("cannot open " + side_path + ": status " + std::to_string(st));
  long count = 0, numbers = 0, invalid = 0, changed = 0;
  // Walks the clients by key 1. The loop ends on any status but kOk, so the check after it has to
  // tell the normal end from a read error.
  for (st = clients.GetFirst(1); st == rm::kOk; st = clients.GetNext()) {
    const std::string client = clients.record();
    CallingRecord r;
    bool written = false;
    const int put = side.Refresh(client, settings.default_region, &r, &written);
    if (put == rm::kKeyNotFound) continue;  // no account key: nothing to keep it by
    if (put != rm::kOk)
      return Fail("cannot write " + side_path + ": status " + std::to_string(put));
    ++count;
    // `written` counts as 0 or 1, so the total covers the records Refresh reports as written, not
    // all those it looked at.
    changed += written;
    for (size_t p = 0; p < r.phones.size(); ++p) {
      if (r.phones[p].state == NumberState::kBlank) continue;
      ++numbers;
      if (r.phones[p].state != NumberState::kInvalid) continue;
      // An invalid number is listed and counted but is no failure: the command still returns 0.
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
int CmdFind(const Words& w, const RecordManager::Options& options) {
  auto it = w.options.find("--phone");
  if (it == w.options.end() || !w.rest.empty()) return Fail("find takes [FILE] --phone NUMBER");
  const CallingSettings settings = SettingsBeside(w.client_file);
  // Read with the default region CmdPhones passes to Refresh, so that a number typed in local form
  // is taken the same way on both sides. This comes before any file is opened, so a mistyped
  // number ends the command early.
  const calling::CallingNumber number =
      calling::NormaliseNumber(it->second, "", settings.default_region);
  if (!number.valid) return Fail(it->second + " is not a valid telephone number");
  RecordManager rm(options);
  CallingFile side(rm);
  const std::string side_path = CallingPaths::Beside(w.client_file).side_file;
  // Tested before OpenOrMake, so that a missing side file gives this message instead of a search
  // that finds nothing.
  if (!RecordFileExists(rm, side_path)) {
    return Fail("no calling records beside " + w.client_file + " (orvautil phones makes them)");
  }
  int st = side.OpenOrMake(side_path);
  if (st != rm::kOk) return Fail("cannot open " + side_path + ": status " + std::to_string(st));
  RecordFile clients(rm, ClientFileSpec());
  st = clients.Open(w.client_file, rm::kOpenReadOnly);
  if (st != rm::kOk) return Fail("cannot open " + w.client_file + ": status " + std::to_string(st));
  const auto accounts = side.FindNumber(number.e164);
  for (const std::string& account : accounts) {
    std::string name;
    // An account in the side file may no longer be found in the client file; its line is then
    // printed with an empty name rather than dropped.
    if (clients.GetEqual(1, account) == rm::kOk)
      name = TrimRight(GetField(clients.record(), field::kName));
    std::printf("%s\t%s\t%s\n", account.c_str(), number.e164.c_str(), name.c_str());
  }
  if (accounts.empty()) {
    std::printf("no client has %s\n", number.e164.c_str());
    // Tells "no such client" apart from a failure, which gives 1.
    return 3;
  }
  return 0;
}

}  // namespace

const char kCallingUsage[] =
    "  phones [FILE]               bring the calling records (FILE.CAL) up to date:\n"
    "                              every client's phones in E.164, numbers that are\n"
    "                              not valid listed (and kept as written)\n"
    "  find [FILE] --phone NUMBER  the clients with NUMBER, however it is written\n";

std::optional<int> RunCallingCommand(const std::string& command,
                                     const std::vector<std::string>& args,
                                     const RecordManager::Options& options,
                                     const std::optional<std::string>& data_folder_client_file) {
  if (command == "phones" || command == "find") {
    const Words w = ParseWords(args, {"--phone"}, data_folder_client_file, true);
    // Has to come before the commands run, since they use client_file without testing it.
    if (!w.error.empty()) return Fail(w.error);
    return command == "phones" ? CmdPhones(w, options) : CmdFind(w, options);
  }
  return std::nullopt;
}

}  // namespace orv::util
