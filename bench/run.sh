#!/usr/bin/env bash
# Builds in Release (build-release/), makes the large test pictures with the project's own
# generators, runs the in-process benchmarks and the whole-process measures (start-up on Xvfb,
# peak memory of a scripted session, skin cutting beside ImageMagick, a phone photo's cutting in
# time and peak memory beside ImageMagick) and prints one table of medians against the goals. Usage: bench/run.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source tools/packages.sh
install_missing_packages libbenchmark-dev time
source tools/xvfb.sh
repetitions=${1:-5}

build="$root/build-release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDVIGUNKI_BENCH=ON >/dev/null
ninja -C "$build" sdvigunki data sdvigunki_bench startup_probe startup_floor startup_floor_text \
    startup_floor_sound make_skin make_photo hive_memory solve_positions make_positions

pictures="$build/bench-pictures"
if [ ! -f "$pictures/phone.jpg" ]; then
    echo "Making the large test pictures"
    mkdir -p "$pictures"
    QT_QPA_PLATFORM=offscreen "$build/tools/make_skin" "$pictures/large" 1000
    "$build/tools/make_photo" "$pictures/photo.bmp" 6000 4000
    "$build/tools/make_photo" "$pictures/phone.jpg" 8000 6000 # a 48 MP phone photo
fi
if [ ! -f "$pictures/largest.jpg" ]; then
    # Whose decoder would hold 403 MB of coefficients beside the 512 MB picture.
    "$build/tools/make_photo" "$pictures/progressive.jpg" 11585 11585 progressive
    # About the largest picture the skin maker takes: 445 MB decoded.
    "$build/tools/make_photo" "$pictures/largest.jpg" 10800 10800
fi
# A 1 GB wave, 101 minutes of 16-bit stereo at 44.1 kHz, as a sparse file.
python3 - "$pictures/long.wav" <<'EOF2'
import struct, sys
size = 1 << 30
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + b"data" +
            struct.pack("<I", size))
    f.truncate(44 + size)
EOF2
# 1 MB of 255 channels of 24 bits at 44.1 kHz in blocks of 1 byte, which SDL would decode to 1 GB.
python3 - "$pictures/channels.wav" <<'EOF2'
import struct, sys
size = 1 << 20
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + size) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 255, 44100, 44100, 1, 24) + b"data" +
            struct.pack("<I", size) + bytes(size))
EOF2
# Waves without the RIFF header, beginning with "WAVE", which SDL reads too: 200 bytes whose data
# chunk claims 4 GB, which SDL would allocate, and 1 MB of 255 channels of 24 bits in blocks of 3
# bytes, which it would decode to 356 MB.
python3 - "$pictures/no-riff.wav" "$pictures/no-riff-channels.wav" <<'EOF2'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 44100, 88200, 2, 16) + b"data" +
            struct.pack("<I", 0xffffffff) + bytes(200))
size = 1 << 20
with open(sys.argv[2], "wb") as f:
    f.write(b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 255, 44100, 132300, 3, 24) + b"data" +
            struct.pack("<I", size) + bytes(size))
EOF2
# A skin of sixteen tiles of 5792 x 5792, each just within the 128 MB a tile may take (2 GB in
# all), black, as sparse files.
if [ ! -f "$pictures/largest-tiles/16.bmp" ]; then
    python3 - "$pictures/largest-tiles" <<'EOF2'
import os, struct, sys
side = 5792
size = side * 3 * side
os.makedirs(sys.argv[1], exist_ok=True)
for n in range(1, 17):
    with open(f"{sys.argv[1]}/{n}.bmp", "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + size, 0, 0, 54) +
                struct.pack("<IiiHHIIiiII", 40, side, side, 1, 24, 0, size, 2835, 2835, 0, 0))
        f.truncate(54 + size)
EOF2
fi
# Side data and depth: a 400 x 300 JPEG carrying 1,500 comments of 64 KB (98 MB); a 7400 x 7400
# PNG of 16-bit samples (438 MB decoded, counted as 219 MB before); a 5792 x 5792 bitmap of 32 bits with alpha, as a
# sparse file, beside the 24-bit tile above.
if [ ! -f "$pictures/alpha-tile.bmp" ]; then
    "$build/tools/make_photo" "$pictures/small.jpg" 400 300
    python3 - "$pictures" <<'EOF2'
