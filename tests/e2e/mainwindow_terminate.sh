#!/usr/bin/env bash
# Starts Tunegrid under a fresh X server, waits for its main window, ends it with SIGTERM (then,
# in a second run over the file the first wrote, SIGINT) and checks that it exited with status 0
# after writing its settings file.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"

run() {
    local signal=$1
    export XDG_CONFIG_HOME="$work/config"
    export QT_QPA_PLATFORM=xcb
    "$binary" >"$work/out.log" 2>&1 &
    local pid=$!
    if ! timeout 30 xdotool search --sync --name "Tunegrid: Tracks 1 To30" >/dev/null; then
        echo "FAIL: the main window did not appear"
        kill -KILL "$pid" 2>/dev/null
        cat "$work/out.log"
        return 1
    fi
    kill -"$signal" "$pid"
    local status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: exit status $status after SIG$signal"
        cat "$work/out.log"
        return 1
    fi
    local ini="$work/config/tunegrid/Tunegrid.ini"
    if [ ! -s "$ini" ]; then
        echo "FAIL: no settings file at $ini"
        return 1
    fi
    for line in "Rows=10" "Columns=3" "Current Column=0" "Amp Graphic=1" "Boundry Limit=29" \
        "Number#29="; do
        if ! grep -qxF "$line" "$ini"; then
            echo "FAIL: settings file lacks '$line'"
            cat "$ini"
            return 1
        fi
    done
    for key in Height Left Top Width; do
        if ! grep -qE "^$key=-?[0-9]" "$ini"; then
            echo "FAIL: settings file lacks the placement key $key"
            return 1
        fi
    done
    echo "PASS: SIG$signal ended Tunegrid with status 0 and the settings written"
}

run TERM && run INT
