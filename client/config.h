#pragma once
// The configuration files both programs read: the files table that says
// where each group of data files lives, the control file, the company
// file, the secondary setup switches, the field-name list and the account
// number counter. All are text lines ending CR LF; they are read with or
// without the CR. Loaders never fail on short or odd contents: missing
// lines read as empty and out-of-range values fall back to defaults.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"

namespace orv {

// Fixed file names.
inline constexpr std::string_view kFilesTableName = "ORVAFILE.DAT";
inline constexpr std::string_view kControlFileName = "ORVACNTR.DAT";
inline constexpr std::string_view kCompanyFileName = "ORVACOMP.DAT";
inline constexpr std::string_view kSecondaryFileName = "ORVASET.DAT";
inline constexpr std::string_view kFieldsListName = "FIELDS.LST";
inline constexpr std::string_view kAccountFileName = "ACCOUNT#.DAT";
inline constexpr std::string_view kFormListName = "FORMLIST.DAT";

// ORVAFILE.DAT: 11 entries of (drive line, path line), then "END". Entry
// numbers are 1..11; see the file-group constants below.
class FilesTable {
 public:
  static constexpr int kEntries = 11;
  static constexpr int kSetup = 1;        // ORVACNTR/ORVACOMP/ORVASET/AUTODIAL
  static constexpr int kCallLists = 2;    // call lists and the master list
  static constexpr int kDailyLog = 3;     // the daily summary file
  static constexpr int kFieldNames = 4;   // FIELDS.LST, ORVANTIS.R5, ORVAMENU.WIN
  static constexpr int kWindows = 5;      // ORVANTIS.WIN
  static constexpr int kHelp = 6;         // HELPLINE.DAT
  static constexpr int kScripts = 7;      // script files
  static constexpr int kBulletin = 8;     // MESSAGE.DAT
  static constexpr int kAccount = 9;      // ACCOUNT#.DAT
  static constexpr int kClientFile = 10;  // the client file and its change log
  static constexpr int kLetters = 11;     // FORML.DAT, letters, FORMLIST.DAT

  // An empty table: every entry is the current directory.
  FilesTable() = default;
  explicit FilesTable(const DeviceSettings& devices) : devices_(devices) {}

  // Reads the first 22 lines; lines missing read as empty. nullopt when
  // the file cannot be opened.
  static std::optional<FilesTable> Load(const std::string& path, const DeviceSettings& devices);
  static FilesTable FromLines(const std::vector<std::string>& lines, const DeviceSettings& devices);

  // The host folder of an entry: "" (the current directory) or a folder
  // ending in "/", with drive letters mapped through the device settings.
  // "" for an entry outside 1..11.
  std::string Directory(int entry) const;
  // Directory(entry) + name.
  std::string PathOf(int entry, std::string_view name) const;

  // The lines as stored ("" for an entry outside 1..11).
  const std::string& Drive(int entry) const;
  const std::string& Path(int entry) const;
  // As the setup screen shows them: the drive without ":" and the path
  // without its final "\".
  std::string DriveForEditing(int entry) const;
  std::string PathForEditing(int entry) const;

  // Stores an entry as the system menu writes it: trailing blanks removed,
  // ":" added to a one-character drive, "\" added to a path longer than one
  // character that does not end in "\". Entries outside 1..11 are ignored.
  void Set(int entry, std::string drive, std::string path);

  // Writes the 22 lines and "END". False when the file cannot be written.
  bool Write(const std::string& path) const;

