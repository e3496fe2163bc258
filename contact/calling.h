#pragma once
// Calling a client and recording the call: Call List Control over the
// active call list, the single call and the cold call, the call menu, the
// wrap-up that builds the call's history line, and the working date and
// time.

#include <string>

#include "contact/context.h"

namespace orv {

// Main menu column 1: B and R, S, N.
void CallFromList(ContactContext& ctx);
void CallSingle(ContactContext& ctx);
void ColdCall(ContactContext& ctx);
// Main menu column 2, C.
void WorkingDateAndTime(ContactContext& ctx);

// Minutes since midnight of the program's clock.
int CallMinute(const ContactContext& ctx);

// The call's history line from the edit copy and the call state (the
// objective numbers as they stood when the wrap-up began): date, time,
// length, initials, objectives, evaluations, results, letter, follow-up,
// memo pages, type, comment.
std::string BuildCallHistoryLine(const ContactContext& ctx, const std::string& objectives);
// Stores `line` as the client's newest history line in the edit copy and
// the history count in the record buffer; beyond ten calls the oldest is
// dropped.
void StoreHistoryLine(ContactContext& ctx, const std::string& line);

}  // namespace orv
