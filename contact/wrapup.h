#pragma once
// The wrap-up of a call (window 28): the evaluations of the objectives, the
// results, the follow-up menu, the future objectives and the call type;
// then the call's history line in the client's history.

#include <string>

#include "contact/context.h"

namespace orv {

// How a call was started.
enum class CallKind { kFromList, kSingle, kCold };

// The wrap-up of the call now ending. A call not from the list is wrapped
// up only when its call menu was left with S. False when no history line
// was made.
bool WrapUp(ContactContext& ctx, CallKind kind);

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
