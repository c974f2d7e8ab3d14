#!/usr/bin/env bash
# Renders the same series to a PNG with Kst (`kst2`, Debian's `kst`) from CSV
# and with `quiverscope-cli render` from the document, RUNS times each, and
# prints the median wall time and peak memory of each and their ratio:
#
#     bash bench/peer-render.sh [BUILD [RUNS]]      (default build/test, 5)
#
# BUILD is a build tree with quiverscope-cli and capture-make-records; the
# series is the latter's 2,750,000-sample record (X, Y, Z and vector sum).
# Nothing is installed: without kst2 only quiverscope-cli is measured, and the
# script says so. Both run on the offscreen Qt platform.
set -euo pipefail
build=$(cd "${1:-build/test}" && pwd)
runs=${2:-5}
cli="$build/cli/quiverscope-cli"
gen="$build/tests/capture/capture-make-records"
for f in "$cli" "$gen"; do
    [ -x "$f" ] || { echo "missing $f (build the tree first)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$gen" "$work" >/dev/null
doc="$work/full-2750000.Quiver"
# The sample lines of dump (index and the four channels) as space-separated columns.
"$cli" dump "$doc" | awk -F'\t' 'NF >= 5 && $1 ~ /^[0-9]+$/ { print $1, $2, $3, $4, $5 }' \
    >"$work/full.csv"
echo "series: $(wc -l <"$work/full.csv") samples, CSV $(du -h "$work/full.csv" | cut -f1)"

# Runs the command RUNS times; prints "median_ms peak_kib".
measure() {
    local times=() peaks=() t0 t1
    for ((k = 0; k < runs; ++k)); do
        t0=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000000)))
        peaks+=($(cat "$work/peak"))
    done
    local mt mp
    mt=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    mp=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "$mt $mp"
}

size=1920x1080
if command -v kst2 >/dev/null; then
    kst=(kst2 "$work/full.csv" -x 1 -P all -y 2 -y 3 -y 4 -y 5 --png "$work/kst.png")
    read -r kst_ms kst_kib < <(measure "${kst[@]}")
    [ -s "$work/kst.png" ] || { echo "kst2 wrote no PNG" >&2; exit 1; }
    size=$(identify -format '%wx%h' "$work/kst.png" 2>/dev/null || echo 1920x1080)
    echo "kst2 (CSV to PNG $size): median ${kst_ms} ms, peak ${kst_kib} KiB"
else
    echo "kst2 is missing (Debian package kst): only quiverscope-cli is measured"
fi
read -r own_ms own_kib < <(measure "$cli" render "$doc" "$work/own.png" --size "$size")
echo "quiverscope-cli render (document to PNG $size): median ${own_ms} ms, peak ${own_kib} KiB"
if [ -n "${kst_ms:-}" ]; then
    awk -v k="$kst_ms" -v o="$own_ms" -v km="$kst_kib" -v om="$own_kib" \
        'BEGIN { printf "ratio: render is %.1fx faster than kst2, %.2fx less peak memory\n", k / o, km / om }'
fi
