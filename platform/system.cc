/*
 * Asks the system for its free physical memory and the C library for the character set of the
 * user's locale.
 */
#include "platform/system.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>

namespace orv {

long long FreeMemoryKb() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<long long>(pages) * size / 1024 : 0;
}

std::string LocaleCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the next setlocale call may overwrite the text that current points to.
  const std::string kept = current ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  std::string out = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
  std::setlocale(LC_CTYPE, kept.c_str());
  return out;
}

}  // namespace orv
