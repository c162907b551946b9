#!/bin/bash
# wine-run.sh PROGRAM.exe [ARGS...]: runs a Windows program of the tests under Wine on the host
# facts of the station it will use. The Windows edition reads the real registry and Windows
# folder, never the station's emulated ones; so before each run the station's network adapter
# class key (DIR/registry.reg, REGEDIT4) replaces the prefix's, and its driver packages
# (DIR/<windows dir>/INF/*.inf) replace the prefix's OEM INF files. DIR is $KVL_SIM, else ./sim,
# as the emulator finds it. Without a station the prefix is left as it is.
# Needs WINEPREFIX; runs one program at a time per prefix (the tests run their Wine cases in one
# process, one after another).
set -euo pipefail
wine=${KV_WINE:-/usr/lib/wine/wine64}
class='HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}'
station=${KVL_SIM:-sim}
inf_dir="$WINEPREFIX/drive_c/windows/inf"

if [ -f "$station/station.json" ]; then
  "$wine" reg delete "$class" /f >/dev/null 2>&1 || true
  if [ -f "$station/registry.reg" ]; then
    "$wine" regedit /S "$(realpath "$station/registry.reg")"
  fi
  rm -f "$inf_dir"/oem*.inf "$inf_dir"/OEM*.INF
  shopt -s nullglob nocaseglob
  for inf in "$station"/windows/INF/oem*.inf; do
    cp "$inf" "$inf_dir/"
  done
fi
exec "$wine" "$@"
