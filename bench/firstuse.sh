#!/bin/sh
# The first statement import and spreadsheet export of a run, plugin load
# (and the statement reader's helper process) included, beside the second:
# the medians of fresh runs (11 by default). The first may take at most
# 150 ms more than the second.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target firstuse_bench vantrel).
#
#   bench/firstuse.sh [runs]
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/firstuse_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
VANTREL_PLUGIN_PATH=$(pwd)/build/release/src "$bench" "$@"
