#include "launcher/core/problem_report.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarnwick {

void ReportProblem(std::string_view what) {
  const std::string line = "Tarnwick: " + std::string(what) + "\n";
  std::fputs(line.c_str(), stderr);
#ifdef _WIN32
  // A windowed program's standard error usually goes nowhere.
  ::OutputDebugStringA(line.c_str());
#endif
}

}  // namespace tarnwick
