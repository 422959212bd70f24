# Shared set-up of the end-to-end runs: the real program on Xvfb in a temporary start directory
# with a skin of sixteen plain colours, the built sounds and its own settings folder. Sourced by
# each run, with the program's path as $1; start_game starts it and leaves its window id in
# $window.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/xvfb.sh"

work=$(mktemp -d)
trap 'kill ${XVFB_PID:-} 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy
start="$work/start"
mkdir -p "$start/skin"
# The program's data folder lies beside it.
cp -r "$(dirname "$program")/data/sound" "$start/sound"

# Tile n is a plain colour; the colour of a cell tells which tile it shows.
colour() { echo "$((n * 15)),$((255 - n * 13)),$(((n * 97) % 256))"; }
for n in $(seq 16); do
    convert -size 20x30 "xc:rgb($(colour "$n"))" -type TrueColor "BMP3:$start/skin/$n.bmp"
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

start_game() {
    start_xvfb
    cd "$start"
    "$program" &
    game=$!
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    sleep 0.5
    # No window manager, so no frame: the window's picture is the menu bar and the client area.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    menu=$((HEIGHT - 302))
}

# Prints the tiles the cells show, cell by cell, read from their colours (0: no tile's colour).
read_board() {
    local shot="$work/board.png" c seen n tile
    screenshot "$window" "$shot"
    for c in $(seq 16); do
        seen=$(pixel "$shot" $((35 + 70 * ((c - 1) % 4))) $((menu + 35 + 70 * ((c - 1) / 4))))
        tile=0
        for n in $(seq 16); do
            [ "$seen" = "$(colour "$n")" ] && tile=$n
        done
        echo -n "$tile "
    done
    echo
}

# Closes window $1 as its close box does. CTest names the tool that sends the message.
close_window() {
    "${CLOSE_WINDOW:?the path of the close_window tool}" "$1"
}

# Ends the program with F10 and checks that it ended cleanly.
end_game() {
    focus_window "$window"
    xdotool key F10
    wait_for_exit "$game" || fail "F10 did not end the program"
    wait "$game" || fail "the program ended with status $?"
}

# Fails unless window $1 bears the title $2 where a window manager reads it (_NET_WM_NAME).
check_title() {
    local title
    title=$(xprop -id "$1" _NET_WM_NAME) || fail "window $1 has no title"
    [ "$title" = "_NET_WM_NAME(UTF8_STRING) = \"$2\"" ] || fail "window $1 is titled $title, not \"$2\""
}

# Prints the ids of the windows mapped on the screen.
mapped_windows() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; fi
    done
}
