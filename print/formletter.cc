/*
 * Composes, numbers, stores, clears and prints form letters. ComposeLetterLines flattens switches,
 * client fields and letter content into a list of lines in which two lone tabs enclose the sender
 * block. PrintLetterLines finds the parts again only by their order and those tabs, so the two
 * must change together. StoreNextLetter and ClearStoredLetters both work from the number in the
 * counter file and do their file work under its lock, which keeps counter and letter files in
 * step.
 */
#include "print/formletter.h"

#include <algorithm>
#include <cctype>

#include "client/datesub.h"
#include "formats/text.h"
#include "platform/files.h"

namespace orv {
namespace {

// Shared by the counter record and the digits of a stored letter's name; kLargestLetterNumber is
// the largest number that fits.
constexpr size_t kCounterWidth = 5;

// Rounds to the nearest whole line: 2.5 gives 3 and 0.4 gives 0. The cap is applied while the
// value is still a double, so a huge switch cannot overflow the conversion to int.
int EmptyLines(const SecondarySwitches& switches, int n) {
  const double v = LeadingValue(switches.Get(n));
  if (!(v > 0)) return 0;
  return static_cast<int>(std::min<double>(v + 0.5, LetterSettings::kMostEmptyLines));
}

// The counter as record 1 holds it: its leading digits, 0 when none.
long CounterValue(std::string_view bytes) {
  // Bytes past the fifth never count, so whatever follows record 1 cannot change the number:
  // "00012" followed by a line end reads as 12.
  bytes = bytes.substr(0, std::min(bytes.size(), kCounterWidth));
  long n = 0;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  for (; i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])); ++i) {
    n = n * 10 + (bytes[i] - '0');
  }
  return n;
}

// `bytes` with record 1 replaced by `number` in five digits; what follows
// record 1 stays.
std::string WithCounter(std::string bytes, long number) {
  const std::string digits = ZeroPad(number, kCounterWidth);
  // A file too short to hold a whole record 1 is replaced by the five digits alone.
  if (bytes.size() < kCounterWidth) return digits;
  return bytes.replace(0, kCounterWidth, digits);
}

void Append(std::vector<std::string>& out, int empty_lines) {
  for (int i = 0; i < empty_lines; ++i) out.emplace_back();
}

}  // namespace

std::string StoredLetterName(long number) { return "FL" + ZeroPad(number, kCounterWidth); }

std::string LetterBodyName(int form_letter) { return "FORML.L" + NumberText(form_letter); }

int FormLetterNumber(std::string_view text) {
  const std::string t = Trim(text);
  // The length limit counts characters, not value: "03" gives 3 but "003" gives 0. With the digit
  // test below, it also means std::stoi cannot throw.
  if (t.empty() || t.size() > 2) return 0;
  if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  const int n = std::stoi(t);
  return n >= 1 && n <= kLargestFormLetter ? n : 0;
}

LetterSettings LetterSettings::FromSwitches(const SecondarySwitches& switches) {
  LetterSettings s;
  s.lines_before_date = EmptyLines(switches, kSwitchLinesBeforeDate);
  s.lines_after_date = EmptyLines(switches, kSwitchLinesAfterDate);
  s.lines_after_sender = EmptyLines(switches, kSwitchLinesAfterSender);
  s.lines_after_address = EmptyLines(switches, kSwitchLinesAfterAddress);
  s.salutation_end = switches.Get(kSwitchSalutationEnd);
  s.general_salutation = switches.Get(kSwitchGeneralSalutation);
  s.salutation_word = switches.Get(kSwitchSalutationWord);
  s.enclosure_word = switches.Get(kSwitchEnclosureWord);
  s.copies_word = switches.Get(kSwitchCopiesWord);
  s.default_signature = switches.Get(kSwitchDefaultSignature);
  // Only a capital "Y" turns the reference line on. The texts above are taken over untrimmed, so
  // blanks in a switch reach the letter.
  s.reference_line = Trim(switches.Get(kSwitchReferenceLine)) == "Y";
  return s;
}

std::string TurnedName(std::string_view name) {
  const size_t semi = name.find(';');
  if (semi == std::string_view::npos) return TrimRight(name);
  const std::string turned =
      TrimRight(name.substr(semi + 1)) + " " + TrimRight(name.substr(0, semi));
  // Both halves lose their padding before they are joined; this last trim removes the joining
  // blank when one half is empty, so "SMITH;" gives "SMITH".
  return Trim(turned);
}

