#!/usr/bin/env bash
# F4 chooses another skin folder: a wrong path keeps the window open, a complete folder shows the
# board in its colours at once, and the next start uses it too.
source "$(dirname "$0")/common.sh"

# A second skin, with colours no tile of the first one has.
other_colour() { echo "$((255 - $1 * 15)),$(($1 * 13)),200"; }
mkdir -p "$start/other"
for n in $(seq 16); do
    convert -size 30x20 "xc:rgb($(other_colour "$n"))" -type TrueColor "BMP3:$start/other/$n.bmp"
done

# Types a path over the field's text and presses Enter.
enter_path() {
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
}

# Checks that the window $1 shows its red error message.
shows_error() {
    screenshot "$1" "$work/dialog.png"
    convert "$work/dialog.png" -format %c histogram:info:- | grep -q '#FF0000' ||
        { echo "no red message in the window"; return 1; }
}

title="Путь расположения шкуры"
start_game
xdotool key F4
dialog=$(wait_for_window "$title")
focus_window "$dialog"
enter_path "$start/nothere/"
why=$(eventually shows_error "$dialog") || fail "a wrong path: $why"
xdotool search --onlyvisible --name "^$title\$" >/dev/null || fail "a wrong path closed the window"
enter_path "$start/other/"
wait_until_gone "$title" || fail "a complete folder left the window open"

focus_window "$window"
wait_for_board "$solved_board" other_colour
grep -qxF "\"SkinPath\"=\"$start/other/\"" "$XDG_CONFIG_HOME/sdvigunki/registry.reg" ||
    fail "the new skin folder is not stored"
end_game

"$program" &
game=$!
take_window
wait_for_board "$solved_board" other_colour
end_game
echo "skins: all checks passed"