 private:
  DeviceSettings devices_;
  std::string drive_[kEntries];
  std::string path_[kEntries];
};

// The widths the files-table screen gives an entry: the drive letter
// (stored with its ":") and the directory (stored with its final "\").
inline constexpr int kFilesTableDriveWidth = 1;
inline constexpr int kFilesTableDirectoryWidth = 43;

// The widths the configuration screen gives its 72 values, value n at
// index n - 1: value n is control line n, except values 13 to 17, the five
// lines of the company file. A value is shown and edited in that many
// characters, so every installed value fits its width.
inline constexpr int kConfigurationValues = 72;
inline constexpr int kConfigurationWidths[kConfigurationValues] = {
    8,  13, 3,  1,  8,  2,  2,  2,  1,  1,  1, 1,      // 1-12: files, user, colours, menus
    30, 30, 30, 30, 12,                                // 13-17: the company's name and address
    9,  49, 9,  49, 9,  49, 9,  49, 9,  49, 9, 49, 1,  // 18-30: custom field labels, help
    1,  10, 1,  1,  1,  1,                             // 31-36: switches of the contact manager
    1,  1,  1,  1,  1,  29, 29,                        // 37-43: search defaults
    12, 12, 12, 14, 14, 14, 12, 12, 12,                // 44-52: general objectives
    12, 12, 12, 13, 13, 13, 13, 13, 13,                // 53-61: results
    1,  9,  9,  9,  9,  1,                             // 62-67: printer entries
    63, 63, 63, 63, 63,                                // 68-72: custom window help texts
};
// The company file's lines are configuration values 13 to 17.
inline constexpr size_t kCompanyFirstValue = 13;
inline constexpr size_t kCompanyLines = 5;
constexpr int ConfigurationWidth(int value) {
  return value >= 1 && value <= kConfigurationValues ? kConfigurationWidths[value - 1] : 0;
}

// The widths the configuration screen gives the nine general objectives
// (control lines 44 to 52) and the nine results (lines 53 to 61), in line
// order; the objective and result windows show a name of that width whole.
inline constexpr int kObjectiveNameWidths[9] = {12, 12, 12, 14, 14, 14, 12, 12, 12};
inline constexpr int kResultNameWidths[9] = {12, 12, 12, 13, 13, 13, 13, 13, 13};

// ORVACNTR.DAT: 72 numbered lines.
class ControlFile {
 public:
  static constexpr int kLines = 72;
  // kContactManager reads lines 1-12 and 31-36 as items separated by
  // commas or line ends: a comma in one of these lines moves the rest of
  // that line into the next value and shifts every later value of the same
  // group by one (the group's last items are then dropped); the other
  // lines are not affected. kWhole reads every line whole.
  enum class Reading { kContactManager, kWhole };

  static std::optional<ControlFile> Load(const std::string& path, Reading reading);
  static ControlFile FromLines(const std::vector<std::string>& lines, Reading reading);

  // Line n (1..72); "" for missing lines and n out of range.
  const std::string& Line(int n) const;
  void SetLine(int n, std::string value);  // n outside 1..72 is ignored
  // Writes all 72 lines. False when the file cannot be written.
  bool Write(const std::string& path) const;