import os, struct, sys, zlib
folder = sys.argv[1]
jpeg = open(f"{folder}/small.jpg", "rb").read()
comment = b"\xff\xfe" + struct.pack(">H", 65535) + b"c" * 65533
open(f"{folder}/comments.jpg", "wb").write(jpeg[:2] + comment * 1500 + jpeg[2:])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 7400
row = b"\0" + bytes(range(256)) * (side * 6 // 256) + bytes(side * 6 % 256)
packer = zlib.compressobj(1)
data = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
with open(f"{folder}/deep.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 16, 2, 0, 0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))
side = 5792
size = side * 4 * side
with open(f"{folder}/alpha-tile.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 14 + 108 + size, 0, 0, 14 + 108) +
            struct.pack("<IiiHHIIiiII", 108, side, side, 1, 32, 3, size, 2835, 2835, 0, 0) +
            struct.pack("<IIIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x73524742) + bytes(48))
    f.truncate(14 + 108 + size)
EOF2
fi
export BENCH_COMMENTS="$pictures/comments.jpg" BENCH_DEEP="$pictures/deep.png" \
    BENCH_TILE="$pictures/largest-tiles/1.bmp" BENCH_ALPHA_TILE="$pictures/alpha-tile.bmp"
export BENCH_PROGRESSIVE="$pictures/progressive.jpg" BENCH_LARGEST="$pictures/largest.jpg" \
    BENCH_LONG_SOUND="$pictures/long.wav" BENCH_CHANNELS_SOUND="$pictures/channels.wav" \
    BENCH_NO_RIFF_SOUND="$pictures/no-riff.wav" \
    BENCH_NO_RIFF_CHANNELS_SOUND="$pictures/no-riff-channels.wav"

work=$(mktemp -d)
trap 'kill ${XVFB_PID:-} 2>/dev/null; rm -rf "$work"' EXIT
results="$work/results"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "In-process benchmarks ($repetitions repetitions each)"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy BENCH_DATA="$build/data" \
    BENCH_LARGE_SKIN="$pictures/large/" BENCH_PHOTO="$pictures/photo.bmp" \
    BENCH_JPEG="$pictures/phone.jpg" "$build/bench/sdvigunki_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_out="$work/bench.json" \
    --benchmark_out_format=json
python3 - "$work/bench.json" >>"$results" <<'EOF'
import json, sys
# The medians; a single repetition has no aggregates, only its own run.
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median" or b["run_type"] == "iteration":
        times[b["run_name"]] = b["real_time"]
for name, time in times.items():
    print(name, time)
EOF

# Shortest solutions: the published lengths of Korf's 100 random positions (bench/korf100.txt, in
# his notation: the blank as 0 and home in the top left corner, which turned half a turn, tile k
# standing for 16 - k, is this game's with as many moves), hints on 1,000 new games of the game's
# own shuffle and on 100 random positions (each search once), and the tables' resident memory:
# the tool's peak with them loaded less its peak refusing a missing file.
echo "Shortest solutions: Korf's 100 positions, 1,000 new games, 100 random positions"
tables="$build/data/solver/patterns.bin"
awk '{ line = ""; for (c = 1; c <= 16; ++c) line = line (c > 1 ? " " : "") (16 - $(17 - c))
       print line }' bench/korf100.txt >"$work/korf.txt"
"$build/bench/solve_positions" "$tables" <"$work/korf.txt" >"$work/korf.out"
paste -d ' ' <(awk '{ print $17 }' bench/korf100.txt) "$work/korf.out" |
    awk '$1 == $2 { n++ } END { print "solver/KorfLengths", n + 0 }' >>"$results"
awk '{ print $3 }' "$work/korf.out" | median | sed 's|^|solver/Korf/median |' >>"$results"
awk '{ print $3 }' "$work/korf.out" | sort -n | tail -1 | sed 's|^|solver/Korf/slowest |' >>"$results"
for kind in "shuffled 1000" "random 100"; do
    read -r what count <<<"$kind"
    "$build/bench/make_positions" "$what" "$count" >"$work/$what.txt"
    "$build/bench/solve_positions" "$tables" <"$work/$what.txt" >"$work/$what.out"
    awk '{ print $3 }' "$work/$what.out" | median | sed "s|^|solver/$what/median |" >>"$results"
    awk '{ print $3 }' "$work/$what.out" | sort -n | tail -1 |
        sed "s|^|solver/$what/slowest |" >>"$results"
    awk '{ print $1 }' "$work/$what.out" | median | sed "s|^|solver/$what/length |" >>"$results"
done
/usr/bin/time -f %M -o "$work/time.txt" "$build/bench/solve_positions" "$tables" </dev/null
loaded=$(cat "$work/time.txt")
/usr/bin/time -f %M -o "$work/time.txt" "$build/bench/solve_positions" "$work/none" </dev/null \
    2>/dev/null || true
echo "$loaded $(tail -1 "$work/time.txt")" |
    awk '{ print "solver/TablesMemory", ($1 - $2) / 1024 }' >>"$results"

# A start folder with the given skin folder, the built sounds and a settings folder of its own.
make_start() {
    rm -rf "$work/start" "$work/config"
    mkdir -p "$work/start"
    cp -r --sparse=always "$1" "$work/start/skin"
    cp -r "$build/data/sound" "$work/start/sound"
    export XDG_CONFIG_HOME="$work/config"
}

start_xvfb
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "Start-up on Xvfb: process start to the window painted with its tiles, then peak memory once"
echo "idle; the program and the floors (a bare Qt window with sixteen bitmap labels; the same with"
echo "a menu bar and a status line; and with the sound's start-up too) in turn"
make_start "$build/data/skin"
# On a session bus of their own, as on a desktop: without one each Qt program starts a bus of
# its own on the way, which would be most of what is measured.
(cd "$work/start" && dbus-run-session -- "$build/bench/startup_probe" $((2 * repetitions + 1)) \
    "$build/sdvigunki" "$build/bench/startup_floor" "$build/bench/startup_floor_text" \
    "$build/bench/startup_floor_sound") | tee "$work/probe.txt"
# process/StartUp, process/StartUpFloor, process/StartUpFloorText, ... and the same for memory.
awk '/^median_/ { n = split($2, path, "/"); who = path[n]
                  sub(/^sdvigunki$/, "", who); sub(/^startup_floor/, "Floor", who)
                  sub(/_text$/, "Text", who); sub(/_sound$/, "Sound", who)
                  what = $1 == "median_ms" ? "StartUp" : "StartUpMemory"
                  print "process/" what who, $3 }' "$work/probe.txt" >>"$results"

# Settings files made by bench/make_hives.py, in the settings folder of a fresh start folder.
put_hive() {
    make_start "$build/data/skin"
    mkdir -p "$work/config/sdvigunki"
    python3 bench/make_hives.py "$1" "$work/config/sdvigunki/registry.reg" "$work/start"
}

echo "Start-up with a valid settings file of 10 MB: the game's key and other programs' values"
put_hive game10mb
(cd "$work/start" && dbus-run-session -- "$build/bench/startup_probe" $((2 * repetitions + 1)) \
    "$build/sdvigunki") | tee "$work/probe.txt"
echo "process/StartUp/10MB $(awk '/^median_ms/ { print $3 }' "$work/probe.txt")" >>"$results"

echo "Start-up with a settings file of 10 MB without the game's values (as Очистить реестр leaves"
echo "a large file), each run on a fresh copy"
put_hive other10mb
cp "$work/config/sdvigunki/registry.reg" "$work/other10mb.reg"
# One session bus for all runs, as for the other start-ups; the file is put back before each run,
# and is on the disk already, as a player's file is: a save's flush would otherwise wait for it.
(cd "$work/start" && dbus-run-session -- bash -c '
    for _ in $(seq "$1"); do
        cp "$2" "$3" && sync "$3"
        "$4" 1 "$5" | awk "/^median_ms/ { print \$3 }"
    done' - "$repetitions" "$work/other10mb.reg" "$work/config/sdvigunki/registry.reg" \
    "$build/bench/startup_probe" "$build/sdvigunki") |
    median | sed 's|^|process/StartUp/10MBWithoutGame |' >>"$results"

echo "Peak memory of the settings store at start-up and after one save, over settings files at"
echo "and past the limits (16 MB, 200,000 keys and values)"
for hive in deep1mb deep flat16mb short16mb; do
    put_hive "$hive"
    echo "$hive: $(stat -c %s "$work/config/sdvigunki/registry.reg") bytes"
    (cd "$work/start" && "$build/bench/hive_memory" "$work/start") | tee "$work/hive.txt"
    awk -v hive="$hive" '/^peak_mb/ { print "process/HiveMemory/" hive "/" $2, $3 }' \
        "$work/hive.txt" >>"$results"
done

# Peak resident memory of a session: start, two new games with moves, F10.
session_memory() {
    make_start "$1"
    (cd "$work/start" && /usr/bin/time -v -o "$work/time.txt" "$build/sdvigunki" >/dev/null) &
    local session=$!
    local window
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    sleep 0.5
    xdotool key F2
    sleep 0.5
    xdotool key --delay 100 Left Up Right Down Down Left Up Right
    xdotool key F2
    sleep 0.5
    xdotool key --delay 100 Left Up Right Down
    sleep 0.5
    xdotool key F10
    wait "$session"
    awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$work/time.txt"
}
echo "Peak memory of a scripted session"
for skin in default large largest-tiles; do
    folder="$build/data/skin"
    [ "$skin" != default ] && folder="$pictures/$skin"
    for _ in $(seq "$repetitions"); do session_memory "$folder"; done | median |
        sed "s|^|process/PeakMemory/$skin |" >>"$results"
done

# Peak resident memory of a session that chooses the skin folder $1 with F4, then ends.
skin_folder_memory() {
    make_start "$build/data/skin"
    (cd "$work/start" && /usr/bin/time -v -o "$work/time.txt" "$build/sdvigunki" >/dev/null) &
    local session=$!
    local window dialog
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    xdotool key F4
    dialog=$(wait_for_window "Путь расположения шкуры")
    focus_window "$dialog"
    xdotool key ctrl+a
    xdotool type "$1"
    xdotool key Return
    wait_until_gone "Путь расположения шкуры"
    focus_window "$window"
    sleep 0.5
    xdotool key F10
    wait "$session"
    awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$work/time.txt"
}
echo "Peak memory of a session choosing the skin of sixteen largest tiles with F4"
for _ in $(seq "$repetitions"); do skin_folder_memory "$pictures/largest-tiles/"; done | median |
    sed 's|^|process/SkinFolderMemory |' >>"$results"

# From F10, pressed while a new game's sound plays, until the process has ended.
quit_time() {
    make_start "$build/data/skin"
    (cd "$work/start" && exec "$build/sdvigunki" >/dev/null) &
    local session=$! window start
    window=$(wait_for_window "Сдвигунки")
    focus_window "$window"
    xdotool key F2
    start=$(date +%s%N)
    xdotool key F10
    wait "$session"
    echo $((($(date +%s%N) - start) / 1000)) | awk '{ print $1 / 1000 }'
}
echo "Quitting: F10 to the process ended"
for _ in $(seq "$repetitions"); do quit_time; done | median | sed 's|^|process/Quit |' >>"$results"

# The same sixteen squares as the skin creation window cuts from a 6000 x 4000 picture: a
# 4000 x 4000 square starting at x = 999, in 1000 x 1000 tiles, written as 24-bit BMP.
echo "ImageMagick cutting the same picture"
for _ in $(seq "$repetitions"); do
    rm -rf "$work/magick" && mkdir "$work/magick"
    start=$(date +%s%N)
    convert "$pictures/photo.bmp" -crop 4000x4000+999+0 +repage -crop 1000x1000 +repage \
        -type TrueColor "BMP3:$work/magick/%d.bmp"
    echo $((($(date +%s%N) - start) / 1000)) | awk '{ print $1 / 1000 }'
done | median | sed 's|^|process/ImageMagickCut |' >>"$results"

# The phone photo: a 6000 x 6000 square from x = 999 in 1500 x 1500 tiles. Peak memory of a whole
# process that reads and cuts it once (the benchmark program, its window and all), and of
# ImageMagick doing the same.
echo "Cutting a phone photo: peak memory, beside ImageMagick"
for _ in $(seq "$repetitions"); do
    QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy BENCH_DATA="$build/data" \
        BENCH_JPEG="$pictures/phone.jpg" /usr/bin/time -v -o "$work/time.txt" \
        "$build/bench/sdvigunki_bench" --benchmark_filter='^CutSkin/jpeg' \
        --benchmark_min_time=0 >/dev/null
    awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$work/time.txt"
done | median | sed 's|^|process/PhoneMemory |' >>"$results"
for _ in $(seq "$repetitions"); do
    rm -rf "$work/magick" && mkdir "$work/magick"
    /usr/bin/time -f "%e %M" -o "$work/time.txt" convert "$pictures/phone.jpg" \
        -crop 6000x6000+999+0 +repage -crop 1500x1500 +repage -type TrueColor \
        "BMP3:$work/magick/%d.bmp"
    cat "$work/time.txt"
done >"$work/magick.txt"
# Peak memory of a process that cuts (or refuses) the progressive JPEG, of one that cuts the
# largest picture taken, and of one that refuses the 1 GB wave.
process_memory() {
    for _ in $(seq "$repetitions"); do
        QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy BENCH_DATA="$build/data" \
            /usr/bin/time -v -o "$work/time.txt" "$build/bench/sdvigunki_bench" \
            --benchmark_filter="$1" --benchmark_min_time=0 >/dev/null
        awk -F': ' '/Maximum resident set size/ { print $2 / 1024 }' "$work/time.txt"
    done | median | sed "s|^|process/$2 |" >>"$results"
}
echo "Peak memory: a progressive 11585 x 11585 JPEG, the largest picture taken, a 1 GB wave"
process_memory '^CutSkin/progressive' ProgressiveMemory
process_memory '^CutSkin/largest' LargestMemory
process_memory '^RefuseSound/1GB' LongSoundMemory
echo "Peak memory: a wave of 255 channels in blocks of 1 byte, two largest pictures in a row"
process_memory '^RefuseSound/255' ChannelsSoundMemory
echo "Peak memory: waves without the RIFF header, one claiming 4 GB, one of 255 channels"
process_memory '^RefuseSound/no RIFF, 4' NoRiffSoundMemory
process_memory '^RefuseSound/no RIFF, 255' NoRiffChannelsSoundMemory
process_memory '^SkinMaker/largest twice' TwoPicturesMemory
echo "Peak memory: side data, a 16-bit picture beside an 8-bit one, tiles of 24 and 32 bits"
process_memory '^SkinMaker/comments' CommentsMemory
process_memory '^SkinMaker/16-bit beside 8-bit' DeepMemory
process_memory '^Tile/24-bit' TileMemory
process_memory '^Tile/32-bit with alpha' AlphaTileMemory
awk '{ print $1 * 1000 }' "$work/magick.txt" | median |
    sed 's|^|process/ImageMagickPhoneCut |' >>"$results"
awk '{ print $2 / 1024 }' "$work/magick.txt" | median |
    sed 's|^|process/ImageMagickPhoneMemory |' >>"$results"

python3 - "$results" <<'EOF'
import sys
r = {}
for line in open(sys.argv[1]):
    name, value = line.rsplit(" ", 1)
    r[name] = float(value)
magick = r["process/ImageMagickCut"]
rows = [
    ("Start-up to window painted (Xvfb, process)", "< 150 ms", r["process/StartUp"], "ms", 150),
    ("Start-up, 10 MB settings file (Xvfb)", "< 1000 ms", r["process/StartUp/10MB"], "ms",
     1000),
    ("Start-up, 10 MB without the game's values", "< 1000 ms",
     r["process/StartUp/10MBWithoutGame"], "ms", 1000),
    ("Start-up of the floor (bare Qt window)", "-", r["process/StartUpFloor"], "ms", None),
    # The goals are judged against the fair floor, the window with the game's menu, status line
    # and sound; the bare window and the one with text are shown beside it.
    ("Start-up / floor", "-", r["process/StartUp"] / r["process/StartUpFloor"], "x", None),
    ("Start-up / floor with menu and status text", "-",
     r["process/StartUp"] / r["process/StartUpFloorText"], "x", None),
    ("Start-up / floor with text and sound", "<= 1.1",
     r["process/StartUp"] / r["process/StartUpFloorSound"], "x", 1.1),
    ("Peak memory at start-up", "-", r["process/StartUpMemory"], "MB", None),
    ("Peak memory of the floor", "-", r["process/StartUpMemoryFloor"], "MB", None),
    ("Peak memory at start-up / floor", "-",
     r["process/StartUpMemory"] / r["process/StartUpMemoryFloor"], "x", None),
    ("Peak memory / floor with text", "-",
     r["process/StartUpMemory"] / r["process/StartUpMemoryFloorText"], "x", None),
    ("Peak memory / floor with text and sound", "<= 1.1",
     r["process/StartUpMemory"] / r["process/StartUpMemoryFloorSound"], "x", 1.1),
    ("Start-up, in process (offscreen)", "-", r["StartUp/default"], "ms", None),
    ("New game, default skin", "< 5 ms", r["NewGame/default"], "ms", 5),
    ("New game, 1000 x 1000 skin", "< 100 ms", r["NewGame/large"], "ms", 100),
    ("One move, default skin", "< 2 ms", r["Move/default"], "ms", 2),
    ("One move, 1000 x 1000 skin", "< 16 ms", r["Move/large"], "ms", 16),
    ("One slide frame, default skin", "< 2 ms", r["SlideFrame/default"], "ms", 2),
    ("One slide frame, 1000 x 1000 skin", "< 2 ms", r["SlideFrame/large"], "ms", 2),
    ("A move with its slide, to the next key", "< 2 ms", r["MoveWithSlide/default/manual_time"], "ms", 2),
    ("The same, 1000 x 1000 skin", "< 2 ms", r["MoveWithSlide/large/manual_time"], "ms", 2),
    # Missing when the board did not end as the keys predict: the run fails there.
    ("30 presses at 30 a second: longest press", "< 33 ms, none lost",
     r["Burst/30 presses/iterations:5/manual_time"], "ms", 33),
    ("Cut 6000 x 4000 picture (read + cut)", "<= 0.5 x ImageMagick",
     r["CutSkin/read+cut"], "ms", magick / 2),
    ("Cut, OK only (picture already read)", "-", r["CutSkin/cut"], "ms", None),
    ("ImageMagick convert, same tiles", "-", magick, "ms", None),
    ("Cut 8000 x 6000 JPEG (read + cut)", "-", r["CutSkin/jpeg read+cut"], "ms", None),
    ("ImageMagick convert, same JPEG tiles", "-", r["process/ImageMagickPhoneCut"], "ms", None),
    ("Peak memory, cutting the JPEG", "< 512 MB", r["process/PhoneMemory"], "MB", 512),
    ("Peak memory, ImageMagick, same", "-", r["process/ImageMagickPhoneMemory"], "MB", None),
    ("11585^2 progressive JPEG: to its refusal", "-", r["CutSkin/progressive read+cut"], "ms",
     None),
    ("Peak memory, progressive JPEG", "< 600 MB", r["process/ProgressiveMemory"], "MB", 600),
    ("Cut 10800 x 10800 JPEG (largest taken)", "-", r["CutSkin/largest read+cut"], "ms", None),
    ("Peak memory, largest picture taken", "< 600 MB", r["process/LargestMemory"], "MB", 600),
    ("1 GB wave: to its refusal", "< 100 ms", r["RefuseSound/1GB"], "ms", 100),
    ("Peak memory, refusing the 1 GB wave", "< 50 MB", r["process/LongSoundMemory"], "MB", 50),
    ("255-channel wave: to its refusal", "-", r["RefuseSound/255 channels"], "ms", None),
    ("Peak memory, the 255-channel wave", "< 50 MB", r["process/ChannelsSoundMemory"], "MB",
     50),
    ("Wave without RIFF, 4 GB claimed: refused", "-", r["RefuseSound/no RIFF, 4 GB claimed"],
     "ms", None),
    ("Peak memory, that wave", "< 50 MB", r["process/NoRiffSoundMemory"], "MB", 50),
    ("Wave without RIFF, 255 channels: refused", "-", r["RefuseSound/no RIFF, 255 channels"],
     "ms", None),
    ("Peak memory, that wave", "< 50 MB", r["process/NoRiffChannelsSoundMemory"], "MB", 50),
    ("Skin maker: largest picture twice in a row", "-", r["SkinMaker/largest twice"], "ms",
     None),
    ("Peak memory, largest picture twice", "< 600 MB", r["process/TwoPicturesMemory"], "MB",
     600),
    ("Peak memory, JPEG with 98 MB of comments", "< 100 MB", r["process/CommentsMemory"], "MB",
     100),
    ("Peak memory, 16-bit PNG beside 8-bit JPEG", "< 600 MB", r["process/DeepMemory"], "MB",
     600),
    ("Peak memory, a 5792^2 tile of 24 bits", "-", r["process/TileMemory"], "MB", None),
    ("Peak memory, the same of 32 bits with alpha", "< 1.1 x 24 bits",
     r["process/AlphaTileMemory"], "MB", 1.1 * r["process/TileMemory"]),
    ("Peak memory, session, 16 largest tiles", "< 600 MB",
     r["process/PeakMemory/largest-tiles"], "MB", 600),
    ("Peak memory, F4 to 16 largest tiles", "< 600 MB", r["process/SkinFolderMemory"], "MB",
     600),
    ("Peak memory, session, default skin", "< 60 MB", r["process/PeakMemory/default"], "MB", 60),
    ("Peak memory, session, 1000 x 1000 skin", "-", r["process/PeakMemory/large"], "MB", None),
    ("Quit: F10 to the process ended (Xvfb)", "< 200 ms", r["process/Quit"], "ms", 200),
    ("Shortest solutions: Korf's 100, lengths right", "100 of 100", r["solver/KorfLengths"], "",
     None),
    ("Shortest solution, Korf's 100: median", "-", r["solver/Korf/median"], "ms", None),
    ("Shortest solution, Korf's 100: slowest", "-", r["solver/Korf/slowest"], "ms", None),
    ("Hint, 1,000 new games: median", "<= 5 ms", r["solver/shuffled/median"], "ms", 5),
    ("Hint, 1,000 new games: slowest", "<= 100 ms", r["solver/shuffled/slowest"], "ms", 100),
    ("Hint, 1,000 new games: median length", "-", r["solver/shuffled/length"], "", None),
    ("Hint, 100 random positions: median", "<= 50 ms", r["solver/random/median"], "ms", 50),
    ("Hint, 100 random positions: slowest", "<= 1000 ms", r["solver/random/slowest"], "ms",
     1000),
    ("Hint, 100 random positions: median length", "-", r["solver/random/length"], "", None),
    ("Resident memory of the solution tables", "<= 32 MB", r["solver/TablesMemory"], "MB", 32),
]
for hive, what in [("deep1mb", "1 MB, 960 keys 511 deep (refused)"),
                   ("deep", "390 keys 511 deep (at the limit)"),
                   ("flat16mb", "16 MB of flat keys (at the limit)"),
                   ("short16mb", "16 MB of short flat keys (refused)")]:
    for step in ("start", "save"):
        rows.append((f"Settings store, {what}, {step}", "< 200 MB",
                     r[f"process/HiveMemory/{hive}/{step}"], "MB", 200))
print()
print(f"{'Measure':44} {'Goal':22} {'Median':>12}  Result")
for name, goal, value, unit, limit in rows:
    result = "-" if limit is None else ("pass" if value < limit or
                                        (goal.startswith("<=") and value <= limit) else "FAIL")
    if name.startswith("Shortest solutions: Korf"):
        result = "pass" if value == 100 else "FAIL"
    if name.startswith("Cut 6000"):
        goal = f"<= {limit:.0f} ms (0.5 x IM)"
        result += f" ({value / magick:.2f} x IM)"
    print(f"{name:44} {goal:22} {value:9.2f} {unit:2}  {result}")
EOF
