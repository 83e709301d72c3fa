#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that the program, its media module, its
# desktop entry, its icons and its AppStream metainfo land where they are looked for.
# Usage: check-install.sh BUILD_DIR APP_ID
set -u
build=${1:?usage: check-install.sh BUILD_DIR APP_ID}
app_id=${2:?usage: check-install.sh BUILD_DIR APP_ID}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
    echo "FAIL: cmake --install failed"
    cat "$prefix.log"
    rm -f "$prefix.log"
    exit 1
fi
rm -f "$prefix.log"

failures=0
expect() {
    if [ ! -s "$prefix/$1" ]; then
        echo "FAIL: $1 is not installed"
        failures=$((failures + 1))
    fi
}

expect bin/tunegrid
[ -x "$prefix/bin/tunegrid" ] || { echo "FAIL: bin/tunegrid is not executable"; failures=$((failures + 1)); }
# The media layer, which the program loads from beside it.
expect lib/tunegrid/tunegrid_media.so
expect share/applications/tunegrid.desktop
expect "share/metainfo/$app_id.metainfo.xml"
expect share/icons/hicolor/scalable/apps/tunegrid.svg
for size in 16 32 48 64 128 256; do
    png="share/icons/hicolor/${size}x${size}/apps/tunegrid.png"
    expect "$png"
    # The PNG header holds the width and height as big-endian words at bytes 16 and 20.
    dims=$(od -An -tu1 -j16 -N8 "$prefix/$png" 2>/dev/null | tr -s ' ')
    if [ "$dims" != " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ]; then
        echo "FAIL: $png is not $size x $size (header bytes:$dims)"
        failures=$((failures + 1))
    fi
done

entry="$prefix/share/applications/tunegrid.desktop"
for line in "Exec=tunegrid" "Icon=tunegrid" "Categories=AudioVideo;Audio;Player;"; do
    grep -qxF "$line" "$entry" 2>/dev/null || { echo "FAIL: desktop entry lacks '$line'"; failures=$((failures + 1)); }
done
for type in audio/mpeg audio/x-wav audio/ogg audio/flac audio/x-ms-wma audio/midi; do
    grep -qE "^MimeType=(.*;)?$type;" "$entry" 2>/dev/null || { echo "FAIL: desktop entry lacks the type $type"; failures=$((failures + 1)); }
done
if command -v desktop-file-validate >/dev/null && ! desktop-file-validate "$entry"; then
    echo "FAIL: the installed desktop entry does not validate"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "PASS: program, media module, desktop entry, icons and metainfo installed"
