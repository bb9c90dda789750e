#!/bin/sh
# Time per evaluation of the calculator's expression engine: an everyday
# expression and hostile inputs of a megabyte. Needs a built Release tree
# (cmake --preset release && cmake --build --preset release).
#
#   bench/expression.sh
set -eu
cd "$(dirname "$0")/.."
core=build/release/src/libvantrel_core.a
[ -f "$core" ] || { echo "build the Release tree first" >&2; exit 2; }
out=bench/out
mkdir -p "$out"
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -fPIC -Isrc -o "$out/expression_bench" bench/expression/expression_bench.cpp \
    "$core" $(pkg-config --cflags --libs Qt6Widgets Qt6PrintSupport libsodium)
"$out/expression_bench"
