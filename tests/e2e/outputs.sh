#!/usr/bin/env bash
# Where Tunegrid sounds, heard at a real desktop sound server: a private PipeWire (with
# WirePlumber and its PulseAudio service) with three null sinks, each recorded at its monitor:
# the default one, "room" (the output chosen for the show) and "phones" (the pre-listen output).
#  - The track plays on the room only: nothing of it reaches the default sink or the phones.
#  - A pre-listen started from the find box (Shift+Enter) while the track plays is heard on the
#    phones only; meanwhile the room's tone holds its level within 0.5 dB, with no gap. Shift+Enter
#    again stops it, and within a second no stream of Tunegrid's is left on the phones.
#  - The room's sink unloaded while a track plays: within a second the track goes on at the
#    default sink, and Tunegrid says so once in its log. Loaded again, the next track plays there.
# A run in which a dropout of the server falls where the room's level is followed is played
# again (three times at most). Skips (status 77) when no server can start.
set -u
here=$(dirname "$0")
. "$here/lib/common.sh"
. "$here/lib/sound_server.sh"
listening_begin "$@"
recorders=()
listening_at_end() {
    local r
    for r in ${recorders[@]+"${recorders[@]}"}; do kill -TERM "$r" 2>/dev/null; done
}

sound_server_env "$work/server"
sound_server_start || {
    echo "SKIP: no private PipeWire sound server could start on this machine"
    exit 77
}
export QT_QPA_PLATFORM=xcb

load_sink() { # name description
    pactl load-module module-null-sink sink_name="$1" \
        sink_properties=device.description="$2" >/dev/null || fail "could not load the sink $1"
}
sink_index() { pactl list short sinks 2>/dev/null | awk -v n="$1" '$2 == n { print $1 }'; }
sink_listed() { [ -n "$(sink_index "$1")" ]; }
load_sink room Room
load_sink phones Phones
wait_for 10 sink_listed room && wait_for 10 sink_listed phones || fail "the sinks did not appear"

# --- The files: a tone each, on pitches soundcheck tells apart --------------------------------
raw='audio/x-raw,format=S16LE,rate=48000,channels=2'
make_tone() { # name hz seconds
    gst-launch-1.0 -q audiotestsrc wave=sine freq="$2" volume=0.5 \
        num-buffers="$(awk -v s="$3" 'BEGIN { printf "%d", s * 100 }')" samplesperbuffer=480 \
        ! "$raw" ! wavenc ! filesink location="$work/$1.wav" >/dev/null 2>&1 ||
        fail "could not make $1.wav"
}
make_tone show 400 9
make_tone check 600 6
make_tone later 800 3
music_hz=400
check_hz=600
later_hz=800

mkdir -p "$XDG_CONFIG_HOME/tunegrid"
cat >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini" <<INI
[Grid Options]
Rows=3
Columns=1
Current Column=0
[File Description]
Boundry Limit=3
[Track Description]
Number#0=Show Tone
Number#1=Check Tone
Number#2=Later Tone
[Track Location]
Number#0=$work/show.wav
Number#1=$work/check.wav
Number#2=$work/later.wav
[Playback Options]
EvenLoudness=0
FadeOutMs=0
OutputDevice=room
PreListenDevice=phones
INI

# --- Recording every sink ----------------------------------------------------------------------
record_sinks() { # run: records each sink into $work/<run>.<sink>
    local sink
    recorders=()
    for sink in "$SOUND_SERVER_SINK" room phones; do
        "$soundcheck" record "$work/$1.$sink" "$sink" >"$work/$1.$sink.log" 2>&1 &
        recorders+=($!)
        wait_for 20 recorder_ready "$1.$sink" || fail "$1: the recorder of $sink did not start"
    done
}
stop_recording() {
    local r
    sleep 0.3 # the output's own latency: the end of the last sound is still on its way
    for r in "${recorders[@]}"; do
        kill -TERM "$r" 2>/dev/null
        wait "$r"
    done
    recorders=()
}
# The field $2 of the HEARD line for the tone of $3 Hz in the recording $1: 5 is its length in
# ms, 0 when it was not heard.
heard_field() {
    "$soundcheck" heard "$work/$1" "$3" >"$work/$1.$3.heard" ||
        fail "$1: the recording could not be measured: $(cat "$work/$1.$3.heard")"
    awk -F'|' -v n="$2" '$1 == "HEARD" { print $n }' "$work/$1.$3.heard"
}
heard_ms() { heard_field "$1" 5 "$2"; }
# Tunegrid's streams on the sink named $1.
streams_on() { streams | awk -v s="$(sink_index "$1")" '$2 == s'; }
has_stream_on() { [ -n "$(streams_on "$1")" ]; }
no_stream_on() { [ -z "$(streams_on "$1")" ]; }
now() { echo "${EPOCHREALTIME/./}000"; }

