#!/usr/bin/env bash
# The volume knob and pause through the player interface on a private session bus. First run: a
# Volume written on the bus turns the knob (it reads back, is announced, and the settings file
# has it after Quit), and a turn of the knob from the keyboard is announced as well. Second run,
# a tone playing: Metadata gives its length, Position advances, PlayPause pauses (announced)
# and resumes, and Pause and Play do the same.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"
. "$(dirname "$0")/lib/mpris.sh"

# Twenty seconds of tone (861 buffers of 1024 samples at 44.1 kHz: 19.99 s).
wav="$work/tone.wav"
e2e_make_tone "$wav" 861

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
ini="$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini"
mkdir -p "$(dirname "$ini")"
cat >"$ini" <<INI
[Grid Options]
Rows=1
Columns=1
[Track Description]
Number#0=Tone
[Track Location]
Number#0=$wav
[Playback Options]
Volume=50
INI

start() { # run number
    e2e_start_window "$work/out$1.log"
    wait_for 10 bus_name_owned || fail "$bus never appeared on the session bus"
    signals="$work/signals$1.log"
    stdbuf -oL gdbus monitor --session --dest "$bus" --object-path "$path" >"$signals" 2>&1 &
    pids+=($!)
    sleep 0.3 # the monitor's match rule in place; a signal it missed fails the test, never passes it
}
quit() {
    gdbus call --session --dest "$bus" --object-path "$path" \
        --method org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit could not be called"
    wait_for 10 process_gone "$pid" || fail "Quit did not end Tunegrid"
    wait "$pid"
    local rc=$?
    pid=
    [ "$rc" -eq 0 ] || fail "exit status $rc after Quit"
}
# True once a PropertiesChanged in $signals announced Volume $1.
announced_volume() {
    local v
    for v in $(grep -oE "'Volume': <[0-9.e-]+>" "$signals" | sed -E "s/.*<(.*)>/\1/"); do
        near "$v" "$1" && return 0
    done
    return 1
}
announced() { grep -qF "$1" "$signals"; }

# 1. The knob from the bus, and from the keyboard.
start 1
volume_is 0.5 || fail "Volume at start is not 0.5: $(property "$player" Volume)"
gdbus call --session --dest "$bus" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Set "$player" Volume "<0.25>" >/dev/null ||
    fail "Volume could not be written"
wait_for 10 volume_is 0.25 || fail "Volume reads $(property "$player" Volume) after writing 0.25"
wait_for 10 announced_volume 0.25 || fail "no PropertiesChanged with Volume 0.25"
e2e_focus_window
xdotool key minus
wait_for 10 volume_is 0.2 || fail "the - key left Volume at $(property "$player" Volume)"
wait_for 10 announced_volume 0.2 || fail "no PropertiesChanged with Volume 0.2 after the - key"
quit
grep -A1 -xF "[Playback Options]" "$ini" | grep -qxF "Volume=20" ||
    fail "the knob's level was not written: $(cat "$ini")"
echo "PASS: Volume written on the bus turns the knob; the knob's turns are announced and kept"

# 2. Length, time played and pause, with the tone playing.
start 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 4)) $((HEIGHT / 6)) click 1
wait_status Playing 50 || fail "the click did not start the tone: $(status)"

length_known() { property "$player" Metadata | grep -qE "'mpris:length': <int64 [0-9]+>"; }
wait_for 10 length_known || fail "Metadata has no mpris:length: $(property "$player" Metadata)"
length=$(property "$player" Metadata | grep -oE "'mpris:length': <int64 [0-9]+>" | sed 's/int64//' |
    first_number)
[ "$length" -ge 19900000 ] && [ "$length" -le 20100000 ] ||
    fail "mpris:length is $length microseconds, not about 20 s"
wait_for 5 announced "'mpris:length': <int64 " || fail "the length found was not announced"

position_past() { local p; p=$(position); [ -n "$p" ] && [ "$p" -gt "$1" ]; }
wait_for 10 position_past 0 || fail "Position stays at $(position)"
first=$(position)
wait_for 10 position_past "$first" || fail "Position did not advance past $first"
echo "PASS: Metadata gives the length, and Position advances"

player_call PlayPause || fail "PlayPause could not be called"
wait_status Paused 50 || fail "PlayPause did not pause: $(status)"
wait_for 5 announced "'PlaybackStatus': <'Paused'>" || fail "the pause was not announced"
held=$(position)
player_call PlayPause || fail "PlayPause could not be called"
wait_status Playing 50 || fail "PlayPause did not resume: $(status)"
wait_for 10 position_past "$held" || fail "Position did not go on from $held after the resume"
player_call Pause || fail "Pause could not be called"
wait_status Paused 50 || fail "Pause did not pause: $(status)"
player_call Play || fail "Play could not be called"
wait_status Playing 50 || fail "Play did not resume: $(status)"
echo "PASS: PlayPause, Pause and Play pause and resume the tone"

quit
echo "PASS: Quit ended Tunegrid with status 0"
