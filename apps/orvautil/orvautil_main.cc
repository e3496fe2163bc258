/*
 * Passes the process arguments unchanged to the library's entry point, keeping no logic here.
 */
#include "apps/orvautil/commands.h"

int main(int argc, char** argv) { return orv::util::Main(argc, argv); }
