#!/bin/bash
# The whole carry-forward of the large sample set, this tree's build against an earlier
# revision's, side by side: each side builds bench_carry (this tree's bench/carry.cpp, put
# into the earlier tree as it is), makes its own large set with its own generator in a home
# of its own, then the two carry in turn, A B A B ..., one carry per invocation. Prints each
# side's median with min..max (wall and CPU time), the ratio of the medians, and each side's
# steps with their shares. Both homes are on one disk and each build keeps its own engine's
# sync settings, so durable work counts alike.
#
#   bench/carry_vs.sh [BASE_REV [ROUNDS]]     BASE_REV defaults to 71d4d90, ROUNDS to 5
#
# Environment: CARRY_BASE_TREE (default build/carry_vs_base of this tree, a detached
# worktree of BASE_REV), CARRY_HOMES (default $TMPDIR/carry_vs, else /tmp/carry_vs; the two
# homes, about 1 GiB each, are removed at the end unless CARRY_KEEP=1), CARRY_SMALL=1 for the
# test-size set. Where ccache is set up, both trees share its cache: their paths are taken
# relative to this tree unless CCACHE_BASEDIR says otherwise.
set -euo pipefail

base_rev=${1:-71d4d90}
rounds=${2:-5}
here=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
base_tree=${CARRY_BASE_TREE:-$here/build/carry_vs_base}
homes=${CARRY_HOMES:-${TMPDIR:-/tmp}/carry_vs}
small=${CARRY_SMALL:+--small}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here} CCACHE_NOHASHDIR=1

if [ ! -d "$base_tree" ]; then
    git -C "$here" worktree add --detach "$base_tree" "$base_rev"
else
    git -C "$base_tree" checkout -q -f --detach "$base_rev"
fi

# The same benchmark in the earlier tree, with the headers and the build lines it needs there.
cp "$here/bench/carry.cpp" "$here/bench/CarryBench.h" "$base_tree/bench/"
[ -f "$base_tree/bench/Spread.h" ] || cp "$here/bench/Spread.h" "$base_tree/bench/Spread.h"
if ! grep -q bench_carry "$base_tree/bench/CMakeLists.txt"; then
    sed -n '/^# The carry-forward of a generated sample set through the carry engine alone/,/^target_compile_definitions(bench_carry/p' \
        "$here/bench/CMakeLists.txt" >>"$base_tree/bench/CMakeLists.txt"
fi

build() {
    cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$1/build" --parallel 4 --target bench_carry sampleset >/dev/null
}
build "$base_tree"
build "$here"

mkdir -p "$homes"
declare -A bench=([A]="$base_tree/build/bench/bench_carry" [B]="$here/build/bench/bench_carry")
declare -A name=([A]="$base_rev" [B]="$(git -C "$here" rev-parse --short HEAD)$(git -C "$here" diff --quiet HEAD || echo +)")
for side in A B; do
    "${bench[$side]}" 1 $small --home "$homes/$side" >"$homes/$side.warm" # makes the set, and one carry to warm up
    head -1 "$homes/$side.warm"
done
: >"$homes/A.runs"
: >"$homes/B.runs"
for ((round = 1; round <= rounds; ++round)); do
    for side in A B; do
        "${bench[$side]}" 1 $small --home "$homes/$side" | grep -E '^(run|step) ' >>"$homes/$side.runs"
        echo "round $round $side ($(cut -d' ' -f1-3 /proc/loadavg) load): $(grep '^run' "$homes/$side.runs" | tail -1)"
    done
done

python3 - "$homes" "${name[A]}" "${name[B]}" <<'EOF'
import re, statistics, sys
homes, names = sys.argv[1], {'A': sys.argv[2], 'B': sys.argv[3]}

def runs(side):
    done = []
    for line in open(f"{homes}/{side}.runs", encoding="utf-8"):
        if line.startswith("run "):
            m = re.match(r"run \d+: ([\d.]+) s, CPU ([\d.]+) s", line)
            done.append({"wall": float(m[1]), "cpu": float(m[2]), "steps": []})
        else:
            _, seconds, text = line.rstrip("\n").split(" ", 2)
            done[-1]["steps"].append((text, float(seconds)))
    return done

def spread(values):
    return statistics.median(values), min(values), max(values)

sides = {side: runs(side) for side in "AB"}
medians = {}
for side, done in sides.items():
    for kind in ("wall", "cpu"):
        m, lo, hi = spread([r[kind] for r in done])
        medians[side, kind] = m
        print(f"{side} {names[side]:>10} {kind:4}: median {m:6.2f} s  ({lo:.2f}..{hi:.2f}) over {len(done)} runs")
for kind in ("wall", "cpu"):
    ratios = sorted(b[kind] / a[kind] for a, b in zip(sides["A"], sides["B"]))
    print(f"ratio B/A {kind:4}: {medians['B', kind] / medians['A', kind]:.3f} of the medians;"
          f" per round {statistics.median(ratios):.3f} ({ratios[0]:.3f}..{ratios[-1]:.3f})")
for side, done in sides.items():
    total = medians[side, "wall"]
    print(f"\n{side} {names[side]}: steps, median seconds (min..max) and share of the median whole")
    texts = [t for t, _ in done[0]["steps"]]
    for i, text in enumerate(texts):
        values = [r["steps"][i][1] for r in done if len(r["steps"]) == len(texts)]
        m, lo, hi = spread(values)
        if m >= 0.005 or hi >= 0.05:
            print(f"  {m:7.2f} ({lo:.2f}..{hi:.2f}) {100 * m / total:5.1f}%  {text}")
EOF

if [ -z "${CARRY_KEEP:-}" ]; then
    rm -rf "$homes"
fi
