# Shared by the end-to-end scripts in tests/e2e/ (sourced, not run).

# Runs the calling script again under a fresh X server when there is no display.
e2e_need_display() {
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$@"
    fi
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

# True once process $1 has ended.
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Runs the calling script again on a private session bus, unless it already runs on one.
e2e_need_private_bus() {
    if [ -z "${TUNEGRID_E2E_PRIVATE_BUS:-}" ]; then
        export TUNEGRID_E2E_PRIVATE_BUS=1
        exec dbus-run-session -- bash "$0" "$@"
    fi
}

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
