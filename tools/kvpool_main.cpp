/*
 * Runs kvpool on the process's arguments and standard streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/kvpool_cli.h"

int main(int argc, char** argv) {
  return kvtools::RunKvpool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
