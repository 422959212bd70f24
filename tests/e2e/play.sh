#!/usr/bin/env bash
# A whole game through real key presses: F2 scrambles the board, an arrow moves the tile next to
# the blank, and the game is solved, which shows the win picture in place of the grid.
source "$(dirname "$0")/common.sh"
start_game

xdotool key F2
sleep 0.3
board=$(read_board)
[ "$(echo $board | tr ' ' '\n' | sort -n | tr '\n' ' ')" = "$(seq -s ' ' 16) " ] ||
    fail "the new board is not the sixteen tiles: $board"
[ "$board" != "$(seq -s ' ' 16) " ] || fail "F2 left the board solved"

# Left slides the tile right of the blank into it, unless the blank is in the right-hand column.
cells=($board)
for c in $(seq 0 15); do [ "${cells[$c]}" -eq 16 ] && blank=$c; done
if [ $((blank % 4)) -eq 3 ]; then key=Right step=-1; else key=Left step=1; fi
xdotool key $key
sleep 0.2
expected=("${cells[@]}")
expected[$blank]=${cells[$((blank + step))]}
expected[$((blank + step))]=16
board=$(read_board)
[ "$board" = "${expected[*]} " ] || fail "$key made $board of ${cells[*]}"

keys=$("$here/solve.py" $board)
echo "solving in $(echo $keys | wc -w) moves"
xdotool key --delay 15 $keys
sleep 0.5

# The win picture is purple where the grid was.
shot="$work/win.png"
screenshot "$window" "$shot"
IFS=, read -r r g b <<<"$(pixel "$shot" 10 $((menu + 10)))"
[ "$r" -gt "$g" ] && [ "$b" -gt "$g" ] || fail "no win picture: the top-left corner is $r,$g,$b"

end_game
echo "play: all checks passed"
