#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the demo on the embedded default: this
# computer's server with sample account sets registered with the account-set manager.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec "$build/product/Z9IZUZEDUR/RZSYSTEM/RZCOM/sampleset" --demo "$@"
