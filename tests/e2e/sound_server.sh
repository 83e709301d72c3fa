#!/usr/bin/env bash
# Tunegrid against a real desktop sound server: a private PipeWire (with WirePlumber and its
# PulseAudio service) whose default output is a null sink, recorded at the sink's monitor. The
# track-code keys (A, a row digit, Enter) play WAV, MP3, Ogg Vorbis and FLAC tones, and the
# recording must hold each with the file's pitch, level and length; while a track plays exactly
# one Tunegrid stream is on the sink, and once it ended none is left running there; a queued
# track follows in the same stream. Also:
#  - Tunegrid started before the server (a session whose server comes up after its programs)
#    plays silently at first, and sounds at the first click after the server is up;
#  - while the server hangs (SIGSTOP), clicks neither pile up open descriptors nor stop the
#    window from answering, and after SIGCONT the next click plays;
#  - a server killed in the middle of a track, a click while it is away (a long track, silent),
#    the server started again: the first click after it, queued behind the silent track, plays.
# Prints how long each format took from the key press to its first sound at the server, beside a
# warm bare playbin of the same file in the same run. Skips (status 77) when no server can start.
set -u
here=$(dirname "$0")
. "$here/lib/common.sh"
. "$here/lib/sound_server.sh"
listening_begin "$@"
# Besides the program, the recorder and the server: the bare playbin goes at the end.
listening_at_end() { [ -n "${BARE_PID:-}" ] && kill -TERM "$BARE_PID" 2>/dev/null; }

sound_server_env "$work/server"

# One tone per format: pitch in Hz, peak amplitude, length in seconds. Each differs from the
# others in all three, so a tone heard can only be its own file's.
declare -A freq=([wav]=440 [mp3]=660 [ogg]=550 [flac]=880)
declare -A amp=([wav]=0.5 [mp3]=0.3 [ogg]=0.4 [flac]=0.25)
declare -A secs=([wav]=1.0 [mp3]=1.2 [ogg]=0.9 [flac]=1.1)
declare -A encoder=([wav]=wavenc [mp3]="lamemp3enc ! id3v2mux" [ogg]="vorbisenc ! oggmux"
    [flac]=flacenc)
declare -A row=([wav]=1 [mp3]=2 [ogg]=3 [flac]=4)
formats=(wav mp3 ogg flac)
for f in "${formats[@]}"; do
    # Buffers of 441 samples at 44.1 kHz: a hundred to the second.
    buffers=$(awk -v s="${secs[$f]}" 'BEGIN { printf "%d", s * 100 }')
    # shellcheck disable=SC2086 # the encoder is a pipeline fragment
    gst-launch-1.0 -q audiotestsrc wave=sine freq="${freq[$f]}" volume="${amp[$f]}" \
        num-buffers="$buffers" samplesperbuffer=441 ! audioconvert ! \
        audio/x-raw,rate=44100,channels=2 ! ${encoder[$f]} ! filesink location="$work/tone.$f" ||
        fail "could not make the $f tone"
    [ -s "$work/tone.$f" ] || fail "the $f tone is empty"
done
# Played while the server is away, on the second page (track 5): long enough to outlast the
# server's start, so that the click after that start is queued behind it.
outage_secs=6
gst-launch-1.0 -q audiotestsrc wave=sine freq=330 volume=0.5 num-buffers=$((outage_secs * 100)) \
    samplesperbuffer=441 ! audioconvert ! audio/x-raw,rate=44100,channels=2 ! wavenc ! \
    filesink location="$work/outage.wav" || fail "could not make the long tone"

mkdir -p "$XDG_CONFIG_HOME/tunegrid"
{
    printf '[Grid Options]\nRows=4\nColumns=1\nCurrent Column=0\nAmp Graphic=1\n'
    printf '[File Description]\nBoundry Limit=4\n[Track Description]\n'
    for f in "${formats[@]}"; do printf 'Number#%d=%s tone\n' $((row[$f] - 1)) "$f"; done
    printf 'Number#4=long tone\n'
    printf '[Track Location]\n'
    for f in "${formats[@]}"; do printf 'Number#%d=%s\n' $((row[$f] - 1)) "$work/tone.$f"; done
    printf 'Number#4=%s\n' "$work/outage.wav"
    # Each tone is checked at its file's own level (no loudness gain), and a stop makes way for
    # the next click at once (no fade).
    printf '[Playback Options]\nEvenLoudness=0\nFadeOutMs=0\n'
} >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini"

# --- Tunegrid first, the sound server later ---------------------------------------------------
export QT_QPA_PLATFORM=xcb
e2e_start_window "$work/tunegrid.log"

title_is() { [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ]; }
holds_file() { ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$1"; }
descriptors() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }

play_row "${row[wav]}"
wait_for 10 holds_file "$work/tone.wav" || fail "the first click opened nothing"
echo "PASS: with no sound server yet, the first click plays (silently)"

