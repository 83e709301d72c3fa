#!/usr/bin/env bash
# The program without its media module beside it (a broken install): the window shows, the work
# after its first frame runs through with a line in the log saying that nothing will play, and
# SIGTERM ends it with status 0.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_begin "$@"

# A folder of its own: no lib/tunegrid beside it.
mkdir -p "$work/bin"
cp "$binary" "$work/bin/tunegrid"
binary="$work/bin/tunegrid"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb
export TUNEGRID_START_MARKS=1

log="$work/out.log"
e2e_start_window "$log"
wait_for 30 grep -q "start-mark [0-9]* output watch started" "$log" ||
    fail "the work after the first frame did not run through"
grep -q "the media layer cannot be loaded, nothing will play" "$log" ||
    fail "no word in the log of the missing media layer"
terminate_cleanly || fail "exit status $exit_status after SIGTERM"
echo "PASS: without its media module the program showed its window, said so and ended cleanly"
