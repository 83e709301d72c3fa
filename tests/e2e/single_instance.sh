#!/usr/bin/env bash
# One Tunegrid per settings folder: a second start while one runs ends with status 0 and leaves
# the first window running alone; two starts at once leave one window; after the running copy
# is killed outright (its lock left behind), the next start takes the lock over and runs.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
# Each copy's own session bus stays out of this: only the lock and the socket are tested.
unset DBUS_SESSION_BUS_ADDRESS

title="^Tunegrid: Tracks"
windows() { xdotool search --name "$title" 2>/dev/null | wc -l; }
start() { # log name; sets $started
    "$binary" >"$work/$1.log" 2>&1 &
    started=$!
    pids+=("$started")
}
wait_window() {
    timeout 30 xdotool search --sync --name "$title" >/dev/null || fail "no main window appeared"
}
# Waits up to 30 s for a process to end; its status in $status.
wait_end() {
    wait_for 30 process_gone "$1" || fail "process $1 did not end"
    wait "$1"
    status=$?
}

# 1. A second start while one runs.
start first
first=$started
wait_window
start second
second=$started
wait_end "$second"
[ "$status" -eq 0 ] || fail "the second start ended with status $status"
kill -0 "$first" 2>/dev/null || fail "the first copy ended when the second started"
sleep 0.5
[ "$(windows)" -eq 1 ] || fail "$(windows) main windows, expected 1"

# 2. Killed outright: the lock stays behind and the next start takes it over.
lock="$XDG_CONFIG_HOME/tunegrid/tunegrid.lock"
[ -s "$lock" ] || fail "no lock file at $lock while Tunegrid runs"
kill -KILL "$first"
wait "$first" 2>/dev/null
[ -s "$lock" ] || fail "the killed copy's lock vanished; the take-over is not tested"
no_window() { [ "$(windows)" -eq 0 ]; }
wait_for 5 no_window
start after-kill
next=$started
wait_window
kill -TERM "$next"
wait_end "$next"
[ "$status" -eq 0 ] || fail "the copy started after the kill ended with status $status after SIGTERM"
[ -e "$lock" ] && fail "the lock file is left after a normal end"

# 3. Two starts at the same moment: one window, and the other copy ends with status 0.
start race-a
a=$started
start race-b
b=$started
wait_window
sleep 1
[ "$(windows)" -eq 1 ] || fail "$(windows) main windows after two starts at once, expected 1"
if kill -0 "$a" 2>/dev/null && kill -0 "$b" 2>/dev/null; then
    fail "both copies still run"
fi
for p in "$a" "$b"; do
    if kill -0 "$p" 2>/dev/null; then
        kill -TERM "$p"
    fi
    wait_end "$p"
    [ "$status" -eq 0 ] || fail "a copy of the simultaneous start ended with status $status"
done
echo "PASS: a second start raises the first and ends with 0; a killed copy's lock is taken over"
