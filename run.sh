#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts Kennwerk.
# Arguments are passed to the program (for example a profile file to open).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-release

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No desktop found: starting Kennwerk on a virtual display (Xvfb)."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" build-release/bin/kennwerk "$@"
fi
exec build-release/bin/kennwerk "$@"
