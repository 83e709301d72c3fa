#!/usr/bin/env bash
# How tracks leave and start, heard at a real desktop sound server: a private PipeWire (with
# WirePlumber and its PulseAudio service) whose default output is a null sink, recorded at the
# sink's monitor. Every file is a tone at -9 dBFS on a pitch of its own, so that each one's level
# can be followed through another sounding beside it. With FadeOutMs=800:
#  - Escape fades the playing track to silence over 800 ms (within 30 ms), no 10 ms stretch above
#    -60 dBFS more than 3 dB off the one before; the queued track follows it, whole;
#  - a second Escape during the fade silences it at the sink within 30 ms of the key (told beside
#    how long the first Escape took to be heard at its fade's start);
#  - a track trimmed to 1000-2500 ms of its file is heard for 1500 ms (within 30 ms), and nothing
#    of the file's part before that span (another pitch) is heard.
# With SegueMs=3000 a queued track starts 3 s before the end of the one before: both sound for
# 3000 ms (within 50 ms), with the momentary loudness of their sum within 2 LU of each one's own;
# a track shorter than twice that plays whole, with no overlap on either side.
# Exactly one Tunegrid stream is on the sink throughout; with the segue, the same one.
# A run in which a dropout of the server falls where it is measured is played again (three times
# at most). Skips (status 77) when no server can start.
set -u
here=$(dirname "$0")
. "$here/lib/common.sh"
. "$here/lib/sound_server.sh"
listening_begin "$@"
watcher=
listening_at_end() { [ -n "$watcher" ] && kill -TERM "$watcher" 2>/dev/null; }

fade_ms=800
segue_ms=3000

sound_server_env "$work/server"
sound_server_start || {
    echo "SKIP: no private PipeWire sound server could start on this machine"
    exit 77
}
export QT_QPA_PLATFORM=xcb

