#!/usr/bin/env bash
# `quiverscope-cli render` of a 2,750,000-sample record at 1280x960 on several
# processors against one, as whole processes pinned with taskset, the two in
# turn RUNS times (after one warm-up each); prints the median wall time of each
# and the median of the pairs' ratios:
#
#     bash bench/render-cores.sh [BUILD [RUNS]]      (default build, 7)
#
# Four cases over five processors P1..P5 (CORES, default the last five this
# shell may run on): P1-P5 against P5, idle and with P2, P3 and P4 each running
# a busy loop; P4,P5 against P5 (a two-processor machine), idle and with P4
# busy. The loops are this script's own and end with it. The record is the
# capture script's (capture-make-records); RECORD names another document.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
cli="$build/cli/quiverscope-cli"
gen="$build/tests/capture/capture-make-records"
for f in "$cli" "$gen"; do
    [ -x "$f" ] || { echo "missing $f (build the tree first)" >&2; exit 1; }
done

work=$(mktemp -d)
loops=()
cleanup() {
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

if [ -n "${RECORD:-}" ]; then
    doc=$RECORD
else
    "$gen" "$work" >/dev/null
    doc="$work/full-2750000.Quiver"
fi

if [ -n "${CORES:-}" ]; then
    read -r -a cores <<<"$CORES"
else
    mapfile -t cores < <(taskset -c -p $$ | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }' |
        tail -n 5)
fi
[ "${#cores[@]}" -eq 5 ] || { echo "needs five processors (CORES=\"a b c d e\")" >&2; exit 1; }
all=$(IFS=,; echo "${cores[*]}")
one=${cores[4]}
two="${cores[3]},${cores[4]}"

# Microseconds of one render pinned to the processors $1.
run_us() {
    local t0 t1
    t0=${EPOCHREALTIME/./}
    taskset -c "$1" "$cli" render "$doc" "$work/out.png" --size 1280x960 >/dev/null 2>&1
    t1=${EPOCHREALTIME/./}
    echo $((t1 - t0))
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# label, processors of A, processors of B
pair() {
    local a b as=() bs=() ratios=()
    run_us "$2" >/dev/null
    run_us "$3" >/dev/null
    for ((k = 0; k < runs; ++k)); do
        a=$(run_us "$2")
        b=$(run_us "$3")
        as+=("$a")
        bs+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
    done
    printf '%-34s %-10s %7.1f ms   %-4s %7.1f ms   %5.3fx   load %s\n' "$1" "$2" \
        "$(printf '%s\n' "${as[@]}" | median | awk '{ print $1 / 1000 }')" "$3" \
        "$(printf '%s\n' "${bs[@]}" | median | awk '{ print $1 / 1000 }')" \
        "$(printf '%s\n' "${ratios[@]}" | median)" "$(cut -d' ' -f1 /proc/loadavg)"
}

busy() {
    for c in "$@"; do
        taskset -c "$c" sh -c 'while :; do :; done' &
        loops+=("$!")
    done
    sleep 0.5
}

idle() {
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    loops=()
}

echo "render $(basename "$doc") 1280x960, medians of $runs pairs (A then B)"
pair "5 processors vs 1, idle" "$all" "$one"
busy "${cores[1]}" "${cores[2]}" "${cores[3]}"
pair "5 vs 1, 3 of the 5 in a busy loop" "$all" "$one"
idle
pair "2 processors vs 1, idle" "$two" "$one"
busy "${cores[3]}"
pair "2 vs 1, the other one busy" "$two" "$one"
idle