e2e_start_window "$work/tunegrid.log"

# --- The show on the room, a pre-listen on the phones ------------------------------------------
run_prelisten() {
    record_sinks pre
    play_row 1
    wait_for 10 playback_is Playing || fail "pre: the show's track did not start"
    wait_for 5 has_stream_on room || fail "pre: no stream of Tunegrid's on the room sink"
    sleep 1
    key F3
    xdotool type --delay 30 "check tone"
    pre_from=$(now)
    key shift+Return
    wait_for 5 has_stream_on phones || fail "pre: Shift+Enter put no stream on the phones sink"
    sleep 2
    key shift+Return
    pre_to=$(now)
    wait_for 1 no_stream_on phones ||
        fail "pre: a stream of Tunegrid's was left on the phones sink after the pre-listen stopped"
    key Escape
    wait_for 20 playback_stopped || fail "pre: Tunegrid still plays"
    stop_recording
    "$soundcheck" steady "$work/pre.room" $music_hz $((pre_from - 500000000)) \
        $((pre_to + 500000000)) >"$work/pre.steady" || fail "pre: $(cat "$work/pre.steady")"
    IFS='|' read -r _ _ _ _ steady_db steady_low steady_high steady_gaps < \
        <(grep '^STEADY|' "$work/pre.steady")
}
for attempt in 1 2 3; do
    run_prelisten
    [ "$steady_gaps" = 0 ] && break
    echo "pre: $steady_gaps stretches of silence on the room while it was followed (try $attempt)"
done
[ "$steady_gaps" = 0 ] ||
    fail "pre: the room's track fell silent while the pre-listen started or stopped, three times"
room_ms=$(heard_ms pre.room $music_hz)
at_most "$(distance "$room_ms" 9000)" 50 || fail "pre: the room heard the show's 9 s for $room_ms ms"
[ "$(heard_ms pre.room $check_hz)" = 0 ] || fail "pre: the pre-listen was heard in the room"
[ "$(heard_ms pre.$SOUND_SERVER_SINK $music_hz)" = 0 ] ||
    fail "pre: the show's track was heard on the default sink"
[ "$(heard_ms pre.$SOUND_SERVER_SINK $check_hz)" = 0 ] ||
    fail "pre: the pre-listen was heard on the default sink"
[ "$(heard_ms pre.phones $music_hz)" = 0 ] || fail "pre: the show's track was heard on the phones"
phones_ms=$(heard_ms pre.phones $check_hz)
at_most 1500 "$phones_ms" || fail "pre: the phones heard the pre-listen for only $phones_ms ms"
at_most "$(distance "$steady_low" "$steady_db")" 0.5 &&
    at_most "$(distance "$steady_high" "$steady_db")" 0.5 ||
    fail "pre: the room's level went from $steady_low to $steady_high dB (median $steady_db)"
echo "PASS: the show played on the room only ($room_ms ms); the pre-listen on the phones only" \
    "($phones_ms ms), the room holding $steady_low..$steady_high dB around $steady_db, no gap;" \
    "no stream left on the phones"

# --- The room goes away while a track plays, and comes back -----------------------------------
grep -c . "$work/tunegrid.log" >"$work/log.lines"
play_row 1
wait_for 10 playback_is Playing || fail "unload: the show's track did not start"
wait_for 5 has_stream_on room || fail "unload: the track is not on the room sink"
sleep 1
room_module=$(pactl list short modules | awk '/sink_name=room/ { print $1 }')
pactl unload-module "$room_module" || fail "unload: the room sink could not be unloaded"
wait_for 1 has_stream_on "$SOUND_SERVER_SINK" ||
    fail "unload: the track did not move to the default sink within a second"
playback_is Playing || fail "unload: the track stopped when its sink went away"
sleep 0.5
notes=$(tail -n +"$(($(cat "$work/log.lines") + 1))" "$work/tunegrid.log" | grep -c 'is not connected')
[ "$notes" = 1 ] || fail "unload: Tunegrid's log told of the fallback $notes times, not once"
echo "PASS: the room's sink went away and the track went on at the default sink within a second"
load_sink room Room
wait_for 10 sink_listed room || fail "unload: the room sink did not come back"
wait_for 20 playback_stopped || fail "unload: Tunegrid still plays"
play_row 3
wait_for 10 playback_is Playing || fail "back: the later track did not start"
wait_for 5 has_stream_on room ||
    fail "back: the next track after the room came back is not there; streams (id sink corked):" \
        "$(streams | tr '\n' ';') sinks: $(pactl list short sinks | cut -f1,2 | tr '\n\t' '; ')"
echo "PASS: the room came back and the next track played there"
wait_for 20 playback_stopped || fail "back: Tunegrid still plays"
terminate_cleanly || fail "exit status $exit_status after SIGTERM"
