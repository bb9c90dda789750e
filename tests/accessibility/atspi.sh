#!/bin/sh
# Runs register_tree.py: the real program (argument 1) on an X server of its
# own (Xvfb) inside a D-Bus session of its own, with a fresh home, read by
# a screen reader's library (pyatspi) over the AT-SPI bus. Qt's bridge
# exposes nothing on the offscreen platform the other tests use, hence X.
# Exits 77 (reported as skipped) when a tool it needs is missing.
set -eu
here=$(dirname "$0")
program=$1

missing=""
for tool in Xvfb dbus-run-session; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || missing="$missing at-spi-bus-launcher"
# Debian's own interpreter, which python3-pyatspi is installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=$(command -v python3 || true)
if [ -z "$python" ] || ! "$python" -c 'import pyatspi' >/dev/null 2>&1; then
    missing="$missing python3-pyatspi"
fi
if [ -n "$missing" ]; then
    echo "SKIP: missing$missing (packages at-spi2-core dbus xvfb python3-pyatspi)"
    exit 77
fi

if [ "${1:-}" != --inside ]; then
    exec "$here/../isolated-run.sh" dbus-run-session -- sh "$0" --inside "$program"
fi
program=$2

# The X server picks a free display itself and says which (-displayfd):
# choosing one beforehand, as xvfb-run -a does, races with any other X
# server starting at the same moment. -noreset: by default the server
# starts over whenever its last client leaves, and the accessibility bus
# launcher is a client that comes and goes just before the program
# connects, which then may find no server.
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
export DISPLAY
status=0
"$python" "$here/register_tree.py" "$program" || status=$?
exit "$status"
