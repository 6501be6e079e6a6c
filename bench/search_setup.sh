#!/usr/bin/env bash
# Times the start-up of the TFM search: Lumbrel run with no arguments and an empty
# reply to its prompt does the whole search set-up (texmf.cnf, environment, walking
# the search path into the directory cache) and then stops after its usage line.
# Run from the repository root:
#
#   bench/search_setup.sh [BUILD_DIR [TEXMF_DIST]]
#
# BUILD_DIR defaults to build; TEXMF_DIST to the texmf-dist tree of the installed TeX
# (/usr/share/texlive/texmf-dist). Three set-ups are timed:
#   baseline   TFMFONTS names one empty directory (program start and nothing to walk)
#   built-in   the built-in path ".;~fonts/tfm/*/*;%tfm/*/*" with TEXMF at the tree
#   recursive  TFMFONTS=TEXMF_DIST// (the tree and every directory below it)
# Each timing is one batch of REPEAT runs; the median of BATCHES batches is reported
# per run. REPEAT and BATCHES may be set in the environment.
set -euo pipefail
bench_name=search_setup
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir=${1:-build}
texmf=${2:-/usr/share/texlive/texmf-dist}
repeat=${REPEAT:-50}
batches=${BATCHES:-7}

lumbrel=$(cd "$build_dir" && pwd)/bin/lumbrel
need_program "$lumbrel"
if [ ! -d "$texmf/fonts/tfm" ]; then
    echo "search_setup: no TeX tree at $texmf" >&2
    exit 1
fi

# A scratch working directory: "." is part of the built-in path.
work=$(mktemp -d "${TMPDIR:-/tmp}/search-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
cd "$work"
unset TEXMFCNF TFMFONTS TEMPFONTS TEXMF

# Seconds per run: the median of the batches.
time_runs() {
    local times=()
    for ((b = 0; b < batches; b++)); do
        local start end
        start=$(date +%s.%N)
        for ((r = 0; r < repeat; r++)); do
            env "$@" "$lumbrel" </dev/null >/dev/null
        done
        end=$(date +%s.%N)
        times+=("$(echo "($end - $start) / $repeat" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | median
}

# The set-up must succeed (exit code 0 after the usage line) for the timing to mean
# anything: a cache overflow would stop it early.
check() {
    local out
    if ! out=$(env "$@" "$lumbrel" </dev/null 2>&1); then
        echo "search_setup: lumbrel failed with $*:" >&2
        echo "$out" >&2
        exit 1
    fi
}

check TFMFONTS="$work/empty"
check TEXMF="$texmf"
check TFMFONTS="$texmf//"

dirs=$(find -L "$texmf" -type d ! -name '.*' | wc -l)
baseline=$(time_runs TFMFONTS="$work/empty")
builtin=$(time_runs TEXMF="$texmf")
recursive=$(time_runs TFMFONTS="$texmf//")

ms() { printf '%.3f ms' "$(echo "$1 * 1000" | bc -l)"; }
echo "search set-up, Lumbrel with no arguments, median of $batches batches of $repeat runs"
echo "  baseline (nothing to walk):          $(ms "$baseline")"
echo "  built-in path, TEXMF=$texmf:  $(ms "$builtin")  (set-up $(ms "$(echo "$builtin - $baseline" | bc -l)"))"
echo "  TFMFONTS=$texmf// ($dirs directories):  $(ms "$recursive")  (set-up $(ms "$(echo "$recursive - $baseline" | bc -l)"))"
