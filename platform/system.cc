/*
 * Turns sysconf's available page count into kilobytes.
 */
#include "platform/system.h"

#include <unistd.h>

namespace orv {

long long FreeMemoryKb() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  // Widened before multiplying, since long may be 32 bits.
  return pages > 0 && size > 0 ? static_cast<long long>(pages) * size / 1024 : 0;
}

}  // namespace orv
