#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest, then again built with the
# address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_missing_packages

cmake -S . -B build -G Ninja >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j2 "$@"

# Any undefined behaviour fails its test. Leaks are not looked for: Qt, fontconfig and SDL keep
# allocations for the life of the process on purpose, and those would be all the report said.
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j2 "$@"
