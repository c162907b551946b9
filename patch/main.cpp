// patch64: without arguments it runs its built-in job; with arguments it parses those
// instead (every entry, however many).
#include <string>
#include <vector>

#include "patch/run/built_in_job.h"
#include "patch/run/run_driver.h"

int main(int argc, char** argv) {
  // The parser converts hexadecimal arguments in place, so it gets copies it may change.
  std::vector<std::string> storage;
  if (argc <= 1) {
    storage.assign(kBuiltInArguments.begin(), kBuiltInArguments.end());
  } else {
    storage.assign(argv, argv + argc);
  }
  std::vector<char*> entries;
  entries.reserve(storage.size());
  for (std::string& entry : storage) {
    entries.push_back(entry.data());
  }
  return static_cast<int>(RunPatch(entries));
}
