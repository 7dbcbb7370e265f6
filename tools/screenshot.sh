#!/usr/bin/env bash
# Saves pictures of the main window with the built-in default profile (docs/main-window.png), of the
# charger info, options, about, properties and help windows, and of the first page of the
# data sheet that kennwerk-cli writes for the simulated charger (docs/*.png). With an argument, only the main
# window, to that file. SCALE=2 renders as on a 192 dpi screen; MODE=1 or 2 shows Booster or CAN; UI=de the German interface.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release --target kennwerk-screenshot kennwerk-station-screenshot kennwerk-cli zlt-sim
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
for dialog in charger-info:info options:options about:about help:help profile-chart:chart; do
    shoot "docs/${dialog%%:*}.png" "${dialog##*:}"
done
for dialog in properties:properties; do
    shoot "docs/${dialog%%:*}.png" "${dialog##*:}"
done

# The station window with four ports, one unit failed, over in-process chargers.
mkdir -p docs
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="${SCALE:-1}" build-release/bin/kennwerk-station-screenshot docs/station.png
echo "saved docs/station.png"

# The first page of a sheet: the built-in profile, sent to the simulated charger's twin (a ZLT 513),
# its sheet written as a PDF and rendered at 60 dpi.
work=$(mktemp -d)
trap 'kill "$sim" 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'sheetxy\n' > "$work/word"
build-release/bin/zlt-sim --link "$work/tty" --login-word-file "$work/word" --type-digit 3 --serial-lsb 4711 \
    > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e "$work/tty" ] && break; sleep 0.1; done
build-release/bin/kennwerk-cli convert resources/default.ini -o "$work/Battery 48V.pfl"
build-release/bin/kennwerk-cli sheet "$work/Battery 48V.pfl" -o "$work/sheet.pdf" --port "$work/tty" \
    --login-word-file "$work/word" -q >/dev/null
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$work/sheet.pdf" docs/sheet
echo "saved docs/sheet.png"
