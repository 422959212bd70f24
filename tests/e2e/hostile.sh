#!/usr/bin/env bash
# Files from outside that would hang the game or take its memory: a pipe or a device in place of
# a tile or of the move sound, a tiny wave at 1 Hz, which converted for the output would take
# gigabytes, and waves without their RIFF header, which SDL reads as well: one whose data claims
# 4 GB, which SDL would allocate, and 1 MB of 255 channels of 24 bits, which it would decode to
# 356 MB. Each is reported at start-up and again at New game, the program stays usable, and the
# wave costs no memory to speak of.
source "$(dirname "$0")/common.sh"
start_xvfb
cd "$start"
cp -r skin "$work/skin.good"
cp sound/shh.wav "$work/shh.good"

# Prints the id of the failure report: a window with the game's title besides the main one.
report_window() {
    local id
    kill -0 "$game" 2>/dev/null || { echo "$fault: the program ended"; return 1; }
    for id in $(xdotool search --onlyvisible --name "^Сдвигунки\$" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$WIDTH" -ne 281 ] && { echo "$id"; return 0; }
    done
    echo "$fault: no failure was reported"
    return 1
}

# Checks that window $1 is gone.
closed() {
    ! xdotool search --onlyvisible --name "^Сдвигунки\$" | grep -qx "$1" ||
        { echo "$fault: the report stayed open"; return 1; }
}

# Waits for the failure report and answers it with Enter.
answer_report() {
    local report why
    report=$(eventually report_window) || fail "$report"
    focus_window "$report"
    xdotool key Return
    why=$(eventually closed "$report") || fail "$why"
}

# The peak memory of the program so far, in MB.
peak_memory() {
    echo $(($(awk '/^VmHWM/ { print $2 }' "/proc/$game/status") / 1024))
}

# A valid wave of 6000 8-bit samples at 1 Hz.
slow_wave() {
    printf 'RIFF\x94\x17\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00'
    printf '\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x08\x00data\x70\x17\x00\x00'
    head -c 6000 /dev/zero | tr '\0' '\200'
}

# Waves that begin with "WAVE", without the RIFF header: 200 bytes of 16-bit mono whose data chunk
# claims 4 GB, and 1 MB of 255 channels of 24 bits in blocks of 3 bytes.
claiming_wave() {
    printf 'WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00'
    printf '\x02\x00\x10\x00data\xff\xff\xff\xff'
    head -c 200 /dev/zero
}
channels_wave() {
    printf 'WAVEfmt \x10\x00\x00\x00\x01\x00\xff\x00\x44\xac\x00\x00\xcc\x04\x02\x00'
    printf '\x03\x00\x18\x00data\x00\x00\x10\x00'
    head -c 1048576 /dev/zero
}

for fault in "tile pipe" "tile device" "sound pipe" "sound device" "1 Hz wave" \
    "wave without RIFF claiming 4 GB" "wave without RIFF of 255 channels"; do
    rm -rf skin sound/shh.wav
    cp -r "$work/skin.good" skin
    cp "$work/shh.good" sound/shh.wav
    case $fault in
    "tile pipe") rm skin/5.bmp && mkfifo skin/5.bmp ;;
    "tile device") ln -sf /dev/zero skin/5.bmp ;;
    "sound pipe") rm sound/shh.wav && mkfifo sound/shh.wav ;;
    "sound device") ln -sf /dev/zero sound/shh.wav ;;
    "1 Hz wave") slow_wave >sound/shh.wav ;;
    "wave without RIFF claiming 4 GB") claiming_wave >sound/shh.wav ;;
    "wave without RIFF of 255 channels") channels_wave >sound/shh.wav ;;
    esac

    "$program" &
    game=$!
    answer_report
    take_window
    xdotool key F2
    answer_report
    memory=$(peak_memory)
    [ "$memory" -lt 200 ] || fail "$fault: the program took $memory MB"
    echo "$fault: refused, peak memory $memory MB"
    end_game
done
echo "hostile: all checks passed"
