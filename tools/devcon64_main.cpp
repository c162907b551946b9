#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/devcon_cli.h"
#include "tools/devcon_target.h"

// Built as devcon64 and devcon32: the name it was started by is the name it answers to.
int main(int argc, char** argv) {
  std::string program = argc > 0 ? std::filesystem::path(argv[0]).stem().string() : "devcon64";
  if (program.empty()) {
    program = "devcon64";
  }
  return kvtools::RunDevcon(program, std::vector<std::string>(argv + 1, argv + argc),
                            kvtools::RestartTargetOfThisProcess(), std::cout, std::cerr);
}
