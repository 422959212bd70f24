#!/usr/bin/env bash
# The skin creation window: its file dialog speaks Russian, previews the selected picture, takes
# a typed path and leaves nothing on screen when it closes; OK then cuts the skin.
[ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/common.sh"
mkdir -p "$work/pictures"
convert -size 200x160 "xc:rgb(200,40,90)" -type TrueColor "BMP3:$work/pictures/photo.bmp"
start_game

# "Настройки", third item.
open_first_menu
xdotool key Right Down Down Return
creation=$(wait_for_window 'Создать шкуру \?\?\?')
check_title "$creation" "Создать шкуру ???"
focus_window "$creation"
click_on "Создать шкуру ???" "Открыть *.bmp файл"
dialog=$(wait_for_window "Открыть") || fail "no file dialog titled \"Открыть\""
check_title "$dialog" "Открыть"
focus_window "$dialog"
xdotool type --delay 20 "$work/pictures/photo.bmp"
xdotool key Return
wait_until_gone "Открыть" || fail "the file dialog stayed open"

# Only the main and the creation window stay on screen: no completion list is left behind.
only_game_windows() {
    [ "$(mapped_windows | xargs printf '%d\n' | sort)" = \
        "$(printf '%d\n' "$window" "$creation" | sort)" ] ||
        { echo "mapped after the dialog: $(mapped_windows | xargs)"; return 1; }
}
why=$(eventually only_game_windows) || fail "$why"

# The preview shows the picture; a click on OK cuts it into a new skin and closes the window.
preview_shows_picture() {
    local shot="$work/creation.png"
    screenshot "$creation" "$shot"
    [ "$(pixel "$shot" 5 5)" = "200,40,90" ] || { echo "the preview shows $(pixel "$shot" 5 5)"; return 1; }
}
why=$(eventually preview_shows_picture) || fail "$why"
click_on "Создать шкуру ???" "OK"
wait_until_gone 'Создать шкуру \?\?\?' || fail "OK left the creation window open"
skin="$start/skin/photo.bmpSkin"
for n in $(seq 16); do
    [ -s "$skin/$n.bmp" ] || fail "no tile $n in $skin"
done
end_game
echo "create_skin: all checks passed"
