#!/usr/bin/env bash
# The main job on a fresh machine: sets up, builds what it runs, makes the demo (this
# computer's embedded server, login sa / Sample-2026, sample account sets registered with the
# account-set manager), registers the component and opens the carry-forward wizard through
# the host on the demo set DEMO_MFG. Without a display the host says in one line how to run
# it and the script ends non-zero. Running it again changes nothing but opening the wizard.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Only what this script and the README's next steps run: the host programs with the
# component, the sample-set maker and the files laid out beside them; tests and benchmarks
# are built by scripts/test.sh.
bash "$root/scripts/build.sh" carryforward Mirovane rzsql sampleset mirovane_resources
build="${BUILD_DIR:-$root/build}"
rzcom="$build/product/Z9IZUZEDUR/RZSYSTEM/RZCOM"

QT_QPA_PLATFORM=offscreen "$rzcom/sampleset" --demo
"$rzcom/carryforward" register

# The demo server is this computer's: its NetBIOS name, as the product names it (the host
# name's first label, at most 15 characters, upper case).
server="${MIROVANE_COMPUTERNAME:-$(hostname)}"
server="${server%%.*}"
server="${server:0:15}"
exec "$rzcom/carryforward" show "/S ${server^^} /U sa /P Sample-2026 /N DEMO_MFG"
