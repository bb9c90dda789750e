#!/bin/sh
# How long the OFX library takes over statements of growing size and odd
# shape (transactions, unknown tags, nesting, one long value), and a file
# at every limit of what the program hands it, read as the program reads
# it. The limits are set where the library stays well under five seconds.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target statementlimits_bench vantrel).
#
#   bench/statementlimits.sh [--quick]
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/statementlimits_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
VANTREL_PLUGIN_PATH=$(pwd)/build/release/src "$bench" "$@"
