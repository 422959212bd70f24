#!/usr/bin/env bash
# On a screen smaller than the window (320 x 240) the main window and a modal window keep their
# top-left corner, title and menu bar on the screen, with or without a window manager; the
# failure box about a skin folder path of 4,000 characters fits on it whole.
source "$(dirname "$0")/common.sh"
start_xvfb 320x240
[ -z "${WINDOW_MANAGER:-}" ] || start_window_manager "$WINDOW_MANAGER"
long="$start/$(printf 'd%.0s' $(seq 4000))/"
mkdir -p "$(dirname "$hive")"
printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brelkon]\n"SkinPath"="%s"\n' "$long" >"$hive"
cd "$start"
"$program" &
game=$!

# on_screen WINDOW CAPTION: the window's frame (its title bar, under a window manager) begins on
# the screen, and so does the first line of what it shows, where the main window's menu bar is.
on_screen() {
    local left=0 right=0 top=0 bottom=0 extents
    eval "$(xdotool getwindowgeometry --shell "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -z "$extents" ] || IFS=', ' read -r left right top bottom <<<"$extents"
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] && [ $((Y + 20)) -le 240 ] ||
        { echo "\"$2\" lies at $X,$Y with a frame of $left,$top"; return 1; }
}
check_on_screen() {
    local id why
    id=$(wait_for_window "$2") || fail "no window \"$2\""
    why=$(eventually on_screen "$id" "$2") || fail "$why"
    echo "$id"
}

# within WINDOW CAPTION: the whole window, frame and all, lies on the screen.
within() {
    local left=0 right=0 top=0 bottom=0 extents
    eval "$(xdotool getwindowgeometry --shell "$1")"
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -z "$extents" ] || IFS=', ' read -r left right top bottom <<<"$extents"
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] && [ $((X + WIDTH + right)) -le 320 ] &&
        [ $((Y + HEIGHT + bottom)) -le 240 ] ||
        { echo "\"$2\" lies at $X,$Y, $WIDTH x $HEIGHT, with a frame of $left,$top"; return 1; }
}
# The failure box comes first, during start-up, with the main window's title.
box=$(wait_for_window "Сдвигунки") || fail "no failure box"
why=$(eventually within "$box" "the failure box") || fail "$why"
focus_window "$box"
xdotool key Return
closed() { ! xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || { echo "the box stays"; return 1; }; }
why=$(eventually closed) || fail "$why"

window=$(check_on_screen main "Сдвигунки")
focus_window "$window"
xdotool key F1
rules=$(check_on_screen modal "Правила игры")
close_window "$rules"
wait_until_gone "Правила игры" || fail "the rules window did not close"
end_game
echo "small_screen: all checks passed"
