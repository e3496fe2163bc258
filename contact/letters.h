#pragma once
// Form letters of the contact manager: a letter composed from the current
// client's working copy, either stored as the next numbered letter for the
// system menu to print, or written to the temporary letter and printed at
// once through the letter print options; and the letter step after a
// call, which composes the letter the saved record asked for.

#include <optional>
#include <string>

#include "contact/context.h"

namespace orv {

// How a letter is made: stored (mode "L") or printed at once ("N").
enum class LetterMode { kStore, kPrintNow };

// What a caller chooses for every letter instead of the record's letter
// page: the form letter and the signature, and no enclosure.
struct LetterChoice {
  int form_letter = 0;
  std::string signature;
};

// Composes one letter for the current client. Returns the sequence
// number of a stored letter, 0 otherwise (printed, abandoned, or failed
// after its message). A body file that is missing is reported and the
// letter ends after its salutation.
long ComposeLetter(ContactContext& ctx, LetterMode mode,
                   const std::optional<LetterChoice>& choice = std::nullopt);

// The letter step after a call: when the record just saved carried "L" or
// "N" in its letter flag (switch 33 having turned "N" into "L"), that
// letter is composed.
void ComposeRequestedLetter(ContactContext& ctx);

}  // namespace orv
