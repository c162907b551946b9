/*
 * Passes the arguments after the program name to RunKvsim and returns its result as the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/kvsim_cli.h"

int main(int argc, char** argv) {
  return kvtools::RunKvsim(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