std::vector<std::string> LetterAddress(const FieldValues& client) {
  std::vector<std::string> out;
  const std::string choice = UpperAscii(Trim(client[field::kAddressChoice]));
  if (choice == "T" || choice == "L") {
    // The first four label lines are kept even when blank, so this form of the block has four or
    // five lines.
    for (int n = field::kLabelFirst; n < field::kLabelLast; ++n)
      out.push_back(TrimRight(client[n]));
    if (!Trim(client[field::kLabelLast]).empty())
      out.push_back(TrimRight(client[field::kLabelLast]));
    return out;
  }
  // Any choice other than "T", "L" or "2", a blank one included, means address 1.
  const bool second = choice == "2";
  const int a = second ? field::kAddress2 : field::kAddress1;
  const int country = second ? field::kCountry2 : field::kCountry1;
  out.push_back(TurnedName(client[field::kName]));
  out.push_back(TrimRight(client[a]));
  if (!Trim(client[a + kAddressLine2]).empty()) out.push_back(TrimRight(client[a + kAddressLine2]));
  out.push_back(TrimRight(client[a + kAddressCity]) + ", " + TrimRight(client[a + kAddressState]) +
                " " + TrimRight(client[a + kAddressZip]));
  if (!Trim(client[country]).empty()) out.push_back(TrimRight(client[country]));
  return out;
}

EnclosureNote SplitEnclosure(std::string_view field48) {
  size_t at = field48.find("/c");
  // The capital form is looked for only when there is no "/c" at all, so a later "/c" wins over an
  // earlier "/C". The note before the mark keeps its trailing blanks: "Brochure /c Smith" gives
  // "Brochure " with the blank.
  if (at == std::string_view::npos) at = field48.find("/C");
  if (at == std::string_view::npos) return {.note = TrimRight(field48), .asks_copies = false};
  return {.note = std::string(field48.substr(0, at)), .asks_copies = true};
}

std::vector<std::string> ComposeLetterLines(const LetterSettings& settings,
                                            const FieldValues& client,
                                            const LetterContent& content) {
  std::vector<std::string> out;
  Append(out, settings.lines_before_date);
  out.push_back(content.date);
  Append(out, settings.lines_after_date);
  // Marker 1. Together with the second tab line below it encloses the sender block, which printing
  // on letterhead skips.
  out.emplace_back("\t");
  for (const std::string& line : content.company) {
    // Company lines of two characters or fewer are left out, so the block closes up over them.
    if (line.size() > 2) out.push_back(line);
  }
  Append(out, settings.lines_after_sender);
  out.emplace_back("\t");
  for (std::string& line : LetterAddress(client)) out.push_back(std::move(line));
  Append(out, settings.lines_after_address);
  const std::string addressee = TrimRight(client[field::kSalutationName]);
  // The salutation word goes only with a name; a blank field takes the general salutation instead.
  // Both get the same ending.
  if (!Trim(addressee).empty()) {
    out.push_back(settings.salutation_word + " " + addressee + settings.salutation_end);
  } else {
    out.push_back(settings.general_salutation + settings.salutation_end);
  }
  out.emplace_back();
  if (!content.body) return out;
  for (const std::string& line : *content.body) out.push_back(line);
  Append(out, 4);
  const std::string signature =
      Trim(content.signature).empty() ? settings.default_signature : content.signature;
  // A signature holding ";" fills two lines: "John Smith; Manager" prints the name and, below it,
  // "Manager".
  if (const size_t semi = signature.find(';'); semi != std::string::npos) {
    out.push_back(TrimRight(signature.substr(0, semi)));
    out.push_back(Trim(signature.substr(semi + 1)));
  } else {
    out.push_back(TrimRight(signature));
  }
  if (settings.reference_line) {
    // Initials "AB", letter 12 and form letter 3 give "AB-12-3".
    out.push_back(Trim(content.initials) + "-" + NumberText(content.reference_number) + "-" +
                  NumberText(content.form_letter));
  }
  Append(out, 2);
  if (!Trim(content.enclosure).empty()) {
    out.push_back(settings.enclosure_word + " " + content.enclosure);
    out.emplace_back();
  }
  if (!Trim(content.copies_to).empty()) {
    out.push_back(settings.copies_word + " " + TrimRight(content.copies_to));
  }
  return out;
}

std::optional<long> StoredLetterCount(const std::string& counter_path) {
  const std::optional<std::string> bytes = ReadFileLocked(counter_path);
  if (!bytes) return std::nullopt;
  return CounterValue(*bytes);
}

StoreOutcome StoreNextLetter(const std::string& counter_path, const std::string& letter_dir,
                             const std::function<std::vector<std::string>(long)>& lines) {
  LockedFile counter;
  if (!counter.Lock(counter_path)) return {.result = StoreOutcome::kCounterFailed};
  const std::string old = counter.contents();
  // With the counter at 4 and FL00005 still there, the new letter becomes FL00006 and the counter
  // 6, so a later clearing covers both files.
  long number = CounterValue(old) + 1;
  // A letter file left from before a reset by hand is never written over:
  // its letter has not been printed and cleared.
  while (number <= kLargestLetterNumber && FileExists(letter_dir + StoredLetterName(number))) {
    ++number;
  }
  // Reached both when the counter already stands at the limit and when the search above ran past
  // it; nothing has been written yet.
  if (number > kLargestLetterNumber) return {.result = StoreOutcome::kFull};
  // The number is counted before its letter is written, so a station
  // killed between the two leaves a number without a letter (which
  // printing passes over), never a letter beyond the counter.
  if (!counter.Replace(WithCounter(old, number))) return {.result = StoreOutcome::kCounterFailed};
  // `lines` is called only now because the text may carry the final number, as the reference line
  // does. On failure the old bytes go back exactly, including anything after record 1.
  if (WriteNewTextLines(letter_dir + StoredLetterName(number), lines(number)) !=
      NewFileOutcome::kWritten) {
    counter.Replace(old);
    return {.result = StoreOutcome::kWriteFailed};
  }
  return {.result = StoreOutcome::kStored, .number = number};
}

