#!/usr/bin/env bash
# Starts Tunegrid on damaged settings files (binary junk with NUL bytes around the entries, a
# line of 10 MB, a folder where the file should be). Each time its main window must appear, a
# SIGTERM must end it with status 0, and every readable entry must still be in the file; where the
# file cannot be written, standard error says so and the folder stays as it was.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

entries='[File Description]
Boundry Limit=29
[Track Description]
Number#0=First song
Number#1=Second song
[Track Location]
Number#0=/music/one.mp3
Number#1=/music/two.mp3'
readable=("Number#0=First song" "Number#1=Second song" "Number#0=/music/one.mp3"
    "Number#1=/music/two.mp3")

# Runs Tunegrid with the settings folder of case $case until its window shows, then ends it.
run() {
    export XDG_CONFIG_HOME="$work/$case"
    "$binary" >"$work/$case.log" 2>&1 &
    pid=$!
    timeout 30 xdotool search --sync --name "^Tunegrid: Tracks 1 To30\$" >/dev/null ||
        fail "the main window did not appear"
    kill -TERM "$pid"
    wait_for 60 process_gone "$pid" || fail "SIGTERM did not end it"
    local status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

keeps_entries() {
    local line
    for line in "${readable[@]}"; do
        grep -aqxF "$line" "$ini" || fail "the entry '$line' was lost"
    done
    grep -aqxF "Boundry Limit=29" "$ini" || fail "the file was not saved"
}

case=junk
ini="$work/$case/tunegrid/Tunegrid.ini"
mkdir -p "$(dirname "$ini")"
{
    head -c 4096 /dev/urandom
    printf '\0\0\n%s\n' "$entries"
    head -c 4096 /dev/urandom
} >"$ini"
run
keeps_entries
echo "PASS: binary junk with NUL bytes"

case=long-line
ini="$work/$case/tunegrid/Tunegrid.ini"
mkdir -p "$(dirname "$ini")"
{
    printf '%s\n' "$entries"
    head -c 10485760 /dev/zero | tr '\0' x
    printf '\n'
} >"$ini"
run
keeps_entries
awk 'length($0) == 10485760 { found = 1 } END { exit !found }' "$ini" ||
    fail "the 10 MB line was lost"
echo "PASS: a line of 10 MB"

case=folder
ini="$work/$case/tunegrid/Tunegrid.ini"
mkdir -p "$ini/inside"
echo keep >"$ini/inside/keep.txt"
run
[ -d "$ini" ] && [ "$(cat "$ini/inside/keep.txt")" = keep ] || fail "the folder was changed"
grep -q "was not written" "$work/$case.log" || fail "the failed save was not reported"
leftover=$(find "$(dirname "$ini")" -maxdepth 1 -name 'Tunegrid.ini?*' | wc -l)
[ "$leftover" -eq 0 ] || fail "$leftover temporary files left beside it"
echo "PASS: a folder in place of the file"
