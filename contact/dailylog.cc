#include "contact/dailylog.h"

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

int CreateLogFile(ContactContext& ctx, const std::string& path) {
  std::string def = DailyLogSpec().ToCreateBuffer();
  ctx.file->daily_record() = def;
  // The definition goes in the slot's buffer; the routine passes its length.
  std::string& buffer = ctx.file->daily_record();
  buffer.resize(std::max<size_t>(def.size(), kDailyLogLength), '\0');
  return ctx.file->CallClientFile(kDailyLogSlot, rm::kCreate, 0, path + '\0', kSiteCreate);
}

}  // namespace

FileSpec DailyLogSpec() {
  FileSpec s;
  s.record_length = kDailyLogLength;
  s.page_size = 512;
  s.keys.push_back(KeySpec{{KeySegment{1, 30, 3}}});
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
  const std::string& path = ctx.config.daily_log_path;
  if (!RecordFileExists(*ctx.rm, path)) {
    ctx.line.Say("Creating LOG");
    const int st = CreateLogFile(ctx, path);
    if (st != rm::kOk) return st;
  }
  return ctx.file->CallClientFile(kDailyLogSlot, rm::kOpen, 0, path + '\0', kSiteOpen);
}

void AppendDailyLog(ContactContext& ctx) {
  ctx.line.ClearMessageLine();
  const int key = ctx.file->key_number();
  if (OpenDailyLog(ctx) != rm::kOk) return;
  ctx.line.ShowMessage(" Log");
  const std::string& rec = ctx.file->record();
  const int count = HistoryCountValue(rec);
  const std::string line = count > 0 ? GetField(rec, kFirstHistoryField + count - 1) : "";
  ctx.file->daily_record() = DailyLogRecord(rec, line);
  ctx.file->CallClientFile(kDailyLogSlot, rm::kInsert, 0, "", kSiteAppend);
  ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteAppend);
  ctx.file->set_key_number(key);
}

void CreateDailyLog(ContactContext& ctx) {
  const std::string& path = ctx.config.daily_log_path;
  ctx.file->CallClientFile(kDailyLogSlot, rm::kClose, 0, "", kSiteCreate);
  // The record manager moves the log with what is still in its journal;
  // it refuses while another station has the log open.
  const int st = ctx.rm->Rename(path, OldPath(path));
  const bool ok = st == rm::kOk || st == rm::kFileNotFound;
  if (!ok || CreateLogFile(ctx, path) != rm::kOk) {
    ctx.line.Notice("Bad Log File--");
  }
}

}  // namespace orv
