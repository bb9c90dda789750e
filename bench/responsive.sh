#!/bin/sh
# How the file encryption screen answers while it encrypts and decrypts a
# large file on its worker: a 10 ms timer runs on the window's thread, and
# the longest gap between two of its ticks is reported, over the whole run
# and during the key derivation alone; the throughput (MB/s without the key
# derivation) and the processor time of the whole process stand next to the
# direct call's, as crypto_bench makes it, on the same file in the same
# process. On a machine others use, MB/s follow the load; the processor time
# does much less. Then the peak memory of runs on files of two sizes with the
# cheapest key derivation, which shows that the streaming takes the same
# memory whatever the size.
#
#   bench/responsive.sh [folder] [runs]        e.g. bench/responsive.sh /dev/shm 3
#
# folder  where the file goes (default /dev/shm; needs 1 GiB free).
# runs    rounds of direct and screen runs (default 3).
# BENCH_SIZE=1024 sets the file's size in MiB. The window is drawn on Qt's
# offscreen platform unless QT_QPA_PLATFORM says otherwise.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-/dev/shm}
runs=${2:-3}
size=${BENCH_SIZE:-1024}

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target responsive_bench >/dev/null
bin=build/release/bench/responsive_bench
: "${QT_QPA_PLATFORM:=offscreen}"
export QT_QPA_PLATFORM
mkdir -p "$dir"
file=$dir/vantrel-responsive-$$.bin
results=$dir/vantrel-responsive-$$.txt
trap 'rm -f "$file" "$results"' EXIT INT TERM

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
head -c $((size * 1024 * 1024)) /dev/urandom >"$file"
sum=$(md5sum <"$file")
"$bin" "$file" --runs "$runs" 2>/dev/null >"$results"
[ "$(md5sum <"$file")" = "$sum" ] || { echo "bench: $file did not come back" >&2; exit 1; }
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "$size MiB in $dir, $runs runs; gaps of a 10 ms timer on the window's thread"
awk '
    { n[$1]++; i = n[$1]; gap[$1, i] = $6; kdfgap[$1, i] = $7
      if (!($1 in best) || $5 > best[$1]) best[$1] = $5
      if (!($1 in cpu) || $9 < cpu[$1]) cpu[$1] = $9
      if (!($1 in seen)) { seen[$1] = 1; order[m++] = $1 } }
    function sorted(a, label, count,   i, j, t, v) {
        for (i = 1; i <= count; i++) v[i] = a[label, i]
        for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return v[int((count + 1) / 2)] " / " v[count]
    }
    END {
        printf "%-16s %10s %12s %22s %22s\n", "what", "best MB/s", "least cpu s", "longest gap ms", "in key derivation ms"
        printf "%-16s %10s %12s %22s %22s\n", "", "", "", "(median / worst run)", "(median / worst run)"
        for (k = 0; k < m; k++) { l = order[k]
            if (l ~ /^direct/) printf "%-16s %10.1f %12.3f %22s %22s\n", l, best[l], cpu[l], "-", "-"
            else printf "%-16s %10.1f %12.3f %22s %22s\n", l, best[l], cpu[l], sorted(gap, l, n[l]), sorted(kdfgap, l, n[l]) }
        print ""
        printf "screen / direct, MB/s:        encrypt %.3f   decrypt %.3f\n",
            best["screen-encrypt"] / best["direct-encrypt"], best["screen-decrypt"] / best["direct-decrypt"]
        printf "screen / direct, processor:   encrypt %.3f   decrypt %.3f\n",
            cpu["screen-encrypt"] / cpu["direct-encrypt"], cpu["screen-decrypt"] / cpu["direct-decrypt"]
    }' "$results"

# Peak memory of the whole process (the window included) with the cheapest
# key derivation: the streaming's share does not grow with the file.
echo
for mib in 256 "$size"; do
    head -c $((mib * 1024 * 1024)) /dev/urandom >"$file"
    "$bin" "$file" --runs 1 --low-kdf 2>/dev/null | awk -v mib="$mib" \
        '{ if ($8 > peak) peak = $8 } END { printf "peak memory, %5d MiB file, cheapest key: %6.1f MiB\n", mib, peak / 1024 }'
done
