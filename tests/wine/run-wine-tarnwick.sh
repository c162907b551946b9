#!/bin/bash
# Tarnwick.exe under Wine: the x64 build of the Windows edition's launcher in an emulated
# installed tree (Tarnwick.exe at the root; x64\ with patch64.exe, the emulator's
# KvlDirectDiagLib64.dll, devcon64.exe and a kvsim station in x64\sim). tarnwick_driver.exe
# presses the button, answers the message boxes and reads the result dialog; each scenario's
# screens are saved as PNG files in WINDOWS_BUILD_DIR/screenshots/tarnwick.
#
# Usage: tests/wine/run-wine-tarnwick.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
# Runs on its own X server (xvfb-run) and its own Wine prefix (WINDOWS_BUILD_DIR/wineprefix-
# tarnwick), in a Wine virtual desktop so that the windows have their frames.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 LINUX_BUILD_DIR WINDOWS_BUILD_DIR" >&2
  exit 2
fi
if [ -z "${KV_TARNWICK_ON_XVFB:-}" ]; then
  exec env KV_TARNWICK_ON_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
linux_build=$(realpath "$1")
windows_build=$(realpath "$2")

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
programs="$windows_build/bin"
tests="$windows_build/tests"
kvsim="$linux_build/bin/kvsim"
for file in "$wine" "$wineserver" "$kvsim" "$programs/Tarnwick.exe" "$programs/patch64.exe" \
  "$programs/KvlDirectDiagLib64.dll" "$programs/devcon64.exe" "$tests/tarnwick_driver.exe" \
  "$tests/tarnwick_registry_lock.exe" "$tests/tarnwick-test-build/Tarnwick.exe" \
  /usr/bin/import /usr/bin/xxd; do
  if [ ! -e "$file" ]; then
    echo "$0: $file is missing" >&2
    exit 2
  fi
done

export WINEPREFIX="$windows_build/wineprefix-tarnwick"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset KVL_SIM  # each tree's tool finds the station in its own sim folder

