#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test headless: first in the normal build,
# then again in a second build with AddressSanitizer and UndefinedBehaviorSanitizer, where
# memory faults of the SQL front end and the component boundary show.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

run_tests() {
    # A test that hangs (a window waiting for a user) fails after five minutes instead of
    # holding the run.
    (cd "$1" && ctest --output-on-failure --parallel "$(nproc)" --timeout "$2")
}

build="${BUILD_DIR:-$root/build}"
BUILD_DIR="$build" bash "$root/scripts/build.sh"
run_tests "$build" 300

# Leaks are not reported: Qt's and the font libraries' caches outlive the tests by design.
asan="${ASAN_BUILD_DIR:-$root/build-asan}"
BUILD_DIR="$asan" EXTRA_CMAKE_ARGS="-DMIROVANE_SANITIZE=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" bash "$root/scripts/build.sh"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests "$asan" 900
