#!/usr/bin/env bash
# A tile slides: a series of screenshots taken during one real key press shows the tile on its
# way, over the line between its two cells, and then in the blank's cell. A busy machine may
# take no shot while a tile glides, so further moves are tried until one is caught.
source "$(dirname "$0")/common.sh"
start_game

xdotool key F2
board=$(eventually shuffled_board) || fail "F2 did not shuffle: $board"

# The window's background, where the line between two cells runs.
line_colour=$(screenshot "$window" "$work/line.png" && pixel "$work/line.png" 70 $((menu + 35)))

caught=
for attempt in $(seq 20); do
    cells=($board)
    for c in $(seq 0 15); do [ "${cells[$c]}" -eq 16 ] && blank=$c; done
    # The tile right of the blank slides left, or when there is none the one left of it right.
    if [ $((blank % 4)) -eq 3 ]; then key=Right step=-1; else key=Left step=1; fi
    from=$((blank + step))
    tile=${cells[$from]}
    y=$((menu + $(cell_y $((blank + 1))) + 35))
    from_x=$(($(cell_x $((from + 1))) + 35))
    to_x=$(($(cell_x $((blank + 1))) + 35))
    line_x=$(((from_x + to_x) / 2)) # the line between the two cells
    final="$(colour 16) $line_colour $(colour "$tile")"
    coproc SHOTS { "$SHOTS" "$window" 200000 "$final" "$from_x,$y" "$line_x,$y" "$to_x,$y"; }
    read -r first <&"${SHOTS[0]}"
    [ "$first" = "$(colour "$tile") $line_colour $(colour 16)" ] || fail "before the move: $first"
    xdotool key $key
    series=$(cat <&"${SHOTS[0]}")
    wait $SHOTS_PID || fail "no screenshots"
    [ "$(echo "$series" | tail -n 1)" = "$final" ] || fail "the tile did not arrive: $series"
    # On its way the tile lies over the line between the cells.
    if echo "$series" | grep -q "^[^ ]* $(colour "$tile") "; then
        caught=$attempt
        break
    fi
    cells[$blank]=$tile
    cells[$from]=16
    board="${cells[*]} "
done
[ -n "$caught" ] || fail "no screenshot showed a tile between its cells"
echo "caught on move $caught: $(echo "$series" | tr '\n' '|')"

end_game
echo "slide: all checks passed"
