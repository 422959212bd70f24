# Shared set-up of the end-to-end runs: the real program on Xvfb in a temporary start directory
# with a skin of sixteen plain colours, the built sounds and its own settings folder. Sourced by
# each run, with the program's path as $1; start_game starts it and leaves its window id in
# $window. A run that clicks the program's controls (click_on) starts itself first on a session
# bus of its own with the accessibility bus, setting ACCESS_BUS:
#     [ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../tools/xvfb.sh"

# The program speaks the design's language (that of the C locale) whatever the machine's locale.
export LC_ALL=C.UTF-8
unset LANGUAGE
work=$(mktemp -d)
trap 'kill ${XVFB_PID:-} 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
if [ -n "${ACCESS_BUS:-}" ]; then
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    # The accessibility bus keeps its socket in the runtime folder: runs side by side each need
    # one of their own, or the first to end takes the others' socket with it.
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    dbus-update-activation-environment XDG_RUNTIME_DIR
fi
export SDL_AUDIODRIVER=dummy
start="$work/start"
mkdir -p "$start/skin"
# The program's data folder lies beside it.
cp -r "$(dirname "$program")/data/sound" "$start/sound"

# Tile n is a plain colour, from the list the Qt tests use too; the colour of a cell tells which
# tile it shows.
mapfile -t tile_colours < <(grep '^[0-9]' "$here/../test_skin_colours.txt")
colour() { echo "${tile_colours[$1 - 1]}"; }
for n in $(seq 16); do
    convert -size 20x30 "xc:rgb($(colour "$n"))" -type TrueColor "BMP3:$start/skin/$n.bmp"
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# With WINDOW_MANAGER=openbox set, the runs go under that window manager.
start_game() {
    start_xvfb
    [ -z "${WINDOW_MANAGER:-}" ] || start_window_manager "$WINDOW_MANAGER"
    cd "$start"
    "$program" &
    game=$!
    take_window
}

# Waits for the main window of the program started as $game and focuses it; leaves its id in
# $window, its size in $WIDTH and $HEIGHT and the height of the menu bar above the board in $menu,
# all in device pixels at the scale $1 (1 by default).
take_window() {
    local scale=${1:-1}
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    # The window's own picture, without a frame: the menu bar and the client area.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    menu=$((HEIGHT - 302 * scale))
}

# The client coordinates of the top-left corner of cell $1 (1 to 16) below the menu bar, at scale
# 1: the board is a fixed grid of 70-pixel cells.
cell_x() { echo $((70 * (($1 - 1) % 4))); }
cell_y() { echo $((70 * (($1 - 1) / 4))); }

# Prints the tiles the cells show, cell by cell, read from their colours with the function $1
# (colour by default), which prints the colour of the tile it is given; 0 for a colour no tile
# has.
read_board() {
    local colour_of=${1:-colour} shot="$work/board.png" c seen n tile
    screenshot "$window" "$shot"
    for c in $(seq 16); do
        seen=$(pixel "$shot" $(($(cell_x $c) + 35)) $((menu + $(cell_y $c) + 35)))
        tile=0
        for n in $(seq 16); do
            [ "$seen" = "$("$colour_of" "$n")" ] && tile=$n
        done
        echo -n "$tile "
    done
    echo
}

solved_board="$(seq -s ' ' 16) "

# Checks that the board reads $1 (colours by the function $2, as read_board takes it); prints
# what it reads otherwise.
board_is() {
    local board
    board=$(read_board "${2:-colour}")
    [ "$board" = "$1" ] || { echo "the board reads $board, not $1"; return 1; }
}

# Waits until the board reads $1 (colours by the function $2); fails with what it read last.
wait_for_board() {
    local why
    why=$(eventually board_is "$@") || fail "$why"
}

# Prints the board once it is a shuffled one: the sixteen tiles, not in order.
shuffled_board() {
    local board
    board=$(read_board)
    [ "$(echo $board | tr ' ' '\n' | sort -n | tr '\n' ' ')" = "$solved_board" ] &&
        [ "$board" != "$solved_board" ] || { echo "not a shuffled board: $board"; return 1; }
    echo "$board"
}

# Presses an arrow that moves a tile on the board $1 (the tile right of the blank to the left,
# or when there is none, the one left of it to the right) and waits until the board shows it.
# Prints the board after the move.
move_a_tile() {
    local cells=($1) blank c key step expected
    for c in $(seq 0 15); do [ "${cells[$c]}" -eq 16 ] && blank=$c; done
    if [ $((blank % 4)) -eq 3 ]; then key=Right step=-1; else key=Left step=1; fi
    expected=("${cells[@]}")
    expected[$blank]=${cells[$((blank + step))]}
    expected[$((blank + step))]=16
    xdotool key $key
    wait_for_board "${expected[*]} "
    echo "${expected[*]} "
}

# The settings file, and a function that stores a record table in it: the names and counts of
# places 1 to 3, as $1 $2 $3 $4 $5 $6.
hive="$XDG_CONFIG_HOME/sdvigunki/registry.reg"
write_record_table() {
    mkdir -p "$(dirname "$hive")"
    {
        printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n'
        printf '"Pos1Name"="%s"\n"Pos1Xod"=dword:%08x\n' "$1" "$2"
        printf '"Pos2Name"="%s"\n"Pos2Xod"=dword:%08x\n' "$3" "$4"
        printf '"Pos3Name"="%s"\n"Pos3Xod"=dword:%08x\n' "$5" "$6"
    } >"$hive"
}

# Checks that the win picture, purple, shows where the grid was.
win_picture_shown() {
    local r g b
    screenshot "$window" "$work/win.png"
    IFS=, read -r r g b <<<"$(pixel "$work/win.png" 10 $((menu + 10)))"
    [ "$r" -gt "$g" ] && [ "$b" -gt "$g" ] ||
        { echo "no win picture: the top-left corner is $r,$g,$b"; return 1; }
}

# Checks that a menu of the program is open: a window of its own besides the main one.
menu_open() {
    [ "$(xdotool search --onlyvisible --pid "$game" 2>/dev/null | wc -l)" -ge 2 ] ||
        { echo "no menu opened"; return 1; }
}

# Clicks the middle of the control named $2 (a button, a menu title) in the program's window
# titled $1, found in the accessibility tree: a font or style that moves it moves the click.
click_on() {
    local at
    at=$("$here/locate.py" "$game" "$1" "$2") || fail "no \"$2\" in \"$1\" on screen"
    xdotool mousemove $at click 1
}

# Opens the first menu with a click on its title and waits until it is open.
open_first_menu() {
    local why
    click_on "Сдвигунки" "Игра"
    why=$(eventually menu_open) || fail "$why"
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
