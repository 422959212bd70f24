#!/usr/bin/env bash
# The game under a real window manager (openbox on Xvfb). Each window's title bar offers just what
# the design gives it (read from the actions the window manager allows); the main window can be
# neither maximised nor resized; modal windows open centred over the main window; Alt+F4 closes
# the rules, About, record and skin creation windows and leaves the game running. The boxes openbox
# really draws are counted on a screenshot, and the main window's X11 class is the desktop entry's.
[ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/common.sh"
WINDOW_MANAGER=openbox start_game

# The actions the window manager allows on window $1, e.g. " MOVE RESIZE CLOSE ", once it says.
allowed_now() {
    local actions
    actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep ' = ') ||
        { echo "the window manager allows window $1 no actions"; return 1; }
    echo " $(echo "${actions#*= }" | sed 's/_NET_WM_ACTION_//g; s/,//g') "
}
allowed() {
    eventually allowed_now "$1"
}

# check_boxes WINDOW CAPTION CLOSE: the window's Motif hints ask for no minimise or maximise box,
# and for a close box when CLOSE is "close", none when it is "-". Openbox takes only the hints'
# resize and move functions and keeps minimising and closing on every window (and maximising on
# one that may be resized), so they are asked of the hints alone.
check_boxes() {
    local actions hints flags functions decorations
    actions=$(allowed "$1") || fail "\"$2\": $actions"
    hints=$(xprop -id "$1" _MOTIF_WM_HINTS)
    IFS=', ' read -r flags functions decorations _ <<<"${hints#*= }"
    # Functions: 1 all but those listed, 8 minimise, 16 maximise, 32 close; decorations: 1 all
    # but those listed, 32 minimise box, 64 maximise box.
    ((flags & 1 && flags & 2 && !(functions & 25) && !(decorations & 97))) ||
        fail "\"$2\" asks for a minimise or maximise box: $hints"
    if [ "$3" = close ]; then
        ((functions & 32)) && [[ "$actions" == *" CLOSE "* ]] ||
            fail "\"$2\" has no close box:$actions($hints)"
    else
        ((!(functions & 32))) || fail "\"$2\" asks for a close box: $hints"
    fi
}

# check_drawn_boxes WINDOW CAPTION: the title bar shows the three boxes openbox 3.6 draws on
# every window it lets minimise, whatever the Motif hints ask: minimise, maximise (drawn, as
# openbox lays its title bar out, even where maximising is not allowed) and close. Openbox draws
# each box as a small window of the frame, mapped only when shown; on a screenshot of the
# screen each must show its glyph. Leaves the boxes, left to right, as "x y" of their centres in
# the array boxes.
check_drawn_boxes() {
    local frame client_y client_x client_w id x y w h
    eval "$(xdotool getwindowgeometry --shell "$1")"
    client_x=$X client_y=$Y client_w=$WIDTH
    frame=$(xwininfo -id "$1" -tree | awk '/Parent window id/ { print $4 }')
    boxes=()
    import -window root "$work/screen.png"
    for id in $(xwininfo -id "$frame" -tree | awk '/^ +0x/ { print $1 }'); do
        xwininfo -id "$id" | grep -q IsViewable || continue
        read -r x y w h <<<"$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $4 }
            /Absolute upper-left Y/ { y = $4 } /Width/ { w = $2 } /Height/ { h = $2 }
            END { print x, y, w, h }')"
        # The boxes are the squares of the title bar's right half.
        ((w == h && w >= 8 && y + h <= client_y && 2 * x > 2 * client_x + client_w)) || continue
        convert "$work/screen.png" -crop "${w}x$h+$x+$y" +repage "$work/box.png"
        (($(convert "$work/box.png" -format %k info:) > 1)) || fail "\"$2\": a box at $x,$y is blank"
        boxes+=("$((x + w / 2)) $((y + h / 2))")
    done
    IFS=$'\n' boxes=($(printf '%s\n' "${boxes[@]}" | sort -n))
    unset IFS
    [ ${#boxes[@]} -eq 3 ] || fail "\"$2\" shows ${#boxes[@]} title bar boxes, not 3"
}

# The outer rectangle of window $1 with its frame, as "left top width height".
frame() {
    local left right top bottom
    eval "$(xdotool getwindowgeometry --shell "$1")"
    IFS=', ' read -r left right top bottom <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')"
    echo "$((X - left)) $((Y - top)) $((WIDTH + left + right)) $((HEIGHT + top + bottom))"
}

# centred WINDOW: the window's frame is centred over the main window's, to 3 pixels.
centred() {
    local mx my mw mh dx dy dw dh
    read -r mx my mw mh <<<"$(frame "$window")"
    read -r dx dy dw dh <<<"$(frame "$1")"
    local off_x=$(((2 * dx + dw - 2 * mx - mw) / 2)) off_y=$(((2 * dy + dh - 2 * my - mh) / 2))
    [ "${off_x#-}" -le 3 ] && [ "${off_y#-}" -le 3 ] ||
        { echo "off by $off_x, $off_y"; return 1; }
}

# check_centred WINDOW CAPTION: the window comes to rest centred over the main window.
check_centred() {
    local why
    why=$(eventually centred "$1") || fail "\"$2\" is not centred over the main window ($why)"
}

# close_with_alt_f4 WINDOW CAPTION
close_with_alt_f4() {
    focus_window "$1"
    xdotool key alt+F4
    wait_until_gone "$2" || fail "Alt+F4 did not close \"$2\""
    kill -0 "$game" || fail "the program ended with \"$2\""
    focus_window "$window"
}

# The main window: close box only, a fixed size the window manager keeps. A double click on its
# title bar maximises a window that may be (openbox's default binding); the rules window opened
# after it shows the window manager has handled the click.
check_boxes "$window" "Сдвигунки" close
xprop -id "$window" WM_CLASS | grep -qxF 'WM_CLASS(STRING) = "sdvigunki", "io.github.sdvigunki.sdvigunki"' ||
    fail "the window's class is not the desktop entry's: $(xprop -id "$window" WM_CLASS)"
actions=$(allowed "$window") || fail "$actions"
[[ "$actions" != *" RESIZE "* && "$actions" != *" MAXIMIZE_"* ]] ||
    fail "the main window can be resized or maximised:$actions"
before=$(frame "$window")
read -r mx my mw _ <<<"$before"
# The maximise box drawn on the main window does nothing either.
check_drawn_boxes "$window" "Сдвигунки"
xdotool mousemove ${boxes[1]} click 1
xdotool mousemove $((mx + mw / 2)) $((my + 5)) click --repeat 2 --delay 80 1
focus_window "$window"
xdotool key F1
rules=$(wait_for_window "Правила игры") || fail "F1 opened no rules window"
[ "$(frame "$window")" = "$before" ] || fail "the main window changed from $before to $(frame "$window")"
xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED && fail "the main window was maximised"

check_boxes "$rules" "Правила игры" close
check_drawn_boxes "$rules" "Правила игры"
check_centred "$rules" "Правила игры"
close_with_alt_f4 "$rules" "Правила игры"

# About: the last menu's second item.
open_first_menu
xdotool key Right Right Down Return
about=$(wait_for_window "О программе") || fail "no About window opened"
check_boxes "$about" "О программе" close
check_centred "$about" "О программе"
close_with_alt_f4 "$about" "О программе"

xdotool key F5
records=$(wait_for_window "Таблица рекордов") || fail "F5 opened no record table"
check_boxes "$records" "Таблица рекордов" close
check_centred "$records" "Таблица рекордов"
close_with_alt_f4 "$records" "Таблица рекордов"

# The skin folder window has no title bar boxes at all; it closes by its "Отмена" button.
xdotool key F4
folder=$(wait_for_window "Путь расположения шкуры") || fail "F4 opened no skin folder window"
check_boxes "$folder" "Путь расположения шкуры" -
check_drawn_boxes "$folder" "Путь расположения шкуры"
check_centred "$folder" "Путь расположения шкуры"
focus_window "$folder"
click_on "Путь расположения шкуры" "Отмена"
wait_until_gone "Путь расположения шкуры" || fail "\"Отмена\" did not close the skin folder window"
focus_window "$window"

# The skin creation window: the second menu's third item. It is not modal.
open_first_menu
xdotool key Right Down Down Return
# Its caption is matched as a pattern, in which "?" stands for itself only when escaped.
creation=$(wait_for_window "Создать шкуру [?][?][?]") || fail "no skin creation window opened"
check_boxes "$creation" "Создать шкуру ???" close
close_with_alt_f4 "$creation" "Создать шкуру [?][?][?]"

end_game
echo "desktop: all checks passed"
