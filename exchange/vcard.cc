#include "exchange/vcard.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "client/clientrecord.h"
#include "formats/text.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace orv {
namespace {

constexpr size_t kFoldAt = 75;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A value with the text escapes: backslash, line break, comma, semicolon.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

// One content line folded at 75 octets, never inside a UTF-8 sequence.
std::string Fold(const std::string& line) {
  std::string out;
  size_t at = 0, room = kFoldAt;
  while (line.size() - at > room) {
    size_t cut = at + room;
    while (cut > at && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, at, cut - at);
    out += "\r\n ";
    at = cut;
    room = kFoldAt - 1;
  }
  out.append(line, at, std::string::npos);
  out += "\r\n";
  return out;
}

std::string Text(std::string_view record, int n) {
  return Cp437ToExchange(TrimRight(GetField(record, n)), ExchangeEncoding::kUtf8, nullptr);
}

// Splits a value at the separators `sep` that are not escaped, and
// unescapes each part.
std::vector<std::string> SplitValue(std::string_view value, char sep) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char e = value[++i];
      parts.back() += (e == 'n' || e == 'N') ? '\n' : e;
    } else if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Unescape(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char e = value[++i];
      out += (e == 'n' || e == 'N') ? '\n' : e;
    } else {
      out += value[i];
    }
  }
  return out;
}

// A telephone value: "tel:" URIs and ";ext=", " x12", " ext. 12" give the
// extension.
std::pair<std::string, std::string> PhoneAndExtension(std::string value) {
  if (value.rfind("tel:", 0) == 0) value.erase(0, 4);
  std::string ext;
  const std::string lower = [&] {
    std::string l = value;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  }();
  for (const char* mark : {";ext=", " ext. ", " ext ", " x"}) {
    const size_t at = lower.find(mark);
    if (at != std::string::npos) {
      ext = Trim(value.substr(at + std::string(mark).size()));
      value = Trim(value.substr(0, at));
      break;
    }
  }
  return {Trim(value), ext};
}

// What a card carries of the client record, one row per property: the
// export writes a property for every row whose fields hold something, the
// import puts what a property holds into the fields of its row. The name
// (N, FN, ORG, KIND), TITLE and UID are made and read by their own rules.
enum class CardPart {
  kTel,   // a telephone: `field` the number, `second` its extension
  kAdr,   // an address: `field` its first line, `second` its country
  kText,  // one text value: `field` a client field or the memo
};

struct CardField {
  std::string_view property;
  CardPart part;
  int field;
  int second;
  std::string_view type;  // the TYPE written (lower case): the kind of telephone or address
};

constexpr CardField kCardFields[] = {
    {"TEL", CardPart::kTel, field::kPhone1, field::kExtension1, "work,voice"},
    {"TEL", CardPart::kTel, field::kPhone2, 7, "voice"},
    {"TEL", CardPart::kTel, field::kPhone3, 11, "work,fax"},
    {"ADR", CardPart::kAdr, field::kAddress1, field::kCountry1, "work"},
    {"ADR", CardPart::kAdr, field::kAddress2, field::kCountry2, "other"},
    {"X-ORVANTIS-CONTACT1", CardPart::kText, field::kContact1, 0, ""},
    {"X-ORVANTIS-TITLE1", CardPart::kText, 5, 0, ""},
    {"X-ORVANTIS-CONTACT2", CardPart::kText, 8, 0, ""},
    {"X-ORVANTIS-TITLE2", CardPart::kText, 9, 0, ""},
    {"X-ORVANTIS-ACCOUNT", CardPart::kText, field::kAccountNumber, 0, ""},
    {"NOTE", CardPart::kText, kMemoTarget, 0, ""},
};

// The rows of one part, in the table's order.
std::vector<const CardField*> RowsOf(CardPart part) {
  std::vector<const CardField*> rows;
  for (const CardField& f : kCardFields) {
    if (f.part == part) rows.push_back(&f);
  }
  return rows;
}

