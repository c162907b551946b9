#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs patch64 in station/x64 on the emulated
# adapters, as the launcher's folder of an installed tree: station/KvPGtoolUI.cfg is the
# ..\KvPGtoolUI.cfg it reads. Without arguments patch64 runs its built-in job; arguments are
# passed to it. The exit code is patch64's run result.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
./scripts/install-deps.sh
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
# Only the programs a run needs: the tests and the fuzz targets wait for ./test.sh.
if ! { cmake --preset default && cmake --build --preset programs; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi
mkdir -p station/x64
cd station/x64
set +e
"$root/build/bin/patch64" "$@"
exit $?
