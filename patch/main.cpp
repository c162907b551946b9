#include <cstdio>

// Placeholder until the run driver lands: never report success for work not done.
int main() {
  std::fputs("patch64: the run driver is not built yet\n", stderr);
  return 1;
}