bool ClearStoredLetters(const std::string& counter_path, const std::string& letter_dir,
                        const std::function<void(const std::string&)>& removing) {
  const std::optional<std::string> written = UpdateFileLocked(counter_path, [&](std::string old) {
    // The count is read inside the locked update, so it includes a letter stored just before the
    // lock was gained. With a count of 3, FL00001 to FL00003 go and the returned text starts with
    // "00000".
    const long count = CounterValue(old);
    for (long n = 1; n <= count; ++n) {
      const std::string path = letter_dir + StoredLetterName(n);
      removing(path);
      RemoveFile(path);
    }
    return WithCounter(std::move(old), 0);
  });
  return written.has_value();
}

std::optional<std::vector<std::string>> ReadFormLetterNames(const std::string& path) {
  std::optional<std::vector<std::string>> names = ReadTextLines(path);
  if (!names) {
    // A file that exists but cannot be read is left alone, since writing nine empty lines over it
    // would lose the names.
    if (FileExists(path) || !WriteTextLines(path, std::vector<std::string>(kFormLetterNames))) {
      return std::nullopt;
    }
    names = ReadTextLines(path);
    if (!names) return std::nullopt;
  }
  // Callers can index all nine names: a short file is padded with empty ones, and extra lines are
  // dropped.
  names->resize(kFormLetterNames);
  return names;
}

bool WriteFormLetterNames(const std::string& path, const std::vector<std::string>& names) {
  std::vector<std::string> lines(kFormLetterNames);
  // Missing names leave their lines empty and names past the ninth are ignored, so the file keeps
  // nine lines.
  for (size_t i = 0; i < lines.size() && i < names.size(); ++i) lines[i] = Trim(names[i]);
  return WriteTextLines(path, lines);
}

// One index, `i`, moves forward through the lines, and each step starts where the previous one
// stopped.
void PrintLetterLines(Printer& printer, const LetterPrintOptions& options,
                      const LetterPrintVariant& variant, const std::vector<std::string>& lines) {
  size_t i = 0;
  // A marker ends this loop whatever Trim makes of a tab, so a letter without a date does not run
  // past marker 1.
  while (i < lines.size() && Trim(lines[i]).empty() && !IsLetterMarker(lines[i])) {
    printer.PrintLine(" ");
    ++i;
  }
  if (i < lines.size() && !IsLetterMarker(lines[i])) {
    printer.PrintLetterLine(options, LongDate(lines[i]));
    ++i;
  }
  if (variant.blank_after_date) printer.PrintLine(" ");
  // The lines between the date and marker 1 keep their place as blank
  // lines; a letter without the marker goes on with its body.
  const auto marker1 = std::find_if(lines.begin() + static_cast<long>(i), lines.end(),
                                    [](const std::string& l) { return IsLetterMarker(l); });
  if (marker1 != lines.end()) {
    for (; lines.begin() + static_cast<long>(i) != marker1; ++i) printer.PrintLine(" ");
    ++i;
  }
  // Without letterhead the sender block and marker 2 go through the body loop below, where the
  // variant decides whether the marker is printed. If there is no second marker, nothing is
  // skipped.
  if (options.letterhead) {
    const auto marker2 = std::find_if(lines.begin() + static_cast<long>(i), lines.end(),
                                      [](const std::string& l) { return IsLetterMarker(l); });
    if (marker2 != lines.end()) i = static_cast<size_t>(marker2 - lines.begin()) + 1;
  }
  // Counting starts here, so the lines before the body do not use up `body_lines`. The count
  // begins at 1 and is raised after each line: with 50 body lines the first break follows the
  // 50th. Page 1 is already under way, hence number 2 for the next.
  PageState page{.line_count = 1, .page_number = 2};
  for (; i < lines.size(); ++i) {
    if (!(variant.hides_markers && IsLetterMarker(lines[i]))) {
      printer.PrintLetterLine(options, lines[i]);
    }
    if (++page.line_count > options.body_lines) printer.PageBreak(options, page);
  }
  printer.SendPrinterCode(kEjectCode);
}

std::optional<LetterRange> ParseLetterRange(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  LetterRange r;
  const double first = LeadingValue(text.substr(0, dash));
  const double last = LeadingValue(text.substr(dash + 1));
  // Capping before the conversion keeps a very long number within long. The ends are not put in
  // order: "5-2" comes back as first 5, last 2, and "2-0" has the same open end as "2-".
  r.first = first >= 1 ? static_cast<long>(std::min<double>(first, kLargestLetterNumber)) : 1;
  r.last = last >= 1 ? static_cast<long>(std::min<double>(last, kLargestLetterNumber)) : 0;
  return r;
}

}  // namespace orv
