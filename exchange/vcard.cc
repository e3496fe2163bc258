#include "exchange/vcard.h"

#include <algorithm>
#include <cctype>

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
  const struct {
    int phone, ext;
    const char* type;
  } phones[] = {
      {field::kPhone1, field::kExtension1, "work,voice"}, {6, 7, "voice"}, {10, 11, "work,fax"}};
  for (const auto& p : phones) {
    const std::string number = Text(record, p.phone);
    const std::string ext = Text(record, p.ext);
    if (number.empty() && ext.empty()) continue;
    const auto uri_safe = [](const std::string& t) {
      return std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
               c == '(' || c == ')';
      });
    };
    if (v4 && uri_safe(number) && uri_safe(ext)) {
      out += Fold(std::string("TEL;VALUE=uri;TYPE=\"") + p.type + "\":tel:" + number +
                  (ext.empty() ? "" : ";ext=" + ext));
    } else if (v4) {
      out += Fold(std::string("TEL;VALUE=text;TYPE=\"") + p.type + "\":" + Escape(number) +
                  (ext.empty() ? "" : " x" + Escape(ext)));
    } else {
      out += Fold(std::string("TEL;TYPE=") + Upper(p.type) + ":" + Escape(number) +
                  (ext.empty() ? "" : " x" + Escape(ext)));
    }
  }
  const struct {
    int first, country;
    const char* type;
  } addresses[] = {{field::kAddress1, field::kCountry1, "WORK"},
                   {field::kAddress2, field::kCountry2, "OTHER"}};
  for (const auto& a : addresses) {
    std::string parts[6];
    bool any = false;
    for (int i = 0; i < 5; ++i) {
      parts[i] = Text(record, a.first + i);
      any = any || !parts[i].empty();
    }
    parts[5] = Text(record, a.country);
    any = any || !parts[5].empty();
    if (!any) continue;
    // post-office box; extended address; street; locality; region; code; country
    out +=
        Fold(std::string("ADR;TYPE=") + (v4 ? Upper(a.type) == "WORK" ? "work" : "other" : a.type) +
             ":;" + Escape(parts[1]) + ";" + Escape(parts[0]) + ";" + Escape(parts[2]) + ";" +
             Escape(parts[3]) + ";" + Escape(parts[4]) + ";" + Escape(parts[5]));
  }
  const struct {
    int n;
    const char* property;
  } extras[] = {{field::kContact1, "X-ORVANTIS-CONTACT1"},
                {5, "X-ORVANTIS-TITLE1"},
                {8, "X-ORVANTIS-CONTACT2"},
                {9, "X-ORVANTIS-TITLE2"},
                {field::kAccountNumber, "X-ORVANTIS-ACCOUNT"}};
  for (const auto& e : extras) {
    const std::string v = Text(record, e.n);
    if (!v.empty()) out += Fold(std::string(e.property) + ":" + Escape(v));
  }
  const std::string memo = Cp437ToExchange(ExchangeValue(record, kMemoTarget, DateStyle::kIso),
                                           ExchangeEncoding::kUtf8, nullptr);
  if (!memo.empty()) out += Fold("NOTE:" + Escape(memo));
  const std::string account = Text(record, field::kAccountKey);
  if (!account.empty()) {
    out += Fold(std::string("UID:") + (v4 ? "urn:x-orvantis:" : "orvantis-") + Escape(account));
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
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back().second.append(line.substr(1));
    } else {
      lines.emplace_back(number, std::string(line));
    }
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

IncomingClient VcardToIncoming(const VcardCard& card) {
  IncomingClient in;
  in.line = card.line;
  in.refused = card.refused;
  if (!in.refused.empty()) return in;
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
    if (p.name == "TEL") tels.push_back(&p);
    if (p.name == "ADR") adrs.push_back(&p);
    if (p.name == "NOTE") set(kMemoTarget, Unescape(p.value));
    if (p.name == "X-ORVANTIS-CONTACT1") set(field::kContact1, Unescape(p.value));
    if (p.name == "X-ORVANTIS-TITLE1") set(5, Unescape(p.value));
    if (p.name == "X-ORVANTIS-CONTACT2") set(8, Unescape(p.value));
    if (p.name == "X-ORVANTIS-TITLE2") set(9, Unescape(p.value));
    if (p.name == "X-ORVANTIS-ACCOUNT") set(field::kAccountNumber, Unescape(p.value));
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
  // Telephones: work voice to phone 1, other voice to phone 2, fax to
  // phone 3; the next free one when that is taken.
  const int kPhoneFields[3][2] = {{field::kPhone1, field::kExtension1}, {6, 7}, {10, 11}};
  bool used[3] = {false, false, false};
  auto place = [&](int wanted, const std::string& number, const std::string& ext) {
    for (int k = 0; k < 3; ++k) {
      const int slot = (wanted + k) % 3;
      if (used[slot]) continue;
      used[slot] = true;
      set(kPhoneFields[slot][0], number);
      set(kPhoneFields[slot][1], ext);
      return;
    }
  };
  for (const VcardProperty* p : tels) {
    const auto [number, ext] = PhoneAndExtension(Unescape(p->value));
    const int wanted = p->HasType("fax") ? 2 : (p->HasType("work") ? 0 : 1);
    place(wanted, number, ext);
  }
  bool address_used[2] = {false, false};
  for (const VcardProperty* p : adrs) {
    int slot = p->HasType("work") ? 0 : 1;
    if (address_used[slot]) slot = 1 - slot;
    if (address_used[slot]) continue;
    address_used[slot] = true;
    auto parts = SplitValue(p->value, ';');
    parts.resize(7);
    const int first = slot == 0 ? field::kAddress1 : field::kAddress2;
    // A post-office box goes before the street when the line has room.
    std::string street = parts[2];
    if (!Trim(parts[0]).empty()) street = Trim(parts[0] + " " + street);
    set(first, street);
    set(first + kAddressLine2, parts[1]);
    set(first + kAddressCity, parts[3]);
    set(first + kAddressState, parts[4]);
    set(first + kAddressZip, parts[5]);
    set(slot == 0 ? field::kCountry1 : field::kCountry2, parts[6]);
  }
  for (auto& [n, v] : utf8) {
    std::string problem;
    auto text = ExchangeToCp437(v, ExchangeEncoding::kUtf8, &problem);
    if (!text) {
      in.refused =
          (n == kMemoTarget ? std::string("NOTE") : "field " + std::to_string(n)) + ": " + problem;
      in.values.clear();
      return in;
    }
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
