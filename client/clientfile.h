#pragma once
// The contact manager's access to the client file: one routine
// (CallClientFile) through which every record-manager call goes, the three
// working copies of the shown client (record buffer, as-read copy, edit
// copy) and the operations the screens build on it. Record-manager
// statuses are handled here: messages, retries and the conflict merge;
// only the end of the program leaves as an exception (ProgramEnd).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/clienthistory.h"
#include "client/clientrecord.h"
#include "client/datesub.h"
#include "formats/errors.h"
#include "platform/clock.h"
#include "platform/key.h"
#include "store/recordmanager.h"

namespace orv {

// What the client-file routine needs of the screen: the message line, a
// key wait (keystroke macros included), the error tone and a cleared
// screen for the messages that end the program.
class ClientFileUi {
 public:
  virtual ~ClientFileUi() = default;
  virtual void ClearMessageLine() = 0;
  // Writes `text` on the message line after what is there already.
  virtual void ShowMessage(std::string_view text) = 0;
  virtual Key WaitKey() = 0;
  virtual void ErrorTone() = 0;
  // Clears the screen and writes `text` at its top.
  virtual void ClearScreenWith(std::string_view text) = 0;
};

// One record-manager call as the transaction log records it.
struct ClientFileCall {
  int site = 0;
  int op = 0;
  int status = 0;
  int key_number = 0;
  int slot = 1;
  int length = 0;
  std::string_view record;  // the client record buffer after the call
};

// The two audit trails, written by the logs module.
class ClientFileLog {
 public:
  virtual ~ClientFileLog() = default;
  // After every call; the log decides whether it keeps this one.
  virtual void OnCall(const ClientFileCall& call) = 0;
  // After a successful Insert, Update or Delete of a client whose field 94
  // holds a number above 0. `record` is the record as written, `as_read`
  // the copy as last read.
  virtual void OnChange(int op, std::string_view record, const FieldValues& as_read) = 0;
  // A long run of writes in batches (an import, a global change) has the
  // changes of each batch written together: from HoldChanges on, OnChange
  // keeps what it would write, and WriteHeldChanges writes it (the import
  // before its batch is committed, the global change once it is), or
  // DropHeldChanges forgets it, when the batch is dropped. Both end the
  // holding. A log that writes nothing needs none of them.
  virtual void HoldChanges() {}
  virtual void WriteHeldChanges() {}
  virtual void DropHeldChanges() {}
};

struct ClientFileSettings {
  std::string path;                    // the client file (.BTR)
  bool read_only = false;              // secondary switch 14 "N"
  std::string account_handling;        // secondary switch 29
  std::string store_letters;           // secondary switch 33
  std::string default_signature;       // secondary switch 32
  std::string default_address_choice;  // control line 35
  bool auto_account_numbers = false;   // control line 32 above 0
  std::string account_number_file;     // ACCOUNT#.DAT
};

// Call-site numbers.
namespace site {
inline constexpr int kOpen = 1;
inline constexpr int kCount = 5;
inline constexpr int kSaveNew = 9;
inline constexpr int kSaveEdited = 10;
inline constexpr int kDelete = 11;
inline constexpr int kAfterDelete = 12;
inline constexpr int kLast = 13;
inline constexpr int kNext = 14;
inline constexpr int kFind = 15;
inline constexpr int kPrevious = 16;
inline constexpr int kFirst = 17;
inline constexpr int kByAccount = 18;
inline constexpr int kCloseFile = 25;
inline constexpr int kConflictReread = 26;
inline constexpr int kConflictUpdate = 27;
inline constexpr int kRereadBeforeEdit = 28;
inline constexpr int kRereadBeforeShow = 29;
inline constexpr int kCountAfterInsert = 30;
}  // namespace site

inline constexpr int kClientSlot = 1;
inline constexpr int kDailyLogSlot = 3;
inline constexpr int kDailyLogRecordLength = 230;

class ClientFile {
 public:
  ClientFile(RecordManager& rm, ClientFileUi& ui, Clock& clock, ClientFileSettings settings);

