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
