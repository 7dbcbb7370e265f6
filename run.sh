#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Kennwerk with a simulated charger
# (zlt-sim) on a pseudo-terminal, so Connect (F4), Send (F7) and Receive (F6) work without hardware.
# Arguments are passed to the program (for example a profile file to open).
# KENNWERK_PORT=/dev/ttyUSB0 ./run.sh talks to a real charger instead (no simulator).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release

bin=build-release/bin
args=("$@")
if [ -z "${KENNWERK_PORT:-}" ]; then
    demo=$(mktemp -d)
    sim_pid=""
    cleanup() {
        [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
        rm -rf "$demo"
    }
    trap cleanup EXIT
    # A fresh login word for this demo only; it never leaves this folder.
    word=$(set +o pipefail; LC_ALL=C tr -dc 'a-z' </dev/urandom | head -c 7)
    (umask 077; printf '%s\n' "$word" >"$demo/login-word")
    unset word
    "$bin/zlt-sim" --link "$demo/zlt5" --login-word-file "$demo/login-word" --paced \
        --dump-profile "$demo/charger-profile.pfl" >"$demo/device" &
    sim_pid=$!
    for _ in $(seq 50); do [ -s "$demo/device" ] && break; sleep 0.1; done
    echo "Simulated ZLT5 charger on $(cat "$demo/device")."
    args=(--port "$demo/zlt5" --login-word-file "$demo/login-word" "${args[@]}")
else
    args=(--port "$KENNWERK_PORT" "${args[@]}")
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop found: starting Kennwerk on a virtual display (Xvfb)."
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/kennwerk" "${args[@]}"
else
    "$bin/kennwerk" "${args[@]}"
fi
