#pragma once
// The contact manager's two audit trails (switched by the options
// command, contact/options.h).
//
// TRANS.LOG (current directory) traces record-manager calls: only the
// failing ones, or every call. It stays open while the log is on.
// The change log (the client file's name with ".CHG", beside it) records
// which clients were inserted, deleted or changed and which fields changed.
// Every station appends to it, one line per open-append-close, under a
// lock, so lines of several stations never tear or get lost.
// Both are plain text, columns separated by B3h, lines ended by CR LF.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/clientfile.h"
#include "platform/files.h"

namespace orv {

inline constexpr char kLogSeparator = '\xB3';

// The start-up state of the logs, from secondary switches 17, 19 and 18.
struct LogSwitches {
  bool transaction_log = false;  // switch 17 "Y"
  bool every_access = false;     // switches 17 and 19 "Y"
  bool change_log = false;       // switch 18 "Y"
};

class AccessLogs : public ClientFileLog {
 public:
  // `timestamp` gives the 12-digit YYMMDDHHMMSS of the moment.
  AccessLogs(std::string initials, std::string transaction_log_path, std::string change_log_path,
             std::function<std::string()> timestamp);
  ~AccessLogs() override;

  // Sets the start-up state; opens TRANS.LOG when its log is on.
  void Start(const LogSwitches& switches);

  void OnCall(const ClientFileCall& call) override;
  void OnChange(int op, std::string_view record, const FieldValues& as_read) override;
  // The change log's lines of a batch go in one locked append, the file
  // kept open from the first batch on; a log that cannot be written
  // throws as OnChange does.
  void HoldChanges() override { holding_ = true; }
  void WriteHeldChanges() override;
  void DropHeldChanges() override;

  // The error handler's line, written whenever the transaction log is on.
  void WriteErrorLine(int statement, int error, int site, int menu, int key_number,
                      std::string_view record);

  // Switches the transaction log: on goes off (the file is closed); off
  // goes on, in every-access mode when `every_access`, and the separator
  // line is written.
  void SwitchTransactionLog(bool every_access);
  void SwitchChangeLog();
  bool transaction_log_on() const { return transaction_on_; }
  bool every_access() const { return every_access_; }
  bool change_log_on() const { return change_on_; }
  std::string TransactionStateText() const { return transaction_on_ ? "ON" : "OFF"; }
  std::string ChangeStateText() const { return change_on_ ? "ON" : "OFF"; }

  // The lines as they are written (without CR LF).
  static std::string CallLine(std::string_view initials, const ClientFileCall& call,
                              std::string_view timestamp);
  static std::string SeparatorLine();
  // The change text of an update: the two-digit numbers of the fields that
  // differ (all but field 91), in order; empty when none differs.
  static std::string ChangedFields(std::string_view record, const FieldValues& as_read);

 private:
  void AppendTransaction(const std::string& line);
  // Appends `lines` (each with CR LF) to the change log, trying again a
  // few times while another station holds it.
  void AppendChanges(std::string_view lines);
  void OpenTransactionLog();

  std::string initials_;
  std::string transaction_path_;
  std::string change_path_;
  std::function<std::string()> timestamp_;
  AppendFile transaction_;
  bool transaction_on_ = false;
  bool every_access_ = false;
  bool change_on_ = false;
  bool holding_ = false;
  std::string held_;   // the lines kept while holding
  AppendFile change_;  // the change log, open while batches are written
};

}  // namespace orv
