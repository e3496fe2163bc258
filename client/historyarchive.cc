/*
 * Stores history lines per account in a keyed record file next to the client file, ordered by
 * account and then by call time. RecordOf builds the fixed-length record for both Append and
 * Remove, so a line is found again by rebuilding the same bytes. Lines reads back one account's
 * run of keys, and Move chains Lines, Remove and Append. Methods open the file when needed and
 * return a status code, rm::kOk on success.
 */
#include "client/historyarchive.h"

#include <algorithm>
#include <filesystem>

#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/text.h"

namespace orv {
namespace {

constexpr int kAccountWidth = 20;
constexpr int kOrderWidth = 12;
constexpr int kLineAt = kAccountWidth + kOrderWidth;
static_assert(kLineAt + kHistoryWidth <= kHistoryArchiveLength);

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string RecordOf(std::string_view account, std::string_view line) {
  // Account in 20 characters, order in 12, then the line from offset 32; blanks fill the rest.
  std::string r = FitWidth(account, kAccountWidth) + CallLineOrder(line) +
                  FitWidth(TrimRight(line), kHistoryWidth);
  r.resize(kHistoryArchiveLength, ' ');
  return r;
}

}  // namespace

std::string HistoryArchivePath(const std::string& client_path) {
  return std::filesystem::path(client_path).replace_extension(".HLA").string();
}

FileSpec HistoryArchiveSpec() {
  FileSpec s;
  s.record_length = kHistoryArchiveLength;
  s.page_size = 1024;
  // The key is the first 32 characters. Duplicates are allowed because one account can have
  // several calls in the same minute.
  s.keys.push_back(KeySpec{{KeySegment{1, kAccountWidth + kOrderWidth, rm::kDuplicates}}});
  return s;
}

std::string CallLineOrder(std::string_view line) {
  // Padding first lets a short line be cut at fixed columns.
  const std::string l = FitWidth(line, kHistoryWidth);
  const std::string mm = l.substr(0, 2), dd = l.substr(3, 2), yy = l.substr(6, 2);
  const std::string hh = l.substr(10, 2), mi = l.substr(13, 2);
  if (!Digits(mm) || !Digits(dd) || !Digits(yy) || l[2] != '/' || l[5] != '/') {
    // An undated line gets the lowest order, so it sorts before dated ones.
    return std::string(kOrderWidth, '0');
  }
  const std::string time = Digits(hh) && Digits(mi) ? hh + mi : "0000";
  // 05/17/26 with time 14:30 gives "202605171430". The full year keeps 1999 before 2000.
  return ZeroPad(FullYear(std::stoi(yy)), 4) + mm + dd + time;
}

std::vector<std::string> InDateOrder(std::vector<std::string> lines) {
  // A stable sort keeps lines of the same minute in their given order.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return CallLineOrder(a) < CallLineOrder(b);
  });
  return lines;
}

int HistoryArchive::Open() {
  if (file_.IsOpen()) return rm::kOk;
  return file_.OpenOrMake(path_, HistoryArchiveSpec()).code();
}

int HistoryArchive::Append(std::string_view account, const std::vector<std::string>& lines) {
  if (const int st = Open(); st != rm::kOk) return st;
  for (const std::string& line : lines) {
    if (const int st = file_.Insert(RecordOf(account, line)).code(); st != rm::kOk) return st;
  }
  return rm::kOk;
}

int HistoryArchive::Lines(std::string_view account, std::vector<std::string>* out) {
  out->clear();
  // A file that does not exist means no lines; going on to Open would create it.
  if (!file_.IsOpen() && !RecordFileExists(file_.manager(), path_)) return rm::kOk;
  if (const int st = Open(); st != rm::kOk) return st;
  const std::string wanted = FitWidth(account, kAccountWidth);
  // Twelve zeros are the lowest order, so the search lands on the account's first record.
  RecordStatus st = file_.GreaterOrEqual(0, wanted + std::string(kOrderWidth, '0'));
  for (; st.ok(); st = file_.Next(0)) {
    const std::string_view r(file_.record());
    if (r.substr(0, kAccountWidth) != wanted) break;
    out->push_back(TrimRight(r.substr(kLineAt, kHistoryWidth)));
  }
  // Running out of records is the normal end of the scan, not an error.
  return st.ok() || st.IsEndOfFile() || st.IsNotFound() ? rm::kOk : st.code();
}

int HistoryArchive::Remove(std::string_view account, const std::vector<std::string>& lines) {
  if (const int st = Open(); st != rm::kOk) return st;
  for (const std::string& line : lines) {
    const std::string record = RecordOf(account, line);
    RecordStatus st = file_.Equal(0, record.substr(0, kLineAt));
    for (; st.ok(); st = file_.Next(0)) {
      // Records sharing a key are walked until the whole record matches; a changed key means the
      // line is absent, and it is skipped.
      if (std::string_view(file_.record()).substr(0, kLineAt) != record.substr(0, kLineAt)) {
        st = RecordStatus(rm::kKeyNotFound);
        break;
      }
      if (file_.record() == record) break;
    }
    if (st.ok()) {
      if (const int del = file_.Delete().code(); del != rm::kOk) return del;
    } else if (!st.IsNotFound() && !st.IsEndOfFile()) {
      return st.code();
    }
  }
  return rm::kOk;
}

int HistoryArchive::Move(std::string_view from, std::string_view to,
                         std::vector<std::string>* moved) {
  std::vector<std::string> lines;
  if (const int st = Lines(from, &lines); st != rm::kOk) return st;
  if (lines.empty()) return rm::kOk;
  if (const int st = Remove(from, lines); st != rm::kOk) return st;
  if (const int st = Append(to, lines); st != rm::kOk) return st;
  // Reached only after both steps succeed; lines already in `moved` are kept.
  moved->insert(moved->end(), lines.begin(), lines.end());
  return rm::kOk;
}

}  // namespace orv
