#!/bin/sh
# Runs one test binary on X (Qt's xcb platform) on an X server of its own
# (Xvfb), with a home of its own (isolated-run.sh): focus, keys, shortcuts
# and the clipboard then go through the window system, as on a desktop.
# Exits 77 (reported as skipped) when Xvfb is missing.
set -eu
here=$(dirname "$0")
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: missing Xvfb (package xvfb)"
    exit 77
fi
# The X server picks a free display itself and says which (-displayfd), so
# that tests started at the same moment never race for one.
display_file=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1600x1200x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$display_file"' EXIT INT TERM
i=0
while [ ! -s "$display_file" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ "$i" -ge 600 ]; then
        echo "FAIL: the X server did not start"
        exit 1
    fi
    sleep 0.1
    i=$((i + 1))
done
DISPLAY=:$(head -n 1 "$display_file")
QT_QPA_PLATFORM=xcb
export DISPLAY QT_QPA_PLATFORM
status=0
"$here/isolated-run.sh" "$@" || status=$?
exit "$status"
