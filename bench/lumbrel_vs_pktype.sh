#!/usr/bin/env bash
# Times Lumbrel converting a large PK font to CHR beside pktype reading the same file,
# and prints the ratio. Run from the repository root:
#
#   bench/lumbrel_vs_pktype.sh [BUILD_DIR [FONTS_DIR]]
#
# BUILD_DIR defaults to build, FONTS_DIR to BUILD_DIR/test-fonts (made by
# tests/fonts/make_fonts.sh). The fonts timed are cmr10.6000pk and, when present,
# cmr10.24000pk. Both programs write to /dev/null: Lumbrel's CHR file is a link to it,
# pktype's standard output goes there. Each timing is one batch of REPEAT runs; the
# median of BATCHES batches is reported per run. REPEAT and BATCHES may be set in the
# environment.
set -euo pipefail
bench_name=lumbrel_vs_pktype
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir=${1:-build}
fonts_dir=${2:-$build_dir/test-fonts}
repeat=${REPEAT:-20}
batches=${BATCHES:-7}

lumbrel=$(cd "$build_dir" && pwd)/bin/lumbrel
need_program "$lumbrel"
need_tool pktype
if [ ! -f "$fonts_dir/cmr10.6000pk" ] || [ ! -f "$fonts_dir/cmr10.tfm" ]; then
    echo "lumbrel_vs_pktype: no cmr10.6000pk and cmr10.tfm in $fonts_dir" \
         "(run tests/fonts/make_fonts.sh $fonts_dir)" >&2
    exit 1
fi

fonts_dir=$(cd "$fonts_dir" && pwd)  # the timing runs in a scratch directory
work=$(mktemp -d "${TMPDIR:-/tmp}/lumbrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$fonts_dir/cmr10.tfm" "$work/"
ln -s /dev/null "$work/null.chr"
export TFMFONTS=.
unset TEXMFCNF

# time_batches COMMAND...: the median time of one run, in microseconds
time_batches() {
    local b k start end
    for ((b = 0; b < batches; ++b)); do
        start=$(now_ns)
        for ((k = 0; k < repeat; ++k)); do
            "$@" >/dev/null
        done
        end=$(now_ns)
        echo $(( (end - start) / repeat / 1000 ))
    done | median
}

printf '%-16s %9s %12s %12s %8s\n' font bytes "lumbrel us" "pktype us" ratio
cd "$work"
for font in cmr10.6000pk cmr10.24000pk; do
    [ -f "$fonts_dir/$font" ] || continue
    cp "$fonts_dir/$font" "$work/"
    # One checked run first: the conversion must succeed.
    if ! "$lumbrel" "$font" null.chr >"$work/terminal.txt"; then
        echo "lumbrel_vs_pktype: lumbrel failed on $font:" >&2
        cat "$work/terminal.txt" >&2
        exit 1
    fi
    t_lumbrel=$(time_batches "$lumbrel" "$font" null.chr)
    t_pktype=$(time_batches pktype "$font")
    ratio=$(awk -v a="$t_lumbrel" -v b="$t_pktype" 'BEGIN { printf "%.2f", a / b }')
    printf '%-16s %9d %12s %12s %8s\n' "$font" "$(stat -c %s "$font")" "$t_lumbrel" "$t_pktype" "$ratio"
done