bool TypeHolds(std::string_view types, std::string_view kind) {
  return ("," + std::string(types) + ",").find("," + std::string(kind) + ",") != std::string::npos;
}

// The UID a card of this system carries, in each version.
constexpr std::string_view kUid3 = "orvantis-";
constexpr std::string_view kUid4 = "urn:x-orvantis:";

// The properties whose value a card's client is made of.
bool UsedProperty(std::string_view name) {
  if (name == "N" || name == "FN" || name == "ORG" || name == "TITLE") return true;
  return std::any_of(std::begin(kCardFields), std::end(kCardFields),
                     [&](const CardField& f) { return f.property == name; });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable text decoded: "=XX" is the byte XX, a "=" that ends the
// text is what is left of a soft line break. nullopt at a damaged "=".
std::optional<std::string> DecodeQuotedPrintable(std::string_view text, std::string* problem) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    if (i + 1 == text.size()) break;
    const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low < 0) {
      *problem = "the quoted-printable text is damaged at \"" +
                 std::string(text.substr(i, std::min<size_t>(3, text.size() - i))) + "\"";
      return std::nullopt;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// A parameter's value without quotes, upper case.
std::string ParamValue(const VcardProperty& p, std::string_view name) {
  for (const auto& [key, text] : p.params) {
    if (key == name) {
      std::string v = Upper(Trim(text));
      v.erase(std::remove(v.begin(), v.end(), '"'), v.end());
      return v;
    }
  }
  return "";
}

// True when the property says its value is quoted-printable (ENCODING=
// QUOTED-PRINTABLE, or the bare QUOTED-PRINTABLE of vCard 2.1).
bool QuotedPrintable(const VcardProperty& p) {
  if (ParamValue(p, "ENCODING") == "QUOTED-PRINTABLE") return true;
  return std::any_of(p.params.begin(), p.params.end(), [](const auto& param) {
    return param.first.empty() && Upper(param.second) == "QUOTED-PRINTABLE";
  });
}

// Decodes the value of `p` from its transfer encoding and character set.
void DecodeValue(VcardProperty& p) {
  const std::string encoding = ParamValue(p, "ENCODING");
  if (QuotedPrintable(p)) {
    auto decoded = DecodeQuotedPrintable(p.value, &p.problem);
    if (!decoded) return;
    p.value = std::move(*decoded);
  } else if (!encoding.empty() && encoding != "8BIT" && encoding != "7BIT") {
    p.problem = "its value is in the encoding " + encoding + ", which the import does not read";
    return;
  }
  const std::string charset = ParamValue(p, "CHARSET");
  if (charset.empty() || charset == "UTF-8" || charset == "UTF8" || charset == "US-ASCII") return;
  auto converted = ConvertCharset(p.value, charset.c_str(), "UTF-8", nullptr);
  if (!converted) {
    p.problem = "its value is not text of the character set " + charset;
    return;
  }
  p.value = std::move(*converted);
}

}  // namespace

bool VcardProperty::HasType(std::string_view type) const {
  const std::string want = Upper(type);
  for (const auto& [key, text] : params) {
    if (key == "TYPE") {
      for (const std::string& t : SplitValue(text, ',')) {
        std::string u = Upper(Trim(t));
        u.erase(std::remove(u.begin(), u.end(), '"'), u.end());
        if (u == want) return true;
      }
    } else if (key.empty() && Upper(text) == want) {
      return true;  // the bare "TEL;WORK:" of older writers
    }
  }
  return false;
}

