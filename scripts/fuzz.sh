#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/targets with clang and runs them over their seed corpora.
#   scripts/fuzz.sh build [BUILD_DIR]          configure and build every target
#   scripts/fuzz.sh run TARGET [BUILD_DIR]     run one target for KV_FUZZ_SECONDS (default 5)
#   scripts/fuzz.sh all [BUILD_DIR]            build, then run every target in turn
#   scripts/fuzz.sh list                       the target names
# KV_FUZZ_RUNS, when set, also stops a run after that many executions.
# BUILD_DIR defaults to build-fuzz. A run fails on any crash, leak, sanitizer report or broken
# parser promise; the input that did it is left in BUILD_DIR/artifacts. Inputs that reach new
# code go to BUILD_DIR/corpus/TARGET, never into the checked-in seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets_dir=$root/fuzz/targets
seeds_dir=$root/fuzz/corpus

fail() {
  echo "fuzz: $*" >&2
  exit 1
}

target_names() {
  sed -n 's/^kv_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$targets_dir/targets.cmake"
}

# KV_FUZZ_CXX names the compiler; without it Debian's clang++-14, then any clang++.
find_clang() {
  local candidate candidates=(clang++-14 clang++)
  [ -n "${KV_FUZZ_CXX:-}" ] && candidates=("$KV_FUZZ_CXX")
  for candidate in "${candidates[@]}"; do
    if command -v "$candidate" >/dev/null 2>&1; then
      command -v "$candidate"
      return 0
    fi
  done
  return 1
}

build() {
  local dir=$1 cxx
  cxx=$(find_clang) ||
    fail "no clang++ found (${KV_FUZZ_CXX:-clang++-14, clang++}): the fuzz targets cannot be" \
      "built; install clang-14 and libclang-rt-14-dev (scripts/install-deps.sh)"
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$targets_dir" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" \
    >/dev/null || fail "configuring the fuzz targets with $cxx failed (see above)"
  cmake --build "$dir" -j "${KV_FUZZ_JOBS:-2}" || fail "building the fuzz targets failed"
}

run() {
  local name=$1 dir=$2 seconds=${KV_FUZZ_SECONDS:-5}
  local binary=$dir/$name runs=()
  [ -n "${KV_FUZZ_RUNS:-}" ] && runs=(-runs="$KV_FUZZ_RUNS")
  [ -x "$binary" ] || fail "$binary is not built: run scripts/fuzz.sh build first"
  [ -d "$seeds_dir/$name" ] || fail "no seed corpus $seeds_dir/$name"
  mkdir -p "$dir/corpus/$name" "$dir/artifacts"
  echo "fuzz: $name for ${seconds}s"
  # stdout closed: the parsers' own messages would drown the fuzzer's report on stderr.
  "$binary" -max_total_time="$seconds" "${runs[@]}" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
    -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
    "$dir/corpus/$name" "$seeds_dir/$name" ||
    fail "$name failed; the input is in $dir/artifacts (replay: $binary FILE)"
}

command=${1:-}
case "$command" in
  build) build "${2:-$root/build-fuzz}" ;;
  run)
    [ -n "${2:-}" ] || fail "usage: scripts/fuzz.sh run TARGET [BUILD_DIR]"
    target_names | grep -qx "$2" || fail "no fuzz target $2 (scripts/fuzz.sh list)"
    run "$2" "${3:-$root/build-fuzz}"
    ;;
  all)
    dir=${2:-$root/build-fuzz}
    build "$dir"
    for name in $(target_names); do
      run "$name" "$dir"
    done
    ;;
  list) target_names ;;
  *) fail "usage: scripts/fuzz.sh build|run|all|list (see the head of this script)" ;;
esac
