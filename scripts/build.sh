#!/usr/bin/env bash
# Configures and builds Mirovane into build/ (or $BUILD_DIR), with ccache where the machine
# has it; $EXTRA_CMAKE_ARGS are passed on to the configuration. With target names as
# arguments only those are built, else everything. The build runs one job per core unless
# CMAKE_BUILD_PARALLEL_LEVEL says how many.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# shellcheck disable=SC2086 # the extra arguments are words on purpose
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" \
    ${EXTRA_CMAKE_ARGS:-} >/dev/null
parallel=()
if [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    parallel=(--parallel "$(nproc)")
fi
targets=()
if [ $# -gt 0 ]; then
    targets=(--target "$@")
fi
cmake --build "$build" "${parallel[@]}" "${targets[@]}"
