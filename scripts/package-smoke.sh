#!/usr/bin/env bash
# Installs the Debian package built in BUILD_DIR on this machine (with the packages it depends
# on), then starts the installed /usr/bin/tunegrid under a fresh X server with a settings folder
# of its own, waits for its window and for its media module to be loaded, and ends it with
# SIGTERM, expecting status 0.
# Usage: package-smoke.sh [BUILD_DIR]   (run as root, or with sudo at hand)
set -euo pipefail
build=${1:-build}

shopt -s nullglob
debs=("$build"/tunegrid_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "package-smoke: expected one tunegrid_*.deb in $build, found ${#debs[@]}" >&2
    exit 1
fi
deb=$(realpath "${debs[0]}")

echo "package-smoke: $(dpkg-deb -f "$deb" Package Version Depends | tr '\n' ' ')"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# apt resolves the dependencies from the package's own list, as a user's install would; an
# earlier build of the same version on this machine is replaced.
apt_install() {
    $SUDO apt-get install -y -qq --no-install-recommends --reinstall "$deb"
}
if ! apt_install >/tmp/package-smoke-apt.log 2>&1; then
    $SUDO apt-get update -qq
    apt_install || { cat /tmp/package-smoke-apt.log; exit 1; }
fi
if ! dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/tunegrid | cmp -s - /usr/bin/tunegrid; then
    echo "package-smoke: FAIL: /usr/bin/tunegrid is not the program of $deb" >&2
    exit 1
fi

for f in /usr/bin/tunegrid /usr/lib/tunegrid/tunegrid_media.so \
    /usr/share/applications/tunegrid.desktop \
    /usr/share/icons/hicolor/scalable/apps/tunegrid.svg \
    /usr/share/icons/hicolor/48x48/apps/tunegrid.png /usr/share/metainfo/*.metainfo.xml; do
    [ -e "$f" ] || { echo "package-smoke: FAIL: $f not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/run.sh" <<'RUN'
set -u
/usr/bin/tunegrid >"$WORK/out.log" 2>&1 &
pid=$!
if ! timeout 30 xdotool search --sync --name "Tunegrid" >/dev/null; then
    echo "package-smoke: FAIL: no Tunegrid window appeared"
    kill -KILL "$pid" 2>/dev/null
    cat "$WORK/out.log"
    exit 1
fi
# The media layer is loaded once the first frame is painted; a program that cannot load it
# still shows its window, but plays nothing.
loaded=
for _ in $(seq 300); do
    if grep -q /usr/lib/tunegrid/tunegrid_media.so "/proc/$pid/maps" 2>/dev/null; then
        loaded=1
        break
    fi
    sleep 0.1
done
if [ -z "$loaded" ]; then
    echo "package-smoke: FAIL: the program did not load its media module"
    kill -KILL "$pid" 2>/dev/null
    cat "$WORK/out.log"
    exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "package-smoke: FAIL: exit status $status after SIGTERM"
    cat "$WORK/out.log"
    exit 1
fi
RUN
env -u DBUS_SESSION_BUS_ADDRESS WORK="$work" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" \
    QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$work/run.sh"
[ -s "$work/config/tunegrid/Tunegrid.ini" ] || { echo "package-smoke: FAIL: no settings written" >&2; exit 1; }
echo "package-smoke: PASS: the installed /usr/bin/tunegrid showed its window, loaded its media module and ended with status 0"
