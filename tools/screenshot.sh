#!/usr/bin/env bash
# Saves pictures of the main window with the built-in default profile (docs/main-window.png) and of
# the charger info, options, about and help windows (docs/*.png). With an argument, only the main
# window, to that file. SCALE=2 renders as on a 192 dpi screen; MODE=1 or 2 shows Booster or CAN.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target kennwerk-screenshot
shoot() {
    mkdir -p "$(dirname "$1")"
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${SCALE:-1}" build-release/bin/kennwerk-screenshot "$@"
    echo "saved $1"
}
if [ $# -gt 0 ]; then
    shoot "$1" ${MODE:-}
    exit 0
fi
shoot docs/main-window.png ${MODE:-}
for dialog in charger-info:info options:options about:about help:help; do
    shoot "docs/${dialog%%:*}.png" "${dialog##*:}"
done
