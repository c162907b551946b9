#!/usr/bin/env bash
# Installs what is missing, builds and runs the tests with CTest.
#   ./test.sh             the whole suite (Release), the Windows stage, then the sanitizer
#                         stage: the whole suite under ASan+UBSan and the parallel job's tests
#                         under TSan (what CI runs)
#   ./test.sh windows     the Windows stage alone: the Windows edition cross-built with
#                         mingw-w64 (x64 and x86), the x64 programs' tests under Wine, the x86
#                         programs checked by their headers
#   ./test.sh sanitizers  the sanitizer stage alone
#   ./test.sh PRESET      the whole suite under one preset: default, debug, asan or tsan
# A sanitizer report from any program of a run (a test or a patch64 or kvsim it starts) fails
# the run: each report is written to <build>/sanitizer-reports/ and printed at the end.
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-all}

say() {
  echo
  echo "=== test.sh: $* ($(date +%T))"
}

# Runs stage $1 (a function) and keeps its time for the summary at the end.
timings=()
stage() {
  local start=$SECONDS
  "$1"
  timings+=("$1: $((SECONDS - start)) s")
}

# Configures with the configure preset $1 and builds with the build preset $2 (default: $1),
# which picks the targets.
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "${2:-$1}"
}

# Runs the test preset $1 whose build tree is $2, with a throw-away PostgreSQL server for the
# pool's cases; fails on a failed test or on any sanitizer report, even one from a child
# process whose failure a test expected.
run_tests() {
  local preset=$1 reports=$2/sanitizer-reports status=0
  rm -rf "$reports"
  mkdir -p "$reports"
  tests/pool/with-postgres.sh "$2/pool-postgres" ctest --preset "$preset" || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    echo "test.sh: sanitizer reports in $reports:" >&2
    for report in "$reports"/*; do
      echo "--- $report" >&2
      cat "$report" >&2
    done
    status=1
  fi
  return $status
}

# The instrumented programs run about fifteen times slower, most of all the bit-banged flash
# transport: the sanitizer stage runs the campaign and the kill tests at a smaller size (each
# flash flow still draws one bit-banged case), the re-run sweeps at every 50th read instead of
# every 5th, and leaves the fuzz runs out, as those are built with ASan+UBSan of their own and
# ran in the default suite.
san_cases=6
san_kills=4
san_sweep_stride=50

sanitizer_stage() {
  say "ASan+UBSan: the whole suite but the fuzz runs; campaign KV_CAMPAIGN_CASES=$san_cases," \
    "KV_CAMPAIGN_KILLS=$san_kills and KV_SWEEP_STRIDE=$san_sweep_stride"
  build asan
  KV_CAMPAIGN_CASES=$san_cases KV_CAMPAIGN_KILLS=$san_kills KV_SWEEP_STRIDE=$san_sweep_stride \
    run_tests asan build-asan
  say "TSan: the tests of the parallel job and of what its threads share (tsan-parallel preset)"
  build tsan tsan-parallel
  run_tests tsan-parallel build-tsan
}

# The pool's tests reach a throw-away PostgreSQL server that lives as long as the suite.
default_stage() {
  say "default: the whole suite"
  build default
  tests/pool/with-postgres.sh build/pool-postgres ctest --preset default
}

# The x86 programs are built first: their header checks run here, and the x64 build packs them
# into the release ZIP. Wine keeps its own prefix in build-win64; the first start makes it.
# The e2e scenarios are the default stage's e2e tests driving patch64.exe.
windows_stage() {
  say "Windows edition, x86: cross build, checked by the programs' headers (never run here)"
  build windows-x86
  ctest --preset windows-x86
  say "Windows edition, x64: cross build; platform and tool tests, header checks, release ZIP"
  build windows-x64
  export WINEPREFIX=$PWD/build-win64/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # One Wine server for every test program, stopped when the stage ends (one that an earlier
  # run left serves as well: then -p says so and fails).
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wineserver64 -p || true
  trap '/usr/lib/wine/wineserver64 -k 2>/dev/null || true' EXIT
  # wineboot makes the prefix if needed and starts Wine's services with their streams on
  # /dev/null: services started by a test program would inherit the pipe ctest reads its output
  # from and hold it open for the server's life.
  /usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
  # The pool's tests reach the host's ODBC drivers through Wine's odbc32, and its server; under
  # Xvfb, as a console whose cells a test reads back needs a display under Wine.
  tests/pool/with-postgres.sh build-win64/pool-postgres xvfb-run -a ctest --preset windows-x64
  say "Windows edition, x64: the end-to-end scenarios under Wine, the pool's among them"
  cmake --preset default >/dev/null  # the Linux e2e tests that drive patch64.exe, and kvsim
  cmake --build build --target e2e_tests pool_e2e_tests kvsim
  tests/pool/with-postgres.sh build-win64/e2e-postgres tests/wine/run-wine-e2e.sh build build-win64
  say "Windows edition, x64: Tarnwick.exe's scenarios under Wine (screenshots in" \
    "build-win64/screenshots/tarnwick)"
  tests/wine/run-wine-tarnwick.sh build build-win64
}

./scripts/install-deps.sh
case $mode in
  all)
    stage default_stage
    stage windows_stage
    stage sanitizer_stage
    ;;
  sanitizers)
    stage sanitizer_stage
    ;;
  windows)
    stage windows_stage
    ;;
  default | debug)
    build "$mode"
    pool_dir=build-$mode
    [ "$mode" = default ] && pool_dir=build
    tests/pool/with-postgres.sh "$pool_dir/pool-postgres" ctest --preset "$mode"
    ;;
  asan | tsan)
    build "$mode"
    run_tests "$mode" "build-$mode"
    ;;
  *)
    echo "usage: ./test.sh [sanitizers|windows|default|debug|asan|tsan]" >&2
    exit 2
    ;;
esac
for timing in "${timings[@]}"; do
  echo "test.sh: $timing"
done
say "all tests passed"
