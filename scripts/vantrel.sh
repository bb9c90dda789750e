#!/bin/sh
# Sets up a Debian 12 machine for Vantrel and builds it.
#
#   scripts/vantrel.sh run      install what is missing, build the program
#                               (Release; not the tests), start it
#   scripts/vantrel.sh test     install what is missing, build (Release), run
#                               every test (also a print service for the
#                               printing tests, and the tools that check the
#                               desktop entry, metainfo and Debian package);
#                               then every test again in Debug under the
#                               address, leak and undefined-behaviour
#                               sanitizers, the crypto tests under
#                               ThreadSanitizer, and each fuzzer for a minute
#   scripts/vantrel.sh package  install what is missing, build (Release), make
#                               the Debian package vantrel_<version>_<arch>.deb
#                               in build/release and print its path
set -eu
cd "$(dirname "$0")/.."

mode=${1:-run}
case "$mode" in
run | test | package) ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac

# The fonts the screens are drawn in (README: Fonts); fonts-liberation brings
# Liberation Sans Narrow, which fonts-liberation2 does not have.
# libxlsxwriter writes the register's spreadsheet export (zlib1g-dev: its
# plugin rewrites the workbook's numbers); Qt's own
# translations put Qt's dialogs (file dialog, Yes/No) in the user's language.
# libofx-dev reads bank statements (OFX, QFX); its runtime, libofx7, brings
# the DTDs.
build_packages="cmake g++ make pkg-config qt6-base-dev libsodium-dev libxlsxwriter-dev zlib1g-dev libofx-dev qt6-translations-l10n fonts-liberation2 fonts-liberation fonts-dejavu-core"
# cpack's DEB generator finds the package's dependencies with dpkg-shlibdeps
# (dpkg-dev), on the files that `file` says are ELF.
package_packages="dpkg-dev file"
# clang-format checks the sources' layout; clang and its libFuzzer run the
# fuzzers; LibreOffice (headless) opens the register's exports as a
# spreadsheet user would; the accessibility bus, pyatspi and Xvfb let a test
# read the register as a screen reader does; xauth serves xvfb-run, which the
# benchmarks use, and bench/startup.sh builds its window watcher with libX11
# and libXdamage.
test_packages="clang-format cups printer-driver-cups-pdf poppler-utils python3 desktop-file-utils appstream lintian locales clang libclang-rt-14-dev libreoffice-calc-nogui python3-pyatspi at-spi2-core dbus xvfb xauth libx11-dev libxdamage-dev $package_packages"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "vantrel: need root (or sudo) to run: $*" >&2
        return 1
    fi
}

install_missing() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "vantrel: installing$missing"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# Locales the tests run the program's number and date texts in: one with a
# decimal comma, and the ones whose dates the register must show whole.
setup_locales() {
    for wanted in de_DE en_GB en_US fr_FR; do
        if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$"; then
            as_root localedef -i "$wanted" -f UTF-8 "$wanted.UTF-8" ||
                echo "vantrel: the locale $wanted.UTF-8 could not be made; the tests that need it will be skipped"
        fi
    done
}

# A print service with a PDF queue for the printing tests. Where the machine
# cannot run one, the printing tests say so and are skipped.
setup_printing() {
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
        if [ "$(id -u)" -eq 0 ] && command -v cupsd >/dev/null 2>&1; then
            mkdir -p /run/cups
            nohup cupsd -f >/dev/null 2>&1 &
            i=0
            while [ $i -lt 50 ] && ! lpstat -r 2>/dev/null | grep -q "is running"; do
                sleep 0.2
                i=$((i + 1))
            done
        fi
    fi
    if ! lpstat -r 2>/dev/null | grep -q "is running"; then
        echo "vantrel: no print service could be started here; the printing tests will be skipped"
        return 0
    fi
    if ! lpstat -p VantrelTestPDF >/dev/null 2>&1; then
        as_root lpadmin -p VantrelTestPDF -E -v cups-pdf:/ \
            -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -o pdftops-renderer-default=pdftocairo ||
            echo "vantrel: the test PDF queue could not be created; the printing tests will be skipped"
    fi
    # Make it the default only where the machine has none.
    if ! lpstat -d 2>/dev/null | grep -q "system default destination:"; then
        as_root lpadmin -d VantrelTestPDF 2>/dev/null || true
    fi
}

# shellcheck disable=SC2086
case "$mode" in
test)
    install_missing $build_packages $test_packages
    setup_locales
    setup_printing
    ;;
package) install_missing $build_packages $package_packages ;;
*) install_missing $build_packages ;;
esac

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release
# A first start waits for the program alone, not for the tests.
if [ "$mode" = run ]; then
    cmake --build --preset release -j "$jobs" --target vantrel
else
    cmake --build --preset release -j "$jobs"
fi

case "$mode" in
test)
    ctest --preset release -j "$jobs"
    # Every test again, in Debug under the address, leak and
    # undefined-behaviour sanitizers: any report fails its test.
    cmake --preset sanitize
    cmake --build --preset sanitize -j "$jobs"
    ctest --preset sanitize -j "$jobs"
    # The tests of the crypto code and of the threads that encrypt files and
    # check the login's password, under ThreadSanitizer.
    cmake --preset tsan
    cmake --build --preset tsan -j "$jobs"
    ctest --preset tsan -j "$jobs"
    # Each fuzzer for a minute; a crash fails the run.
    if command -v clang++ >/dev/null 2>&1; then
        for target in expression_fuzz decrypt_fuzz statement_fuzz; do
            fuzz/run.sh "$target" 60
        done
    else
        echo "vantrel: clang++ is missing; the fuzzers were not run"
    fi
    ;;
package)
    (cd build/release && cpack -G DEB)
    version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/release/CPackConfig.cmake)
    deb="$PWD/build/release/vantrel_${version}_$(dpkg --print-architecture).deb"
    [ -f "$deb" ] || { echo "vantrel: cpack made no $deb" >&2; exit 1; }
    echo "vantrel: the package is $deb"
    ;;
*) exec build/release/src/vantrel ;;
esac
