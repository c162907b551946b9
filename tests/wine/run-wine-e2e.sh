#!/bin/bash
# The Windows edition's end-to-end scenarios under Wine: the Linux build's e2e_tests start the
# cross-built patch64.exe (with KvlDirectDiagLib64.dll and devcon64.exe beside it) through
# wine64, on stations made by the Linux kvsim.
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
programs="$windows_build/bin"
for file in "$wine" "$wineserver" "$tests" "$programs/patch64.exe" \
  "$programs/KvlDirectDiagLib64.dll" "$programs/devcon64.exe" /usr/bin/genisoimage; do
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
# Wine starts Linux programs by path: Debian's genisoimage is the tool's mkisofs, found on the
# Windows search path (WINEPATH comes before the prefix's own PATH).
tools="$windows_build/wine-tools"
mkdir -p "$tools"
for name in mkisofs mkisofs.exe; do
  ln -sfn /usr/bin/genisoimage "$tools/$name"
done
export WINEPATH="$tools"

"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT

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
)
filter=$(IFS=:; echo "${scenarios[*]}")

KV_PATCH64="$programs/patch64.exe" KV_PATCH64_RUNNER="$wine" \
  "$tests" --gtest_filter="$filter" "$@"
