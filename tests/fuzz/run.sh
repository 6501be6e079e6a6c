#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, makes their seed corpora, and runs each
# target for the given number of seconds, two at a time (FONT_TOOLS_JOBS):
#
#   bash tests/fuzz/run.sh SECONDS [TARGET...]     (default: every target)
#
# The targets, one per file a user hands the programs:
#
#   lumbrel_pk    a PK file for Lumbrel (with a fixed TFM file)
#   tessaro_pk    a PK file for Tessaro
#   tfm           a TFM file, read by Lumbrel (with a fixed PK file) and by Morvane
#                 (with the PXL file Tessaro makes of it)
#   morvane_pxl   a PXL file for Morvane (with a fixed TFM file, magnification 1500)
#   kestrine_chr  a CHR file for Kestrine (with a fixed TFM file)
#
# Each target keeps its corpus in build-fuzz/corpus/TARGET between runs and starts
# from the seeds as well (build-fuzz/seeds, made by tests/fuzz/make_seeds.cpp: the
# tests' builder fonts, the sample font and, once tests/fonts/make_fonts.sh has made
# them in build/test-fonts, the real 300 dpi fonts; the PXL files Tessaro and the CHR
# files Lumbrel make of all of them). A fault found (a crash, a sanitizer report, a
# leak, an input running longer than 10 seconds) is written to
# build-fuzz/artifacts/TARGET/ and makes the script exit non-zero; run the target on
# that file to see it again: build-fuzz/bin/fuzz_TARGET FILE.
set -euo pipefail
exec </dev/null

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
repo=$(pwd)
build=$repo/build-fuzz
jobs=${FONT_TOOLS_JOBS:-2}  # the machine has 2 cores
fonts=$repo/build/test-fonts

# target seed-kind max-len: the seeds each target starts from, and the longest input
# it tries (0: the longest seed). A PK file may be as long as 64 KB, so that Lumbrel's
# window of 30000 bytes is moved and filled again; a CHR file as well (the seed that
# fills Kestrine's store is longer and is cut there: commands such as ENLARGE fill it
# from less, and short inputs are tried many times faster). A target TARGET is built from
# tests/fuzz/fuzz_TARGET.cpp (add_fuzz_target in tests/fuzz/CMakeLists.txt);
# tests/fuzz/TARGET.dict, when there is one, is its dictionary.
targets=(
    "lumbrel_pk pk 65536"
    "tessaro_pk pk 65536"
    "tfm tfm 0"
    "morvane_pxl pxl 0"
    "kestrine_chr chr 65536"
)

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 SECONDS [TARGET...]" >&2
    exit 2
fi
seconds=$1
shift
wanted=("$@")
chosen=()
for entry in "${targets[@]}"; do
    name=${entry%% *}
    if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
        chosen+=("$entry")
    fi
done
if [ ${#chosen[@]} -eq 0 ]; then
    echo "$0: no such target: ${wanted[*]}" >&2
    exit 2
fi

for tool in clang clang++ cmake; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is missing" >&2; exit 1; }
done

echo "=== building the fuzz targets in $build"
mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFONT_TOOLS_TESTS=OFF -DFONT_TOOLS_FUZZ=ON >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
build_targets=(make_fuzz_seeds)
for entry in "${chosen[@]}"; do
    build_targets+=("fuzz_${entry%% *}")
done
cmake --build "$build" -j "$jobs" --target "${build_targets[@]}"

echo "=== making the seeds"
rm -rf "$build/seeds"
"$build/bin/make_fuzz_seeds" "$build/seeds" "$fonts"

mkdir -p "$build/logs"

# fuzz NAME KIND MAX-LEN: one target for the given time; its log in logs/NAME.log, its
# exit status in logs/NAME.status.
fuzz() {
    local name=$1 kind=$2 max_len=$3
    local corpus=$build/corpus/$name artifacts=$build/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix="$artifacts/")
    if [ "$max_len" -gt 0 ]; then
        options+=(-max_len="$max_len")
    fi
    if [ -f "$repo/tests/fuzz/$name.dict" ]; then
        options+=(-dict="$repo/tests/fuzz/$name.dict")
    fi
    # The log goes through a pipe: while an input runs, the fuzzer may write no file
    # beyond the output limit of tests/fuzz/fuzz_session.h, a sanitizer's report
    # included.
    {
        "$build/bin/fuzz_$name" "${options[@]}" "$corpus" "$build/seeds/$kind" 2>&1 &
        local pid=$! status=0
        wait "$pid" || status=$?
        # A run that ended on a fault leaves the directory of its files behind.
        rm -rf "/dev/shm/halvern-fuzz-$name.$pid"
        echo "$status" >"$build/logs/$name.status"
    } | cat >"$build/logs/$name.log"
}

echo "=== fuzzing ${#chosen[@]} target(s) for $seconds s each, $jobs at a time"
for entry in "${chosen[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    read -r name kind max_len <<<"$entry"
    fuzz "$name" "$kind" "$max_len" &
done
wait

failed=()
for entry in "${chosen[@]}"; do
    name=${entry%% *}
    log=$build/logs/$name.log
    status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
    # A run that stopped on its first inputs has no figures.
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
    corpus=$( (grep -o 'corp: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
    echo "$name: ${runs:-?} runs in $seconds s, ${cov:-?} edges covered, a corpus of ${corpus:-?} inputs"
    if [ "$status" -ne 0 ]; then
        failed+=("$name")
        echo "--- $name found a fault (exit status $status); the end of its log:"
        grep -v '^#[0-9]' "$log" | tail -40
        ls -1 "$build/artifacts/$name"
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "=== faults found by: ${failed[*]}"
    exit 1
fi
echo "=== no faults found"
