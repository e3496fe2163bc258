#pragma once
namespace orv::util {
// Runs one orvautil command line; returns the process exit status.
int Main(int argc, char** argv);
}  // namespace orv::util
