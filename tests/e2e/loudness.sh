#!/usr/bin/env bash
# Even loudness, heard at a real desktop sound server: a private PipeWire (with WirePlumber and
# its PulseAudio service) whose default output is a null sink, recorded at the sink's monitor.
# Tones mastered at -6, -20 and -34 dBFS (440, 550 and 660 Hz, two seconds each) are played one
# after the other, the second and third queued, once every file's loudness has been measured (the
# cache names them all):
#  - each is heard within 1 LU of the -18 LUFS target, and of the others;
#  - where one gives way to the next in the same stream, the level is off its tone's for no more
#    than 10 ms: the gain steps where the file changes, neither before nor after;
#  - a quiet file with loud peaks, which its gain would lift above -1 dBTP, is heard with its
#    true peak at -1 dBTP or below.
# With EvenLoudness=0 the files' own levels come back (within 0.5 LU of each file's), and the
# level steps where the file changes. Skips (status 77) when no server can start.
set -u
here=$(dirname "$0")
. "$here/lib/common.sh"
. "$here/lib/sound_server.sh"
listening_begin "$@"

target=-18
tone_secs=2
# The recordings are measured away from each tone's edges, where the next one joins it.
edge=0.2
# What the meters may differ by on a true peak: the recording's 16 bits and two oversamplings.
peak_slack=0.05

sound_server_env "$work/server"
# Started with the server there, as on most desktops.
sound_server_start || {
    echo "SKIP: no private PipeWire sound server could start on this machine"
    exit 77
}
export XDG_CACHE_HOME=$work/cache
export QT_QPA_PLATFORM=xcb

# --- The files ---------------------------------------------------------------------------------
# At the output's rate, so that nothing resamples them on the way and a half cycle's length tells
# the tone.
tones=(loud mid quiet)
declare -A freq=([loud]=440 [mid]=550 [quiet]=660)
declare -A dbfs=([loud]=-6 [mid]=-20 [quiet]=-34)
raw='audio/x-raw,format=S16LE,rate=48000,channels=2'
buffers=$((tone_secs * 100))
for t in "${tones[@]}"; do
    amplitude=$(awk -v d="${dbfs[$t]}" 'BEGIN { printf "%.6f", 10 ^ (d / 20) }')
    gst-launch-1.0 -q audiotestsrc wave=sine freq="${freq[$t]}" volume="$amplitude" \
        num-buffers=$buffers samplesperbuffer=480 ! "$raw" ! wavenc ! \
        filesink location="$work/$t.wav" || fail "could not make the $t tone"
done
# A sine at -30 dBFS with a short burst near full scale every second: about -24 LUFS, so its gain
# would lift it by some 6 dB, but its peaks allow less than nothing.
gst-launch-1.0 -q audiomixer name=mix ! "$raw" ! wavenc ! filesink location="$work/peak.wav" \
    audiotestsrc wave=sine freq=440 volume=0.0316 num-buffers=300 samplesperbuffer=480 ! "$raw" ! \
    mix. audiotestsrc wave=ticks freq=1000 sine-periods-per-tick=5 tick-interval=1000000000 \
    volume=0.9 num-buffers=300 samplesperbuffer=480 ! "$raw" ! mix. ||
    fail "could not make the file with loud peaks"
files=("$work/loud.wav" "$work/mid.wav" "$work/quiet.wav" "$work/peak.wav")
for f in "${files[@]}"; do [ -s "$f" ] || fail "$f is empty"; done

write_settings() { # EvenLoudness
    mkdir -p "$XDG_CONFIG_HOME/tunegrid"
    {
        printf '[Grid Options]\nRows=4\nColumns=1\nCurrent Column=0\n'
        printf '[File Description]\nBoundry Limit=4\n[Track Description]\n'
        for i in 0 1 2 3; do printf 'Number#%d=%s\n' "$i" "$(basename "${files[$i]}")"; done
        printf '[Track Location]\n'
        for i in 0 1 2 3; do printf 'Number#%d=%s\n' "$i" "${files[$i]}"; done
        printf '[Playback Options]\nEvenLoudness=%d\nTargetLoudness=%d\n' "$1" "$target"
    } >"$XDG_CONFIG_HOME/tunegrid/Tunegrid.ini"
}


# The three tones, the second and third queued behind the first, into the recording $1.
play_the_tones() {
    record_start "$1"
    play_row 1
    wait_for 10 playback_is Playing || fail "$1: the first tone did not start"
    play_row 2
    play_row 3
    sleep $((3 * tone_secs - 1))
    wait_for 15 playback_stopped || fail "$1: the queued tones did not end"
    record_stop
}

