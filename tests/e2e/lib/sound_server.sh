# A private desktop sound server for the tests and benchmarks that listen to what Tunegrid plays:
# PipeWire with WirePlumber and its PulseAudio service, in a folder of its own, with a null sink
# as the default output. Sourced by tests; or run as
#   bash sound_server.sh run COMMAND...
# which starts a server on a private session bus, runs COMMAND with XDG_RUNTIME_DIR pointing at
# it and SOUND_SERVER_SINK naming the null sink, ends the server and exits with COMMAND's
# status, or with 77 when no server can start on this machine.

SOUND_SERVER_SINK=tunegrid_test
sound_server_pids=()

# Points this shell and its children at a server kept in $1 (made if need be): programs started
# from here on find it there, as on a desktop, once it runs.
sound_server_env() {
    local home=$1
    mkdir -p "$home/run" "$home/state" "$home/config/wireplumber/main.lua.d" \
        "$home/config/wireplumber/bluetooth.lua.d"
    chmod 700 "$home/run"
    # The private session manager must leave the machine's own sound cards, cameras and
    # Bluetooth devices alone: a desktop session of this user may be using them.
    cat >"$home/config/wireplumber/main.lua.d/90-private.lua" <<'LUA'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
LUA
    echo 'bluez_monitor.enabled = false' >"$home/config/wireplumber/bluetooth.lua.d/90-private.lua"
    unset PULSE_SERVER PULSE_RUNTIME_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
    export XDG_RUNTIME_DIR=$home/run XDG_STATE_HOME=$home/state XDG_CONFIG_HOME=$home/config
    export SOUND_SERVER_SINK
    sound_server_home=$home
}

sound_server_core_answers() { timeout 5 pw-cli info 0 >/dev/null 2>&1; }
sound_server_answers() { pactl info >/dev/null 2>&1; }
# The session manager may take a moment to keep the defaults: ask until it has.
sound_server_make_default() {
    pactl set-default-sink "$SOUND_SERVER_SINK" 2>/dev/null &&
        [ "$(pactl get-default-sink 2>/dev/null)" = "$SOUND_SERVER_SINK" ]
}

