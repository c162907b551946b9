#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs patch64 in station/x64 on the emulated
# adapters. Without arguments patch64 runs its built-in job; arguments are passed to it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
./scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
mkdir -p station/x64
cd station/x64
exec "$root/build/bin/patch64" "$@"
