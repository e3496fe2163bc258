#pragma once
// The do-not-call checks made at every step that leads to a call: when a
// client goes onto a call list, when Call List Control comes to it, when
// a single call begins, and the last one at the moment of dialling, so
// that a number another station put on the list a moment ago is refused
// even for a client already on a call list.

#include <string>
#include <string_view>

#include "calling/callingsettings.h"
#include "calling/donotcall.h"
#include "platform/files.h"
#include "store/recordmanager.h"

namespace orv::calling {

// Why the number `written` of the client record `client` (whose country
// gives the region) may not be dialled now, or "" when it may. Reads the
// do-not-call list beside `client_file_path` afresh. A list that cannot
// be read refuses too: no call is made unchecked.
std::string DialRefusal(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string_view written);

// Why the client record `client` may not be called now, or "" when it
// may: its account key is listed (the whole client), or one of its three
// phones is. The phones are normalised from the record itself, so a phone
// changed since the client's side record was written is caught too. The
// list is read afresh; a list that cannot be read refuses.
std::string ClientRefusal(RecordManager& rm, const std::string& client_file_path,
                          std::string_view client);

// The same checks for a station that makes them client after client (Call
// List Control, the call-list fill): the list stays open, and CALLING.DAT
// is read again only when it changed (its version is looked at for every
// check). Every check still reads the list afresh, so a number or client
// another station listed a moment ago is refused at once.
class DoNotCallCheck {
 public:
  DoNotCallCheck(RecordManager& rm, std::string client_file_path);
  const std::string& client_file_path() const { return client_file_path_; }
  const RecordManager& manager() const { return rm_; }

  std::string DialRefusal(std::string_view client, std::string_view written);
  std::string ClientRefusal(std::string_view client);

 private:
  // The settings as they are now; the refusal when the list cannot be
  // opened ("" when it is open).
  std::string Ready();

  RecordManager& rm_;
  std::string client_file_path_;
  CallingPaths paths_;
  CallingSettings settings_;
  FileVersion settings_version_;
  bool settings_read_ = false;
  DoNotCallList list_;
  bool open_ = false;
};

}  // namespace orv::calling