# Starts pipewire, wireplumber and pipewire-pulse, loads the null sink and makes it the default.
# Needs sound_server_env and a session bus. False, with the reason on standard error, when the
# server does not come up within the time-outs.
sound_server_start() {
    local tool
    for tool in pipewire wireplumber pipewire-pulse pw-cli pactl parec; do
        command -v "$tool" >/dev/null || {
            echo "sound server: $tool is not installed" >&2
            return 1
        }
    done
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || {
        echo "sound server: no session bus" >&2
        return 1
    }
    local log=$sound_server_home
    # A desktop's server runs above the programs it serves (raised by its real-time service);
    # so does this one where the user may raise it, so that a busy machine starves it less.
    local raised=()
    nice -n -11 true 2>/dev/null && raised=(nice -n -11)
    "${raised[@]}" pipewire >"$log/pipewire.log" 2>&1 &
    sound_server_pids=($!)
    # The others connect to it once, at their start.
    if ! wait_for 20 sound_server_core_answers; then
        echo "sound server: no answer from pipewire; its log:" >&2
        tail -n 20 "$log/pipewire.log" >&2
        return 1
    fi
    wireplumber >"$log/wireplumber.log" 2>&1 &
    sound_server_pids+=($!)
    "${raised[@]}" pipewire-pulse >"$log/pipewire-pulse.log" 2>&1 &
    sound_server_pids+=($!)
    if ! wait_for 20 sound_server_answers; then
        echo "sound server: no answer from pipewire-pulse; its log:" >&2
        tail -n 20 "$log"/*.log >&2
        return 1
    fi
    pactl load-module module-null-sink sink_name="$SOUND_SERVER_SINK" >/dev/null &&
        wait_for 20 sound_server_make_default || {
        echo "sound server: the null sink could not be made the default" >&2
        return 1
    }
}

# The pid of pipewire-pulse, the part that Tunegrid talks to.
sound_server_pulse_pid() { echo "${sound_server_pids[2]:-}"; }

# Ends the server, also when it was stopped with SIGSTOP.
sound_server_stop() {
    local p
    for p in "${sound_server_pids[@]}"; do
        kill -CONT "$p" 2>/dev/null
        kill -TERM "$p" 2>/dev/null
    done
    for p in "${sound_server_pids[@]}"; do
        wait_for 5 process_gone "$p" || kill -KILL "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    sound_server_pids=()
}

# Kills the server at once, as a crash would.
sound_server_kill() {
    local p
    for p in "${sound_server_pids[@]}"; do
        kill -KILL "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    sound_server_pids=()
}

# --- The listening scripts: Tunegrid played at this server, recorded at its sink's monitor ------

# The opening of a listening script, called with its arguments once common.sh and this file are
# sourced: a fresh X server, a private session bus, e2e_begin, and the recording tool as
# $soundcheck. The recorder and the server go at the end, after the script's listening_at_end
# when it has one.
listening_begin() {
    soundcheck=${TUNEGRID_SOUNDCHECK:?TUNEGRID_SOUNDCHECK names the soundcheck tool}
    export LC_ALL=C
    e2e_need_display "$@"
    e2e_need_private_bus "$@"
    e2e_begin "$@"
    recorder=
}
e2e_at_end() {
    [ -n "${recorder:-}" ] && kill -TERM "$recorder" 2>/dev/null
    if declare -F listening_at_end >/dev/null; then
        listening_at_end
    fi
    sound_server_stop
}

now_ns() { echo "${EPOCHREALTIME/./}000"; }
key() { xdotool key --delay 0 "$@"; }
# Plays the cell of row $1 of the window $wid with the track-code keys (A, the row, Enter); queued
# while one plays. `clicked` is the wall clock (ns) once Enter was sent to the X server.
play_row() {
    e2e_focus_window
    key a
    wait_for 10 focused_is_not "$wid" || fail "the letter A opened no track-code window"
    key "$1"
    key Return
    clicked=$(now_ns)
    wait_for 10 focused_is "$wid" || fail "the track-code window did not close after Enter"
}
# Stop Playing; `pressed` is the wall clock (ns) just before the key is sent: how soon it is
# heard is told from then, an upper bound.
stop_playing() {
    e2e_focus_window
    pressed=${EPOCHREALTIME/./}000
    key Escape
}

# What the program's media player interface says of playback: Playing, Paused or Stopped.
playback_is() {
    gdbus call --session --dest org.mpris.MediaPlayer2.tunegrid \
        --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get \
        org.mpris.MediaPlayer2.Player PlaybackStatus 2>/dev/null | grep -q "'$1'"
}
playback_stopped() { playback_is Stopped; }

# The program's ($pid) streams on the server, one line each: its index, the sink it plays to, and
# whether it is corked.
streams() {
    pactl list sink-inputs 2>/dev/null | awk -v pid="$pid" '
        function flush() { if (ours) print id, sink, corked; ours = 0 }
        /^Sink Input #/ { flush(); id = substr($3, 2) }
        /^[ \t]+Sink: / { sink = $2 }
        /^[ \t]+Corked: / { corked = $2 }
        /application.process.id = / { v = $3; gsub(/"/, "", v); if (v == pid) ours = 1 }
        END { flush() }'
}

# Figures read off the recordings: whether $1 <= $2, and how far apart $1 and $2 are.
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
distance() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; print d < 0 ? -d : d }'; }

# Records the sink's monitor into $work/$1.raw (and .arrivals) as $recorder until record_stop.
recorder_ready() { grep -qs '^recording$' "$work/$1.log"; }
record_start() { # name
    "$soundcheck" record "$work/$1" "$SOUND_SERVER_SINK" >"$work/$1.log" 2>&1 &
    recorder=$!
    wait_for 20 recorder_ready "$1" || fail "the recorder did not start"
}
record_stop() {
    sleep 0.3 # the output's own latency: the end of the last sound is still on its way
    kill -TERM "$recorder" 2>/dev/null
    wait "$recorder"
    recorder=
}

if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = run ]; then
    shift
    . "$(dirname "$0")/common.sh"
    if [ -z "${SOUND_SERVER_PRIVATE_BUS:-}" ]; then
        export SOUND_SERVER_PRIVATE_BUS=1
        command -v dbus-run-session >/dev/null || {
            echo "sound server: dbus-run-session is not installed" >&2
            exit 77
        }
        exec dbus-run-session -- bash "$0" run "$@"
    fi
    home=$(mktemp -d)
    trap 'sound_server_stop; rm -rf "$home"' EXIT
    sound_server_env "$home"
    sound_server_start || exit 77
    "$@"
    exit $?
fi
