/*
 * Answers whether a client or a single number may be dialled, as a refusal text that is empty when
 * nothing stands in the way. Both checks of DoNotCallCheck go through Ready first, which brings
 * the settings up to date and opens the do-not-call list if it is not open yet. The free functions
 * at the end make one check with an object of their own.
 */
#include "calling/dialcheck.h"

#include <utility>

#include "calling/callingrecord.h"
#include "calling/phonenumbers.h"

namespace orv::calling {
namespace {

std::string Listed(std::string_view what) {
  return "Do Not Call -- " + std::string(what) + " is on the list";
}

}  // namespace

DoNotCallCheck::DoNotCallCheck(RecordManager& rm, std::string client_file_path)
    : rm_(rm),
      client_file_path_(std::move(client_file_path)),
      paths_(CallingPaths::Beside(client_file_path_)),
      list_(rm) {}

std::string DoNotCallCheck::Ready() {
  // The version is taken before the file is read, so a change made during the reading shows as a
  // new version at the next check.
  const FileVersion now = VersionOfFile(paths_.settings);
  if (!settings_read_ || !(now == settings_version_)) {
    settings_ = CallingSettings::Load(paths_.settings, nullptr);
    settings_version_ = now;
    settings_read_ = true;
  }
  if (!open_) {
    if (const int st = list_.OpenOrMake(paths_.do_not_call); st != rm::kOk) {
      // While the list cannot be opened both checks refuse; open_ stays false, so the next check
      // tries again.
      return "Can't dial -- do-not-call list not readable (" + std::to_string(st) + ")";
    }
    open_ = true;
  }
  return "";
}

std::string DoNotCallCheck::DialRefusal(std::string_view client, std::string_view written) {
  if (std::string refusal = Ready(); !refusal.empty()) return refusal;
  const CallingNumber number =
      NormaliseNumber(written, "", RegionOfClient(client, settings_.default_region));
  if (!number.valid) return "";  // never listed: the list holds valid numbers only
  if (list_.Find(number.e164)) return Listed(number.e164);
  return "";
}

std::string DoNotCallCheck::ClientRefusal(std::string_view client) {
  if (std::string refusal = Ready(); !refusal.empty()) return refusal;
  const CallingRecord now = CallingRecordOfClient(client, settings_.default_region, nullptr);
  // The account is looked up before the numbers, so a listed client is refused even when none of
  // its numbers is valid or listed.
  if (!now.account.empty() && list_.FindAccount(now.account)) {
    return Listed("client " + now.account);
  }
  for (const CallingPhone& phone : now.phones) {
    if (phone.number.valid && list_.Find(phone.number.e164)) return Listed(phone.number.e164);
  }
  return "";
}

std::string DialRefusal(RecordManager& rm, const std::string& client_file_path,
                        std::string_view client, std::string_view written) {
  return DoNotCallCheck(rm, client_file_path).DialRefusal(client, written);
}

std::string ClientRefusal(RecordManager& rm, const std::string& client_file_path,
                          std::string_view client) {
  return DoNotCallCheck(rm, client_file_path).ClientRefusal(client);
}

}  // namespace orv::calling
