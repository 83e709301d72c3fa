#!/usr/bin/env bash
# Finds a track with real key presses under a fresh X server: F3 opens the find box, the typed
# words find the track of cell 76 (on the third page of a 10 x 3 grid), and Enter plays it: the
# process then holds its file open and the window title names the page that shows it. A decoy
# on the first page matches one word only. Ends with SIGTERM, expecting status 0.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"

wav="$work/evening tone.wav"
decoy="$work/morning tone.wav"
for f in "$wav" "$decoy"; do
    e2e_make_tone "$f" 200 8000
done

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/tunegrid"
cat >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini" <<INI
[Grid Options]
Rows=10
Columns=3
Amp Graphic=1
[File Description]
Boundry Limit=75
[Track Description]
Number#4=Morning Tone
Number#75=Evening Tone
[Track Location]
Number#4=$decoy
Number#75=$wav
INI

e2e_start_window "$work/out.log"

holds() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$1"; }
holds_tone() { holds "$wav"; }

e2e_focus_window
xdotool key F3
# Letters typed into the box are the query. The "a" is column A's letter: were it to reach the
# window's keys, a track-code window would open and take the focus.
xdotool type --delay 50 "tone eve wav"
focused_is "$wid" || fail "a typed letter opened another window"
xdotool key Return
wait_for 20 holds_tone || fail "F3, 'tone eve wav' and Enter did not open $wav"
holds "$decoy" && fail "the decoy was opened too"
echo "PASS: F3, typing and Enter opened the found track's file"

timeout 10 xdotool search --sync --name "^Tunegrid: Tracks 71 To100\$" >/dev/null ||
    fail "the grid did not page to the found cell: title is '$(xdotool getwindowname "$wid")'"
echo "PASS: the title shows the found track's page"

terminate_cleanly || fail "exit status $exit_status after SIGTERM"
echo "PASS: SIGTERM ended Tunegrid with status 0"
