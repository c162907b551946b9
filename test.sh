#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs the whole test suite with CTest.
# ./test.sh asan|tsan|debug runs the same suite under that preset instead.
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-default}
./scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
