#!/bin/sh
# The look for recurring lines due when a page opens: a Recurring.json of 50
# recurring lines read and the lines due over a gap of three months listed;
# the median, best and worst of 200 runs.
# Needs a built Release tree (cmake --preset release && cmake --build
# --preset release --target recurring_bench).
#
#   bench/recurring.sh
set -eu
cd "$(dirname "$0")/.."
bench=build/release/bench/recurring_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }
"$bench"
