#!/bin/sh
# Time per evaluation of the calculator's expression engine: an everyday
# expression and hostile inputs of a megabyte. Needs a built Release tree
# (cmake --preset release && cmake --build --preset release).
#
#   bench/expression.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/expression_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
"$bench"
