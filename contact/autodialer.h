#pragma once
// The autodialer of Call List Control: the shown client's number (or one
// typed) dialled through the modem on a serial port or through the
// station's dialling command, then the call. AUTODIAL.DAT holds the modem
// settings, six lines: the AT codes that begin every dial string, two area
// codes to leave out, the port number, what is dialled after the number
// and what is dialled before it (long-distance service codes).

#include <array>
#include <string>
#include <string_view>

#include "contact/context.h"

namespace orv {

// The lines of AUTODIAL.DAT, in file order.
enum AutodialLine {
  kDialAtCodes = 0,
  kDialAreaCode1 = 1,
  kDialAreaCode2 = 2,
  kDialPort = 3,
  kDialAfter = 4,
  kDialBefore = 5,
};
using AutodialSettings = std::array<std::string, 6>;

// The settings a new AUTODIAL.DAT gets.
AutodialSettings DefaultAutodialSettings();
// Reads AUTODIAL.DAT, first creating it with the defaults when it is
// missing; a line the file lacks takes its default. Throws RunError when
// the file can be neither read nor created.
AutodialSettings LoadAutodialFile(const std::string& path);

// The dial modes, 1 to 3, and the names the prompt shows.
const char* DialModeName(int mode);
// The dial string of `number` in `mode`: AT codes + number (1, Local);
// AT codes + before + number + after (2, LDS); AT codes + " 1 " + number
// (3, 1+); each closed by ";".
std::string DialString(const AutodialSettings& settings, int mode, const std::string& number);
// Whether `dial` is a dial string to send: after the AT codes `at_codes`
// it begins with (the settings' own), only what a telephone number holds:
// digits, blanks, + - ( ) , ; * # and the dial modifiers W P T (either
// case). A number from client data holding anything else (letters, an
// option such as "--help", control characters) is not dialled.
bool IsDialString(std::string_view dial, std::string_view at_codes);
// The digits 0 to 9 in `number`.
int CountDigits(const std::string& number);

// Call List Control's A: the autodial prompt for the client in the record
// buffer. True when a number was dialled and the call is to begin; false
// after Esc or a failure of the port or the dialling command.
bool Autodial(ContactContext& ctx);

}  // namespace orv
