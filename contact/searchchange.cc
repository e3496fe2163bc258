/*
 * Turns a few answers on the message line into one GlobalChange, or nullopt when the dialogue is
 * given up or refused. The letter picks the action, the field numbers follow, and Replace, Append
 * and Subtract also need a text; the function returns as soon as the action has what it needs. No
 * client is touched here, so what comes back is a request for ApplyGlobalChange to carry out.
 */
#include "contact/searchchange.h"

#include <string>

#include "contact/fieldnumbers.h"
#include "formats/text.h"
#include "ui/lineinput.h"

namespace orv {
namespace {

constexpr Key kEsc = Key::Char(kEscChar);
constexpr int kFieldAnswerWidth = 5;
constexpr int kTextWidth = 48;
constexpr int kTextClass = 3;

bool IsField(int n) { return n >= 1 && n <= kFieldCount; }

}  // namespace

std::optional<GlobalChange> AskGlobalChange(ContactContext& ctx) {
  const Key k = UpperKey(ctx.line.Ask(
      "Replace Menu: [R]eplace [C]lear [E]xchange [M]ove [A]ppend [L]abel [S]ubtract?"));
  ctx.line.ClearMessageLine();
  const size_t at = k.IsExtended() ? std::string_view::npos : kChangeLetters.find(char(k.ch));
  if (at == std::string_view::npos || k.ch == 0) return std::nullopt;
  GlobalChange change;
  // Actions are numbered from 1 in the order of the letters: M, at index 3, becomes 4, kMove.
  change.action = static_cast<ChangeAction>(at + 1);
  // Label works on fixed fields, so it has nothing more to ask.
  if (change.action == ChangeAction::kLabel) return change;

  const std::optional<std::string> fields =
      AskFieldNumbers(ctx, kFieldNumbersQuestion, kFieldAnswerWidth);
  if (!fields || Trim(*fields).empty()) return std::nullopt;
  const size_t comma = fields->find(',');
  change.a = static_cast<int>(LeadingValue(fields->substr(0, comma)));
  // "12,14" gives a = 12 and b = 14; "12" alone leaves b at 0, which Exchange and Move refuse
  // below.
  change.b =
      comma == std::string::npos ? 0 : static_cast<int>(LeadingValue(fields->substr(comma + 1)));
  if (!IsField(change.a)) return std::nullopt;
  const bool two_fields = change.action == ChangeAction::kClear ||
                          change.action == ChangeAction::kExchange ||
                          change.action == ChangeAction::kMove;
  // One number clears just that field: 14 becomes the range 14 to 14.
  if (change.action == ChangeAction::kClear && change.b == 0) change.b = change.a;
  if (two_fields && !IsField(change.b)) return std::nullopt;
  // The account key names the client in call lists and logs; a change
  // that wrote it would lose them. Unless switch 29 is "N" the account
  // number is stored as the key as well. (Clear passes the key over, and a
  // cleared account number is filled from the key again.)
  auto writes = [&](int n) {
    switch (change.action) {
      case ChangeAction::kClear:
        return false;
      case ChangeAction::kMove:
        return change.b == n;
      case ChangeAction::kExchange:
        return change.a == n || change.b == n;
      default:
        return change.a == n;
    }
  };
  const bool number_is_key = ctx.Switch(kSwitchAccountHandling) != "N";
  if (writes(field::kAccountKey) || (number_is_key && writes(field::kAccountNumber))) {
    ctx.line.Notice("The Unique Key cannot be changed--");
    return std::nullopt;
  }
  if (two_fields) return change;

  for (;;) {
    const std::optional<std::string> text =
        AskLine(ctx.station, "Replace/Append/Subtract text: ", kTextWidth, kTextClass);
    if (!text) return std::nullopt;
    change.text = FitWidth(*text, static_cast<size_t>(Field(change.a).width));
    if (change.action != ChangeAction::kAppend) return change;
    const Key side = UpperKey(ctx.line.Ask("[R]ight  [L]eft? "));
    ctx.line.ClearMessageLine();
    // Esc drops the whole change, while a key other than R or L goes back to the text question.
    if (side == kEsc) return std::nullopt;
    if (side == Key::Char('R') || side == Key::Char('L')) {
      change.left = side == Key::Char('L');
      return change;
    }
  }
}

}  // namespace orv
