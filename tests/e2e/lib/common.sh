# Shared by the end-to-end scripts in tests/e2e/ (sourced, not run).

# Runs the calling script again under a fresh X server when there is no display.
e2e_need_display() {
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$@"
    fi
}

# Runs the calling script again on a session bus of its own (after e2e_need_display).
e2e_need_private_bus() {
    if [ -z "${TUNEGRID_E2E_PRIVATE_BUS:-}" ]; then
        export TUNEGRID_E2E_PRIVATE_BUS=1
        exec dbus-run-session -- bash "$0" "$@"
    fi
}

# The opening of every script, called with the script's own arguments: the program under test
# as $binary, a fresh X server when there is no display, and a work folder $work. At the end the
# program still running as $pid, and every process in $pids, is killed, a function e2e_at_end
# runs when the script has one, and $work is removed.
e2e_begin() {
    binary=${1:?usage: $(basename "$0") path/to/tunegrid}
    e2e_need_display "$@"
    work=$(mktemp -d)
    # The program's caches (the loudness measurements) and its state (the session a kill leaves
    # behind, the as-run log) stay with the test, never the user's: a session left by one
    # script's kill must not come back in the next.
    export XDG_CACHE_HOME="$work/cache"
    export XDG_STATE_HOME="$work/state"
    pid=
    pids=()
    trap e2e_end EXIT
}

e2e_end() {
    local p
    for p in $pid ${pids[@]+"${pids[@]}"}; do
        kill -KILL "$p" 2>/dev/null
    done
    if declare -F e2e_at_end >/dev/null; then
        e2e_at_end
    fi
    rm -rf "$work"
}

# Ends the script as failed, naming $case when one is set, with the end of every log in $work
# and its folders (what the program wrote, and the servers around it).
fail() {
    echo "FAIL${case:+ ($case)}: $*"
    local f
    for f in "$work"/*.log "$work"/*/*.log; do
        [ -s "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
    done
    exit 1
}

# Polls a command every tenth of a second for up to $1 seconds; false when it never succeeds.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.1
    done
}

# Writes the WAV file $1: a mono sine tone of $2 buffers of 1024 samples at $3 Hz (44100 unless
# given), or fails the script.
e2e_make_tone() {
    gst-launch-1.0 -q audiotestsrc num-buffers="$2" samplesperbuffer=1024 \
        ! audio/x-raw,rate="${3:-44100}",channels=1 ! wavenc ! filesink location="$1" \
        >/dev/null 2>&1 || fail "could not make the test tone $1"
    [ -s "$1" ] || fail "the test tone $1 is empty"
}

# Starts $binary as $pid, its output added to the log $1, and waits up to 30 s for its main window
# ("Tunegrid: Tracks ...") as $wid, or fails the script.
e2e_start_window() {
    "$binary" >>"$1" 2>&1 &
    pid=$!
    wid=$(timeout 30 xdotool search --sync --pid "$pid" --name "^Tunegrid: Tracks" | head -n1)
    [ -n "$wid" ] || fail "the main window did not appear"
}

# Gives the main window $wid the X input focus, or fails the script.
e2e_focus_window() {
    xdotool windowfocus --sync "$wid" 2>/dev/null
    wait_for 10 focused_is "$wid" || fail "the main window did not take the focus"
}

# True once process $1 has ended.
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Whether the X input focus is on window $1, or elsewhere.
focused_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
focused_is_not() { ! focused_is "$1"; }

# Ends the process $pid with SIGTERM and clears pid; true when it exited with status 0, else
# `exit_status` says how it ended.
terminate_cleanly() {
    kill -TERM "$pid"
    exit_status=0
    wait "$pid" || exit_status=$?
    pid=
    [ "$exit_status" -eq 0 ]
}
