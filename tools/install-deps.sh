#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kennwerk need, when any is missing.
# With --fuzz also clang and its libFuzzer runtime, for fuzz/run.sh.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev qt6-serialport-dev qtkeychain-qt6-dev qt6-translations-l10n
    xvfb xauth fonts-dejavu-core poppler-utils
    qt6-svg-dev
    libqt6sql6-sqlite libqt6sql6-psql postgresql tzdata
    dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info groff-base
    git lintian appstream python3-debian procps
)
if [ "${1:-}" = --fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