 private:
  std::string lines_[kLines];
};

// Lines of the control file the contact manager reads, by what they hold.
inline constexpr int kControlMasterList = 1;  // the master list's name (".CLM")
inline constexpr int kControlUserName = 2;    // printed after "For " in report headings
inline constexpr int kControlInitials = 3;    // the user's initials (and daily log's name)
inline constexpr int kControlStartKey = 4;    // the key letter the program starts on
inline constexpr int kControlClientFile = 5;  // the client file's name (".BTR")
inline constexpr int kControlDataColour = 6;  // attributes of data, highlights, empty places
inline constexpr int kControlHighlightColour = 7;
inline constexpr int kControlFillColour = 8;
inline constexpr int kControlStartColumn = 9;       // the main menu column the program opens on
inline constexpr int kControlListControlItem = 10;  // the item Call List Control opens on
inline constexpr int kControlCallMenuItem = 11;     // the item the call menu opens on
inline constexpr int kControlEditMenuItem = 12;     // the item the add/update menu opens on
// The label of custom field 1 (field 15); custom field k has line
// kControlCustomFieldLabel + 2 (k - 1). Labels 3 and 5 also name keys 6 and 7.
inline constexpr int kControlCustomFieldLabel = 18;
// The message line of custom field 1 (field 15); custom field k has line
// kControlCustomFieldHint + 2 (k - 1). Shown when kControlCustomFieldHints is "Y".
inline constexpr int kControlCustomFieldHint = 19;
inline constexpr int kControlCustomFieldHints = 30;
inline constexpr int kControlGeneralObjective = 31;    // "N": no general objective
inline constexpr int kControlAutoAccountNumbers = 32;  // above 0: account numbers are given
inline constexpr int kControlHelpLines = 33;       // "Y": in every menu; "N": nowhere; else the bar
inline constexpr int kControlAddressChoice = 35;   // the address a new client's letters go to
inline constexpr int kControlCompleteWrapUp = 36;  // "Y": objectives and results before the end
inline constexpr int kControlSearchKey = 37;       // the key letter searches start on
// The texts of objectives 1 to 9 and of results 1 to 9.
inline constexpr int kControlObjectiveTexts = 44;
inline constexpr int kControlResultTexts = 53;
inline constexpr int kControlLabelPrinter = 62;  // the printer port (1 to 3) of labels
// The message line of custom window line 1 (field 86); line k has
// kControlCustomWindowHint + k - 1.
inline constexpr int kControlCustomWindowHint = 68;

// The control line with the text of objective `number` (1 to 9) and of
// result `number`.
constexpr int ControlObjectiveText(int number) { return kControlObjectiveTexts + number - 1; }
constexpr int ControlResultText(int number) { return kControlResultTexts + number - 1; }

// ORVACOMP.DAT: every line of the file (the company name and address).
struct CompanyFile {
  std::vector<std::string> lines;
  static std::optional<CompanyFile> Load(const std::string& path);
};

// ORVASET.DAT: lines "number-value". A line whose leading number is not
// above 0 is ignored; the number is rounded; the value is everything after
// the first "-". A later line for the same switch replaces an earlier one.
class SecondarySwitches {
 public:
  static std::optional<SecondarySwitches> Load(const std::string& path);
  static SecondarySwitches FromLines(const std::vector<std::string>& lines);

  const std::string& Get(int n) const;  // "" when not given
  bool Is(int n, std::string_view value) const { return Get(n) == value; }
  void Set(int n, std::string value);

  // The switch a line of the file sets, by the rule above; nullopt for a
  // line that sets none.
  static std::optional<int> NumberOfLine(std::string_view line);
  // The lines of a switch file with switch n (above 0) set to `value`:
  // the first line of switch n becomes "n-value" and its later lines go;
  // without one, the new line comes before the first line of a higher
  // switch, or last. Every other line stays as it was.
  static std::vector<std::string> SetInLines(std::vector<std::string> lines, int n,
                                             std::string_view value);

