#!/bin/sh
# Renders src/resources/vantrel.svg into the window icon PNGs in
# src/resources/icons (needs qt6-base-dev and libqt6svg6).
set -eu
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -o "$tmp/render-icons" scripts/tools/render-icons.cpp $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render-icons" src/resources/vantrel.svg src/resources/icons
