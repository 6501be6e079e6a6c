#!/usr/bin/env bash
# The four programs beside the TeX tools that do the nearest work on the same files,
# measured on real Computer Modern fonts from 300 to 15000 dpi:
#
#   lumbrel  font.pk -> CHR   beside  pktype  (decodes every packet and prints it)
#   tessaro  font.pk -> PXL   beside  pktogf  (decodes every packet into GF)
#   kestrine CHR -> PK        beside  gftopk  (kestrine compiles the CHR that lumbrel
#                                      wrote; gftopk packs the GF that pktogf wrote)
#   morvane  PXL -> PK        beside  gftopk  (morvane converts the PXL that tessaro
#                                      wrote; gftopk as before)
#
# For each program and font: the instructions of the program and of its peer (valgrind
# --tool=callgrind; the figure that holds on a busy machine), their ratio, the median
# wall time of a few runs and the peak memory (GNU time's maximum resident set size).
# Then how the cost grows: instructions per input byte from the smallest font to the
# largest, for each program and peer, and the instructions each further PK byte costs
# from one font to the next larger.
#
# Usage: bench/compare.sh [BUILD_DIR]        (from any directory)
#
# BUILD_DIR (default: build in the source tree) holds a Release build of the programs;
# this script builds nothing but the fonts. Make the build first:
#
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2
#
# A program whose binary is not in BUILD_DIR/bin is reported as "not built" and skipped.
# The fonts are made once with METAFONT and gftopk (bench/make_bench_fonts.sh) and kept
# in BUILD_DIR/bench-fonts. BUILD_DIR/bench-results receives the tables (table.md), one
# callgrind profile per program and font (callgrind.out.PROGRAM.FONT, for
# callgrind_annotate; a build with -DCMAKE_CXX_FLAGS=-g gives it the source lines too)
# and the end of what each program printed. Installs valgrind, GNU time and Debian's
# TeX tools when they are missing. Exits 0 when every program that is built converts
# every font, 1 when one fails.
#
# The programs run in a scratch directory (under TMPDIR) beside the font and its TFM
# file, with TFMFONTS=.; each writes its output file there, the TeX tools theirs too,
# except pktype, whose listing goes to /dev/null with every program's terminal output.
#
# Environment: BENCH_FONTS, the fonts as NAME.DPI (default: cmr10.300 cmr10.600
# cmr10.2400 cmbx12.6000 cmr10.15000 cmr10.24000, the last the largest font of the
# tests; 300 dpi is mode cx, the others ljfour magnified, any multiple of 600 dpi);
# BENCH_RUNS, the timed runs of each program (default 5).
set -euo pipefail
export LC_ALL=C

usage() {
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'
}
case "${1:-}" in
    -h|--help) usage; exit 0 ;;