 private:
  std::map<int, std::string> values_;
};

// Secondary switches, by what they decide.
inline constexpr int kSwitchSalutationEnd = 1;  // punctuation after a letter's salutation
inline constexpr int kSwitchLinesBeforeDate = 2;
inline constexpr int kSwitchLinesAfterDate = 3;
inline constexpr int kSwitchLinesAfterAddress = 4;
inline constexpr int kSwitchDeleteClients = 5;       // "N": clients cannot be deleted
inline constexpr int kSwitchNoExitMenu = 9;          // "Y": the program ends without the exit menu
inline constexpr int kSwitchEditCallLists = 10;      // "N": call lists cannot be edited
inline constexpr int kSwitchDeleteCallLists = 11;    // "N": call lists cannot be deleted
inline constexpr int kSwitchProtectFields = 12;      // "Y": the fields of switch 13 are protected
inline constexpr int kSwitchProtectedFields = 13;    // field numbers separated by "/"
inline constexpr int kSwitchWritable = 14;           // "N": the client file is read-only
inline constexpr int kSwitchWorkingDate = 15;        // "N": no working date and time
inline constexpr int kSwitchLinesAfterSender = 16;   // empty lines after a letter's sender block
inline constexpr int kSwitchTransactionLog = 17;     // "Y": TRANS.LOG on at start-up
inline constexpr int kSwitchChangeLog = 18;          // "Y": the change log on at start-up
inline constexpr int kSwitchLogEveryAccess = 19;     // "Y": TRANS.LOG records every access
inline constexpr int kSwitchGeneralSalutation = 22;  // when the letter names nobody (field 46)
inline constexpr int kSwitchSalutationWord = 23;     // before the name of field 46
inline constexpr int kSwitchLogOptions = 24;         // "N": the options cannot switch the logs
inline constexpr int kSwitchAnswerClass = 26;        // "N": answers take the restricted class
inline constexpr int kSwitchClearDeletes = 27;       // "Y": a global Clear of 1 to 95 deletes
inline constexpr int kSwitchCompleteFollowUp = 28;   // "Y": follow-up and objectives before the end
inline constexpr int kSwitchAccountHandling = 29;
inline constexpr int kSwitchEnclosureWord = 30;
inline constexpr int kSwitchCopiesWord = 31;
inline constexpr int kSwitchDefaultSignature = 32;
inline constexpr int kSwitchStoreLetters = 33;
inline constexpr int kSwitchNewRecallDate = 34;  // "Y": a call ends with a recall date ahead
inline constexpr int kSwitchReferenceLine = 35;  // "Y": the reference line is written
inline constexpr int kSwitchDialMethod = 36;     // "T": the dialling command, not the modem

// What a switch's value may be: any text of its width, a letter that
// decides (kept as a capital: "y" is no "Y"), a number of empty lines (0
// to kMostSwitchLines) or a list of field numbers (1 to 95) separated by
// "/".
enum class SwitchKind { kText, kLetter, kLines, kFields };
inline constexpr int kMostSwitchLines = 60;

// One switch the programs read: its number, the most characters its value
// may have, the kind of value and what it decides, as `orvautil switch`
// shows it (at most kSwitchMeaningWidth characters, so that the number,
// the longest value and the meaning fit one line of 80).
inline constexpr size_t kSwitchMeaningWidth = 44;
struct SwitchDefinition {
  int number;
  int width;
  SwitchKind kind;
  std::string_view meaning;
};

// Every switch the programs read, in number order. The widths: one
// character where a letter decides, two digits for a count of lines, the
// signature the width of the client's signature field (47), the general
// salutation the width of the name it stands for (field 46), the words
// before a name or a note 15.
inline constexpr SwitchDefinition kSwitchDefinitions[] = {
    {kSwitchSalutationEnd, 2, SwitchKind::kText, "punctuation after a letter's salutation"},
    {kSwitchLinesBeforeDate, 2, SwitchKind::kLines, "empty lines before a letter's date"},
    {kSwitchLinesAfterDate, 2, SwitchKind::kLines, "empty lines after a letter's date"},
    {kSwitchLinesAfterAddress, 2, SwitchKind::kLines, "empty lines after a letter's address"},
    {kSwitchDeleteClients, 1, SwitchKind::kLetter, "N: clients cannot be deleted"},
    {kSwitchNoExitMenu, 1, SwitchKind::kLetter, "Y: leaving skips the exit menu"},
    {kSwitchEditCallLists, 1, SwitchKind::kLetter, "N: call lists cannot be edited"},
    {kSwitchDeleteCallLists, 1, SwitchKind::kLetter, "N: call lists cannot be deleted"},
    {kSwitchProtectFields, 1, SwitchKind::kLetter, "Y: the fields of switch 13 are protected"},
    {kSwitchProtectedFields, 63, SwitchKind::kFields, "the protected fields, as 2/13/25"},
    {kSwitchWritable, 1, SwitchKind::kLetter, "N: the client file is opened read-only"},
    {kSwitchWorkingDate, 1, SwitchKind::kLetter, "N: no working date and time"},
    {kSwitchLinesAfterSender, 2, SwitchKind::kLines, "empty lines after a letter's sender block"},
    {kSwitchTransactionLog, 1, SwitchKind::kLetter, "Y: transaction log TRANS.LOG on, errors only"},
    {kSwitchChangeLog, 1, SwitchKind::kLetter, "Y: the change log is on at start-up"},
    {kSwitchLogEveryAccess, 1, SwitchKind::kLetter, "Y, with 17: TRANS.LOG records every access"},
    {kSwitchGeneralSalutation, 28, SwitchKind::kText, "salutation of a letter that names nobody"},
    {kSwitchSalutationWord, 15, SwitchKind::kText, "the word before the name greeted (field 46)"},
    {kSwitchLogOptions, 1, SwitchKind::kLetter, "N: the options cannot switch the logs"},
    {kSwitchAnswerClass, 1, SwitchKind::kLetter, "N: narrow yes/no answers; no global changes"},
    {kSwitchClearDeletes, 1, SwitchKind::kLetter, "Y: a global Clear of all fields deletes"},
    {kSwitchCompleteFollowUp, 1, SwitchKind::kLetter, "Y: calls end with follow-up and objectives"},
    {kSwitchAccountHandling, 1, SwitchKind::kLetter, "N: the account key stays the time stamp"},
    {kSwitchEnclosureWord, 15, SwitchKind::kText, "the word before a letter's enclosure note"},
    {kSwitchCopiesWord, 15, SwitchKind::kText, "the word before a letter's copy recipients"},
    {kSwitchDefaultSignature, 28, SwitchKind::kText,
     "default signature (field 47); \";\" splits it"},
    {kSwitchStoreLetters, 1, SwitchKind::kLetter, "Y: letters asked for with N are stored"},
    {kSwitchNewRecallDate, 1, SwitchKind::kLetter, "Y: calls end with a new recall date"},
    {kSwitchReferenceLine, 1, SwitchKind::kLetter, "Y: letters get the reference line"},
    {kSwitchDialMethod, 1, SwitchKind::kLetter, "T: dial through the DIALER command, no modem"},
};

// The definition of switch n; nullptr for a switch the programs do not read.
const SwitchDefinition* FindSwitch(int n);

// Empty when `value` (code page 437 bytes) may be the value of `s`; else
// what is wrong with it, in words for the person who typed it.
std::string CheckSwitchValue(const SwitchDefinition& s, std::string_view value);
// A typed value as the switch file keeps it: the letter of a kLetter
// switch in capitals, any other value as typed.
std::string SwitchValueAsStored(const SwitchDefinition& s, std::string_view typed);

// FIELDS.LST: 88 lines, each the name of a client-record field whose last
// two characters are the field number.
class FieldsList {
 public:
  static constexpr int kLines = 88;
  static std::optional<FieldsList> Load(const std::string& path);
  // Lines beyond 88 are ignored; missing lines are empty names of field 0.
  static FieldsList FromLines(const std::vector<std::string>& lines);

