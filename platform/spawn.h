#pragma once
// Starting a helper command beside the running program: its output goes
// nowhere, it gets the default signal handling and a process group of its
// own (so Ctrl-C on the terminal is not its, and a command that hangs can
// be killed together with whatever it started).

#include <sys/types.h>

#include <string>
#include <vector>

namespace orv {

// Starts `argv` (argv[0] is the program: looked up on PATH when it has no
// "/") with standard input `stdin_fd`, or /dev/null when negative, and
// standard output and error on /dev/null. Returns the child's pid, or -1
// with `*error` (when given) set to the errno value.
pid_t SpawnHelper(std::vector<std::string> argv, int stdin_fd, int* error = nullptr);

}  // namespace orv
