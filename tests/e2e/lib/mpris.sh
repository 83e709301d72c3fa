# The player interface of a running Tunegrid on the session bus, for the end-to-end scripts
# (sourced after common.sh, not run).

bus=org.mpris.MediaPlayer2.tunegrid
path=/org/mpris/MediaPlayer2
player=org.mpris.MediaPlayer2.Player

property() { # interface property
    gdbus call --session --dest "$bus" --object-path "$path" \
        --method org.freedesktop.DBus.Properties.Get "$1" "$2" 2>&1
}
status() { property "$player" PlaybackStatus; }
# Waits up to $2 tenths of a second for the status to contain $1.
wait_status() {
    local i
    for ((i = 0; i < $2; i++)); do
        case "$(status)" in *"'$1'"*) return 0 ;; esac
        sleep 0.1
    done
    return 1
}
# Calls a method of the player interface.
player_call() {
    gdbus call --session --dest "$bus" --object-path "$path" --method "$player.$1" >/dev/null
}
# The name is taken right after the window shows.
bus_name_owned() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$bus" 2>/dev/null | grep -q true
}
# The first number in a reply such as "(<int64 1500000>,)" or "(<0.55000000000000004>,)".
first_number() { grep -oE -- '-?[0-9]+(\.[0-9]+)?(e-?[0-9]+)?' | head -n1; }
# True when the number $1 is within a millionth of $2 (doubles print with 17 digits).
near() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && d < 1e-6 && d > -1e-6) }'; }
volume_is() { near "$(property "$player" Volume | first_number)" "$1"; }
position() { property "$player" Position | sed 's/int64//' | first_number; }