std::string ClientToVcard(std::string_view record, VcardVersion version) {
  const bool v4 = version == VcardVersion::k40;
  std::string out = "BEGIN:VCARD\r\n";
  out += v4 ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
  const std::string name = Text(record, field::kName);
  const size_t semi = name.find(';');
  if (semi != std::string::npos) {
    const std::string surname = Trim(name.substr(0, semi));
    const std::string first = Trim(name.substr(semi + 1));
    out += Fold("N:" + Escape(surname) + ";" + Escape(first) + ";;;");
    out += Fold("FN:" + Escape(first.empty() ? surname : first + " " + surname));
  } else {
    if (v4) out += "KIND:org\r\n";
    if (!v4) out += "N:;;;;\r\n";
    out += Fold("FN:" + Escape(name));
    out += Fold("ORG:" + Escape(name));
  }
  for (const CardField& f : kCardFields) {
    const std::string type = v4 ? std::string(f.type) : Upper(f.type);
    if (f.part == CardPart::kTel) {
      const std::string number = Text(record, f.field);
      const std::string ext = Text(record, f.second);
      if (number.empty() && ext.empty()) continue;
      const auto uri_safe = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
                 c == '(' || c == ')';
        });
      };
      if (v4 && uri_safe(number) && uri_safe(ext)) {
        out += Fold("TEL;VALUE=uri;TYPE=\"" + type + "\":tel:" + number +
                    (ext.empty() ? "" : ";ext=" + ext));
      } else if (v4) {
        out += Fold("TEL;VALUE=text;TYPE=\"" + type + "\":" + Escape(number) +
                    (ext.empty() ? "" : " x" + Escape(ext)));
      } else {
        out += Fold("TEL;TYPE=" + type + ":" + Escape(number) +
                    (ext.empty() ? "" : " x" + Escape(ext)));
      }
    } else if (f.part == CardPart::kAdr) {
      std::string parts[6];
      bool any = false;
      for (int i = 0; i < 5; ++i) {
        parts[i] = Text(record, f.field + i);
        any = any || !parts[i].empty();
      }
      parts[5] = Text(record, f.second);
      any = any || !parts[5].empty();
      if (!any) continue;
      // post-office box; extended address; street; locality; region; code; country
      out += Fold("ADR;TYPE=" + type + ":;" + Escape(parts[1]) + ";" + Escape(parts[0]) + ";" +
                  Escape(parts[2]) + ";" + Escape(parts[3]) + ";" + Escape(parts[4]) + ";" +
                  Escape(parts[5]));
    } else {
      const std::string v =
          f.field == kMemoTarget
              ? Cp437ToExchange(ExchangeValue(record, kMemoTarget, DateStyle::kIso),
                                ExchangeEncoding::kUtf8, nullptr)
              : Text(record, f.field);
      if (!v.empty()) out += Fold(std::string(f.property) + ":" + Escape(v));
    }
  }
  const std::string account = Text(record, field::kAccountKey);
  if (!account.empty()) {
    out += Fold("UID:" + std::string(v4 ? kUid4 : kUid3) + Escape(account));
  }
  out += "END:VCARD\r\n";
  return out;
}

