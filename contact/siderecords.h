#pragma once
// The clients' side records (calling/callingrecord, X.CAL beside the
// client file) kept in step with every save of the contact manager's
// client file: the client page, a call's save, a cold call, a global
// change. So `orvautil find --phone` and the do-not-call checks see a
// number the moment it is typed and saved.

#include "contact/context.h"

namespace orv {

// Makes every successful Insert and Update of ctx.file bring the client's
// side record up to date (its numbers normalised again; counters and
// marks of numbers still written the same are kept). A side record that
// cannot be written is said on the message line without a key wait: the
// client is stored, and the checks normalise its numbers from the record
// itself in any case.
void KeepSideRecordsInStep(ContactContext& ctx);

}  // namespace orv
