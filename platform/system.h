#pragma once
// Small facts about the machine the program runs on.

#include <string>

namespace orv {

// The memory still free for the program, in kilobytes (0 when unknown).
long long FreeMemoryKb();

// The character set the user's locale gives text written for them (the
// codeset of LC_CTYPE from the environment: "UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for the plain C locale). The program's own locale is
// left as it was, so that nothing else changes its reading of bytes.
std::string LocaleCodeset();

}  // namespace orv
