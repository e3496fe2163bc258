#pragma once
// Help lines: one 75-character record per menu item (and search-form
// field), numbered from 1; the record of an item is the menu's base plus
// the item's position. HELPLINE.DAT is a memory image of the records back
// to back, loaded whole at start-up; HELPLINE.DOC holds the same records as
// a file of 75-byte records that the authoring key rewrites.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr size_t kHelpRecordWidth = 75;
inline constexpr size_t kHelpBufferBytes = 10002;
inline constexpr int kHelpRecords = static_cast<int>(kHelpBufferBytes / kHelpRecordWidth);  // 133

// The base of menu `menu` (1 to 17); 0 for a menu without help lines.
int HelpBase(int menu);

class HelpImage {
 public:
  // Loads HELPLINE.DAT; nullopt with a sentence in `*error` when it is
  // missing, malformed or longer than the help buffer.
  static std::optional<HelpImage> Load(const std::string& path, std::string* error);

  // Record r (1-based), 75 characters; blanks beyond the image.
  std::string Record(int r) const;
  std::string ForItem(int menu, int item) const { return Record(HelpBase(menu) + item); }

 private:
  std::string data_;
};

// What the message line shows for a record: a blank, 10h, a blank, the
// text without trailing blanks, a blank, 11h.
std::string HelpLineText(std::string_view record);

// The records of the installation source: lines "NUMBER TEXT"; "#" lines
// and blank lines are comments. Numbers outside 1..133 are refused with a
// sentence in `*error`.
std::optional<std::vector<std::string>> ParseHelpSource(const std::vector<std::string>& lines,
                                                        std::string* error);
bool WriteHelpImage(const std::string& path, const std::vector<std::string>& records);
bool WriteHelpDocument(const std::string& path, const std::vector<std::string>& records);

// One record of HELPLINE.DOC: blanks when the file or the record is not
// there yet. Writing creates the file and fills any gap with blank
// records. False when the file cannot be written.
std::string ReadHelpDocumentRecord(const std::string& path, int record);
bool WriteHelpDocumentRecord(const std::string& path, int record, std::string_view text);

}  // namespace orv
