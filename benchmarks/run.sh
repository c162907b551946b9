#!/bin/sh
# The performance benchmark: builds what is missing, runs the real patch64 on emulated stations
# made with kvsim, prints the table of modelled device time against the physical floor and
# writes the table and the plot to docs/performance/. Usage: benchmarks/run.sh [--quick]
# (--quick leaves out the 16-adapter runs and the legacy 4 MB run.) Not part of the test suite.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The plot needs gnuplot; it is installed here rather than with the build's dependencies, so
# that the build and the tests do not grow.
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
if ! command -v python3 >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends python3
fi
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "Installing gnuplot-nox for the plot ..."
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
    gnuplot-nox || echo "gnuplot is not available: the table comes without the plot"
fi

if [ ! -f build/build.ninja ]; then
  cmake --preset default >/dev/null
fi
cmake --build build --target patch64 kvsim kvldiag >/dev/null

exec python3 benchmarks/flash_bench.py --build "$root/build" --out "$root/docs/performance" "$@"