# Prints field $3 of the line of kind $1 whose second field is $2, from the analyses.
field() { awk -F'|' -v k="$1" -v l="$2" -v n="$3" '$1 == k && $2 == l { print $n }' "$work"/*.out; }
# Whether $1 <= $2, as decimals.
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
distance() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; print d < 0 ? -d : d }'; }

# The spans of the three tones, in the recording $1, into $1.out.
measure_tones() {
    local i=0 t
    for t in "${tones[@]}"; do
        awk -v l="$1-$t" -v s=$((i * tone_secs)) -v e="$edge" -v n=$tone_secs \
            'BEGIN { print l, s + e, s + n - e }'
        i=$((i + 1))
    done >"$work/$1.spans"
    "$soundcheck" loudness "$work/$1" "$work/$1.spans" >"$work/$1.out" ||
        fail "$1: the recording could not be measured: $(cat "$work/$1.out")"
    "$soundcheck" step "$work/$1" "${freq[loud]}" "${freq[mid]}" >>"$work/$1.out" ||
        fail "$1: the second tone does not follow the first: $(cat "$work/$1.out")"
    "$soundcheck" step "$work/$1" "${freq[mid]}" "${freq[quiet]}" >>"$work/$1.out" ||
        fail "$1: the third tone does not follow the second: $(cat "$work/$1.out")"
    grep -v '|' "$work/$1.out"
}
# Whether a dropout of the server fell on a change of tone in the recording $1: that change
# cannot be judged, and the tones are played again.
dropout_at_a_change() { awk -F'|' '$1 == "STEP" && $9 == 1 { f = 1 } END { exit !f }' "$work/$1.out"; }
# Plays the tones into the recording $1 and measures them, again while a dropout of the server
# hides a change (a starved server, not the program: told, and tried three times at most).
play_and_measure() {
    local attempt
    for attempt in 1 2 3; do
        play_the_tones "$1"
        measure_tones "$1"
        dropout_at_a_change "$1" || return 0
        echo "$1: a dropout of the server fell on a change of tone (try $attempt); again"
    done
    fail "$1: the server dropped out at a change of tone three times"
}

# Checks that at each change of tone in the recording $1 the level is off its tone's for 10 ms
# at most; with $2 = step, that it steps there, within 10 ms of the change.
check_changes() {
    local from to line change step off
    for pair in "loud mid" "mid quiet"; do
        read -r from to <<<"$pair"
        line=$(awk -F'|' -v f="${freq[$from]}" -v t="${freq[$to]}" \
            '$1 == "STEP" && $2 == f && $3 == t' "$work/$1.out")
        [ -n "$line" ] || fail "$1: no change from $from to $to found"
        IFS='|' read -r _ _ _ change _ _ step off _ <<<"$line"
        at_most "$off" 10 ||
            fail "$1: from $from to $to the level is off its tone's up to $off ms from the change"
        if [ "${2:-}" = step ]; then
            [ "$step" != - ] || fail "$1: no level step from $from to $to"
            at_most "$(distance "$step" "$change")" 0.010 ||
                fail "$1: the level steps at $step s, the tone changes at $change s"
        fi
    done
}

# --- Even loudness -----------------------------------------------------------------------------
write_settings 1
e2e_start_window "$work/tunegrid.log"
# The scan runs in the background once the window shows; the tones are played once it is done.
cache=$XDG_CACHE_HOME/tunegrid/loudness.cache
measured_all() {
    local f
    for f in "${files[@]}"; do grep -qF -- "$f" "$cache" 2>/dev/null || return 1; done
}
wait_for 60 measured_all ||
    fail "the cache does not name every file a minute after the start: $(cat "$cache" 2>&1)"
echo "PASS: every file was measured in the background"

play_and_measure even
record_start peak
play_row 4
wait_for 10 playback_is Playing || fail "the file with loud peaks did not start"
sleep 2
wait_for 10 playback_stopped || fail "the file with loud peaks did not end"
record_stop
terminate_cleanly || fail "exit status $exit_status after SIGTERM"

lowest=''
highest=
for t in "${tones[@]}"; do
    lufs=$(field LOUDNESS "even-$t" 3)
    [ -n "$lufs" ] || fail "even: no loudness of the $t tone"
    at_most "$(distance "$lufs" "$target")" 1 ||
        fail "even: the $t tone (${dbfs[$t]} dBFS) was heard at $lufs LUFS, not $target"
    if [ -z "$lowest" ] || at_most "$lufs" "$lowest"; then lowest=$lufs; fi
    if [ -z "$highest" ] || at_most "$highest" "$lufs"; then highest=$lufs; fi
done
at_most "$(distance "$highest" "$lowest")" 1 ||
    fail "even: the tones were heard from $lowest to $highest LUFS, more than 1 LU apart"
echo "PASS: tones of -6, -20 and -34 dBFS were heard from $lowest to $highest LUFS"
check_changes even
echo "PASS: where one tone followed another the gain changed with the file"

echo "peak 0.1 2.9" >"$work/peak.spans"
"$soundcheck" loudness "$work/peak" "$work/peak.spans" >"$work/peak.out" ||
    fail "the file with loud peaks could not be measured: $(cat "$work/peak.out")"
grep -v '|' "$work/peak.out"
"$soundcheck" file-loudness "$work/peak.wav"
peak=$(field LOUDNESS peak 4)
at_most "$peak" "$(awk -v s="$peak_slack" 'BEGIN { print -1 + s }')" ||
    fail "the file with loud peaks was heard with a true peak of $peak dBTP, above -1"
echo "PASS: the file with loud peaks was heard at $peak dBTP"

# --- Each file as it is ------------------------------------------------------------------------
write_settings 0
e2e_start_window "$work/tunegrid.log"
play_and_measure plain
terminate_cleanly || fail "exit status $exit_status after SIGTERM"
for t in "${tones[@]}"; do
    own=$("$soundcheck" file-loudness "$work/$t.wav" | awk -F'|' '$1 == "FILE" { print $2 }')
    lufs=$(field LOUDNESS "plain-$t" 3)
    if [ -z "$own" ] || [ -z "$lufs" ]; then
        fail "plain: the $t tone could not be measured"
    fi
    at_most "$(distance "$lufs" "$own")" 0.5 ||
        fail "plain: the $t tone was heard at $lufs LUFS, the file is $own LUFS"
done
echo "PASS: with EvenLoudness=0 each tone was heard at its file's own loudness"
check_changes plain step
echo "PASS: with EvenLoudness=0 the level stepped where the tone changed"
