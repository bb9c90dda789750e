#!/bin/sh
# What a user installs, checked with Debian's own tools. ctest runs one check
# per call and passes the paths and names in the environment (see
# tests/CMakeLists.txt):
#
#   check.sh desktop-entry  desktop-file-validate on the desktop entry, which
#                           is named after the program's id and says so
#   check.sh metainfo       appstreamcli validate --no-net on the AppStream
#                           metainfo, whose newest release is this version
#   check.sh deb            makes the Debian package with cpack in a folder of
#                           its own, then checks its control fields, the files
#                           it installs, the program in it and lintian
#
# A missing tool skips the check (exit 77) and says which package brings it.
set -eu

: "${VANTREL_BINARY_DIR:?}" "${VANTREL_VERSION:?}" "${VANTREL_APP_ID:?}"
: "${VANTREL_DESKTOP_ENTRY:?}" "${VANTREL_METAINFO:?}" "${VANTREL_README:?}" "${VANTREL_GUIDE:?}"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
need() {
    command -v "$1" >/dev/null 2>&1 ||
        { echo "SKIP: $1 is missing (Debian package $2)"; exit 77; }
}
finish() {
    [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
    echo "PASS"
}
# The value of KEY= in the desktop entry's main group.
desktop_key() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$VANTREL_DESKTOP_ENTRY"
}

check_desktop_entry() {
    need desktop-file-validate desktop-file-utils
    # Errors fail it, and so do warnings; hints are only shown.
    if ! report=$(desktop-file-validate "$VANTREL_DESKTOP_ENTRY" 2>&1); then
        fail "desktop-file-validate refused the entry"
    fi
    [ -z "$report" ] || printf '%s\n' "$report"
    if printf '%s\n' "$report" | grep -Eq ': (error|warning): '; then
        fail "desktop-file-validate has errors or warnings"
    fi
    [ "$(basename "$VANTREL_DESKTOP_ENTRY")" = "$VANTREL_APP_ID.desktop" ] ||
        fail "the entry is not named $VANTREL_APP_ID.desktop"
    for key in StartupWMClass Icon; do
        [ "$(desktop_key $key)" = "$VANTREL_APP_ID" ] || fail "$key is not $VANTREL_APP_ID"
    done
    [ "$(desktop_key Exec)" = vantrel ] || fail "Exec is not vantrel"
    finish
}

check_metainfo() {
    need appstreamcli appstream
    appstreamcli validate --no-net "$VANTREL_METAINFO" ||
        fail "appstreamcli refused the metainfo"
    metainfo=$(cat "$VANTREL_METAINFO")
    printf '%s\n' "$metainfo" | grep -q "<id>$VANTREL_APP_ID</id>" ||
        fail "the component id is not $VANTREL_APP_ID"
    printf '%s\n' "$metainfo" |
        grep -q "<launchable type=\"desktop-id\">$(basename "$VANTREL_DESKTOP_ENTRY")</launchable>" ||
        fail "the launchable is not the desktop entry"
    newest=$(printf '%s\n' "$metainfo" | sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' | head -n 1)
    [ "$newest" = "$VANTREL_VERSION" ] ||
        fail "the newest release is '$newest', the project's version is $VANTREL_VERSION"
    # The screenshot is the one the README shows.
    shown=$(sed -n 's/^!\[[^]]*\](\([^)]*\))$/\1/p' "$VANTREL_README" | head -n 1)
    image=$(printf '%s\n' "$metainfo" | sed -n 's/.*<image>\(.*\)<\/image>.*/\1/p' | head -n 1)
    case "$image" in
    */"$shown") ;;
    *) fail "the screenshot $image is not the README's $shown" ;;
    esac
    finish
}

