#!/usr/bin/env bash
# Tunegrid as a screen reader meets it: the real program on a real accessibility bus, switched on
# the way a screen reader switches it on, and read and driven through AT-SPI. The cells are
# buttons named by code and description whose description tells their state, pressing one plays
# or queues it, the volume knob is a slider that sets the volume, the meters and plates say what
# they are, and no control of any window (the main window with its menus, and every window the
# menus, a cell or a key open) goes without a name. Driven by tools/accessibility.py.
#   accessibility.sh path/to/tunegrid show
# prints, instead, what the program shows on the accessibility bus for that grid.
set -u
. "$(dirname "$0")/lib/common.sh"
e2e_need_display "$@"
e2e_need_private_bus "$@"
e2e_begin "$@"

[ -x /usr/libexec/at-spi-bus-launcher ] || {
    echo "SKIP: no accessibility bus launcher (package at-spi2-core)"
    exit 77
}
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || {
    echo "SKIP: Debian's python3 has no pyatspi (package python3-pyatspi)"
    exit 77
}

# The accessibility bus's socket, and whatever else the bus services keep per session, stay in
# the work folder; the launcher reads its settings from memory, never the user's dconf.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=xcb

# As a desktop session does: the launcher owns org.a11y.Bus on the session bus, starts the
# accessibility bus and, on it, the registry.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher >"$work/a11y-bus.log" 2>&1 &
launcher=$!
# Ended with SIGTERM, on which the launcher ends its bus (and with it the registry); killed, it
# would leave the bus running. Its children are taken while it still has them.
e2e_at_end() {
    [ -n "${launcher:-}" ] || return 0
    local bus_pids
    bus_pids=$(cat /proc/"$launcher"/task/*/children 2>/dev/null)
    kill -TERM "$launcher" 2>/dev/null
    wait_for 10 process_gone "$launcher" || kill -KILL "$launcher" 2>/dev/null
    local p
    for p in $bus_pids; do
        wait_for 10 process_gone "$p" || kill -KILL "$p" 2>/dev/null
    done
}
a11y_call() { # method [arguments...] on org.a11y.Bus
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method "$@" 2>&1
}
a11y_bus_owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.a11y.Bus 2>/dev/null | grep -q true
}
wait_for 30 a11y_bus_owned || fail "the accessibility bus launcher never took org.a11y.Bus"
# As a screen reader does when it starts: a toolkit that finds these on switches its bridge on.
# Set before the program starts, which then finds a listener already there.
for property in IsEnabled ScreenReaderEnabled; do
    said=$(a11y_call org.freedesktop.DBus.Properties.Set org.a11y.Status "$property" '<true>') ||
        fail "could not set $property: $said"
done
a11y_status=$(a11y_call org.freedesktop.DBus.Properties.GetAll org.a11y.Status)
case "$a11y_status" in
*"'IsEnabled': <true>"*"'ScreenReaderEnabled': <true>"*) ;;
*) fail "accessibility not on: $a11y_status" ;;
esac
a11y_call org.a11y.Bus.GetAddress | grep -q "unix:" ||
    fail "the accessibility bus has no address: $(a11y_call org.a11y.Bus.GetAddress)"

mode=check
[ "${2:-}" = show ] && mode=show
/usr/bin/python3 -B "$(dirname "$0")/tools/accessibility.py" "$mode" "$binary" "$work"
status=$?
# The message and the logs as fail gives them, and the driver's own status.
[ "$status" -eq 0 ] || (fail "the driver ended with status $status (its steps above)")
exit "$status"
