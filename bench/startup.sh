#!/bin/sh
# Start-up time, memory and idle cost of Vantrel beside the toolkit's floor
# (a minimal Qt Widgets program built here).
#
#   bench/startup.sh [runs]         (default 10 runs each)
#
# For each program: the time from exec to its first window on screen, that
# is to the first drawing into it (median of the runs), and beside it the
# time to the window's map; the processor time it had used by then (which
# a busy machine disturbs less than the wall-clock time); its resident
# memory once shown, and the context switches of all its threads during
# 10 s of idle. The targets: start-up at most 1.05 times the floor's,
# resident memory at most the floor's and 5 %.
#
# The drawing is what counts: a window may be mapped before its text is
# laid out (the floor's label lays it out, loading the font database, only
# when it paints after the map) or after (the login's line edit lays it out
# when it is made). Needs Xvfb and a built
# Release tree (cmake --preset release && cmake --build --preset release).
# Runs itself under xvfb-run when no display is set.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-10}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1200x24 -noreset' "$0" "$@"
fi

out=bench/out
mkdir -p "$out"
cc -O2 -o "$out/mapwait" bench/startup/mapwait.c -lX11 -lXdamage
# shellcheck disable=SC2046
g++ -O2 -std=c++20 -fPIC -o "$out/floor" bench/startup/floor.cpp $(pkg-config --cflags --libs Qt6Widgets)
vantrel=build/release/src/vantrel
[ -x "$vantrel" ] || { echo "build the Release tree first" >&2; exit 2; }

# A home of its own, so the program starts as on a fresh account.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

switches() { # sum of context switches over all threads of a process
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

cpu_ms() { # processor time of all threads of a process so far, in ms
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.3f\n", s / 1e6 }'
}

start_once() { # name program -> appends the times and processor time, leaves $pid running
    set -- "$1" "$2" $("$out/mapwait" "$2")
    echo "$5" >>"$out/$1.times"
    echo "$3" >>"$out/$1.mapped"
    pid=$4
    cpu_ms "$pid" >>"$out/$1.cpu"
}

stop_it() {
    kill "$pid" 2>/dev/null || true
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    rm -rf "${XDG_RUNTIME_DIR:?}"/* 2>/dev/null || true
}

idle_cost() { # name program: RSS once shown, context switches in 10 s idle
    start_once "$1" "$2"
    sleep 1
    rss=$(awk '/^VmRSS/ { print $2 }' /proc/"$pid"/status)
    echo "$rss" >"$out/$1.rss"
    before=$(switches "$pid")
    sleep 10
    after=$(switches "$pid")
    stop_it
    printf '%-8s RSS %6.1f MiB   context switches in 10 s idle: %d\n' \
        "$1" "$(echo "$rss / 1024" | bc -l)" "$((after - before))"
}

median() { # name [kind]
    sort -n "$out/$1.${2:-times}" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# Start-up: the two programs alternate, so both see the same machine.
: >"$out/floor.times"
: >"$out/vantrel.times"
: >"$out/floor.cpu"
: >"$out/vantrel.cpu"
: >"$out/floor.mapped"
: >"$out/vantrel.mapped"
i=0
while [ $i -lt "$runs" ]; do
    start_once floor "$out/floor"
    stop_it
    start_once vantrel "$vantrel"
    stop_it
    i=$((i + 1))
done
idle_cost floor "$out/floor"
idle_cost vantrel "$vantrel"
for name in floor vantrel; do
    head -n "$runs" "$out/$name.times" >"$out/$name.start" && mv "$out/$name.start" "$out/$name.times"
    head -n "$runs" "$out/$name.cpu" >"$out/$name.start" && mv "$out/$name.start" "$out/$name.cpu"
    head -n "$runs" "$out/$name.mapped" >"$out/$name.start" && mv "$out/$name.start" "$out/$name.mapped"
    printf '%-8s start-up %6.1f ms (mapped at %5.1f ms), processor %6.1f ms (medians of %d)\n' "$name" \
        "$(echo "$(median $name) * 1000" | bc -l)" "$(echo "$(median $name mapped) * 1000" | bc -l)" \
        "$(median $name cpu)" "$runs"
done
printf 'start-up ratio vantrel / floor: %.2f, processor time %.2f (target 1.05 or less)\n' \
    "$(echo "$(median vantrel) / $(median floor)" | bc -l)" \
    "$(echo "$(median vantrel cpu) / $(median floor cpu)" | bc -l)"
printf 'resident memory vantrel / floor: %.3f (target 1.05 or less)\n' \
    "$(echo "$(cat "$out/vantrel.rss") / $(cat "$out/floor.rss")" | bc -l)"
