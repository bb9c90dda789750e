#!/bin/sh
# Time to import a 2,000-transaction OFX statement: read it, read the book of
# 100 full page files (3,100 lines) and match the two; the median and best of
# 15 runs.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target statement_bench).
#
#   bench/statements.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/statement_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
VANTREL_PLUGIN_PATH=$(pwd)/build/release/src "$bench"
