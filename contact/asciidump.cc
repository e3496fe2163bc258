#include "contact/asciidump.h"

#include "contact/context.h"
#include "formats/errors.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr char kAsciiDumpFile[] = "ASCII.SM";
constexpr char kRecordDumpFile[] = "DUMP.SM";
constexpr int kDumpError = 61;  // disk full or not writable

// The record as last read or stored: the as-read copy when a client has
// been read, else the record buffer.
std::string CurrentRecord(ContactContext& ctx) {
  std::string rec = BlankClientRecord();
  for (int n = 1; n <= kFieldCount; ++n) {
    if (Field(n).Stored()) SetField(rec, n, ctx.file->as_read()[n]);
  }
  rec.replace(kHistoryCountOffset, 2, HistoryCount(ctx.file->record()));
  return rec;
}

}  // namespace

std::vector<std::string> AsciiDumpLines(std::string_view record, const FieldsList& fields) {
  std::vector<std::string> lines;
  auto add = [&](int n) {
    lines.push_back(fields.NameOfField(n) + "-\xDD" + TrimRight(GetField(record, n)));
  };
  // The fields up to the change number, without the evaluations and
  // results of a call (fields 39 to 41 and 51 to 54).
  for (int n = field::kName; n <= field::kLastClientPageField; ++n) add(n);
  for (int n = field::kRecallDate; n <= field::kAddressChoice; ++n) add(n);
  for (int n = kFirstHistoryField; n <= field::kChangeNumber; ++n) add(n);
  lines.push_back("Unique Key__00-\xDD" + GetField(record, field::kAccountKey));
  return lines;
}

void WriteAsciiDump(ContactContext& ctx) {
  if (!ctx.file) return;
  if (!WriteTextLines(kAsciiDumpFile, AsciiDumpLines(CurrentRecord(ctx), ctx.config.fields))) {
    throw RunError(2701, kDumpError, std::string("cannot write ASCII.SM: ") + LastWriteError());
  }
}

void AppendRecordDump(ContactContext& ctx) {
  if (!ctx.file) return;
  if (!AppendLineLocked(kRecordDumpFile, CurrentRecord(ctx))) {
    throw RunError(2702, kDumpError, std::string("cannot write DUMP.SM: ") + LastWriteError());
  }
}

void AddDumpKeys(ContactContext& ctx) {
  ctx.station.reader.AddGlobalKey(
      {.key = Key::Char(CtrlChar('A')), .run = [&ctx] { WriteAsciiDump(ctx); }});
  ctx.station.reader.AddGlobalKey(
      {.key = Key::Char(CtrlChar('D')), .run = [&ctx] { AppendRecordDump(ctx); }});
}

}  // namespace orv
