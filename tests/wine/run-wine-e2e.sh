#!/bin/bash
# The Windows edition's end-to-end scenarios under Wine: the Linux build's e2e_tests start the
# cross-built patch64.exe (with KvlDirectDiagLib64.dll and devcon64.exe beside it) through
# wine64, on stations made by the Linux kvsim; then the shared pool's scenarios (pool_e2e_tests),
# on SQLite, and on PostgreSQL when KV_POOL_TEST_PG names a server (run this script under
# tests/pool/with-postgres.sh). patch64.exe reaches the host's ODBC drivers through Wine's
# odbc32, so it and the tests use one database.
#
# Usage: tests/wine/run-wine-e2e.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR [gtest options...]
# The prefix lives in WINDOWS_BUILD_DIR/wineprefix and is made on first use; one wineserver
# serves the whole run and is stopped at the end.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 LINUX_BUILD_DIR WINDOWS_BUILD_DIR [gtest options...]" >&2
  exit 2
fi
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")
shift 2

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
tests="$linux_build/tests/e2e_tests"
pool_tests="$linux_build/tests/pool_e2e_tests"
programs="$windows_build/bin"
for file in "$wine" "$wineserver" "$tests" "$pool_tests" "$linux_build/bin/kvsim" \
  "$programs/patch64.exe" "$programs/KvlDirectDiagLib64.dll" "$programs/devcon64.exe" \
  /usr/bin/genisoimage; do
  if [ ! -e "$file" ]; then
    echo "$0: $file is missing" >&2
    exit 2
  fi
done

export WINEPREFIX="$windows_build/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i
fi
# The tool's mkisofs: Wine starts Debian's genisoimage by path but cannot wait for it, so a
# small Windows program on the Windows search path (WINEPATH comes before the prefix's own PATH)
# runs it and waits for its exit status.
tools="$windows_build/wine-tools"
shim_source="$(dirname "$(realpath "$0")")/mkisofs_shim.cpp"
mkdir -p "$tools"
if [ -L "$tools/mkisofs.exe" ] || [ ! "$tools/mkisofs.exe" -nt "$shim_source" ]; then
  rm -f "$tools/mkisofs.exe"
  x86_64-w64-mingw32-g++-posix -std=c++20 -municode -O2 -Wall -Wextra -Wpedantic -Werror -static \
    -o "$tools/mkisofs.exe" "$shim_source"
fi
export WINEPATH="$tools"

# A server that an interrupted run left behind serves this run as well.
"$wineserver" -p || true
facts=$(mktemp -d)
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$facts"' EXIT

# The host facts of kvsim's default station, set up for real in the prefix: Windows 10, the
# network class key with the default adapter's instance, and its driver package among the
# OEM INF files.
"$linux_build/bin/kvsim" init "$facts/station" >/dev/null
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
# A version the host tests set for patch64.exe alone does not outlive an interrupted run.
"$wine" reg delete 'HKCU\Software\Wine\AppDefaults\patch64.exe' /f >/dev/null 2>&1 || true
"$wine" regedit /S "$facts/station/registry.reg"
cp "$facts/station/windows/INF/"*.inf "$WINEPREFIX/drive_c/windows/inf/"

# The scenarios that run the Windows edition; the same tests run the Linux edition in the
# default stage.
scenarios=(
  'Patch64.BuiltInJobPatchesTheDefaultStation'
  'EfuseE2e.BuiltInJobPatchesTheDefaultStationOnce'
  'Chips/EfuseCfgE2e.WriteOnlyWhatDiffersAndMoveTheCfgOn/*'
  'EepromFlow.WriteProgramsTheCfgAndTheAdapterRestartsWithIt'
  'FlashE2e.MakeIsoBuildsTheImageOfAFolderWithABlankInItsName'
  'FlashImageE2e.AllAdaptersAreWrittenInParallel'
  'Runs/ExitCodes.*'
  'Jobs/TwinStations.*'
  'WineHost.*'
  'TraceE2e.*'
)
filter=$(IFS=:; echo "${scenarios[*]}")
# The kill test holds patch64.exe inside its windows through PostgreSQL's lock queue. On SQLite
# its gates do not hold patch64.exe under Wine (the CFG file's lock is LockFileEx there, not the
# test's flock), so every kill there lands after the run: left out.
pool_scenarios=(
  'Databases/SharedPool*'
  'PoolStations.*'
  'Databases/PoolKill.*/postgresql'
  'Databases/PoolRefusal.*'
)
pool_filter=$(IFS=:; echo "${pool_scenarios[*]}")

export KV_PATCH64="$programs/patch64.exe" KV_PATCH64_RUNNER="$wine"
status=0
"$tests" --gtest_filter="$filter" "$@" || status=$?
"$pool_tests" --gtest_filter="$pool_filter" "$@" || status=$?
exit "$status"
