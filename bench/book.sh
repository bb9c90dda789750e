#!/bin/sh
# Time to read a book of 500 full pages (15,500 lines) as the windows do:
# every page from its file, then again through the page cache with nothing
# changed and with one page saved anew; the median and best of 11 runs.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target book_bench).
#
#   bench/book.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/book_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
"$bench"
