#!/bin/sh
# How the login window answers while a password is checked (Argon2id, most
# of a second): a 10 ms timer runs on the window's thread from "OK" until
# the answer, and the longest gap between its ticks is reported, beside the
# gap the same check makes on the window's thread itself and the register's
# first showing that follows a good password.
#
#   bench/login.sh [runs]        e.g. bench/login.sh 5
#
# It runs with a home of its own (the password it stores is not yours), on
# Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-5}

cmake --preset release >/dev/null
cmake --build --preset release -j2 --target login_bench >/dev/null
bin=$PWD/build/release/bench/login_bench
root=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-login-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home/Documents" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"
: "${QT_QPA_PLATFORM:=offscreen}"
export QT_QPA_PLATFORM

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/home/.local/share" \
    XDG_RUNTIME_DIR="$root/runtime" XDG_DOCUMENTS_DIR="$root/home/Documents" \
    "$bin" --runs "$runs"
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
