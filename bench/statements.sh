#!/bin/sh
# Time to read a 2,000-transaction OFX statement and match it against a book
# of 3,100 register lines (100 full pages), the median and best of 15 runs.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target statement_bench).
#
#   bench/statements.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/statement_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
"$bench"
