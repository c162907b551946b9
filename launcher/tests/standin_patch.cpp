// Stands in for the console tool in the launcher's tests. It is started by name with no
// arguments, so everything it does is chosen by files in its current directory:
//   run<N>.log   run N (counted in runs.txt) replaces patch.log with this file, as the tool
//                recreates its log on every run;
//   run<N>.none  run N removes patch.log and writes none;
//   neither      patch.log is left as it is (a run that never got to write its log);
//   stdout.bytes write that many bytes to standard output;
//   stdin.read   read standard input to its end first.
// Each run appends "<program name> args=<count> cwd=<directory> sim=<$KVL_SIM or ->" to runs.txt.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

int CountLines(const fs::path& file) {
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
  }
  return lines;
}

void FloodStandardOutput() {
  std::ifstream in("stdout.bytes");
  long long bytes = 0;
  if (!(in >> bytes)) {
    return;
  }
  const std::string chunk(4096, 'x');
  for (; bytes > 0; bytes -= static_cast<long long>(chunk.size())) {
    std::fwrite(chunk.data(), 1, chunk.size(), stdout);
  }
  std::fflush(stdout);
}

const char* StationNamed() {
  const char* sim = std::getenv("KVL_SIM");
  return sim != nullptr ? sim : "-";
}

}  // namespace

int main(int argc, char** argv) {
  const int run = CountLines("runs.txt") + 1;
  std::ofstream("runs.txt", std::ios::app)
      << fs::path(argv[0]).filename().string() << " args=" << argc - 1
      << " cwd=" << fs::current_path().string() << " sim=" << StationNamed() << "\n";

  if (fs::exists("stdin.read")) {
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
  }
  FloodStandardOutput();

  const std::string stem = "run" + std::to_string(run);
  std::error_code ec;
  if (fs::exists(stem + ".log")) {
    fs::remove("patch.log", ec);
    fs::copy_file(stem + ".log", "patch.log", ec);
  } else if (fs::exists(stem + ".none")) {
    fs::remove("patch.log", ec);
  }
  return 3;  // the launcher must not care
}
