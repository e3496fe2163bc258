// The run-wide PostgreSQL server of a ctest run.
//
//   orv_pgcluster start FOLDER   sweeps what a killed run left in FOLDER,
//                                makes a cluster there and leaves its
//                                server running on the socket FOLDER
//   orv_pgcluster stop FOLDER    stops that server and removes FOLDER
//
// Both always exit with 0 unless they are called wrongly: where no server
// can be made here, start writes the reason to FOLDER/unavailable, and the
// tests that need a server read it and skip themselves with it.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/pgcluster.h"

int main(int argc, char** argv) {
  using orv::testing::ScratchPostgres;
  const std::string command = argc == 3 ? argv[1] : "";
  if (command != "start" && command != "stop") {
    std::fprintf(stderr, "usage: orv_pgcluster start|stop FOLDER\n");
    return 2;
  }
  const std::string folder = argv[2];
  if (command == "stop") {
    if (!ScratchPostgres::Sweep(folder)) {
      std::printf("could not remove %s\n", folder.c_str());
    } else {
      std::printf("test server in %s stopped and removed\n", folder.c_str());
    }
    return 0;
  }
  std::string why, log;
  {
    ScratchPostgres cluster(folder);
    if (cluster.Start()) {
      cluster.Release();
      std::printf("test server running on the socket folder %s\n", folder.c_str());
      return 0;
    }
    why = cluster.Why();
    // The log of a server that would not start, for the reader.
    std::ifstream in(folder + "/server.log");
    std::getline(in, log, '\0');
  }
  ScratchPostgres::Sweep(folder);
  ::mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/unavailable") << why << "\n";
  std::printf("no test server: %s\n%s", why.c_str(), log.c_str());
  return 0;
}
