#!/usr/bin/env bash
# Measures the start-up of the TFM search: Lumbrel run with no arguments and an empty
# reply to its prompt does the whole search set-up (texmf.cnf, environment, walking
# the search path into the directory cache) and then stops after its usage line.
#
# Usage: bench/search_setup.sh [BUILD_DIR [TEXMF_DIST]]        (from any directory)
#
# BUILD_DIR (default: build in the source tree) holds a Release build of the programs:
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2
# TEXMF_DIST is the texmf-dist tree of the installed TeX (default
# /usr/share/texlive/texmf-dist). Three set-ups are measured:
#   baseline   TFMFONTS names one empty directory (program start and nothing to walk)
#   built-in   the built-in path ".;~fonts/tfm/*/*;%tfm/*/*" with TEXMF at the tree
#   recursive  TFMFONTS=TEXMF_DIST// (the tree and every directory below it)
# For each: the instructions of one run (valgrind --tool=callgrind, the figure that
# holds on a busy machine) and the wall time per run, the median of BATCHES batches of
# REPEAT runs (REPEAT and BATCHES may be set in the environment). Installs valgrind and
# Debian's TeX tree when they are missing.
set -euo pipefail
export LC_ALL=C

case "${1:-}" in
    -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
esac

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_arg=${1:-$(dirname "$here")/build}
texmf=${2:-/usr/share/texlive/texmf-dist}
repeat=${REPEAT:-50}
batches=${BATCHES:-7}

source "$(dirname "$here")/tests/support/install_packages.sh"
install_packages search_setup valgrind texlive-base

lumbrel=$(cd "$build_arg" 2>/dev/null && pwd)/bin/lumbrel || lumbrel=$build_arg/bin/lumbrel
if [ ! -x "$lumbrel" ]; then
    echo "search_setup: no $lumbrel; make a Release build first:" >&2
    echo "  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2" >&2
    exit 1
fi
texmf=$(cd "$texmf" 2>/dev/null && pwd) || true
if [ ! -d "$texmf/fonts/tfm" ]; then
    echo "search_setup: no TeX tree at ${2:-/usr/share/texlive/texmf-dist}" >&2
    exit 1
fi
command -v valgrind >/dev/null 2>&1 || { echo "search_setup: valgrind is missing" >&2; exit 1; }

# A short working directory: "." is part of the built-in path, and the walk stores no
# directory of 256 or more characters.
work=$(mktemp -d /tmp/srchbXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
cd "$work"
unset TEXMFCNF TFMFONTS TEMPFONTS TEXMF

# The set-up must succeed (exit code 0 after the usage line) for a figure to mean
# anything: a cache overflow would stop it early.
check() {
    local out
    if ! out=$(env "$@" "$lumbrel" </dev/null 2>&1); then
        echo "search_setup: lumbrel failed with $*:" >&2
        echo "$out" >&2
        exit 1
    fi
}

# Instructions of one run with the setting NAME=VALUE (in a subshell, as the timed
# runs: the setting goes no further).
instructions() {
    (export "${1?}"
     valgrind --tool=callgrind --callgrind-out-file="$work/profile" \
         "$lumbrel" </dev/null >/dev/null 2>/dev/null)
    sed -n 's/^summary: *//p' "$work/profile"
}

# Milliseconds per run with the setting NAME=VALUE: the median of the batches.
time_runs() {
    local b r start end
    export "${1?}"
    for ((b = 0; b < batches; b++)); do
        start=$EPOCHREALTIME
        for ((r = 0; r < repeat; r++)); do
            "$lumbrel" </dev/null >/dev/null
        done
        end=$EPOCHREALTIME
        echo "$start $end"
    done | awk -v n="$repeat" '{ print ($2 - $1) * 1000 / n }' | sort -g |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

setups=("TFMFONTS=$work/empty" "TEXMF=$texmf" "TFMFONTS=$texmf//")
labels=("baseline (nothing to walk)" "built-in path, TEXMF=$texmf"
        "TFMFONTS=$texmf// ($(find -L "$texmf" -type d ! -name '.*' | wc -l) directories)")
for s in "${setups[@]}"; do
    check "$s"
done

echo "search set-up, Lumbrel with no arguments: instructions of one run (callgrind) and"
echo "wall time per run (median of $batches batches of $repeat runs); set-up = beyond the baseline"
base_ir=
base_ms=
for i in "${!setups[@]}"; do
    ir=$(instructions "${setups[$i]}")
    ms=$(time_runs "${setups[$i]}")  # a subshell: the setting goes no further
    base_ir=${base_ir:-$ir}
    base_ms=${base_ms:-$ms}
    awk -v l="${labels[$i]}" -v ir="$ir" -v ms="$ms" -v bi="$base_ir" -v bm="$base_ms" \
        'BEGIN { printf "  %s:\n    %d instructions (set-up %d), %.3f ms (set-up %.3f ms)\n", l, ir, ir - bi, ms, ms - bm }'
done
