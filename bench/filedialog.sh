#!/bin/sh
# Memory across file dialogs: the register's File, "Open" dialog (the real
# one) is opened, left on screen for a moment and cancelled with Esc, over
# and over, and the program's resident memory and heap in use are printed
# before and after, in KiB. It should stay flat (within about 1 MB over
# 1,000 dialogs): nothing a dialog made may outlive it.
#
#   bench/filedialog.sh [cycles] [milliseconds on screen]   (default 1000, 200)
#
# Runs in a home of its own. Needs Xvfb and a built Release tree (cmake
# --preset release && cmake --build --preset release); runs itself under
# xvfb-run when no display is set.
set -eu
cd "$(dirname "$0")/.."
cycles=${1:-1000}
dwell=${2:-200}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s '-screen 0 1600x1200x24 -noreset' "$0" "$@"
fi

bench=build/release/bench/filedialog_bench
[ -x "$bench" ] || { echo "build the Release tree first" >&2; exit 2; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" XDG_DOCUMENTS_DIR="$home/Documents" "$bench" "$cycles" "$dwell"
