#!/bin/sh
# Encrypts and decrypts files of 256 MiB and 1 GiB in place, as the file
# encryption screen does, side by side with `openssl enc -aes-256-ctr` on the
# same files. Vantrel's MB/s leave the key derivation out; it is shown in
# its own column. Peak memory is the peak resident set of each process.
#
#   bench/crypto.sh [folder] [runs]        e.g. bench/crypto.sh /dev/shm 3
#
# folder  where the files go (default bench/out; needs 4.5 GiB free). A
#         tmpfs such as /dev/shm measures the processor alone; a disk folder
#         adds the disk. Vantrel's replacement is synced to disk before it
#         counts as done; the "openssl+fsync" rows do the same for openssl.
# runs    each figure is the best of this many runs (default 3).
# BENCH_SIZES="256 1024" picks the sizes in MiB.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-bench/out}
runs=${2:-3}
sizes=${BENCH_SIZES:-"256 1024"}

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target crypto_bench >/dev/null
bin=build/release/bench/crypto_bench
mkdir -p "$dir"
key=$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')
iv=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
results=$dir/results.txt
: >"$results"

# Runs a command; appends "<label> <bytes> <seconds> <kdf> <MB/s> <peak KiB>".
measure() {
    label=$1 bytes=$2
    shift 2
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$dir/rss" "$@"
    end=$(date +%s.%N)
    awk -v l="$label" -v b="$bytes" -v s="$start" -v e="$end" -v r="$(cat "$dir/rss")" \
        'BEGIN { t = e - s; printf "%s %d %.3f 0 %.1f %d\n", l, b, t, b / 1e6 / t, r }' >>"$results"
}

# Runs Vantrel's routine; appends its own line under a label.
vantrel() {
    label=$1
    shift
    "$bin" "$@" | awk -v l="$label" '{ $1 = l; print }' >>"$results"
}

for size in $sizes; do
    file=$dir/bench-$size.bin
    bytes=$((size * 1024 * 1024))
    head -c "$bytes" /dev/urandom >"$file"
    sum=$(md5sum <"$file")
    sync
    run=1
    while [ "$run" -le "$runs" ]; do
        vantrel vantrel-encrypt encrypt "$file"
        vantrel vantrel-decrypt decrypt "$file"
        measure openssl-encrypt "$bytes" openssl enc -aes-256-ctr -K "$key" -iv "$iv" -in "$file" -out "$file.enc"
        measure openssl-decrypt "$bytes" openssl enc -d -aes-256-ctr -K "$key" -iv "$iv" -in "$file.enc" -out "$file.dec"
        measure openssl+fsync-encrypt "$bytes" sh -c "openssl enc -aes-256-ctr -K $key -iv $iv -in '$file' -out '$file.enc' && sync '$file.enc'"
        measure openssl+fsync-decrypt "$bytes" sh -c "openssl enc -d -aes-256-ctr -K $key -iv $iv -in '$file.enc' -out '$file.dec' && sync '$file.dec'"
        run=$((run + 1))
    done
    # The streaming alone, with the cheapest key derivation.
    vantrel vantrel-encrypt-lowkdf encrypt "$file" --low-kdf
    vantrel vantrel-decrypt-lowkdf decrypt "$file" --low-kdf
    [ "$(md5sum <"$file")" = "$sum" ] || { echo "bench: $file did not come back" >&2; exit 1; }
    [ "$(md5sum <"$file.dec")" = "$sum" ] || { echo "bench: openssl did not round-trip" >&2; exit 1; }
    rm -f "$file" "$file.enc" "$file.dec"
done
rm -f "$dir/rss"

echo "folder: $dir   runs: $runs   load: $(cut -d' ' -f1-3 /proc/loadavg)"
# Best run of each label and size: highest MB/s; peak memory is the highest seen.
awk '
    { k = $1 " " $2; if (!(k in best) || $5 > best[k]) { best[k] = $5; secs[k] = $3; kdf[k] = $4 }
      if ($6 > rss[k]) rss[k] = $6; if (!(k in seen)) { seen[k] = 1; order[n++] = k } }
    END {
        printf "%-26s %6s %9s %8s %9s %10s\n", "what", "MiB", "seconds", "kdf s", "MB/s", "peak MiB"
        for (i = 0; i < n; i++) { k = order[i]; split(k, p, " ")
            printf "%-26s %6d %9.3f %8.3f %9.1f %10.1f\n", p[1], p[2] / 1048576, secs[k], kdf[k], best[k], rss[k] / 1024 }
        print ""
        for (i = 0; i < n; i++) { k = order[i]; split(k, p, " "); mib = p[2] / 1048576
            if (p[1] == "vantrel-encrypt")
                printf "%5d MiB  encrypt: %.2f x openssl, %.2f x openssl+fsync\n", mib, best[k] / best["openssl-encrypt " p[2]], best[k] / best["openssl+fsync-encrypt " p[2]]
            if (p[1] == "vantrel-decrypt")
                printf "%5d MiB  decrypt: %.2f x openssl, %.2f x openssl+fsync\n", mib, best[k] / best["openssl-decrypt " p[2]], best[k] / best["openssl+fsync-decrypt " p[2]] }
    }' "$results"