work=$(mktemp -d)
shots="$windows_build/screenshots/tarnwick"
rm -rf "$shots"
mkdir -p "$shots" "$WINEPREFIX"
watcher=""
cleanup() {
  if [ -n "$watcher" ]; then
    kill "$watcher" 2>/dev/null || true
  fi
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One server for the whole run: the lock a scenario puts on a registry key lives only in the
# server's memory (Wine does not save a key's rights with the prefix).
"$wineserver" -p
"$wine" wineboot -i </dev/null >/dev/null 2>&1
# The host facts of kvsim's default station, as the Wine e2e stage sets them up; Arial drawn
# with the metric-compatible Liberation Sans, as Windows has Arial.
"$kvsim" init "$work/facts" >/dev/null
"$wine" reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
"$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null
"$wine" regedit /S "$work/facts/registry.reg"
cp "$work/facts/windows/INF/"*.inf "$WINEPREFIX/drive_c/windows/inf/"
instance='SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}\0000'

# Screenshots: the driver asks for one by a NAME.request file and waits for NAME.png.
(
  while :; do
    for request in "$shots"/*.request; do
      [ -e "$request" ] || continue
      png="${request%.request}.png"
      import -window root "png:$png.part" && mv "$png.part" "$png"
      rm -f "$request"
    done
    sleep 0.2
  done
) &
watcher=$!

# make_tree NAME [PROGRAM]: an installed tree with a fresh default station; prints its path.
make_tree() {
  local tree="$work/$1"
  mkdir -p "$tree/x64"
  cp "${2:-$programs/Tarnwick.exe}" "$tree/Tarnwick.exe"
  cp "$programs/patch64.exe" "$programs/KvlDirectDiagLib64.dll" "$programs/devcon64.exe" "$tree/x64/"
  printf 'GUI_MODE=1\r\n' >"$tree/KvPGtoolUI.cfg"
  "$kvsim" init "$tree/x64/sim" >/dev/null
  echo "$tree"
}

failures=0
# drive SCENARIO TREE EXPECTED [cancel]: runs the driver in the virtual desktop and compares
# what it saw.
drive() {
  local scenario=$1 tree=$2 expected=$3 seen
  seen=$("$wine" explorer /desktop=tarnwick,800x600 "$tests/tarnwick_driver.exe" \
    "$tree/Tarnwick.exe" "$tree" "$shots" "$scenario" ${4:-} 2>"$work/$scenario.err" | tr -d '\r' |
    grep -E '^(main|about|prompt|result|icon|exit): ' || true)
  if [ "$seen" == "$expected" ]; then
    echo "PASS $scenario"
  else
    echo "FAIL $scenario"
    diff <(echo "$expected") <(echo "$seen") || true
    cat "$work/$scenario.err" >&2
    failures=$((failures + 1))
  fi
}

opening='main: Tarnwick Tool | FW Upgrade
about: About Tarnwick Tool
prompt: Tarnwick Tool | This change is irreversible. Do you want to continue?'
ending='exit: 0'

# The default station: the two patches are burnt into the adapter's eFuse.
tree=$(make_tree success)
drive success "$tree" "$opening
result: USB Ethernet adapter: FW upgrade successful!
icon: 1001
$ending"
suspend_phy=40b41e02
u2=40fc27a047f80001e002c200baec1127ea08e411000028fc830040fc3801
fuses=$(xxd -p -l 34 "$tree/x64/sim/adapters/0/efuse.bin" | tr -d '\n')
if [ "$fuses" == "$suspend_phy$u2" ]; then
  echo "PASS success: the eFuse holds the two patches"
else
  echo "FAIL success: the eFuse begins with $fuses"
  failures=$((failures + 1))
fi

# An adapter whose eFuse burns nothing: the tool reports the failure.
tree=$(make_tree failure)
"$kvsim" fault "$tree/x64/sim" 0 efuse-unburnable >/dev/null
drive failure "$tree" "$opening
result: USB Ethernet adapter: FW upgrade Failed!
icon: 1006
$ending"

# Cancel at the confirmation: the program ends and the tool never runs.
tree=$(make_tree cancel)
drive cancel "$tree" "$opening
$ending" cancel
if [ -e "$tree/x64/patch.log" ]; then
  echo "FAIL cancel: the tool ran"
  failures=$((failures + 1))
fi

# No tool in x64\: nothing writes patch.log.
tree=$(make_tree no-log)
rm "$tree/x64/patch64.exe"
drive no-log "$tree" "$opening
result: Can't open patch.log!
icon: 1006
$ending"

# No tool, and a successful patch.log left from an earlier run: it says nothing about this one.
tree=$(make_tree stale-log)
rm "$tree/x64/patch64.exe"
printf '\r\n#00 Result = 0x00\r\n' >"$tree/x64/patch.log"
drive stale-log "$tree" "$opening
result: USB Ethernet adapter: FW upgrade Failed!
icon: 1006
$ending"

# Selective suspend on, and the tool cannot switch it off: 0x1C after each of three runs. The
# test build of Tarnwick takes its pause after such a result from the environment.
restarts() {
  local count
  count=$(xxd -p -l 8 "$1/x64/sim/adapters/0/restart.count" 2>/dev/null || echo 0)
  echo $((16#${count:0:2}))
}
"$wine" reg add "HKLM\\$instance" /v '*SelectiveSuspend' /d 1 /f >/dev/null
"$wine" "$tests/tarnwick_registry_lock.exe" lock "$instance"
# One run of the tool alone, for the adapter restarts a run makes.
once=$(make_tree suspend-once)
(cd "$once/x64" && "$wine" "$once/x64/patch64.exe" >/dev/null 2>&1) || true
tree=$(make_tree suspend "$tests/tarnwick-test-build/Tarnwick.exe")
KV_TARNWICK_SUSPEND_PAUSE_MS=0 drive suspend "$tree" "$opening
result: Need to close Selective Suspend!
icon: 1006
$ending"
"$wine" "$tests/tarnwick_registry_lock.exe" unlock "$instance"
"$wine" reg add "HKLM\\$instance" /v '*SelectiveSuspend' /d 0 /f >/dev/null
per_run=$(restarts "$once")
if [ "$per_run" -gt 0 ] && [ "$(restarts "$tree")" -eq $((3 * per_run)) ]; then
  echo "PASS suspend: three runs of the tool ($per_run adapter restart(s) each)"
else
  echo "FAIL suspend: $(restarts "$tree") adapter restarts, one run alone makes $per_run"
  failures=$((failures + 1))
fi

echo "screenshots in $shots"
if [ "$failures" -ne 0 ]; then
  echo "$failures scenario(s) failed" >&2
  exit 1
fi
