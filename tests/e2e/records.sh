#!/usr/bin/env bash
# Two copies of the game on one settings folder. The copy with the worse result finishes first
# and leaves its name window open; the other finishes and enters Bob; then the first enters Ann.
# Each result is placed in the table as it is when its name is given, so Bob's better record
# stays and Ann's worse one, no longer good enough, writes nothing (on a tie Ann takes the place).
source "$(dirname "$0")/common.sh"
write_record_table A 1 B 2 C 100000

# Prints the id of a visible window titled $1 other than $2, waiting up to 30 s for it.
other_window() {
    local id
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
            [ "$id" != "$2" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    fail "no second window \"$1\" appeared"
}

# Starts a new game in $window and prints the keys that solve it, once the shuffled board is
# on screen.
new_game_keys() {
    local board
    focus_window "$window"
    xdotool key F2
    board=$(eventually shuffled_board) || fail "F2 did not shuffle: $board"
    "$here/solve.py" $board
}

place3_is() {
    local expected
    expected=$(printf '"Pos3Name"="%s"\n"Pos3Xod"=dword:%08x' "$1" "$2")
    [ "$(grep '^"Pos3' "$hive")" = "$expected" ] || { echo "place 3 reads $(grep '^"Pos3' "$hive"), not $1/$2"; return 1; }
}

# Waits until place 3 of the stored table reads $1/$2.
wait_for_place3() {
    local why
    why=$(eventually place3_is "$@") || fail "$why"
}

start_game
first=$window first_game=$game
"$program" &
second_game=$!
second=$(other_window "Сдвигунки" "$first")
# Side by side: without a window manager both would sit in the middle, one over the other.
xdotool windowmove --sync "$first" 0 0

window=$first
first_keys=$(new_game_keys)
window=$second
second_keys=$(new_game_keys)
first_moves=$(echo $first_keys | wc -w)
second_moves=$(echo $second_keys | wc -w)
# Ann's copy is the one with more moves.
if [ "$first_moves" -ge "$second_moves" ]; then
    ann=$first bob=$second ann_keys=$first_keys bob_keys=$second_keys
    ann_moves=$first_moves bob_moves=$second_moves
else
    ann=$second bob=$first ann_keys=$second_keys bob_keys=$first_keys
    ann_moves=$second_moves bob_moves=$first_moves
fi
echo "Ann solves in $ann_moves moves, Bob in $bob_moves"

focus_window "$ann"
xdotool key --delay 15 $ann_keys
ann_name=$(wait_for_window "Введите имя")

focus_window "$bob"
xdotool key --delay 15 $bob_keys
bob_name=$(other_window "Введите имя" "$ann_name")
focus_window "$bob_name"
xdotool type --delay 20 "Bob"
xdotool key Return
wait_for_place3 Bob "$bob_moves"

focus_window "$ann_name"
xdotool type --delay 20 "Ann"
xdotool key Return
wait_until_gone "Введите имя" || fail "a name entry window stayed open"
# The record table window opens only once Ann's copy has finished its record.
focus_window "$ann"
xdotool key F5
table=$(wait_for_window "Таблица рекордов")
if [ "$ann_moves" -gt "$bob_moves" ]; then
    wait_for_place3 Bob "$bob_moves"
else
    wait_for_place3 Ann "$ann_moves"
fi
expected=$(printf '"Pos1Name"="A"\n"Pos1Xod"=dword:00000001\n"Pos2Name"="B"\n"Pos2Xod"=dword:00000002')
[ "$(grep '^"Pos[12]' "$hive")" = "$expected" ] || fail "places 1 and 2 changed: $(grep '^"Pos' "$hive")"
focus_window "$table"
xdotool key Escape
wait_until_gone "Таблица рекордов" || fail "the record table window stayed open"

window=$first game=$first_game
end_game
window=$second game=$second_game
end_game
echo "records: all checks passed"