esac
if [ $# -gt 1 ]; then
    usage >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
build_arg=${1:-$repo/build}
if ! build=$(cd "$build_arg" 2>/dev/null && pwd) || [ ! -d "$build/bin" ]; then
    echo "compare: no build in $build_arg; make a Release build first:" >&2
    echo "  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j2" >&2
    exit 1
fi
read -r -a fonts <<<"${BENCH_FONTS:-cmr10.300 cmr10.600 cmr10.2400 cmbx12.6000 cmr10.15000 cmr10.24000}"
runs=${BENCH_RUNS:-5}

# Debian packages the measurements need; nothing is fetched when all are installed.
source "$repo/tests/support/install_packages.sh"
install_packages compare valgrind time texlive-binaries texlive-base
for tool in valgrind /usr/bin/time mf gftopk pktype pktogf kpsewhich; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "compare: $tool is missing (Debian: valgrind, time, texlive-binaries, texlive-base)" >&2
        exit 1
    fi
done

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$build_type" != Release ]; then
    echo "compare: warning: $build is a ${build_type:-unknown} build, not Release; the figures" \
         "will not be the programs' own"
fi

bash "$here/make_bench_fonts.sh" "$build/bench-fonts" "${fonts[@]}"

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The programs find the TFM file in the directory they run in; no search path to walk.
export TFMFONTS=.
unset TEXMFCNF

declare -A ir ms kb inbytes outcome partial
failures=0

# measure TOOL FONT INPUT COMMAND...: one checked run (it must end with exit code 0),
# one under callgrind, BENCH_RUNS timed runs and one under GNU time, all in the font's
# directory with standard output to /dev/null. Records the results under TOOL:FONT.
measure() {
    local tool=$1 font=$2 input=$3
    shift 3
    local key=$tool:$font rc=0 log=$results/$tool.$font.log
    inbytes[$key]=$(stat -c %s "$input")
    "$@" </dev/null >"$work/printed" 2>&1 || rc=$?
    tail -n 40 "$work/printed" >"$log"  # the end of what it printed (pktype prints megabytes)
    # A message naming a store limit ("... [max_mem_size=262142]!", "[max_row=") means
    # the font is larger than the program's fixed store: a limit, not a fault.
    local store_limit=
    grep -q '\[max_[a-z_]*=' "$work/printed" && store_limit=1
    if [ $rc -ne 0 ] && [ -n "$store_limit" ]; then
        outcome[$key]="too large"
        echo "compare: $tool stopped on $font, its store too small:" \
             "$(grep -o '[^ ][^[]*\[max_[a-z_]*=[0-9]*\]' "$work/printed" | head -n 1)"
        return 0
    fi
    if [ $rc -ne 0 ]; then
        outcome[$key]="failed ($rc)"
        failures=$((failures + 1))
        echo "compare: $tool failed on $font with exit code $rc; it printed:" >&2
        tail -n 5 "$log" >&2
        return 0
    fi
    local profile=$results/callgrind.out.$tool.$font
    if ! valgrind --tool=callgrind --callgrind-out-file="$profile" "$@" </dev/null >/dev/null \
             2>"$results/$tool.$font.valgrind"; then
        echo "compare: $tool on $font failed under valgrind; see $results/$tool.$font.valgrind" >&2
        exit 1
    fi
    ir[$key]=$(sed -n 's/^summary: *//p' "$profile")
    ms[$key]=$(for ((r = 0; r < runs; r++)); do
                   local start=$EPOCHREALTIME
                   "$@" </dev/null >/dev/null 2>&1
                   echo "$start $EPOCHREALTIME"
               done | awk '{ print ($2 - $1) * 1000 }' | sort -g |
               awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    /usr/bin/time -f %M -o "$results/$tool.$font.rss" "$@" </dev/null >/dev/null 2>&1
    kb[$key]=$(tail -n 1 "$results/$tool.$font.rss")
    outcome[$key]=ok
    partial[$key]=$store_limit
}

# The pairs, in the table's order; the input each program reads comes from the one
# before it in the chain (lumbrel's CHR, tessaro's PXL, pktogf's GF).
programs=(lumbrel tessaro kestrine morvane)
declare -A peer_of=([lumbrel]=pktype [tessaro]=pktogf [kestrine]=gftopk [morvane]=gftopk)
declare -A source_of=([kestrine]=lumbrel [morvane]=tessaro [gftopk]=pktogf)
declare -A source_file=([kestrine]=CHR [morvane]=PXL [gftopk]=GF)
declare -A built
for p in "${programs[@]}"; do
    [ -x "$build/bin/$p" ] && built[$p]=1
done
# A peer is measured when a program beside it is built.
declare -A wanted
for p in "${programs[@]}"; do
    if [ -n "${built[$p]:-}" ]; then
        wanted[$p]=1
        wanted[${peer_of[$p]}]=1
    fi
done
[ -n "${wanted[gftopk]:-}" ] && wanted[pktogf]=1

for font in "${fonts[@]}"; do
    name=${font%.*}
    dpi=${font##*.}
    dir=$work/$font
    mkdir -p "$dir"
    cp "$build/bench-fonts/$name.${dpi}pk" "$build/bench-fonts/$name.tfm" "$dir/"
    cd "$dir"
    pk=$name.${dpi}pk
    echo "compare: measuring $font"
    [ -n "${wanted[pktype]:-}" ] && measure pktype "$font" "$pk" pktype "$pk"
    [ -n "${wanted[pktogf]:-}" ] && measure pktogf "$font" "$pk" pktogf "$pk" "$name.gf"
    [ -n "${built[lumbrel]:-}" ] && measure lumbrel "$font" "$pk" "$build/bin/lumbrel" "$pk" "$name.chr"
    [ -n "${built[tessaro]:-}" ] && measure tessaro "$font" "$pk" "$build/bin/tessaro" "$pk" "$name.pxl"
    if [ -n "${wanted[gftopk]:-}" ] && [ "${outcome[pktogf:$font]:-}" = ok ]; then
        measure gftopk "$font" "$name.gf" gftopk "$name.gf" gftopk.pk
    fi
    if [ -n "${built[kestrine]:-}" ] && [ "${outcome[lumbrel:$font]:-}" = ok ]; then
        measure kestrine "$font" "$name.chr" "$build/bin/kestrine" "$name.chr" kestrine.pk
    fi
    if [ -n "${built[morvane]:-}" ] && [ "${outcome[tessaro:$font]:-}" = ok ]; then
        measure morvane "$font" "$name.pxl" "$build/bin/morvane" "$name.pxl" morvane.pk
    fi
    cd "$work"
    rm -rf "$dir"
done

# why_not TOOL FONT: the words for a measurement that was not made: "failed (exit
# code)", or "no CHR" when the program before it in the chain made no input.
why_not() {
    local tool=$1 font=$2 source=${source_of[$1]:-}
    if [ -n "${outcome[$tool:$font]:-}" ]; then
        echo "${outcome[$tool:$font]}"
    elif [ -n "$source" ] && [ "${outcome[$source:$font]:-}" != ok ]; then
        echo "no ${source_file[$tool]}"
    else
        echo "not measured"
    fi
}

measured() { [ "${outcome[$1:$2]:-}" = ok ]; }

cell() { printf ' %*s |' "$1" "$2"; }
# The size of a font's PK file.
pk_bytes() { stat -c %s "$build/bench-fonts/${1%.*}.${1##*.}pk"; }
# The head of a table by font with a column for each program and peer measured.
columns_head() {
    printf '| %-12s | %9s |' font "PK bytes"
    for t in "${columns[@]}"; do printf ' %8s |' "$t"; done
    echo
    printf '|%s|%s|' -------------- ----------:
    for t in "${columns[@]}"; do printf '%s|' ---------:; done
    echo
}

# The fonts from the smallest PK file to the largest.
mapfile -t fonts_by_size < <(for font in "${fonts[@]}"; do
    echo "$(pk_bytes "$font") $font"
done | sort -n | awk '{ print $2 }')

{
    echo "Instructions (callgrind), wall time (median of $runs runs) and peak memory (maximum"
    echo "resident set size), each program beside its peer; ratio = program / peer instructions."
    echo
    printf '| %-8s | %-6s | %-12s | %14s | %14s | %5s | %8s | %8s | %8s | %8s |\n' \
        program peer font "instructions" "peer instr." ratio "ms" "peer ms" "KB" "peer KB"
    printf '|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n' ---------- -------- -------------- \
        ---------------: ---------------: ------: ---------: ---------: ---------: ---------:
    for p in "${programs[@]}"; do
        q=${peer_of[$p]}
        if [ -z "${built[$p]:-}" ]; then
            printf '| %-8s | %-6s | %-12s | %-14s | %14s | %5s | %8s | %8s | %8s | %8s |\n' \
                "$p" "$q" "all fonts" "not built" "" "" "" "" "" ""
            continue
        fi
        for font in "${fonts_by_size[@]}"; do
            printf '| %-8s | %-6s | %-12s |' "$p" "$q" "$font"
            if ! measured "$p" "$font"; then
                printf ' %-14s |' "$(why_not "$p" "$font")"
                if measured "$q" "$font"; then
                    cell 14 "${ir[$q:$font]}"
                else
                    cell 14 "$(why_not "$q" "$font")"
                fi
                printf ' %5s | %8s | %8s | %8s | %8s |\n' "" "" "" "" ""
                continue
            fi
            cell 14 "${ir[$p:$font]}${partial[$p:$font]:+ *}"
            if measured "$q" "$font"; then
                cell 14 "${ir[$q:$font]}"
                cell 5 "$(awk -v a="${ir[$p:$font]}" -v b="${ir[$q:$font]}" 'BEGIN { printf "%.2f", a / b }')"
                cell 8 "${ms[$p:$font]}"
                cell 8 "${ms[$q:$font]}"
                cell 8 "${kb[$p:$font]}"
                cell 8 "${kb[$q:$font]}"
            else
                cell 14 "$(why_not "$q" "$font")"
                cell 5 ""
                cell 8 "${ms[$p:$font]}"
                cell 8 ""
                cell 8 "${kb[$p:$font]}"
                cell 8 ""
            fi
            echo
        done
    done
    too_large=
    some_partial=
    for key in "${!outcome[@]}"; do
        [ "${outcome[$key]}" = "too large" ] && too_large=1
        [ -n "${partial[$key]:-}" ] && some_partial=1
    done
    if [ -n "$too_large" ]; then
        echo
        echo "too large: the program stopped, the font being larger than its fixed store (its"
        echo "message names the limit, e.g. [max_mem_size=262142]); see bench-results/*.log."
    fi
    if [ -n "$some_partial" ]; then
        echo
        echo "*: the store was too small for some characters (a [max_...=] message); the run"
        echo "went on without them, so it did less than the whole work."
    fi

    # The growth table: one column per program and peer that was measured.
    columns=()
    for t in lumbrel pktype tessaro pktogf kestrine morvane gftopk; do
        for font in "${fonts_by_size[@]}"; do
            if measured "$t" "$font"; then
                columns+=("$t")
                break
            fi
        done
    done
    echo
    echo "How the cost grows: instructions per input byte (lumbrel, tessaro, pktype, pktogf"
    echo "read the PK file; kestrine the CHR file, morvane the PXL file, gftopk the GF file);"
    echo "the last row is the largest font's figure over the smallest's."
    echo
    columns_head
    for font in "${fonts_by_size[@]}"; do
        printf '| %-12s | %9s |' "$font" "$(pk_bytes "$font")"
        for t in "${columns[@]}"; do
            if measured "$t" "$font"; then
                cell 8 "$(awk -v a="${ir[$t:$font]}" -v b="${inbytes[$t:$font]}" 'BEGIN { printf "%.1f", a / b }')"
            else
                cell 8 "-"
            fi
        done
        echo
    done
    first=${fonts_by_size[0]}
    last=${fonts_by_size[${#fonts_by_size[@]} - 1]}
    printf '| %-12s | %9s |' growth ""
    for t in "${columns[@]}"; do
        if measured "$t" "$first" && measured "$t" "$last"; then
            cell 8 "$(awk -v a="${ir[$t:$last]}" -v b="${inbytes[$t:$last]}" \
                          -v c="${ir[$t:$first]}" -v d="${inbytes[$t:$first]}" \
                          'BEGIN { printf "%.2f", (a / b) / (c / d) }')"
        else
            cell 8 "-"
        fi
    done
    echo

    # The cost of each further PK byte, from one font to the next larger: the start-up
    # costs that weigh on the small fonts' figures above drop out.
    echo
    echo "Instructions per further PK byte, from the font before to this one:"
    echo
    columns_head
    for ((i = 1; i < ${#fonts_by_size[@]}; i++)); do
        before=${fonts_by_size[$((i - 1))]}
        font=${fonts_by_size[$i]}
        bytes=$(pk_bytes "$font")
        bytes_before=$(pk_bytes "$before")
        printf '| %-12s | %9s |' "$font" "$bytes"
        for t in "${columns[@]}"; do
            if measured "$t" "$font" && measured "$t" "$before" && [ "$bytes" -gt "$bytes_before" ]; then
                cell 8 "$(awk -v a="${ir[$t:$font]}" -v b="${ir[$t:$before]}" \
                              -v n="$bytes" -v m="$bytes_before" 'BEGIN { printf "%.0f", (a - b) / (n - m) }')"
            else
                cell 8 "-"
            fi
        done
        echo
    done
} | tee "$results/table.md"

echo
echo "compare: profiles and logs in $results"
if [ $failures -gt 0 ]; then
    echo "compare: $failures conversion(s) failed" >&2
    exit 1
fi
