#!/usr/bin/env bash
# The arrows during a game through real key presses: after every way of using the menu bar an
# arrow moves the tile next to the blank, and a move that fails reports once, however its
# message box is closed. Also the titles of the main window, the message box, the record table
# and the skin folder window as a window manager reads them.
[ -n "${ACCESS_BUS:-}" ] || ACCESS_BUS=1 exec dbus-run-session -- "$0" "$@"
source "$(dirname "$0")/common.sh"
start_game
check_title "$window" "Сдвигунки"

# Waits until $1 windows are mapped: the main window and an open menu or message box.
count_is() {
    local count
    count=$(mapped_windows | wc -l)
    [ "$count" -eq "$1" ] || { echo "$count windows on screen, not $1"; return 1; }
}
wait_for_count() {
    local why
    why=$(eventually count_is "$1") || fail "$why"
}

# Checks that the board no longer reads $1.
board_changed_from() {
    [ "$(read_board)" != "$1" ] || { echo "no new game started"; return 1; }
}

xdotool key F2
why=$(eventually shuffled_board) || fail "F2: $why"

for use in "click Escape Escape" "alt alt" "alt Escape" "alt Down Return" "click click"; do
    before=$(read_board)
    for step in $use; do
        if [ "$step" = click ]; then
            opened=$(mapped_windows | wc -l)
            click_on "Сдвигунки" "Игра"
            wait_for_count $((3 - opened)) # a click opens the menu or closes it
        else
            xdotool key "$step"
        fi
    done
    wait_for_count 1
    if [ "$use" = "alt Down Return" ]; then # Новая игра
        why=$(eventually board_changed_from "$before") || fail "Alt, Down, Return: $why"
    fi
    move_a_tile "$(read_board)" >/dev/null || fail "no arrow moved a tile after $use"
done

# A move that fails: the tile next to the blank has lost its file. Each way of closing the box
# leaves exactly one box; once the file is back, the same arrow moves the tile.
for close in Return space mouse; do
    cells=($(read_board))
    for c in $(seq 0 15); do [ "${cells[$c]}" -eq 16 ] && blank=$c; done
    if [ $((blank % 4)) -eq 3 ]; then key=Right step=-1; else key=Left step=1; fi
    tile=${cells[$((blank + step))]}
    mv "$start/skin/$tile.bmp" "$work/kept.bmp"
    xdotool key $key
    wait_for_count 2
    box=$(xdotool search --onlyvisible --name '^Сдвигунки$' | grep -vx "$window" | head -n 1)
    check_title "$box" "Сдвигунки"
    focus_window "$box"
    if [ "$close" = mouse ]; then
        click_on "Сдвигунки" "OK"
    else
        xdotool key "$close"
    fi
    wait_for_count 1
    focus_window "$window"
    # The failed move changed nothing on screen either.
    wait_for_board "${cells[*]} "
    mv "$work/kept.bmp" "$start/skin/$tile.bmp"
    # Had the press been taken twice, a second box would hold the keys now and nothing move.
    expected=("${cells[@]}")
    expected[$blank]=$tile
    expected[$((blank + step))]=16
    xdotool key $key
    wait_for_board "${expected[*]} "
    wait_for_count 1
done

xdotool key F5
records=$(wait_for_window "Таблица рекордов")
check_title "$records" "Таблица рекордов"
xdotool key Escape
wait_until_gone "Таблица рекордов" || fail "Esc left the record table open"
focus_window "$window"
xdotool key F4
folder=$(wait_for_window "Путь расположения шкуры")
check_title "$folder" "Путь расположения шкуры"
close_window "$folder"
wait_until_gone "Путь расположения шкуры" || fail "the skin folder window stayed open"
end_game
echo "keys: all checks passed"
