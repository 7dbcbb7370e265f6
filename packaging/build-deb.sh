#!/usr/bin/env bash
# Builds the release package as a distribution would: a Release build with Debian's build flags
# (dpkg-buildflags with all hardening: fortify, stack protector, relro, bind-now, PIE), installed
# under /usr and packed by CPack, with SOURCE_DATE_EPOCH at the last commit's time; then lintian
# checks it, hardening hints included.
#
#   packaging/build-deb.sh [--out DIR] [CMAKE_OPTION...]
#       builds the working tree in build-pkg/ and leaves the package in DIR (build-pkg/deb/).
#   packaging/build-deb.sh --check-reproducible [--out DIR] [CMAKE_OPTION...]
#       builds the last commit twice, from two clones in other folders, the second at another time,
#       with another umask, time zone and locale, and fails unless both packages are the same bytes;
#       the package is left in DIR.
#
# CMake options name the maker, for example -DKENNWERK_COPYRIGHT_HOLDER="ACME GmbH"
# -DKENNWERK_PACKAGE_MAINTAINER="ACME packaging <deb@acme.example>". Nothing is downloaded.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
check=0
out=$src/build-pkg/deb
while [ $# -gt 0 ]; do
    case $1 in
    --check-reproducible) check=1 ;;
    --out) out=$(realpath -m "$2") && shift ;;
    -D*) break ;;
    *) echo "usage: $0 [--check-reproducible] [--out DIR] [-DOPTION=VALUE...]" >&2; exit 2 ;;
    esac
    shift
done
cmake_options=("$@")

for tool in cmake cpack ninja dpkg-buildflags dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done

# build SOURCE_DIR: configures afresh in SOURCE_DIR/build-pkg, builds, and packs the package into
# SOURCE_DIR/build-pkg/cpack/.
build() {
    local tree=$1 flags log=$1/build-pkg/build-deb.log
    # As dpkg-buildpackage does: the modes of the package's folders and of its ar members would
    # otherwise follow the caller's umask.
    umask 022
    # Run where the sources are: dpkg-buildflags maps that folder to "." in file names the compiler
    # writes (-ffile-prefix-map), and the build folder lies inside it, so no build's own path is left
    # in the programs.
    flags=$(cd "$tree" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
    mkdir -p "$tree/build-pkg"
    (
        eval "$flags"
        # CMake has no CPPFLAGS (_FORTIFY_SOURCE is there); Debian's -O2 stands instead of -O3.
        cmake --fresh -S "$tree" -B "$tree/build-pkg" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
            -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "${cmake_options[@]}" >"$log" 2>&1
    ) || { tail -20 "$log" >&2; return 1; }
    cmake --build "$tree/build-pkg" >>"$log" 2>&1 || { tail -20 "$log" >&2; return 1; }
    rm -rf "$tree/build-pkg/cpack"
    (cd "$tree/build-pkg" && cpack -G DEB -B "$tree/build-pkg/cpack") >>"$log" 2>&1 || { tail -20 "$log" >&2; return 1; }
}
# deliver DEB: into the output folder, in place of an older package of the program.
deliver() {
    mkdir -p "$out"
    rm -f "$out"/kennwerk_*.deb
    cp "$1" "$out/"
    echo "$out/$(basename "$1")"
}

# lint DEB: no error or warning, pedantic hints included, and no hardening hint (infos).
lint() {
    local log rc=0
    log=$(lintian --pedantic --display-info --fail-on error,warning "$1" 2>&1) || rc=$?
    echo "$log" | grep -E '^[EWIPX]: ' || true
    if [ "$rc" -ne 0 ] || echo "$log" | grep -q 'hardening-'; then
        echo "lintian finds fault with $(basename "$1")" >&2
        return 1
    fi
}

if [ "$check" = 0 ]; then
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct 2>/dev/null || stat -c %Y "$src/CMakeLists.txt")}
    build "$src"
    deb=$(deliver "$(ls "$src"/build-pkg/cpack/*.deb)")
    lint "$deb"
    echo "$deb"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kennwerk-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
for run in first second; do
    git clone -q --no-hardlinks "$src" "$work/$run/kennwerk"
done
(umask 022 && TZ=UTC LC_ALL=C.UTF-8 build "$work/first/kennwerk")
# Another second, and files checked out at another time, as another build machine would have them.
sleep 1
find "$work/second/kennwerk" -path '*/.git' -prune -o -exec touch {} +
(umask 002 && TZ=Pacific/Chatham LC_ALL=C build "$work/second/kennwerk")
first=$(ls "$work"/first/kennwerk/build-pkg/cpack/*.deb)
second=$(ls "$work"/second/kennwerk/build-pkg/cpack/*.deb)
deb=$(deliver "$first")
if ! cmp -s "$first" "$second"; then
    # Both stay for a closer look (diffoscope shows every difference).
    mkdir -p "$out/second"
    cp "$second" "$out/second/"
    echo "The two builds of $(git -C "$src" log -1 --format=%h) differ: $deb and $out/second/" >&2
    for n in 1 2; do
        deb=$([ "$n" = 1 ] && echo "$first" || echo "$second")
        mkdir -p "$work/x$n"
        dpkg-deb --raw-extract "$deb" "$work/x$n/root"
        (cd "$work/x$n/root" && find . -type f -exec sha256sum {} + | sort -k2) >"$work/x$n/sums"
    done
    diff "$work/x1/sums" "$work/x2/sums" >&2 || true
    # The same files may still differ in their modes, owners or times.
    diff <(dpkg-deb --contents "$first") <(dpkg-deb --contents "$second") >&2 || true
    exit 1
fi
lint "$deb"
echo "reproducible: both builds of $(git -C "$src" log -1 --format=%h) are $(basename "$first"), sha256 $(sha256sum "$first" | cut -d' ' -f1)"
