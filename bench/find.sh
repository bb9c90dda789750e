#!/bin/sh
# Finding in the book and suggesting descriptions on a book of 500 full
# register pages (15,500 lines): "Find in Book" opened, a key typed there
# until the results are painted, a letter typed in a description cell until
# the suggestions are painted, and the logic alone. Prints the median and
# the worst in milliseconds. Runs under Xvfb (by itself when no display is
# set) with a home of its own, and needs a built Release tree.
#
#   bench/find.sh
set -eu
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1200x24' "$0" "$@"
fi
bench=build/release/bench/find_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" XDG_DOCUMENTS_DIR="$home/Documents" "$bench" |
    awk '{ printf "%-14s median %8.2f ms   worst %8.2f ms   (%d)\n", $1, $2, $3, $4 }'
