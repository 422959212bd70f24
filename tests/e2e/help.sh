#!/usr/bin/env bash
# The rules window opens with F1 and the About window from the menu "Помощь". Each shows over the
# main window with all its text, stays open on Enter, Esc and F1, and closes through its close
# box. Pictures of both go to the screenshots folder beside the program (or $SCREENSHOTS).
[ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/common.sh"
shots=${SCREENSHOTS:-$(dirname "$program")/screenshots}
mkdir -p "$shots"
start_game
main_centre_x=$((X + WIDTH / 2))
main_centre_y=$((Y + HEIGHT / 2))

# Checks that window $1, pictured into $2, has been painted with its text.
shows_text() {
    screenshot "$1" "$2"
    [ "$(convert "$2" -format %k info:)" -gt 2 ] || { echo "no text shown"; return 1; }
}

# check_window CAPTION WIDTH HEIGHT PICTURE: the window of that caption is open and closes as it
# should; WIDTH and HEIGHT are its size in the layout, PICTURE the screenshot's file name.
check_window() {
    local caption=$1 width=$2 height=$3 shot="$shots/$4" dialog
    dialog=$(wait_for_window "$caption") || fail "no window \"$caption\" opened"
    focus_window "$dialog"
    why=$(eventually shows_text "$dialog" "$shot") || fail "\"$caption\": $why"

    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # The layout's height; the width may grow to fit the text in the font here.
    [ "$HEIGHT" -eq "$height" ] || fail "\"$caption\" is $HEIGHT pixels high, not $height"
    [ "$WIDTH" -ge "$width" ] || fail "\"$caption\" is $WIDTH pixels wide, less than $width"
    # Qt centres a dialog's frame over its parent; with no window manager it takes the frame to
    # be 10 by 40 pixels, so the window sits up to that much up and to the left of the centre.
    local dx=$((main_centre_x - X - WIDTH / 2)) dy=$((main_centre_y - Y - HEIGHT / 2))
    [ "$dx" -ge -1 ] && [ "$dx" -le 11 ] && [ "$dy" -ge -1 ] && [ "$dy" -le 41 ] ||
        fail "\"$caption\" is not centred over the main window (off by $dx, $dy)"

    # No text reaches the right or bottom edge, where it would be cut off.
    for strip in "6x$HEIGHT+$((WIDTH - 6))+0" "${WIDTH}x6+0+$((HEIGHT - 6))"; do
        [ "$(convert "$shot" -crop "$strip" -format %k info:)" -eq 1 ] ||
            fail "text of \"$caption\" runs into its edge ($strip)"
    done

    # F1 as well: while a window is open it opens no rules window. Nothing is there to wait
    # for, so the program gets a moment to do what it should not.
    xdotool key Return Escape F1
    sleep 0.5
    xdotool search --onlyvisible --name "^$caption\$" >/dev/null ||
        fail "\"$caption\" closed on Enter or Esc"
    local rules expected=0
    rules=$( (xdotool search --onlyvisible --name "^Правила игры\$" || true) | wc -l)
    [ "$caption" = "Правила игры" ] && expected=1
    [ "$rules" -eq "$expected" ] || fail "F1 opened a rules window over \"$caption\""

    close_window "$dialog"
    wait_until_gone "$caption" || fail "\"$caption\" did not close through its close box"
    kill -0 "$game" || fail "the program ended with \"$caption\""
    focus_window "$window"
}

xdotool key F1
check_window "Правила игры" 198 161 rules.png

# The About item has no shortcut: open the first menu with a click, go right to the last one,
# and take its second item.
open_first_menu
xdotool key Right Right Down Return
check_window "О программе" 167 109 about.png

end_game
echo "help: all checks passed; pictures in $shots"
