#!/usr/bin/env bash
# Builds the program and runs the whole test suite (unit and end-to-end) through CTest.
#   ./test.sh          the suite, built as for playing (a few minutes on a warm tree)
#   ./test.sh --all    also the suite built with the address and undefined-behaviour sanitizers,
#                      then the fuzzing of the readers of outside bytes (what CI runs)
# Further arguments go to ctest, e.g. ./test.sh -R test_board.
set -euo pipefail
cd "$(dirname "$0")"
all=false
if [ "${1:-}" = "--all" ]; then
    all=true
    shift
fi
source tools/packages.sh
if $all; then
    install_missing_packages "${test_packages[@]}" "${fuzz_packages[@]}"
else
    install_missing_packages "${test_packages[@]}"
fi

cmake -S . -B build -G Ninja >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j2 "$@"

$all || exit 0

# Any undefined behaviour fails its test. Leaks are not looked for: Qt, fontconfig and SDL keep
# allocations for the life of the process on purpose, and those would be all the report said.
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 "$@"

# Each reader of outside bytes fuzzed for a bounded number of runs (seconds to a minute and a half
# each), from seeds made by a generator; a fixed seed, and Qt's hash seed fixed, make a run on a
# fresh clone repeatable. The corpus grows in build-fuzz/corpus from run to run.
#
# The limits come from the program's own, so that a run fails when the program does and never
# because of where the sanitizer's memory happens to stand:
# - One allocation over the largest the program makes on purpose fails the run (-malloc_limit_mb;
#   libFuzzer fails from the limit's whole megabyte on, hence one more): a picture is read as a
#   tile, decoded within 128 MB; a sound converts within 32 MB; the settings file is read up to
#   16 MB, 32 MB as text.
# - ASan keeps freed memory in a quarantine to catch its use after free, 256 MB by default; freed
#   pictures of up to 128 MB then stay resident, and the process's size would depend on how many
#   large inputs came last. 64 MB still holds the few megabytes one input frees.
# - The resident size may reach what 100,000 runs were measured to reach (hive 262-266 MB from an
#   empty corpus and 336 MB on a grown one, wave 116-161 MB in ten runs from clean clones, picture
#   215 MB), plus what one input may hold at once (a picture is decoded only when it fits 128 MB
#   together with the JPEG decoder's buffers or its copy turned upright; a few megabytes for the
#   others), plus the quarantine, with room to spare: memory that keeps growing still ends the run.
fuzz_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF \
    -DSDVIGUNKI_FUZZ=ON -DCMAKE_CXX_FLAGS="$fuzz_flags" >/dev/null
ninja -C build-fuzz fuzz_hive fuzz_picture fuzz_wave make_fuzz_seeds
QT_QPA_PLATFORM=offscreen build-fuzz/fuzz/make_fuzz_seeds build-fuzz/seeds
#           target   malloc MB  RSS MB
for limits in "hive    33         512" \
              "picture 129        1024" \
              "wave    33         512"; do
    read -r target malloc_mb rss_mb <<<"$limits"
    mkdir -p build-fuzz/corpus/$target
    log=build-fuzz/fuzz_$target.log
    if ! QT_HASH_SEED=0 ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64 SDL_AUDIODRIVER=dummy \
        build-fuzz/fuzz/fuzz_$target -seed=1 -runs="${FUZZ_RUNS:-100000}" \
        -malloc_limit_mb=$malloc_mb -rss_limit_mb=$rss_mb -artifact_prefix=build-fuzz/ \
        build-fuzz/corpus/$target build-fuzz/seeds/$target >"$log" 2>&1; then
        tail -40 "$log"
        exit 1
    fi
    echo "fuzz_$target: $(grep '^Done' "$log"), $(grep -o 'rss: [0-9]*Mb' "$log" | tail -1)"
done
