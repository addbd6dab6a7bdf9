#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
# A test that hangs (a window waiting for a user) fails after five minutes instead of
# holding the run.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300

# The T-SQL front end's fuzz target, for a bounded time: no crash, hang or leak.
FUZZ_JOBS="$(nproc)" bash "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-60}"
