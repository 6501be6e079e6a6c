#!/usr/bin/env bash
# Morvane against gftopk on the same font: Morvane packs the font's PXL file (written
# by Tessaro) into a PK file, gftopk packs the font's GF file (written by pktogf) into
# a PK file. Both choose run counts or a bit map for every character and write the
# same kind of packets. Prints the instruction counts of one run of each under
# callgrind and their ratio, then the median and best wall time over several runs.
#
# Usage: morvane_vs_gftopk.sh [BUILD_DIR [FONT.pk [RUNS]]]
#   BUILD_DIR  holds bin/morvane and bin/tessaro (default: build under the source tree)
#   FONT.pk    the font, its TFM file beside it as NAME.tfm (default: cmex10 at 600 dpi,
#              the largest test font whose PXL file, 30545 words, fits Morvane's 262142
#              cells; taken from BUILD_DIR/test-fonts or made with
#              tests/fonts/make_fonts.sh into a scratch directory)
#   RUNS       timed runs of each program (default 9)
#
# cmr10 at 6000 or 24000 dpi makes a PXL file of 829801 or 12962104 words, which
# Morvane refuses ("memory size exceeded"); the script says so and stops.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build_dir=${1:-$source_dir/build}
font=${2:-}
runs=${3:-9}

# Every path is made absolute before the script changes directory.
build_dir=$(cd "$build_dir" && pwd)
morvane=$build_dir/bin/morvane
tessaro=$build_dir/bin/tessaro
for program in "$morvane" "$tessaro"; do
    if [ ! -x "$program" ]; then
        echo "morvane_vs_gftopk: no $program (build it first)" >&2
        exit 2
    fi
done
for tool in pktogf gftopk valgrind; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "morvane_vs_gftopk: $tool is not installed" >&2
        exit 2
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvane-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [ -z "$font" ]; then
    fonts=$build_dir/test-fonts
    if [ ! -e "$fonts/ready" ]; then
        fonts=$scratch/fonts
        bash "$source_dir/tests/fonts/make_fonts.sh" "$fonts" >/dev/null
    fi
    font=$fonts/cmex10.600pk
    if [ ! -f "$font" ]; then
        echo "morvane_vs_gftopk: no font made (are mf and gftopk installed?)" >&2
        exit 2
    fi
fi
font_dir=$(cd "$(dirname "$font")" && pwd)
font_file=$(basename "$font")
name=${font_file%%.*}
if [ ! -f "$font_dir/$name.tfm" ]; then
    echo "morvane_vs_gftopk: no $name.tfm beside $font_file" >&2
    exit 2
fi

# The inputs: NAME.pxl from Tessaro, NAME.gf from pktogf, and the TFM file.
work=$scratch/work
mkdir -p "$work"
cp "$font_dir/$font_file" "$work/$font_file"
cp "$font_dir/$name.tfm" "$work/$name.tfm"
(cd "$work" && "$tessaro" "$font_file" "$name.pxl" >/dev/null)
(cd "$work" && pktogf "$font_file" "$name.gf" >/dev/null 2>&1)
pxl_words=$(($(stat -c %s "$work/$name.pxl") / 4))

export TFMFONTS=.
unset TEXMFCNF
morvane_cmd=("$morvane" "$name.pxl" morvane.pk)
gftopk_cmd=(gftopk "$name.gf" gftopk.pk)

if ! (cd "$work" && "${morvane_cmd[@]}" >"$scratch/morvane.out"); then
    echo "morvane_vs_gftopk: Morvane could not convert $font_file (PXL file of $pxl_words words):" >&2
    cat "$scratch/morvane.out" >&2
    exit 3
fi
(cd "$work" && "${gftopk_cmd[@]}" >/dev/null)

# instructions COMMAND...: the instructions one run executes, counted by callgrind.
instructions() {
    local out=$scratch/callgrind.out
    (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1)
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

now_ns() { date +%s%N; }

# time_runs COMMAND...: RUNS runs in the work directory, the times in microseconds,
# sorted, one a line.
time_runs() {
    local k start end
    for ((k = 0; k < runs; k++)); do
        start=$(now_ns)
        (cd "$work" && "$@" >/dev/null 2>&1)
        end=$(now_ns)
        echo $(((end - start) / 1000))
    done | sort -n
}

m_ins=$(instructions "${morvane_cmd[@]}")
g_ins=$(instructions "${gftopk_cmd[@]}")
m_times=$(time_runs "${morvane_cmd[@]}")
g_times=$(time_runs "${gftopk_cmd[@]}")
median() { sed -n "$(((runs + 1) / 2))p"; }
best() { head -n 1; }
m_med=$(median <<<"$m_times"); m_best=$(best <<<"$m_times")
g_med=$(median <<<"$g_times"); g_best=$(best <<<"$g_times")

echo "font: $font_file; PXL file $pxl_words words, GF file $(stat -c %s "$work/$name.gf") bytes"
echo "morvane: $m_ins instructions; median $m_med us, best $m_best us; PK file $(stat -c %s "$work/morvane.pk") bytes"
echo "gftopk:  $g_ins instructions; median $g_med us, best $g_best us; PK file $(stat -c %s "$work/gftopk.pk") bytes"
awk -v mi="$m_ins" -v gi="$g_ins" -v t="$m_med" -v p="$g_med" -v tb="$m_best" -v pb="$g_best" \
    'BEGIN { printf "ratio morvane/gftopk: instructions %.2f; time median %.2f, best %.2f\n", mi / gi, t / p, tb / pb }'
