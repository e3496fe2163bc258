#include "contact/dailylog.h"

#include <functional>

#include "client/callarchive.h"
#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr int kSiteOpen = 2;
constexpr int kSiteCreate = 3;
constexpr int kSiteAppend = 4;

std::string OldPath(const std::string& log_path) {
  const size_t dot = log_path.rfind('.');
  return (dot == std::string::npos ? log_path : log_path.substr(0, dot)) + ".OLD";
}

// Opens the log in slot 3, making it first when it is missing (once, when
// several stations find it missing at the same moment). Its calls go
// through the client-file routine, which keeps slot 3's position block and
// reports a failing status; `making` is told when this station makes it.
int OpenOrMakeLog(ContactContext& ctx, const std::function<void()>& making) {
  const auto through_slot = [&ctx](int op, PositionBlock&, std::string& data, uint16_t&,
                                   std::string& key, int key_number) {
    if (op == rm::kCreate) {
      // The definition goes in the slot's buffer; the routine passes its
      // length.
      std::string& buffer = ctx.file->daily_record();
      buffer = data;
      buffer.resize(std::max<size_t>(data.size(), kDailyLogLength), '\0');
    }
    return ctx.file->CallClientFile(kDailyLogSlot, op, key_number, key,
                                    op == rm::kCreate ? kSiteCreate : kSiteOpen);
  };
  PositionBlock unused;  // the routine uses slot 3's own
  return OpenOrCreateRecordFile(*ctx.rm, unused, ctx.config.daily_log_path, DailyLogSpec(),
                                rm::kOpenNormal, through_slot, making);
}

}  // namespace

FileSpec DailyLogSpec() {
  FileSpec s;
  s.record_length = kDailyLogLength;
  s.page_size = 512;
  s.keys.push_back(KeySpec{{KeySegment{1, 30, 3}}});
  // Key 1 starts where the history line starts in the record: name, priority and type take 30 + 2
  // + 19 = 51 bytes, so the line begins at position 52.
  s.keys.push_back(KeySpec{{KeySegment{52, 15, 3}}});
  return s;
}

std::string DailyLogRecord(std::string_view client_record, std::string_view history_line) {
  const std::string rec(client_record);
  std::string out = FitWidth(GetField(rec, field::kName), 30) +
                    FitWidth(GetField(rec, field::kPriority), 2) +
                    FitWidth(GetField(rec, field::kType), 19) + FitWidth(history_line, 74) +
                    FitWidth(GetField(rec, field::kAccountKey), 20);
  out.resize(kDailyLogLength, ' ');
  return out;
}

std::string_view LoggedCallLine(std::string_view log_record) {
  if (log_record.size() <= kLoggedCallOffset) return {};
  return log_record.substr(kLoggedCallOffset, kHistoryWidth);
}

int OpenDailyLog(ContactContext& ctx) {
  const int st = OpenOrMakeLog(ctx, [&ctx] { ctx.line.Say("Creating LOG"); });
  // Gone again each time it was made: another station keeps taking it.
  if (st == rm::kFileNotFound) ctx.line.Notice("Bad Log File--");
  return st;
}

void AppendDailyLog(ContactContext& ctx) {
  ctx.line.ClearMessageLine();
  // Taken before the log calls, which pass key 0, so that it can be put back after them.
  const int key = ctx.file->key_number();
  if (OpenDailyLog(ctx) != rm::kOk) return;
  ctx.line.ShowMessage(" Log");
  const std::string& rec = ctx.file->record();
  const int count = HistoryCountValue(rec);
  // The count leads to the newest line: with 3 lines it is field kFirstHistoryField + 2. A client
  // without history is logged with a blank line.
  const std::string line = count > 0 ? GetField(rec, kFirstHistoryField + count - 1) : "";
  ctx.file->daily_record() = DailyLogRecord(rec, line);
  ctx.file->CallClientFile(kDailyLogSlot, rm::kInsert, 0, "", kSiteAppend);
  ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteAppend);
  ctx.file->set_key_number(key);
}

void AppendCallToArchive(ContactContext& ctx, std::string_view list) {
  const std::string& rec = ctx.file->record();
  const int count = HistoryCountValue(rec);
  if (count <= 0) return;
  const auto call =
      CallOfHistoryLine(rec, GetField(rec, kFirstHistoryField + count - 1), list, 'L');
  if (!call) return;
  const int st = AppendCallArchive(*ctx.rm, CallArchivePath(ctx.config.client_file_path), *call);
  if (st != rm::kOk) ctx.line.Notice("Bad Archive File--" + std::to_string(st));
}

void CreateDailyLog(ContactContext& ctx) {
  const std::string& path = ctx.config.daily_log_path;
  ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteCreate);
  // The record manager moves the log with what is still in its journal;
  // it refuses while another station has the log open.
  const int st = ctx.rm->Rename(path, OldPath(path));
  const bool ok = st == rm::kOk || st == rm::kFileNotFound;
  // A station logging a call meanwhile may have made the new log already:
  // it is opened, not made over.
  if (!ok || OpenOrMakeLog(ctx, {}) != rm::kOk) {
    ctx.line.Notice("Bad Log File--");
  }
  ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteCreate);
}

}  // namespace orv