check_deb() {
    need cpack cmake
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    need file file
    need objdump binutils
    need lintian lintian
    work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-deb.XXXXXX")
    trap 'rm -rf "$work"' EXIT INT TERM

    if ! cpack --config "$VANTREL_BINARY_DIR/CPackConfig.cmake" -G DEB -B "$work/out" \
        >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log"
        fail "cpack could not make the package"
        finish
    fi
    deb="$work/out/vantrel_${VANTREL_VERSION}_$(dpkg --print-architecture).deb"
    if [ ! -f "$deb" ]; then
        ls "$work/out"
        fail "no $(basename "$deb")"
        finish
    fi

    dpkg-deb --info "$deb"
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = vantrel ] || fail "Package is not vantrel"
    [ "$(field Version)" = "$VANTREL_VERSION" ] || fail "Version is not $VANTREL_VERSION"
    # Each dependency as a name alone, one a line.
    depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
    for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 'libsodium[0-9]+' 'libofx[0-9]+' \
        'libxlsxwriter[0-9]+'; do
        printf '%s\n' "$depends" | grep -Eqx "$library" || fail "Depends lacks $library"
    done
    recommends=$(field Recommends)
    for font in fonts-liberation2 fonts-liberation fonts-dejavu-core; do
        printf '%s\n' "$recommends" | grep -Eq "(^|[ ,|])$font(\$|[ ,|])" || fail "Recommends lacks $font"
    done

    dpkg-deb --contents "$deb" | awk '{ print $NF }' >"$work/contents"
    icons=usr/share/icons/hicolor
    # What the program loads on first use, in its private folder.
    private=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/vantrel
    for path in usr/bin/vantrel \
        "usr/share/applications/$VANTREL_APP_ID.desktop" \
        "usr/share/metainfo/$VANTREL_APP_ID.metainfo.xml" \
        "$icons/scalable/apps/$VANTREL_APP_ID.svg" \
        "$icons/16x16/apps/$VANTREL_APP_ID.png" \
        "$icons/24x24/apps/$VANTREL_APP_ID.png" \
        "$icons/32x32/apps/$VANTREL_APP_ID.png" \
        "$icons/48x48/apps/$VANTREL_APP_ID.png" \
        "$icons/64x64/apps/$VANTREL_APP_ID.png" \
        usr/share/man/man1/vantrel.1.gz \
        usr/share/doc/vantrel/copyright \
        usr/share/doc/vantrel/changelog.gz \
        usr/share/doc/vantrel/guide.md \
        "$private/vantrel_ofx.so" \
        "$private/vantrel_xlsx.so" \
        "$private/vantrel-statement-reader"; do
        grep -qx "\./$path" "$work/contents" || fail "the package lacks /$path"
    done

    # Every picture the guide shows is shipped beside it.
    for picture in $(sed -n 's/.*!\[[^]]*\](\(guide\/[^)]*\)).*/\1/p' "$VANTREL_GUIDE"); do
        grep -qx "\./usr/share/doc/vantrel/$picture" "$work/contents" ||
            fail "the package lacks /usr/share/doc/vantrel/$picture, which the guide shows"
    done

    # The program as installed: stripped, and it answers without a display.
    dpkg-deb --extract "$deb" "$work/root"
    version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/vantrel" --version) ||
        fail "the packaged vantrel --version failed"
    [ "$version" = "Vantrel $VANTREL_VERSION" ] || fail "the packaged vantrel --version says '$version'"
    # The statement reader and the spreadsheet writer stay off the start-up
    # path: the program does not need their libraries; its plugins do.
    needed=$(objdump -p "$work/root/usr/bin/vantrel" | awk '/NEEDED/ { print $2 }')
    if printf '%s\n' "$needed" | grep -Eq '^lib(ofx|osp|xlsxwriter|minizip)'; then
        fail "the program itself needs $(printf '%s\n' "$needed" | grep -E '^lib(ofx|osp|xlsxwriter|minizip)' | tr '\n' ' ')"
    fi
    # The packaged helper finds its plugin beside it and reads a statement:
    # its answer is what the OFX library read (a record of kind 3), not a
    # failure (kind 2).
    folder=$(mktemp -d "$work/read.XXXXXX")
    kind=$(cd "$folder" &&
        printf '%s%s%s\n' 'OFXHEADER:100' \
            '<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING' \
            '</BANKACCTFROM><BANKTRANLIST></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>' |
        env -u VANTREL_PLUGIN_PATH TMPDIR="$folder" SGML_CATALOG_FILES="$folder/empty.catalog" \
            "$work/root/$private/vantrel-statement-reader" | od -An -tu1 -j4 -N1 | tr -d ' ')
    [ "$kind" = 3 ] || fail "the packaged statement reader gave no statement (its answer is of kind '$kind')"
    changelog=$(gzip -dc "$work/root/usr/share/doc/vantrel/changelog.gz" | head -n 1)
    case "$changelog" in
    "vantrel ($VANTREL_VERSION) "*) ;;
    *) fail "the changelog's newest entry is not $VANTREL_VERSION: $changelog" ;;
    esac

    # Errors and warnings fail; the notes at info level are only shown.
    lintian --display-info "$deb" >"$work/lintian" 2>&1 || true
    grep -v 'running with root privileges is not recommended' "$work/lintian" || true
    if grep -Eq '^(E|W): ' "$work/lintian"; then
        fail "lintian reports errors or warnings"
    fi
    finish
}

case "${1:-}" in
desktop-entry) check_desktop_entry ;;
metainfo) check_metainfo ;;
deb) check_deb ;;
*)
    echo "usage: $0 desktop-entry|metainfo|deb" >&2
    exit 2
    ;;
esac
