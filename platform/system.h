#pragma once
// Small facts about the machine the program runs on.

namespace orv {

// The memory still free for the program, in kilobytes (0 when unknown).
long long FreeMemoryKb();

}  // namespace orv
