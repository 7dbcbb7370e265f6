#!/usr/bin/env bash
# Saves a picture of the main window with the built-in default profile to docs/main-window.png
# (or the file given). SCALE=2 renders it as on a 192 dpi screen.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target kennwerk-screenshot
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${SCALE:-1}" build-release/bin/kennwerk-screenshot "$out" ${MODE:-}
echo "saved $out"
