#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "diaglib/sim/api/library.h"
#include "tools/devcon_cli.h"

// Built as devcon64 and devcon32: the name it was started by is the name it answers to.
int main(int argc, char** argv) {
  const std::string program =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "devcon64";
  return kvtools::RunDevcon(program, std::vector<std::string>(argv + 1, argv + argc),
                            kvsim::StationDirectory(), std::cout, std::cerr);
}
