#!/usr/bin/env bash
# The transport keys pressed for real under a fresh X server, the player interface on a private
# session bus telling what they did. First run: `+`, keypad `+`, `-`, keypad `-` and `=` from a
# knob at 50 leave it at 55, and the settings file written at SIGTERM holds Volume=55 with every
# other line as it was. Second run, a tone playing: Space turns PlaybackStatus to Paused, Space
# again back to Playing.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"
. "$(dirname "$0")/lib/mpris.sh"

# Twenty seconds of tone: long enough to be still playing through every step.
wav="$work/tone.wav"
e2e_make_tone "$wav" 861

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
ini="$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini"
mkdir -p "$(dirname "$ini")"
# One cell on the page, so that a click on the grid lands on it.
cat >"$ini" <<INI
; the operator's own notes
[Grid Options]
Rows=1
Columns=1
[Track Description]
Number#0=Tone
[Track Location]
Number#0=$wav
[Playback Options]
Volume=50
[Mine]
key=value
INI
cp "$ini" "$work/before.ini"

start() {
    e2e_start_window "$work/out$1.log"
    wait_for 10 bus_name_owned || fail "$bus never appeared on the session bus"
    e2e_focus_window
}

# 1. The knob from the keyboard.
start 1
volume_is 0.5 || fail "Volume at start is not 0.5: $(property "$player" Volume)"
xdotool key plus KP_Add minus KP_Subtract equal
wait_for 10 volume_is 0.55 || fail "the keys left Volume at $(property "$player" Volume)"
echo "PASS: +, keypad +, -, keypad - and = turned the knob from 50 to 55"

terminate_cleanly || fail "exit status $exit_status after SIGTERM"
[ "$(grep -c '^Volume=' "$ini")" -eq 1 ] || fail "not one Volume line: $(cat "$ini")"
grep -A1 -xF "[Playback Options]" "$ini" | grep -qxF "Volume=55" ||
    fail "Volume=55 not written: $(cat "$ini")"
# Every other line of the file as it was, in its order.
grep -vxF "Volume=50" "$work/before.ini" >"$work/kept.txt"
grep -xF -f "$work/kept.txt" "$ini" | diff -u "$work/kept.txt" - ||
    fail "lines of the settings file lost or moved"
head -n1 "$ini" | grep -qxF "; the operator's own notes" || fail "the opening note moved"
echo "PASS: the settings file holds Volume=55 beside every other line"

# 2. Pause from the keyboard.
start 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 4)) $((HEIGHT / 6)) click 1
wait_status Playing 50 || fail "the click did not start the tone: $(status)"
xdotool key space
wait_status Paused 50 || fail "Space did not pause the tone: $(status)"
xdotool key space
wait_status Playing 50 || fail "Space again did not resume the tone: $(status)"
echo "PASS: Space paused and resumed the playing tone"

terminate_cleanly || fail "exit status $exit_status after SIGTERM"
echo "PASS: SIGTERM ended Tunegrid with status 0"
