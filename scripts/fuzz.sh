#!/usr/bin/env bash
# Builds the T-SQL front end's fuzz target with clang's libFuzzer and runs it for a bounded
# time (seconds, default 60) from the seed statements. A crash, hang or leak fails the run;
# the input that caused it is left in the fuzz build's findings/ folder, to become a
# regression case of tests/platform/sqlsrv/FuzzRegressionTest.cpp.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIROVANE_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz_tsql --parallel "${FUZZ_JOBS:-$(nproc)}"
mkdir -p "$build/corpus" "$build/findings"
"$build/fuzz/fuzz_tsql" "$build/corpus" "$root/fuzz/seeds" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -artifact_prefix="$build/findings/" -print_final_stats=1
