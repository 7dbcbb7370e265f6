#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60) from the seed corpus in
# fuzz/corpus/. Exits non-zero when a target finds a crash, a leak, undefined behaviour or a broken
# check; the input that did it is kept in the run's folder (printed). The last status line of each
# target, with its executions per second, is printed.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(profile_reader_fuzz profile_fixpoint_fuzz frame_assembler_fuzz)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKENNWERK_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

# A quarantine far larger than what one input allocates (a few tens of kB) still catches every use
# after free within an input; the default 256 MB mostly costs page faults.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

work=$(mktemp -d "${TMPDIR:-/tmp}/kennwerk-fuzz.XXXXXX")
status=0
for target in "${targets[@]}"; do
    case $target in
        frame_*) seeds=fuzz/corpus/frame ;;
        *) seeds=fuzz/corpus/profile ;;
    esac
    mkdir -p "$work/$target/corpus"
    log="$work/$target/log"
    # New inputs go to the run's own corpus folder; the committed seeds are only read.
    if ! (cd "$work/$target" && "$OLDPWD/$build/bin/$target" -max_total_time="$seconds" -len_control=0 \
            -print_final_stats=1 corpus "$OLDPWD/$seeds") >"$log" 2>&1; then
        echo "$target: FAILED, see $log and the crash-* input beside it" >&2
        grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5 >&2 || true
        status=1
        continue
    fi
    echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
done
[ $status -eq 0 ] && rm -rf "$work"
exit $status
