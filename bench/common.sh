# What the benchmark scripts share; sourced by them, not run. Each script sets
# bench_name (its name in messages) before it sources this file.

# need_program PATH: stops the script when the built program is not there.
need_program() {
    if [ ! -x "$1" ]; then
        echo "$bench_name: no $1 (build the $(basename "$1") target first)" >&2
        exit 1
    fi
}

# need_tool NAME: stops the script when the TeX tool is not installed.
need_tool() {
    if ! command -v "$1" >/dev/null 2>&1; then
        echo "$bench_name: $1 is not installed" >&2
        exit 1
    fi
}

now_ns() { date +%s%N; }

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
