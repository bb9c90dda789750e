#!/bin/sh
# The reconciliation on a book of 100 full register pages: the window
# opened with the book read and listed, and one tick among some 3,000 lines
# until the difference shows it. Prints the median and best in
# milliseconds. Runs under Xvfb (by itself when no display is set) with a
# home of its own, and needs a built Release tree.
#
#   bench/reconcile.sh
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1200x24' "$0" "$@"
fi
bench=build/release/bench/reconcile_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" XDG_DOCUMENTS_DIR="$home/Documents" "$bench" |
    awk '{ printf "%-6s median %7.2f ms   best %7.2f ms\n", $1, $2, $3 }'
