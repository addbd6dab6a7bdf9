#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test headless: first in the normal build,
# then again in a second build with AddressSanitizer and UndefinedBehaviorSanitizer, where
# memory faults of the SQL front end and the component boundary show; then the tests where
# worker threads meet the window's thread in a ThreadSanitizer build; last the T-SQL front
# end's fuzz target for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen

run_tests() {
    # A test that hangs (a window waiting for a user) fails after the timeout instead of
    # holding the run. Further arguments go to ctest.
    local dir="$1" timeout="$2"
    shift 2
    (cd "$dir" && ctest --output-on-failure --parallel "$(nproc)" --timeout "$timeout" "$@")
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

# A carry's steps and a repair's statements run on worker threads while the window's thread
# turns: those layers' tests, and the Err object's and the registry's, under ThreadSanitizer.
# The test binaries not built are left out.
tsan="${TSAN_BUILD_DIR:-$root/build-tsan}"
BUILD_DIR="$tsan" EXTRA_CMAKE_ARGS="-DMIROVANE_TSAN=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" \
    bash "$root/scripts/build.sh" test_carry test_wizard test_check test_shared test_vb test_registry
run_tests "$tsan" 900 --exclude-regex _NOT_BUILT

# The T-SQL front end's fuzz target, for a bounded time: no crash, hang or leak.
FUZZ_JOBS="$(nproc)" bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
