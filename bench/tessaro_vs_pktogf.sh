#!/usr/bin/env bash
# Tessaro against pktogf on one large PK font: both read the whole PK file and write
# every character's pixels uncompressed (PXL words, GF paint commands). Prints the
# median and best wall time of each over several runs and the ratio tessaro / pktogf.
#
# Usage: tessaro_vs_pktogf.sh [TESSARO [FONT.pk [RUNS]]]
#   TESSARO  the tessaro binary (default: build/bin/tessaro under the source tree)
#   FONT.pk  the font (default: cmr10 at 24000 dpi, else 6000 dpi, made with
#            tests/fonts/make_fonts.sh into a scratch directory)
#   RUNS     runs of each program (default 9)
set -euo pipefail
bench_name=tessaro_vs_pktogf
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
tessaro=${1:-$source_dir/build/bin/tessaro}
font=${2:-}
runs=${3:-9}

need_program "$tessaro"
need_tool pktogf

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaro-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if [ -z "$font" ]; then
    bash "$source_dir/tests/fonts/make_fonts.sh" "$scratch/fonts" >/dev/null
    for candidate in cmr10.24000pk cmr10.6000pk; do
        if [ -f "$scratch/fonts/$candidate" ]; then
            font=$scratch/fonts/$candidate
            break
        fi
    done
    if [ -z "$font" ]; then
        echo "tessaro_vs_pktogf: no font made (are mf and gftopk installed?)" >&2
        exit 2
    fi
fi
font=$(cd "$(dirname "$font")" && pwd)/$(basename "$font")
cp "$font" "$scratch/font.pk"

# time_runs NAME COMMAND...: runs the command RUNS times in the scratch directory and
# prints the sorted times in microseconds, one a line.
time_runs() {
    local k start end
    for ((k = 0; k < runs; k++)); do
        start=$(now_ns)
        (cd "$scratch" && "$@" >/dev/null 2>&1) || { echo "tessaro_vs_pktogf: $1 failed" >&2; exit 1; }
        end=$(now_ns)
        echo $(((end - start) / 1000))
    done | sort -n
}

# One run of each first, so that the font is in the page cache for both.
(cd "$scratch" && "$tessaro" font.pk out.pxl >/dev/null && pktogf font.pk out.gf >/dev/null 2>&1)

tessaro_times=$(time_runs "$tessaro" font.pk out.pxl)
pktogf_times=$(time_runs pktogf font.pk out.gf)

best() { head -n 1; }

t_med=$(median <<<"$tessaro_times");  t_best=$(best <<<"$tessaro_times")
p_med=$(median <<<"$pktogf_times");   p_best=$(best <<<"$pktogf_times")

echo "font: $(basename "$font"), $(stat -c %s "$font") bytes; $runs runs each"
echo "tessaro: median $t_med us, best $t_best us; PXL file $(stat -c %s "$scratch/out.pxl") bytes"
echo "pktogf:  median $p_med us, best $p_best us; GF file $(stat -c %s "$scratch/out.gf") bytes"
awk -v t="$t_med" -v p="$p_med" -v tb="$t_best" -v pb="$p_best" \
    'BEGIN { printf "ratio tessaro/pktogf: median %.2f, best %.2f\n", t / p, tb / pb }'
