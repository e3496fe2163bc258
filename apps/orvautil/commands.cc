#include "apps/orvautil/commands.h"

#include <cstdio>

namespace orv::util {
int Main(int, char**) {
  std::puts("orvautil");
  return 0;
}
}  // namespace orv::util