  // The 88 names in file order.
  const std::vector<std::string>& Names() const { return names_; }
  // The line (1..88) naming `field`, the last such line when several do;
  // 0 when none.
  int LineOfField(int field) const;
  // The name of `field`, "" when no line names it.
  std::string NameOfField(int field) const;
  // The field number named by line 1..88: the value of its last two
  // characters (a leading blank allowed), 0 when they are not digits.
  int FieldOfLine(int line) const;

 private:
  static constexpr int kMaxField = 99;
  std::vector<std::string> names_;
  std::vector<int> field_of_line_;  // index line - 1
  std::vector<int> line_of_field_;  // index field number
};

// Whether `name` (a file name without a folder; any case) is the name of
// one of the system's own files: the files table, control, company and
// setup files, the window, help and form files, counters, scripts and
// letters, the exports and dumps, and every record file (client file,
// daily log, call archive) with its journals, change log, call lists and the names a
// file gets while it is made or moved. A user's file (a macro, an export
// the user names) must not take such a name: writing it would destroy the
// system's file for every station.
bool IsSystemFileName(std::string_view name);

// ACCOUNT#.DAT: reads the number, adds 1, rewrites the file with the new
// number alone (" 1001 ") and returns it, all under an exclusive lock, so
// two stations never receive the same number. A missing or empty file
// counts as 0. nullopt when the file cannot be opened, locked or written.
std::optional<long long> NextAccountNumber(const std::string& path);

// The system menu's save of control line 32: writes `value` when it is 0
// or not smaller than the number in the file (under the lock) and returns
// nullopt; otherwise leaves the file alone and returns the number there,
// for "Account # must be greater than previous value of:". An I/O failure
// throws std::system_error.
std::optional<long long> StoreAccountStart(const std::string& path, long long value);

// Everything the contact manager reads at start-up from the files of this
// module, and the settings derived from them.
struct ContactConfig {
  FilesTable files;
  std::vector<std::string> form_list;  // FORMLIST.DAT
  CompanyFile company;                 // no lines when the file was missing
  ControlFile control;                 // read with the comma rule
  FieldsList fields;
  SecondarySwitches switches;