sound_server_start || {
    echo "SKIP: no private PipeWire sound server could start on this machine"
    exit 77
}
sink_index() { pactl list short sinks 2>/dev/null | awk -v n="$SOUND_SERVER_SINK" '$2 == n { print $1 }'; }
sink=$(sink_index)

running_stream() { streams | awk '$3 == "no" { print $1; exit }'; }
no_stream() { [ -z "$(streams)" ]; }
# A running stream other than the one watched last: a new track's.
last_stream=
new_stream_running() {
    local id
    id=$(running_stream)
    [ -n "$id" ] && [ "$id" != "$last_stream" ]
}

# Watches one track from its first sound at the server until its stream stops running: there is
# exactly one Tunegrid stream all along, on the null sink. `released` is the wall clock (ns) at
# which it was first seen no longer running (corked or gone).
watch_track() { # label seconds file
    wait_for 10 new_stream_running || fail "$1: no Tunegrid stream running on the sink"
    last_stream=$(running_stream)
    holds_file "$3" || fail "$1: Tunegrid plays another file: $(ls -l "/proc/$pid/fd" | grep -o 'tone\.[a-z0-9]*')"
    local end=$((SECONDS + ${2%.*} + 6)) lines
    while lines=$(streams) && grep -q "^$last_stream [0-9]* no\$" <<<"$lines"; do
        [ "$(wc -l <<<"$lines")" -eq 1 ] || fail "$1: more than one Tunegrid stream: $lines"
        [ "$(cut -d' ' -f2 <<<"$lines")" = "$sink" ] ||
            fail "$1: the stream is not on the null sink: $lines"
        [ "$SECONDS" -lt "$end" ] || fail "$1: its stream still runs well after its end: $lines"
        sleep 0.05
    done
    released=$(now_ns)
}

# Once Tunegrid itself has seen the end (its poll tick) a click starts a track rather than
# queueing one; its media player interface tells when. After a track: its output given back (no stream left at all), and Tunegrid idle.
wait_idle() { # label
    wait_for 10 no_stream || fail "$1: a stream was left on the sink after the end: $(streams)"
    wait_for 10 playback_stopped || fail "$1: Tunegrid did not notice the end"
}

record_start first
marks=$work/first.marks
# Tunegrid sees the server's socket appear, and does not wait for a silent click to look for it.
# Not the WAV, which the next part plays first: the quiet between two parts has come out of the
# recording as short as 61 ms, and two tones of one pitch that close are taken for one.
stop_playing
play_row "${row[flac]}"
watch_track "flac, the first click after the server came up" "${secs[flac]}" "$work/tone.flac"
wait_idle "flac after the server came up"
echo "flac-after-server-start ${freq[flac]} ${amp[flac]} ${secs[flac]} $clicked $released" >"$marks"
echo "PASS: the sound server that came up later was heard at the first click after it"

# --- Each format, at a server that is there from the start --------------------------------------
for f in "${formats[@]}"; do
    play_row "${row[$f]}"
    watch_track "$f" "${secs[$f]}" "$work/tone.$f"
    wait_idle "$f"
    echo "tunegrid-$f ${freq[$f]} ${amp[$f]} ${secs[$f]} $clicked $released" >>"$marks"
done
echo "PASS: every format played with one stream, which stopped running after its end"

# A queued track follows the playing one in the same stream, with no gap between them.
play_row "${row[wav]}"
first=$clicked
play_row "${row[ogg]}"
both=$(awk -v a="${secs[wav]}" -v b="${secs[ogg]}" 'BEGIN { print a + b }')
watch_track "wav and the queued ogg after it" "$both" "$work/tone.wav"
wait_idle "queued ogg"
echo "wav-then-queued ${freq[wav]} ${amp[wav]} ${secs[wav]} $first -" >>"$marks"
echo "queued-ogg ${freq[ogg]} ${amp[ogg]} ${secs[ogg]} - $released" >>"$marks"
echo "PASS: the queued track followed"

# The same files through a bare playbin in a process that already played one: the baseline.
coproc BARE { "$soundcheck" bare 2>"$work/bare.log"; }
for f in warm-up "${formats[@]}"; do
    file=${f/warm-up/wav}
    echo "$work/tone.$file" >&"${BARE[1]}"
    read -r -t 30 -u "${BARE[0]}" began _ || fail "the bare playbin did not play $file"
    sleep 0.3 # a pause between tones, so that the recording tells them apart
    echo "bare-$f ${freq[$file]} ${amp[$file]} ${secs[$file]} $began -" >>"$marks"
done
exec {BARE[1]}>&-
record_stop

