#!/bin/sh
# Time to read a 10,000-row CSV statement of a layout not seen before, find
# its layout, and show the "Read CSV Statement" window over it; and to read
# every row again when a column's role is changed there. The median and best
# of 11 runs, on Qt's offscreen platform.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target csvpreview_bench).
#
#   bench/csvpreview.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/csvpreview_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
QT_QPA_PLATFORM=offscreen "$bench"