  void SetLog(ClientFileLog* log) { log_ = log; }
  ClientFileLog* log() const { return log_; }
  // The client's change history, written after every Insert, Update and
  // Delete of a client with the current source (change_source::kScreen
  // unless set otherwise).
  void SetHistory(ClientHistory* history) { history_ = history; }
  // What follows every successful Insert and Update of a client, with the
  // record as written: the calling room keeps the client's side record
  // (its numbers in standard form) in step through it, so a number typed
  // a moment ago is found and checked. The client file knows nothing of
  // what it does. `before` is the client as it was read before an Update
  // (as stored), null after an Insert.
  using AfterWrite = std::function<void(std::string_view record, const FieldValues* before)>;
  void SetAfterWrite(AfterWrite after) { after_write_ = std::move(after); }
  ClientHistory* history() const { return history_; }
  RecordManager& rm() const { return rm_; }
  // How a merge of two clients is undone, given the account key of the
  // client that stayed: its status and why it was refused ("" when it was
  // undone). The merge itself lives above the client file
  // (contact/clientmerge); the undo of a change of the history reaches it
  // through this.
  using MergeUndo = std::function<std::pair<int, std::string>(std::string_view account)>;
  void SetMergeUndo(MergeUndo undo) { merge_undo_ = std::move(undo); }
  const MergeUndo& merge_undo() const { return merge_undo_; }
  void set_change_source(std::string_view source) { source_ = source; }
  const std::string& change_source() const { return source_; }
  // A client stored under an account key another client has gets a fresh
  // "@" key and is stored (on by default). Off, the write fails with the
  // duplicate-key status instead: a client put back under its own key
  // (the undo of a deletion) must not come back twice under two keys.
  void set_rename_duplicate_keys(bool on) { rename_duplicates_ = on; }
  // Today's date in display form (MM/DD/YY) as the program keeps it; by
  // default taken from the clock when the file object is made.
  void SetToday(std::string today_display) { today_ = std::move(today_display); }

  // The one routine: pads the key text to 128 blanks, calls the record
  // manager for the slot, keeps the as-read copy after reads and deals with
  // a failing status. A daily log that is missing (12) and a Create that
  // finds its file made by another station (59) are left to the caller,
  // which makes or opens it. Returns the status.
  int CallClientFile(int slot, int op, int key_number, std::string_view key_text, int site);

  // The operations of the screens.
  int Open();
  int CountClients(int call_site = site::kCount);
  int First() { return CallClientFile(kClientSlot, rm::kGetFirst, key_, "", site::kFirst); }
  int Last() { return CallClientFile(kClientSlot, rm::kGetLast, key_, "", site::kLast); }
  int Next() { return CallClientFile(kClientSlot, rm::kGetNext, key_, "", site::kNext); }
  int Previous() {
    return CallClientFile(kClientSlot, rm::kGetPrevious, key_, "", site::kPrevious);
  }
  // Get Greater or Equal on the current key with `key_text` (for the
  // recall-date key a date in key form); Get Last when nothing is at or
  // after it.
  int Find(std::string_view key_text);
  int ReadByAccount(std::string_view account_key, int call_site = site::kByAccount);
  int RememberPosition();
  int RereadRemembered(int call_site);
  // The position RememberPosition took last (4 bytes), and a position to
  // read again with RereadRemembered: a walk that visits clients a second
  // time keeps their positions.
  const std::string& remembered_position() const { return kept_position_; }
  void set_remembered_position(std::string_view position) { kept_position_ = position; }
  // Stores the edit copy as a new client (timestamp key, account number).
  int SaveNew();
  // Stores the edit copy over the shown client, then reads it back. When
  // another station changed the client since it was read, the newest
  // version is read again and only what this station changed (its edit
  // copy against the copy it had read) goes on it, with the history lines
  // it added after the other's; the same is repeated while further
  // changes come in between.
  int SaveEdited(int call_site = site::kSaveEdited) { return StoreEdited(call_site, true); }
  // The same, without reading the client back when `read_back` is false
  // (a run of stores that keeps its clients as read: the record buffer
  // holds the client as written).
  int StoreEdited(int call_site, bool read_back);
  // The shown client as read, kept to be stored later (false when none
  // was read); and such a client made the shown one again, record buffer
  // and as-read copy, without reading it: its store still meets, and
  // merges, a change another station made since (SaveEdited).
  bool KeepShown(RecordManager::CurrentRecord* out) const;
  // The client file in the record manager's setting for a long run of
  // updates, or back in the usual one; returns the status.
  int SetLongUpdate(bool on);
  int ShowKept(const RecordManager::CurrentRecord& kept);
  // Tells of a failing status of a call made past the routine (a batch's
  // commit) as the routine does; returns the status.
  int ReportFailure(int op, int status, int call_site);
  // Deletes the shown client and moves to its neighbour.
  int DeleteShown();
  // The bulk-load setting of the client file for a long run of writes in
  // batches (RecordManager::BeginBulkLoad); EndBulkLoad gives back the
  // usual one.
  int BeginBulkLoad() { return rm_.BeginBulkLoad(slots_[0].block); }
  int EndBulkLoad() { return rm_.EndBulkLoad(slots_[0].block); }
  void Close();