# --- The files ---------------------------------------------------------------------------------
# At the output's rate, so that nothing resamples them on the way; each pitch a multiple of
# 200 Hz, which soundcheck tells apart while they sound together.
raw='audio/x-raw,format=S16LE,rate=48000,channels=2'
amplitude=0.5
# Writes $work/$1.wav: a tone of $2 Hz for $3 seconds, then of $4 Hz for $5 seconds, and so on.
make_tones() {
    local name=$1 parts=() hz secs
    shift
    while [ $# -gt 0 ]; do
        hz=$1 secs=$2
        shift 2
        parts+=(audiotestsrc wave=sine freq="$hz" volume="$amplitude"
            num-buffers="$(awk -v s="$secs" 'BEGIN { printf "%d", s * 100 }')"
            samplesperbuffer=480 ! "$raw" ! c.)
    done
    gst-launch-1.0 -q concat name=c ! "$raw" ! wavenc ! filesink location="$work/$name.wav" \
        "${parts[@]}" >/dev/null 2>&1 || fail "could not make $name.wav"
    [ -s "$work/$name.wav" ] || fail "$name.wav is empty"
}
# The rows of the grid, one file each, and each file's pitch.
rows=(long next trimmed first second short)
declare -A hz=([long]=400 [next]=600 [trimmed]=400 [first]=400 [second]=600 [short]=1000)
make_tones long 400 6
make_tones next 600 1.5
# Heard from 1 s to 2.5 s of the file: not the 800 Hz before that span, nor the last half
# second of the 400 Hz in it.
make_tones trimmed 800 1 400 2 800 1
trim_start_ms=1000
trim_end_ms=2500
stray_hz=800
make_tones first 400 7
make_tones second 600 7
# Shorter than twice the segue.
make_tones short 1000 5
short_ms=5000

write_settings() { # SegueMs
    mkdir -p "$XDG_CONFIG_HOME/tunegrid"
    {
        printf '[Grid Options]\nRows=%d\nColumns=1\nCurrent Column=0\n' "${#rows[@]}"
        printf '[File Description]\nBoundry Limit=%d\n[Track Description]\n' "${#rows[@]}"
        for i in "${!rows[@]}"; do printf 'Number#%d=%s\n' "$i" "${rows[$i]}"; done
        printf '[Track Location]\n'
        for i in "${!rows[@]}"; do printf 'Number#%d=%s\n' "$i" "$work/${rows[$i]}.wav"; done
        printf '[Track Trims]\nNumber#2=%d,%d\n' $trim_start_ms $trim_end_ms
        # Each tone at its file's own level.
        printf '[Playback Options]\nEvenLoudness=0\nFadeOutMs=%d\nSegueMs=%d\n' $fade_ms "$1"
    } >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini"
}
row_of() { # name: its row in the grid, from 1
    local i
    for i in "${!rows[@]}"; do [ "${rows[$i]}" = "$1" ] && echo $((i + 1)); done
}

# --- Watching and measuring --------------------------------------------------------------------
# Notes Tunegrid's streams on the sink every tenth of a second into $work/$1.streams, a line each
# time: how many there are, and their indexes.
watch_streams() {
    (
        while kill -0 $$ 2>/dev/null; do
            s=$(streams)
            echo "$(grep -c . <<<"$s") $(cut -d' ' -f1 <<<"$s" | tr '\n' ' ')"
            sleep 0.1
        done
    ) >"$work/$1.streams" 2>/dev/null &
    watcher=$!
}
unwatch_streams() {
    kill -TERM "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    watcher=
}
# Fails unless no more than one stream was ever on the sink in the run $1, and at least one while
# it played; with $2 = same, unless it was the same one all along.
check_streams() {
    local most ids
    most=$(awk 'BEGIN { m = 0 } $1 > m { m = $1 } END { print m }' "$work/$1.streams")
    [ "$most" -eq 1 ] || fail "$1: $most Tunegrid streams on the sink at once"
    if [ "${2:-}" = same ]; then
        ids=$(awk '$1 == 1 { print $2 }' "$work/$1.streams" | sort -u | tr '\n' ' ')
        [ "$(wc -w <<<"$ids")" -eq 1 ] || fail "$1: one stream after another on the sink: $ids"
    fi
}

# Prints field $3 of the line of kind $1 whose second field is $2, from the measures of $4.
field() {
    awk -F'|' -v k="$1" -v l="$2" -v n="$3" '$1 == k && $2 == l { print $n }' "$work/$4.out"
}
# Runs soundcheck $2... on the recording $1, its lines added to $1.out, the rest shown.
measure() {
    local name=$1 what=$2
    shift 2
    "$soundcheck" "$what" "$work/$name" "$@" >"$work/$name.part" ||
        fail "$name: the recording could not be measured: $(cat "$work/$name.part")"
    grep -v '|' "$work/$name.part"
    cat "$work/$name.part" >>"$work/$name.out"
}
# Plays the run $1 (run_$1, which records into $1 and measures it into $1.out) again while
# $2 (a function given the run's name) says a dropout of the server fell on an edge of what it
# measures: a starved server, not the program; told, and tried three times at most.
play_run() {
    local attempt
    for attempt in 1 2 3; do
        rm -f "$work/$1.out"
        "run_$1"
        "$2" "$1" || return 0
        echo "$1: a dropout of the server fell where it is measured (try $attempt); again"
    done
    fail "$1: the server dropped out where it is measured three times"
}
# Whether a dropout fell near the edges of what the run $1 measures (soundcheck bridges those
# within).
fade_dropouts() {
    [ "$(field FALL "${hz[long]}" 11 "$1")" != 0 ] ||
        { [ "$1" = fade ] && [ "$(field HEARD "${hz[next]}" 8 "$1")" != 0 ]; }
}
trim_dropouts() { [ "$(field HEARD "${hz[trimmed]}" 8 "$1")" != 0 ]; }
segue_dropouts() {
    [ "$(field OVERLAP "${hz[first]}" 12 "$1")" != 0 ] ||
        [ "$(field OVERLAP "${hz[second]}" 12 "$1")" != 0 ] ||
        [ "$(field HEARD "${hz[short]}" 8 "$1")" != 0 ]
}

# Starts the run $1: its recording and its watch on the streams.
run_start() {
    record_start "$1"
    watch_streams "$1"
}
run_stop() {
    wait_for 30 playback_stopped || fail "$1: Tunegrid still plays"
    record_stop
    unwatch_streams
}

# --- A fade, and the track that follows it -----------------------------------------------------
run_fade() {
    run_start fade
    play_row "$(row_of long)"
    wait_for 10 playback_is Playing || fail "fade: the long tone did not start"
    play_row "$(row_of next)"
    sleep 1.5 # a steady stretch, longer than the fade
    stop_playing
    fade_key=$pressed
    run_stop fade
    measure fade fade "${hz[long]}" "$fade_key"
    measure fade heard "${hz[next]}"
}

# --- A second Escape during the fade -----------------------------------------------------------
run_cut() {
    run_start cut
    play_row "$(row_of long)"
    wait_for 10 playback_is Playing || fail "cut: the long tone did not start"
    sleep 1.5
    stop_playing
    cut_first=$pressed
    sleep 0.3
    stop_playing
    cut_second=$pressed
    run_stop cut
    measure cut fade "${hz[long]}" "$cut_first" "$cut_second"
}

# --- A trimmed track ---------------------------------------------------------------------------
run_trim() {
    run_start trim
    play_row "$(row_of trimmed)"
    wait_for 10 playback_is Playing || fail "trim: the trimmed track did not start"
    run_stop trim
    measure trim heard "${hz[trimmed]}"
    measure trim heard "$stray_hz"
}

# --- A segue, and a track too short for one ----------------------------------------------------
run_segue() {
    run_start segue
    play_row "$(row_of first)"
    wait_for 10 playback_is Playing || fail "segue: the first tone did not start"
    play_row "$(row_of second)"
    play_row "$(row_of short)"
    sleep 12
    run_stop segue
    measure segue overlap "${hz[first]}" "${hz[second]}"
    measure segue overlap "${hz[second]}" "${hz[short]}"
    measure segue heard "${hz[short]}"
}

write_settings 0
e2e_start_window "$work/tunegrid.log"

play_run fade fade_dropouts
check_streams fade
IFS='|' read -r _ _ _ _ _ fade_silent fade_length _ fade_step _ < \
    <(field FALL "${hz[long]}" 0 fade)
at_most "$(distance "$fade_length" $fade_ms)" 30 ||
    fail "fade: Escape faded the track over $fade_length ms, not $fade_ms"
at_most "$fade_step" 3 || fail "fade: the level stepped by $fade_step dB between 10 ms stretches"
echo "PASS: Escape faded the track over $fade_length ms, in steps of $fade_step dB at most"
IFS='|' read -r _ _ next_start _ next_length _ < <(field HEARD "${hz[next]}" 0 fade)
[ "$next_start" != - ] || fail "fade: the queued track was not heard after the fade"
next_gap=$(awk -v a="$next_start" -v b="$fade_silent" 'BEGIN { printf "%.1f", (a - b) * 1e3 }')
at_most -10 "$next_gap" || fail "fade: the queued track began $next_gap ms after the fade's silence"
at_most "$(distance "$next_length" 1500)" 30 ||
    fail "fade: the queued track was heard for $next_length ms, not its 1500"
echo "PASS: the queued track followed $next_gap ms after the fade's silence, whole"
fade_latency=$(field KEY "$fade_key" 4 fade)

play_run cut fade_dropouts
check_streams cut
key_to_fade=$(field KEY "$cut_first" 4 cut)
key_to_silence=$(field KEY "$cut_second" 5 cut)
at_most "$key_to_silence" 30 ||
    fail "cut: the second Escape silenced the fade $key_to_silence ms after the key"
echo "PASS: the second Escape silenced the fade $key_to_silence ms after the key" \
    "(the first one's fade began $key_to_fade ms after it)"

play_run trim trim_dropouts
check_streams trim
IFS='|' read -r _ _ _ _ trim_length _ < <(field HEARD "${hz[trimmed]}" 0 trim)
want=$((trim_end_ms - trim_start_ms))
[ "$trim_length" != 0 ] || fail "trim: the trimmed track was not heard"
at_most "$(distance "$trim_length" $want)" 30 ||
    fail "trim: the track trimmed to $want ms was heard for $trim_length ms"
stray=$(field HEARD "$stray_hz" 5 trim)
at_most "$stray" 30 || fail "trim: $stray ms of the file outside its trim points was heard"
echo "PASS: the track trimmed to $want ms was heard for $trim_length ms, nothing outside it"
terminate_cleanly || fail "exit status $exit_status after SIGTERM"

write_settings $segue_ms
e2e_start_window "$work/tunegrid.log"
play_run segue segue_dropouts
check_streams segue same
IFS='|' read -r _ _ _ _ _ overlap own_a own_b lowest highest _ < \
    <(field OVERLAP "${hz[first]}" 0 segue)
[ "$overlap" != 0 ] || fail "segue: the queued track did not overlap the one before"
at_most "$(distance "$overlap" $segue_ms)" 50 ||
    fail "segue: the tracks sounded together for $overlap ms, not $segue_ms"
quiet=$(awk -v a="$own_a" -v b="$own_b" 'BEGIN { print (a < b ? a : b) - 2 }')
loud=$(awk -v a="$own_a" -v b="$own_b" 'BEGIN { print (a > b ? a : b) + 2 }')
at_most "$quiet" "$lowest" && at_most "$highest" "$loud" ||
    fail "segue: $lowest to $highest LUFS through the overlap, the tracks $own_a and $own_b"
echo "PASS: the segue overlapped for $overlap ms at $lowest to $highest LUFS" \
    "(the tracks $own_a and $own_b LUFS), in one stream"
[ "$(field OVERLAP "${hz[second]}" 6 segue)" = 0 ] ||
    fail "segue: the short track overlapped the one before"
short_length=$(field HEARD "${hz[short]}" 5 segue)
at_most "$(distance "$short_length" $short_ms)" 30 ||
    fail "segue: the short track was heard for $short_length ms, not its $short_ms"
echo "PASS: the track shorter than twice the segue played whole ($short_length ms), no overlap"
echo "PASS: never more than one Tunegrid stream on the sink"
terminate_cleanly || fail "exit status $exit_status after SIGTERM"

printf 'Figures: fade %s ms (steps <= %s dB), key to its start %s ms; key to silence %s ms; ' \
    "$fade_length" "$fade_step" "$fade_latency" "$key_to_silence"
printf 'trim %s ms; segue %s ms at %s..%s LUFS\n' "$trim_length" "$overlap" "$lowest" "$highest"
