#!/usr/bin/env bash
# Crash survival, against the real program on one X server and one private session bus: round
# after round a few random operations (track codes, Space, Escape, Alt+C), each checked against
# the test's own model in the player interface and the session file; then SIGKILL and a new
# start, which must bring the open track back paused at its position, with the queue behind it,
# and nothing when nothing was open. Every tenth round ends with SIGTERM: after a clean exit
# nothing comes back. TUNEGRID_KILL_ROUNDS sets the rounds (200 unless set); the seed
# (TUNEGRID_KILL_SEED, fixed unless set) is printed, and a failure names its round and the
# model. The rounds are driven by tools/session_restore.py.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"

export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=xcb
# -B: no compiled files left in the source tree.
/usr/bin/python3 -B "$(dirname "$0")/tools/session_restore.py" "$binary" "$work" ||
    fail "the kill test failed (above)"
