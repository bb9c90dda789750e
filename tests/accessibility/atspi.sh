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
for tool in xvfb-run xauth Xvfb dbus-run-session; do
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
    echo "SKIP: missing$missing (packages at-spi2-core dbus xvfb xauth python3-pyatspi)"
    exit 77
fi

exec "$here/../isolated-run.sh" dbus-run-session -- \
    xvfb-run -a -s '-screen 0 1600x1200x24' "$python" "$here/register_tree.py" "$program"