std::vector<VcardCard> ParseVcards(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // Unfolded logical lines with the physical line each starts on.
  std::vector<std::pair<int, std::string>> lines;
  int number = 0;
  size_t at = 0;
  bool soft_break = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (soft_break) {
      // The "=" that ended the line before is a quoted-printable soft line
      // break: the value goes on with this line as it stands.
      lines.back().second.pop_back();
      lines.back().second.append(line);
    } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().second.append(line.substr(1));
    } else {
      lines.emplace_back(number, std::string(line));
    }
    const std::string& logical = lines.back().second;
    soft_break =
        !logical.empty() && logical.back() == '=' &&
        Upper(logical.substr(0, logical.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
  }
  std::vector<VcardCard> cards;
  bool open = false;
  for (const auto& [line_number, line] : lines) {
    // name[;param...]:value, the name perhaps with a "group." prefix; a
    // ":" inside a quoted parameter value does not end the name.
    size_t colon = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (line[i] == ':' && !quoted) {
        colon = i;
        break;
      }
    }
    if (colon == std::string::npos) continue;
    VcardProperty p;
    p.value = line.substr(colon + 1);
    std::vector<std::string> head;
    {
      std::string part;
      quoted = false;
      for (size_t i = 0; i < colon; ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ';' && !quoted) {
          head.push_back(part);
          part.clear();
        } else {
          part += line[i];
        }
      }
      head.push_back(part);
    }
    p.name =
        Upper(head[0].substr(head[0].find('.') == std::string::npos ? 0 : head[0].find('.') + 1));
    for (size_t i = 1; i < head.size(); ++i) {
      const size_t eq = head[i].find('=');
      if (eq == std::string::npos) {
        p.params.emplace_back("", head[i]);
      } else {
        p.params.emplace_back(Upper(head[i].substr(0, eq)), head[i].substr(eq + 1));
      }
    }
    DecodeValue(p);
    if (p.name == "BEGIN" && Upper(p.value) == "VCARD") {
      if (open) cards.back().refused = "the card has no END:VCARD";
      cards.emplace_back();
      cards.back().line = line_number;
      open = true;
      continue;
    }
    if (!open) continue;
    if (p.name == "END" && Upper(p.value) == "VCARD") {
      open = false;
      continue;
    }
    cards.back().properties.push_back(std::move(p));
  }
  if (open) cards.back().refused = "the card has no END:VCARD";
  return cards;
}

