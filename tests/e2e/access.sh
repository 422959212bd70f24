#!/usr/bin/env bash
# The game as a screen reader sees it: on a session bus of its own with the accessibility bus, the
# cells are read from the accessibility tree and a whole game is solved through their press
# actions alone (access.py); the name entry window that follows is then answered by keys.
[ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/common.sh"
start_game

"$here/access.py" "$game" || fail "the game could not be played through accessibility"
name_window=$(wait_for_window "Введите имя")
focus_window "$name_window"
xdotool key Return
wait_until_gone "Введите имя" || fail "the name entry window stayed open"
end_game
echo "access: all checks passed"
