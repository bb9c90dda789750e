#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (address and undefined
# behaviour sanitizers on) and runs one of them for a bounded time.
#
#   fuzz/run.sh <target> [seconds]      e.g. fuzz/run.sh expression_fuzz 60
#
# The corpus grows in build/fuzz/corpus/<target>; seeds come from
# fuzz/seeds/<target> when that folder exists. Crashes land in
# build/fuzz/crashes/<target>.
set -eu
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh <target> [seconds]}
seconds=${2:-60}

command -v clang++ >/dev/null 2>&1 || {
    echo "fuzz: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "$target"

corpus=build/fuzz/corpus/$target
crashes=build/fuzz/crashes/$target
mkdir -p "$corpus" "$crashes"
set -- "$corpus"
[ -d "fuzz/seeds/$target" ] && set -- "$@" "fuzz/seeds/$target"
# Leaks inside libraries that are not ours (scripts/lsan.supp) are not the
# fuzzer's findings.
LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp QT_QPA_PLATFORM=offscreen "build/fuzz/fuzz/$target" -max_total_time="$seconds" \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$@"
