#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# KENNWERK_SANITIZE=1 ./test.sh builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

build=build
sanitize=OFF
if [ "${KENNWERK_SANITIZE:-0}" = 1 ]; then
    build=build-sanitize
    sanitize=ON
    export ASAN_OPTIONS=detect_leaks=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKENNWERK_SANITIZE="$sanitize" -DKENNWERK_WERROR=ON
cmake --build "$build"
cd "$build"
# Most tests wait on time-outs and on other processes (the simulated charger, the command line), not
# on the processor: twice as many at once as there are cores.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(( $(nproc) * 2 ))"
