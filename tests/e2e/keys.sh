#!/usr/bin/env bash
# Drives Tunegrid with real key presses under a fresh X server: the column letter C, the digits
# 1 and 0 and Enter play the bottom-right cell of the first page (the process then holds the
# file open), and Page Up moves the view one column on. Ends it with SIGTERM, expecting status 0.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"

# A tone long enough to be still playing while it is looked for.
wav="$work/tone.wav"
e2e_make_tone "$wav" 200 8000

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/tunegrid"
# Track 29 is cell 29 of the first page of a 10 x 3 grid: row 10 of column C.
cat >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini" <<INI
[Grid Options]
Rows=10
Columns=3
Current Column=0
Amp Graphic=1
[File Description]
Boundry Limit=29
[Track Description]
Number#29=Tone
[Track Location]
Number#29=$wav
INI

e2e_start_window "$work/out.log"

holds_tone() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$wav"; }

e2e_focus_window
xdotool key c
# The track-code window takes the focus when it opens.
wait_for 10 focused_is_not "$wid" || fail "the letter C opened no track-code window"
xdotool key 1 0 Return
wait_for 20 holds_tone || fail "C10 and Enter did not open $wav"
echo "PASS: C 1 0 Enter opened the track of cell 29"

wait_for 10 focused_is "$wid" || fail "the main window did not take the focus back"
xdotool key Prior
timeout 10 xdotool search --sync --name "^Tunegrid: Tracks 11 To40\$" >/dev/null ||
    fail "Page Up did not move the view: title is '$(xdotool getwindowname "$wid")'"
echo "PASS: Page Up showed tracks 11 to 40"

terminate_cleanly || fail "exit status $exit_status after SIGTERM"
echo "PASS: SIGTERM ended Tunegrid with status 0"
