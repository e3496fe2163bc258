#pragma once
// Clients as vCards (RFC 2426 version 3.0 and RFC 6350 version 4.0), the
// form address books and mail clients (khard, abook, Thunderbird, ...) read
// and write. The text form is written and read here on the RFCs' rules:
// lines of at most 75 octets folded with a leading blank, CR LF, the
// escapes \n \, \; \\ in values, UTF-8 text.
//
// What a card carries of a client: the name ("SURNAME;First" as N and FN;
// a name without ";" is a company: ORG and FN, KIND:org in 4.0), the three
// telephones with their extensions (WORK,VOICE; VOICE; WORK,FAX), address 1
// and 2 as ADR (TYPE=WORK and TYPE=OTHER; the country from fields 92 and
// 93), the contact names and titles (X-ORVANTIS-CONTACT1 ... as other
// tools keep their own properties), the account number and the memo as
// NOTE. Reading takes what other tools write as well: a card with ORG and
// a person's name is a contact at that company; TITLE is the contact's
// title. The first telephone of a card from another tool fills phone 1
// (its first work voice number, else its first number that is not a fax),
// the others phone 2 and then phone 3, a fax phone 3 where it is free; on
// a card this system wrote each telephone's kind picks its field.
//
// Cards of vCard 2.1, as older phones write them, are read as well: values
// in ENCODING=QUOTED-PRINTABLE (with soft line breaks) and in the
// CHARSET= they name (UTF-8, ISO-8859-1, windows-1252 and whatever else
// iconv knows); a card whose value cannot be decoded is refused with the
// reason.

#include <string>
#include <string_view>
#include <vector>

#include "exchange/clientexchange.h"

namespace orv {

enum class VcardVersion { k30, k40 };

// One client record image as a card, lines ended by CR LF.
std::string ClientToVcard(std::string_view record, VcardVersion version);

struct VcardProperty {
  std::string name;                                         // upper case, without a group prefix
  std::vector<std::pair<std::string, std::string>> params;  // name upper case; value as written
  // As written (escapes still in), decoded from its transfer encoding and
  // character set into UTF-8.
  std::string value;
  std::string problem;  // why the value could not be decoded, "" when it could
  // True when a TYPE parameter holds `type` (any case).
  bool HasType(std::string_view type) const;
};

struct VcardCard {
  int line = 0;  // the line of BEGIN:VCARD
  std::vector<VcardProperty> properties;
  std::string refused;  // set when the card is not whole
};

// The cards of a vCard file (UTF-8; a byte-order mark is dropped). A card
// without END:VCARD is refused with its line; text outside cards is
// skipped.
std::vector<VcardCard> ParseVcards(std::string_view text);

// The client values one card gives (client text, code page 437). Fields
// a card does not carry are not among them. `names` names the fields in
// reasons and warnings ("Field N" without).
IncomingClient VcardToIncoming(const VcardCard& card, const ExchangeFieldNames* names = nullptr);

// Writes every client of the file at `path` as cards, in account order.
ExportOutcome ExportVcards(RecordManager& rm, const std::string& path, const std::string& out,
                           VcardVersion version);

}  // namespace orv