  std::string client_file_path;          // entry 10 + line 5 + ".BTR"
  std::string client_file_name;          // line 5 (names the change log)
  std::string master_list_path;          // entry 2 + line 1 + ".CLM"
  std::string daily_log_path;            // entry 3 + line 3 + ".LOG"
  std::string initials;                  // line 3
  int key_number = 0;                    // 0..7, the key in use at start-up
  char key_letter = 'C';                 // "CAZTPD12"[key_number] (control line 4)
  char search_key_letter = 'C';          // line 37, one of "CAZPTD"
  std::vector<int> protected_fields;     // switch 13 when switch 12 is "Y"; 1..95
  bool answer_class_restricted = false;  // switch 26 "N": the yes/no class is "Ff AaLlIipPoO"
  bool transaction_log_on = false;       // switch 17 "Y"
  bool transaction_log_all = false;      // switch 17 and 19 "Y"
  bool change_log_on = false;            // switch 18 "Y"
  bool read_only = false;                // switch 14 "N"

  std::string AccountFilePath() const {
    return files.PathOf(FilesTable::kAccount, kAccountFileName);
  }
};

// Fills the derived settings of `config` from its files.
void DeriveContactSettings(ContactConfig& config);

struct ConfigFailure {
  std::string message;        // the exact message to show
  bool program_ends = false;  // false: show it with the key prompt and go on
  std::string advice;         // a line below it saying what to do; may be empty
};

// What a folder without a files table needs before the contact manager
// can work in it.
inline constexpr std::string_view kSetUpFolderAdvice =
    "Run orva in this folder first to set it up (or orvautil setup DIR).";

// The result of the start-up load: `config` is set unless the program has
// to end. `failures` holds what must be reported, in the order met; only
// the last one can end the program. The one failure that lets start-up go
// on is a missing company file: `config` is then loaded without company
// lines and the caller shows the message on the message line, followed by
// "Press <anykey> to continue ".
struct ContactConfigLoad {
  std::optional<ContactConfig> config;
  std::vector<ConfigFailure> failures;
};

// Reads, in this order, the files table at `files_table_path` (ORVAFILE.DAT
// of the current directory for the program), FORMLIST.DAT (created with 9
// empty lines when missing), ORVACOMP.DAT, ORVACNTR.DAT, FIELDS.LST and
// ORVASET.DAT, then derives the settings.
ContactConfigLoad LoadContactConfig(const std::string& files_table_path,
                                    const DeviceSettings& devices);

}  // namespace orv