# --- A hung server -----------------------------------------------------------------------------
wait_for 10 no_stream || fail "a stream was left on the sink: $(streams)"
pulse=$(sound_server_pulse_pid)
kill -STOP "$pulse"
for ((i = 1; i <= 20; i++)); do
    stop_playing
    play_row "${row[mp3]}"
    [ "$i" -eq 5 ] && early=$(descriptors)
done
late=$(descriptors)
echo "open descriptors while the server hung: $early after 5 clicks, $late after 20"
[ "$late" -le $((early + 4)) ] || fail "clicks pile up descriptors while the server hangs"
key Prior
wait_for 10 title_is "Tunegrid: Tracks 5 To8" || fail "the window did not page while the server hung"
key Home
wait_for 10 title_is "Tunegrid: Tracks 1 To4" || fail "the window did not page back"
kill -CONT "$pulse"
stop_playing
wait_for 20 no_stream || fail "streams left from the hang: $(streams)"
echo "PASS: the window answered and descriptors stayed put while the server hung"

record_start second
marks2=$work/second.marks
play_row "${row[wav]}"
watch_track "wav after the hang" "${secs[wav]}" "$work/tone.wav"
wait_idle "wav after the hang"
echo "wav-after-hang ${freq[wav]} ${amp[wav]} ${secs[wav]} $clicked $released" >"$marks2"
echo "PASS: after SIGCONT the next click played"

# --- A server killed in the middle of a track, and started again -------------------------------
play_row "${row[flac]}"
wait_for 10 new_stream_running || fail "flac: no Tunegrid stream running on the sink"
sleep 0.3 # a stretch of the track is heard before the crash
sound_server_kill
echo "flac-cut-off ${freq[flac]} ${amp[flac]} - $clicked -" >>"$marks2"
wait "$recorder"
recorder=
kill -0 "$pid" 2>/dev/null || fail "Tunegrid ended with its sound server"
# A click while the server is away plays the long track on what is left, silently. The click
# after the server is back is queued behind it: the next file must not go on in that silent
# stream, but be heard.
stop_playing
key Prior
wait_for 10 title_is "Tunegrid: Tracks 5 To8" || fail "the window did not page while the server was away"
play_row 1
wait_for 10 holds_file "$work/outage.wav" || fail "the click while the server was away opened nothing"
key Home
wait_for 10 title_is "Tunegrid: Tracks 1 To4" || fail "the window did not page back"
sound_server_start || fail "the sound server did not start again"
sink=$(sink_index)
record_start third
playback_is Playing || echo "NOTE: the long track had ended before the server was back"
play_row "${row[wav]}"
watch_track "wav after a restart" "${secs[wav]}" "$work/tone.wav"
echo "wav-after-restart ${freq[wav]} ${amp[wav]} ${secs[wav]} $clicked $released" >"$work/third.marks"
record_stop
echo "PASS: after the server was killed, clicked at and started again the first click played"

terminate_cleanly || fail "exit status $exit_status after SIGTERM"

# --- Started with the server there, as on most desktops ------------------------------------------
e2e_start_window "$work/tunegrid.log"
record_start fourth
play_row "${row[wav]}"
watch_track "the first click after the start" "${secs[wav]}" "$work/tone.wav"
wait_idle "the first click after the start"
echo "first-click-after-start ${freq[wav]} ${amp[wav]} ${secs[wav]} $clicked $released" \
    >"$work/fourth.marks"
record_stop
terminate_cleanly || fail "exit status $exit_status after SIGTERM"
echo "PASS: started with the server there, the first click played"

# --- What the recordings hold ------------------------------------------------------------------
failed=0
for name in first second third fourth; do
    "$soundcheck" analyse "$work/$name" "$work/$name.marks" | tee "$work/$name.analysis" |
        grep -v '^FIGURE|\|^DROPOUTS|'
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
done
[ "$failed" -eq 0 ] || fail "the recordings do not hold the tones played"
echo "PASS: every tone was heard with its file's pitch, level and length"

figure() { awk -F'|' -v l="$1" '$1 == "FIGURE" && $2 == l { print $3 }' "$work"/*.analysis; }
echo "Key press to first sound at the server (ms), Tunegrid against a warm bare playbin:"
for f in "${formats[@]}"; do
    printf '  %-5s Tunegrid %6s   bare playbin %6s\n' "$f" "$(figure "tunegrid-$f")" \
        "$(figure "bare-$f")"
done
printf '  first click after the server came up: %s ms\n' "$(figure flac-after-server-start)"
printf '  first click after a start with the server there: %s ms\n' \
    "$(figure first-click-after-start)"
printf 'End of a tone to the start of the queued one in the recording: %s ms (goal <= 30 ms)\n' \
    "$(figure queued-ogg)"
printf 'Dropouts within the tones heard: %s\n' \
    "$(awk -F'|' '$1 == "DROPOUTS" { n += $3 } END { print n + 0 }' "$work"/*.analysis)"
