#!/bin/sh
# The everyday interactions of the real program under a real display: the
# login's OK to the register painted with a full working page opened, a full
# page's save and open, a keystroke in a payment until its balance is
# painted, the undo of "Clear All" until painted, a recovery copy's write,
# and the booklet sheet's print image recorded.
#
#   bench/interaction.sh [runs]      (default 11 processes)
#
# Each run starts the program afresh with a home of its own. Prints the
# median of the runs for each measure, in milliseconds. Needs Xvfb and a
# built Release tree (cmake --preset release && cmake --build --preset
# release); runs itself under xvfb-run when no display is set.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-11}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1200x24 -noreset' "$0" "$@"
fi

bench=build/release/bench/interaction_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
    home=$(mktemp -d)
    mkdir -p "$home/Documents" "$home/run" && chmod 700 "$home/run"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_RUNTIME_DIR="$home/run" XDG_DOCUMENTS_DIR="$home/Documents" "$bench" >>"$results"
    rm -rf "$home"
    i=$((i + 1))
done

for measure in ok-to-register page-save page-open keystroke undo-clear recovery-write sheet-picture; do
    grep "^$measure " "$results" | awk '{ print $2 }' | sort -n |
        awk -v name="$measure" '{ v[NR] = $1 } END { printf "%-15s %8.2f ms  (median of %d runs; %.2f to %.2f)\n", name, v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
done
