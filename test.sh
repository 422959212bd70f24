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
install_missing_packages "${test_packages[@]}"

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

# Each reader of outside bytes fuzzed for a bounded number of runs (about a minute), from seeds
# made by a generator; a fixed seed makes a run on a fresh clone repeatable. The corpus grows in
# build-fuzz/corpus from run to run.
fuzz_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF \
    -DSDVIGUNKI_FUZZ=ON -DCMAKE_CXX_FLAGS="$fuzz_flags" >/dev/null
ninja -C build-fuzz fuzz_hive fuzz_picture fuzz_wave make_fuzz_seeds
QT_QPA_PLATFORM=offscreen build-fuzz/fuzz/make_fuzz_seeds build-fuzz/seeds
for target in hive picture wave; do
    mkdir -p build-fuzz/corpus/$target
    log=build-fuzz/fuzz_$target.log
    if ! ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy build-fuzz/fuzz/fuzz_$target \
        -seed=1 -runs="${FUZZ_RUNS:-100000}" -rss_limit_mb=512 -artifact_prefix=build-fuzz/ \
        build-fuzz/corpus/$target build-fuzz/seeds/$target >"$log" 2>&1; then
        tail -40 "$log"
        exit 1
    fi
    echo "fuzz_$target: $(grep '^Done' "$log")"
done
