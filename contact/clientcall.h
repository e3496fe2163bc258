#pragma once
// The call of one client: the start of a call, the client edit in call
// mode with the call menu (window 15), saving and logging the call; and
// the single call and the cold call of main menu column 1.

#include "contact/context.h"
#include "contact/wrapup.h"

namespace orv {

// Main menu column 1: S and N.
void CallSingle(ContactContext& ctx);
void ColdCall(ContactContext& ctx);

// Resets the call state and starts the call's clock.
void StartCall(ContactContext& ctx);
// The client edit in call mode until S or E in the call menu; returns the
// letter.
char TalkToClient(ContactContext& ctx);
// After a call: the record saved; unless the call is not to be logged,
// the call logged and the letter the record asked for composed.
void SaveCall(ContactContext& ctx, CallKind kind);

}  // namespace orv
