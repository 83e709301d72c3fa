#!/usr/bin/env bash
# The as-run log, against the real program at GStreamer's silent output (which keeps real time),
# its times checked against this script's own clock: a track that ends by itself, one stopped
# with Escape, one that segues into the next queued one, one playing at SIGTERM and one playing
# at SIGKILL (its line comes at the next start). Read back with Python's csv module: the header,
# CRLF, one line per track heard and nothing else, each line's times, seconds heard, code,
# description, file and how it ended. Then, in a mount namespace of its own, the log's folder
# full (a small tmpfs, filled) and read-only (a tmpfs remounted so): tracks still play, the
# queued one follows, the program runs on and exits cleanly, and the lines written before are
# untouched. Without the right to mount, those two parts are skipped, and said so. The evening
# is driven by tools/as_run.py.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"

export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"
export QT_QPA_PLATFORM=xcb
# A zone whose date differs from the UTC date at this hour: a log named by the UTC date, or a
# time without its offset, shows.
if [ "$(date -u +%H)" -lt 12 ]; then
    export TZ=Pacific/Pago_Pago # UTC-11: still yesterday until 11:00 UTC
else
    export TZ=Pacific/Kiritimati # UTC+14: already tomorrow from 10:00 UTC
fi
echo "TZ=$TZ: $(date -Iseconds)"

driver=("/usr/bin/python3" -B "$(dirname "$0")/tools/as_run.py")
# A wrong log fails the script at its end: the parts below check other things.
evening=passed
"${driver[@]}" evening "$binary" "$work" || evening=failed

# The mounts need a mount namespace of their own (and root in it): the machine's stay as they are,
# and a test that dies leaves none behind.
asrun="$XDG_STATE_HOME/tunegrid/as-run"
if unshare -m true 2>/dev/null; then
    mkdir -p "$asrun"
    cp -a "$asrun" "$work/written"
    for kind in full read-only; do
        unshare -m "${driver[@]}" unwritable "$kind" "$binary" "$work" ||
            fail "with the log's folder $kind (above)"
    done
    diff -r "$work/written" "$asrun" ||
        fail "the lines written before the folder was unwritable changed"
    echo "PASS: the lines written before are as they were"
else
    echo "SKIP: the log's folder full and read-only: no mount namespace of our own (needs root)"
fi
[ "$evening" = passed ] || fail "the evening's log is wrong (above)"
