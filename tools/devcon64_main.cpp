#include <iostream>
#include <string>
#include <vector>

#include "diaglib/sim/api/library.h"
#include "tools/devcon_cli.h"

int main(int argc, char** argv) {
  return kvtools::RunDevcon(std::vector<std::string>(argv + 1, argv + argc),
                            kvsim::StationDirectory(), std::cout, std::cerr);
}
