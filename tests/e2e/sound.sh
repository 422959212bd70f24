#!/usr/bin/env bash
# Sound through the disk audio driver, which writes what the program plays to a file at the pace
# of a sound card: start-up plays nothing, a New game plays the move sound, and after F3 a New game
# is silent.
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/output.raw"

# The samples of the move sound; make_sounds writes the plain 44-byte header before them, in the
# output's format (16-bit mono at 44.1 kHz), so they reach the output unchanged.
shh=$(tail -c +45 "$start/sound/shh.wav" | od -An -v -tx1 | tr -d ' \n')

output_size() { stat -c %s "$SDL_DISKAUDIOFILE"; }
# Lets the output run on for a second.
run_on() {
    local until=$(($(output_size) + 88200))
    for _ in $(seq 100); do
        [ "$(output_size)" -ge "$until" ] && return 0
        sleep 0.1
    done
    fail "the sound output stalled"
}
# How often the whole move sound was played from byte $1 of the output on.
times_played() {
    tail -c +$(($1 + 1)) "$SDL_DISKAUDIOFILE" | od -An -v -tx1 | tr -d ' \n' |
        grep -o -F "$shh" | wc -l
}

start_game
run_on
[ "$(times_played 0)" -eq 0 ] || fail "start-up played the move sound"

mark=$(output_size)
xdotool key F2
run_on
[ "$(times_played "$mark")" -ge 1 ] || fail "a New game played no move sound"

xdotool key F3
mark=$(output_size)
xdotool key F2
run_on
[ "$(times_played "$mark")" -eq 0 ] || fail "a New game played the move sound with sound off"

end_game
echo "sound: all checks passed"
