#!/usr/bin/env bash
# Tunegrid as an MPRIS player on a private session bus: clicking a cell that holds a short WAV
# file turns PlaybackStatus to Playing with the track's title and location in Metadata, and
# the Stop method stops it. The root interface names the desktop entry.
set -u
. "$(dirname "$0")/lib/common.sh"
# A fresh X server, then a private session bus, each around this very script.
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"

. "$(dirname "$0")/lib/mpris.sh"

# Five seconds of tone, with a blank in its name as music folders have.
music="$work/music dir"
mkdir -p "$music"
wav="$music/tone one.wav"
e2e_make_tone "$wav" 215

# One cell on the page, so that it fills the grid and a click on the grid lands on it.
mkdir -p "$work/config/tunegrid"
cat >"$work/config/tunegrid/Tunegrid.ini" <<INI
[Grid Options]
Rows=1
Columns=1
[Track Description]
Number#0=Test Tone
[Track Location]
Number#0=$wav
INI

export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
e2e_start_window "$work/out.log"

wait_for 10 bus_name_owned || fail "$bus never appeared on the session bus"
# Player controls follow the PropertiesChanged signals rather than asking.
stdbuf -oL gdbus monitor --session --dest "$bus" --object-path "$path" >"$work/signals.log" 2>&1 &
pids+=($!)
sleep 0.3

case "$(property org.mpris.MediaPlayer2 DesktopEntry)" in
*"'tunegrid'"*) ;;
*) fail "DesktopEntry is not tunegrid: $(property org.mpris.MediaPlayer2 DesktopEntry)" ;;
esac
case "$(property org.mpris.MediaPlayer2.Player CanPause)" in
*true*) ;;
*) fail "CanPause is not true" ;;
esac
wait_status Stopped 10 || fail "status before any click is not Stopped: $(status)"

# The cell sits in the window's upper left quarter, under the menu bar and the column letter.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 4)) $((HEIGHT / 6)) click 1
wait_status Playing 50 || fail "status did not turn Playing after the click: $(status)"

metadata=$(property org.mpris.MediaPlayer2.Player Metadata)
uri="file://$(printf '%s' "$wav" | sed 's/ /%20/g')"
for want in "'xesam:title': <'Test Tone'>" "'xesam:url': <'$uri'>" "'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/tunegrid/track/"; do
    case "$metadata" in
    *"$want"*) ;;
    *) fail "Metadata lacks $want: $metadata" ;;
    esac
done

gdbus call --session --dest "$bus" --object-path "$path" \
    --method org.mpris.MediaPlayer2.Player.Stop >/dev/null || fail "Stop could not be called"
wait_status Stopped 20 || fail "status did not turn Stopped after Stop: $(status)"
case "$(property org.mpris.MediaPlayer2.Player Metadata)" in
*xesam:title*) fail "Metadata still names a track after Stop" ;;
esac

for change in "'PlaybackStatus': <'Playing'>" "'PlaybackStatus': <'Stopped'>" "'xesam:title': <'Test Tone'>"; do
    for ((i = 0; i < 20; i++)); do
        grep -qF "$change" "$work/signals.log" && break
        sleep 0.1
    done
    grep -qF "$change" "$work/signals.log" || {
        cat "$work/signals.log"
        fail "no PropertiesChanged signal with $change"
    }
done

# Quit runs the normal shutdown: status 0 and the settings written.
gdbus call --session --dest "$bus" --object-path "$path" \
    --method org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit could not be called"
wait_for 10 process_gone "$pid" || fail "Quit did not end Tunegrid"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || fail "exit status $rc after Quit"
grep -qxF "Number#0=Test Tone" "$work/config/tunegrid/Tunegrid.ini" || fail "settings not written"
echo "PASS: PlaybackStatus, Metadata, Stop and Quit over the session bus"