  // Record buffer -> edit copy (trimmed; recall date in display form).
  void LoadEditCopy();
  // The edit copy's recall date in key form, checked; bad (and "") when it
  // is blank or not a date.
  DateCheck EditedRecallKey() const;
  // The as-read copy as the screens show it (what F9 brings back): values
  // trimmed, the recall date in display form.
  FieldValues AsReadForDisplay() const;
  // Empty edit copy and record buffer for a new client, with its defaults.
  void NewClient();
  // Edit copy -> record buffer, as every Insert and Update needs it.
  void PrepareForWrite();
  // YYMMDDHHMMSS from today's date and the clock.
  std::string Timestamp() const;

  FieldValues& edit() { return edit_; }
  const FieldValues& as_read() const { return as_read_; }
  std::string& record() { return slots_[0].buffer; }
  std::string& daily_record() { return slots_[1].buffer; }
  int key_number() const { return key_; }
  void set_key_number(int k) { key_ = k; }
  long long client_count() const { return count_; }
  int last_status() const { return last_status_; }
  // The call-site number of the last call.
  int last_site() const { return last_site_; }
  // The letter flag the last prepared record had before it was blanked.
  const std::string& kept_letter_flag() const { return kept_letter_flag_; }
  const ClientFileSettings& settings() const { return settings_; }

 private:
  struct Slot {
    PositionBlock block;
    std::string buffer;
    uint16_t length;
  };
  Slot& SlotOf(int slot) { return slots_[slot == kDailyLogSlot ? 1 : 0]; }
  void PressAnyKey();
  // The history of a successful write `op` of the record buffer.
  void RecordHistory(int op);
  void ErrorMessage(std::string_view text, bool tone, bool wait);
  int HandleFailure(int slot, int op, int key_number, std::string_view key_text, int site,
                    int status);
  int FileError(int call_site, int op, int status, int key_number, int slot);
  int ResolveConflict(int key_number);
  // Holds the file for this station alone (a record-manager transaction)
  // until EndHold, which commits or drops what was written meanwhile.
  void BeginHold();
  int EndHold(bool commit);
  static std::vector<std::string> OwnHistoryLines(const FieldValues& edit,
                                                  const FieldValues& as_read);
  void MergeAfterConflict(const FieldValues& mine, const FieldValues& base,
                          const std::vector<std::string>& own_lines);

  RecordManager& rm_;
  ClientFileUi& ui_;
  Clock& clock_;
  ClientFileSettings settings_;
  ClientFileLog* log_ = nullptr;
  ClientHistory* history_ = nullptr;
  AfterWrite after_write_;
  MergeUndo merge_undo_;
  std::string source_{change_source::kScreen};
  std::string today_;
  Slot slots_[2];
  FieldValues as_read_;
  FieldValues edit_;
  std::string kept_position_;
  std::string kept_letter_flag_;
  int key_ = 0;
  long long count_ = 0;
  int last_status_ = 0;
  int last_site_ = 0;
  int depth_ = 0;  // nesting of retries inside CallClientFile
  bool resolving_conflict_ = false;
  bool holding_ = false;
  int dup_counter_ = 0;
  bool rename_duplicates_ = true;
};

// The source of the client file's changes while it lives; the one before
// comes back after.
class ChangeSourceScope {
 public:
  ChangeSourceScope(ClientFile& file, std::string_view source)
      : file_(file), before_(file.change_source()) {
    file_.set_change_source(source);
  }
  ~ChangeSourceScope() { file_.set_change_source(before_); }
  ChangeSourceScope(const ChangeSourceScope&) = delete;
  ChangeSourceScope& operator=(const ChangeSourceScope&) = delete;

 private:
  ClientFile& file_;
  std::string before_;
};

// The recall date in the working copies: the edit copy holds it in display
// form (MM/DD/YY) as the screens show and take it, the record buffer and
// the as-read copy in key form (YY/MM/DD) as the file keeps it. These two
// are the only conversions between them.
//
// Key form to display form; a stored value that is not a key-form date
// comes back as it stands.
std::string RecallDateForDisplay(std::string_view key_form);
// Display form to key form; a value the check refuses gives `fallback`
// with the bad flag set.
DateCheck RecallDateForKey(std::string_view display_form, std::string_view fallback);

}  // namespace orv