IncomingClient VcardToIncoming(const VcardCard& card, const ExchangeFieldNames* names) {
  static const ExchangeFieldNames kNoNames(std::nullopt);
  if (!names) names = &kNoNames;
  IncomingClient in;
  in.line = card.line;
  in.refused = card.refused;
  if (!in.refused.empty()) return in;
  for (const VcardProperty& p : card.properties) {
    if (!p.problem.empty() && UsedProperty(p.name)) {
      in.refused = p.name + ": " + p.problem;
      return in;
    }
  }
  std::vector<std::pair<int, std::string>> utf8;
  auto set = [&](int n, std::string v) {
    for (auto& [f, value] : utf8) {
      if (f == n) {
        value = std::move(v);
        return;
      }
    }
    utf8.emplace_back(n, std::move(v));
  };
  auto has = [&](int n) {
    return std::any_of(utf8.begin(), utf8.end(), [n](const auto& f) { return f.first == n; });
  };
  std::string fn, org, family, given, title;
  bool own = false;  // a card this system wrote
  std::vector<const VcardProperty*> tels, adrs;
  for (const VcardProperty& p : card.properties) {
    if (p.name == "FN") fn = Trim(Unescape(p.value));
    if (p.name == "ORG") org = Trim(SplitValue(p.value, ';')[0]);
    if (p.name == "N") {
      const auto parts = SplitValue(p.value, ';');
      family = Trim(parts[0]);
      given = parts.size() > 1 ? Trim(parts[1]) : "";
    }
    if (p.name == "TITLE") title = Trim(Unescape(p.value));
    if (p.name == "UID") own = p.value.starts_with(kUid3) || p.value.starts_with(kUid4);
    if (p.name == "TEL") tels.push_back(&p);
    if (p.name == "ADR") adrs.push_back(&p);
    for (const CardField& f : kCardFields) {
      if (f.part == CardPart::kText && f.property == p.name) set(f.field, Unescape(p.value));
    }
  }
  const std::string person = !family.empty() ? family + ";" + given : "";
  if (!org.empty()) {
    set(field::kName, org);
    // A person at a company, as mail clients keep them: the contact.
    const std::string who = !fn.empty() ? fn : Trim(given + " " + family);
    if (!has(field::kContact1) && !who.empty() && who != org) set(field::kContact1, who);
  } else if (!person.empty()) {
    set(field::kName, person);
  } else if (!fn.empty()) {
    set(field::kName, fn);
  }
  if (!title.empty() && !has(5)) set(5, title);

  // Telephones. The row of a kind: fax, work voice, other voice.
  const std::vector<const CardField*> phones = RowsOf(CardPart::kTel);
  const auto row_of = [&](const VcardProperty& p) {
    const bool fax = p.HasType("fax"), work = p.HasType("work");
    for (size_t r = 0; r < phones.size(); ++r) {
      if (TypeHolds(phones[r]->type, "fax") == fax &&
          (fax || TypeHolds(phones[r]->type, "work") == work)) {
        return r;
      }
    }
    return phones.size() - 1;
  };
  std::vector<bool> used(phones.size(), false);
  const auto place = [&](size_t row, const VcardProperty& p) {
    for (size_t k = 0; k < phones.size(); ++k) {
      const size_t r = (row + k) % phones.size();
      if (used[r]) continue;
      used[r] = true;
      const auto [number, ext] = PhoneAndExtension(Unescape(p.value));
      set(phones[r]->field, number);
      set(phones[r]->second, ext);
      return;
    }
  };
  if (own) {
    for (const VcardProperty* p : tels) place(row_of(*p), *p);
  } else if (!tels.empty()) {
    // Phone 1 is the number reports and the dialler use: the card's first
    // work voice number, else its first number that is not a fax.
    const VcardProperty* first = nullptr;
    for (const VcardProperty* p : tels) {
      if (!first && !p->HasType("fax") && p->HasType("work")) first = p;
    }
    for (const VcardProperty* p : tels) {
      if (!first && !p->HasType("fax")) first = p;
    }
    if (first) place(0, *first);
    for (const VcardProperty* p : tels) {
      if (p == first) continue;
      place(p->HasType("fax") ? row_of(*p) : 1, *p);
    }
  }

  // Addresses: a work address to the first, any other to the second; the
  // other one when that is taken.
  const std::vector<const CardField*> addresses = RowsOf(CardPart::kAdr);
  std::vector<bool> address_used(addresses.size(), false);
  for (const VcardProperty* p : adrs) {
    size_t row = addresses.size() - 1;
    for (size_t r = 0; r < addresses.size(); ++r) {
      if (p->HasType(addresses[r]->type)) {
        row = r;
        break;
      }
    }
    for (size_t k = 0; k < addresses.size() && address_used[row]; ++k) {
      row = (row + 1) % addresses.size();
    }
    if (address_used[row]) continue;
    address_used[row] = true;
    auto parts = SplitValue(p->value, ';');
    parts.resize(7);
    const int first = addresses[row]->field;
    // A post-office box goes before the street when the line has room.
    std::string street = parts[2];
    if (!Trim(parts[0]).empty()) street = Trim(parts[0] + " " + street);
    set(first, street);
    set(first + kAddressLine2, parts[1]);
    set(first + kAddressCity, parts[3]);
    set(first + kAddressState, parts[4]);
    set(first + kAddressZip, parts[5]);
    set(addresses[row]->second, parts[6]);
  }

  for (auto& [n, v] : utf8) {
    std::string problem;
    std::vector<std::string> stand_ins;
    auto text = ExchangeToCp437(v, ExchangeEncoding::kUtf8, &problem, &stand_ins);
    const std::string label = Cp437ToUtf8(names->NameOf(n));
    if (!text) {
      in.refused = label + ": " + problem;
      in.values.clear();
      in.warnings.clear();
      return in;
    }
    for (const std::string& s : stand_ins) in.warnings.push_back(label + ": " + s);
    in.values.emplace_back(n, *text);
  }
  return in;
}

ExportOutcome ExportVcards(RecordManager& rm, const std::string& path, const std::string& out_path,
                           VcardVersion version) {
  ExportOutcome out;
  OutputFile file;
  if (!file.Open(out_path)) {
    out.write_error = true;
    return out;
  }
  out.status = ForEachClient(rm, path, [&](const std::string& record) {
    ++out.records;
    return file.Write(ClientToVcard(record, version));
  });
  if (out.status == rm::kEndOfFile) out.status = rm::kOk;
  if (!file.Finish()) out.write_error = true;
  return out;
}

}  // namespace orv
