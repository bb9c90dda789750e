#!/bin/sh
# Runs one test binary with a home of its own: HOME, XDG_CONFIG_HOME,
# XDG_DATA_HOME, XDG_RUNTIME_DIR and XDG_DOCUMENTS_DIR point into a fresh
# temporary folder that is removed afterwards. Qt reads these once, at first use, so they must
# be set before the process starts.
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-test.XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home/Documents" "$root/config" "$root/runtime"
chmod 700 "$root/runtime"
HOME="$root/home"
XDG_CONFIG_HOME="$root/config"
XDG_DATA_HOME="$root/home/.local/share"
XDG_RUNTIME_DIR="$root/runtime"
XDG_DOCUMENTS_DIR="$root/home/Documents"
export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR XDG_DOCUMENTS_DIR
: "${QT_QPA_PLATFORM:=offscreen}"
export QT_QPA_PLATFORM
"$@"
