#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test headless: first in the normal build,
# then again in a second build with AddressSanitizer and UndefinedBehaviorSanitizer, where
# memory faults of the SQL front end and the component boundary show; last the T-SQL front
# end's fuzz target for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

run_tests() {
    # A test that hangs (a window waiting for a user) fails after the timeout instead of
    # holding the run.
    (cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout "$2")
}

build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/scripts/build.sh"
run_tests "$build" 300

# Leaks are not reported here: Qt's and the font libraries' caches outlive the tests by
# design (the fuzz run below checks the front end for leaks).
asan="${ASAN_BUILD_DIR:-$root/build-asan}"
BUILD_DIR="$asan" EXTRA_CMAKE_ARGS="-DMIROVANE_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" \
    bash "$root/scripts/build.sh"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests "$asan" 900

# The T-SQL front end's fuzz target, for a bounded time: no crash, hang or leak.
FUZZ_JOBS="$(nproc)" bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
