/*
 * Maps field numbers to byte ranges of a fixed-width client record and defines the record file
 * that stores it. A layout table built at compile time drives all field access: Field() looks an
 * entry up, FieldView() and SetField() turn it into a range of the image, and GetField() copies
 * what FieldView() finds. The history count has no field number and is reached through its own
 * offset. ClientFileSpec() repeats the positions as numbers, so a moved field must be changed
 * there too.
 */
#include "client/clientrecord.h"

#include <cstdlib>

#include "formats/text.h"

namespace orv {
namespace {

constexpr FieldDef kNone{-1, 0, 0, 0, 0};

// Fields 1 to 95: offset, width, class, row, column.
constexpr std::array<FieldDef, kFieldCount + 1> kLayout = [] {
  std::array<FieldDef, kFieldCount + 1> t{};
  // Entry 0 needs offset -1: the zeroes it starts with would pass Stored() and point at the first
  // byte.
  t[0] = kNone;
  t[1] = {0, 30, 3, 10, 15};
  t[2] = {30, 12, 2, 10, 59};
  t[3] = {42, 4, 3, 10, 74};
  t[4] = {46, 20, 3, 11, 15};
  t[5] = {66, 9, 3, 11, 42};
  t[6] = {75, 12, 2, 11, 59};
  t[7] = {87, 4, 3, 11, 74};
  t[8] = {91, 20, 3, 12, 15};
  t[9] = {111, 9, 3, 12, 42};
  t[10] = {120, 12, 3, 12, 59};
  t[11] = {132, 4, 3, 12, 74};
  t[12] = {1972, 20, 1, 13, 15};
  t[13] = {156, 2, 3, 13, 46};
  t[14] = {158, 19, 3, 13, 59};
  t[15] = {177, 2, 3, 15, 14};
  t[16] = {179, 2, 3, 16, 14};
  t[17] = {181, 5, 3, 15, 28};
  t[18] = {186, 5, 3, 16, 28};
  t[19] = {191, 16, 3, 15, 45};
  t[20] = {207, 16, 3, 16, 45};
  t[21] = {223, 30, 3, 19, 10};
  t[22] = {253, 30, 3, 20, 10};
  t[23] = {283, 20, 3, 21, 10};
  t[24] = {303, 2, 1, 21, 38};
  t[25] = {305, 9, 4, 22, 10};
  t[26] = {314, 30, 3, 19, 49};
  t[27] = {344, 30, 3, 20, 49};
  t[28] = {374, 20, 3, 21, 49};
  t[29] = {394, 2, 1, 21, 77};
  t[30] = {396, 9, 4, 22, 49};
  t[31] = {405, 1, 2, 4, 6};
  t[32] = {406, 15, 3, 4, 9};
  t[33] = {421, 1, 2, 5, 6};
  t[34] = {422, 15, 3, 5, 9};
  t[35] = {437, 1, 2, 6, 6};
  t[36] = {438, 15, 3, 6, 9};
  t[37] = {453, 3, 4, 15, 75};
  t[38] = {456, 3, 3, 16, 75};
  t[39] = {-1, 1, 5, 4, 26};
  t[40] = {-1, 1, 5, 5, 26};
  t[41] = {-1, 1, 5, 6, 26};
  t[42] = {459, 8, 2, 5, 11};
  t[43] = {467, 5, 2, 6, 11};
  t[44] = {472, 1, 9, 6, 25};
  t[45] = {473, 2, 2, 5, 49};
  t[46] = {475, 28, 3, 6, 49};
  t[47] = {503, 28, 3, 7, 49};
  t[48] = {531, 28, 3, 8, 49};
  t[49] = {559, 1, 8, 9, 49};
  t[50] = {560, 1, 7, 9, 74};
  t[51] = {-1, 1, 2, 4, 72};
  t[52] = {-1, 1, 2, 5, 72};
  t[53] = {-1, 1, 2, 6, 72};
  t[54] = {-1, 15, 3, 8, 61};
  for (int n = 55; n <= 64; ++n) t[n] = {561 + 74 * (n - 55), 74, 3, 13 + (n - 55), 5};
  for (int i = 0; i < 16; ++i) {
    const int page = i / 4;  // pages 1 and 3 on the left, 2 and 4 on the right
    // Here `page` counts from 0, so the even ones stand on the left. For i = 5, field 70: page 1,
    // offset 1301 + 170 = 1471, row 4, column 44.
    t[65 + i] = {1301 + 34 * i, 34, 3, 3 + i % 4, page % 2 == 0 ? 7 : 44};
  }
  for (int i = 0; i < 4; ++i) t[81 + i] = {1845 + 30 * i, 30, 3, 6 + i, 38};
  // Not part of the loop above: field 84 ends at 1845 + 120 = 1965, where the history count
  // begins.
  t[85] = {2347, 30, 3, 10, 38};
  for (int i = 0; i < 5; ++i) t[86 + i] = {1992 + 71 * i, 71, 3, 3 + i, 7};
  t[91] = {-1, 8, 1, 0, 0};
  t[92] = {2377, 15, 3, 22, 25};
  t[93] = {2392, 15, 3, 22, 64};
  t[94] = {1967, 4, 2, 5, 72};
  t[95] = {136, 20, 0, 0, 0};
  return t;
}();

}  // namespace

// A number out of range gets entry 0, which is not stored, so reads give an empty value and writes
// do nothing.
const FieldDef& Field(int n) {
  if (n < 1 || n > kFieldCount) return kLayout[0];
  return kLayout[static_cast<size_t>(n)];
}

// The position in kKeyLetters must match the order of the keys in ClientFileSpec(): 'Z' gives 2,
// the zip code key. Lower-case letters give -1.
int KeyNumberOfLetter(char letter) {
  const size_t at = kKeyLetters.find(letter);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

FileSpec ClientFileSpec() {
  FileSpec s;
  s.record_length = kClientRecordLength;
  s.page_size = 2560;
  // Key positions count from 1, layout offsets from 0: field 95 at offset 136 is position 137.
  auto key = [](uint16_t pos, uint16_t len, uint16_t flags) {
    return KeySpec{{KeySegment{pos, len, flags}}};
  };
  s.keys.push_back(key(1, 30, 35));
  s.keys.push_back(key(137, 20, 2));
  s.keys.push_back(key(306, 9, 3));
  s.keys.push_back(key(159, 19, 35));
  s.keys.push_back(key(157, 2, 35));
  s.keys.push_back(
      KeySpec{{KeySegment{460, 8, 19}, KeySegment{473, 1, 19}, KeySegment{468, 5, 3}}});
  s.keys.push_back(key(182, 5, 35));
  s.keys.push_back(key(192, 16, 35));
  s.collating_name = "UPPER   ";
  for (int b = 0; b < 256; ++b) {
    s.collating[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
  }
  return s;
}

std::string GetField(std::string_view record, int n) { return std::string(FieldView(record, n)); }

// The view is valid only while `record` is alive and unchanged. Stored() is tested first, since an
// offset of -1 would become a huge position and make substr throw.
std::string_view FieldView(std::string_view record, int n) {
  const FieldDef& f = Field(n);
  if (!f.Stored() || record.size() < static_cast<size_t>(f.offset + f.width)) return {};
  return record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

void SetField(std::string& record, int n, std::string_view value) {
  const FieldDef& f = Field(n);
  if (!f.Stored()) return;
  // A short image is filled out first, so that the replace below stays in range.
  if (record.size() < kClientRecordLength) record.resize(kClientRecordLength, ' ');
  record.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width),
                 FitWidth(value, static_cast<size_t>(f.width)));
}

std::string HistoryCount(std::string_view record) {
  return std::string(record.substr(kHistoryCountOffset, 2));
}

void SetHistoryCount(std::string& record, int count) {
  // No calls is written "00"; other counts left-justified ("7 ", "10").
  record.replace(kHistoryCountOffset, 2, count == 0 ? "00" : FitWidth(NumberText(count), 2));
}

// Held to 0..10, so that a damaged count such as "57" cannot lead past field 64, the last history
// line.
int HistoryCountValue(std::string_view record) {
  const int n = static_cast<int>(LeadingValue(record.substr(kHistoryCountOffset, 2)));
  return n < 0 ? 0 : (n > kHistoryLines ? kHistoryLines : n);
}

std::string BlankClientRecord() {
  std::string r(kClientRecordLength, ' ');
  r.replace(kHistoryCountOffset, 2, "00");
  return r;
}

}  // namespace orv
