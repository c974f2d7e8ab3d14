#!/usr/bin/env bash
# Runs every output command of quiverscope-cli over generated records and writes
# the results to OUTDIR, so that two builds can be compared byte for byte:
#
#     bash tests/capture/capture-outputs.sh build/before /tmp/before
#     bash tests/capture/capture-outputs.sh build/test   /tmp/after
#     diff -r /tmp/before /tmp/after
#
# BUILD is a build tree with quiverscope-cli and capture-make-records. The
# acquisitions of the simulated logger are run under faketime (Debian's
# `faketime`) so that their start times repeat; without it they are left out.
# PDFs are written without their /CreationDate line.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD OUTDIR" >&2
    exit 1
fi
build=$(cd "$1" && pwd)
out=$2
cli="$build/cli/quiverscope-cli"
gen="$build/tests/capture/capture-make-records"
for f in "$cli" "$gen"; do
    [ -x "$f" ] || { echo "missing $f (build the tree first)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/records"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=Europe/Berlin
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$gen" "$out/records"

if command -v faketime >/dev/null; then
    # The clock runs at a twentieth of its speed so that a loaded machine does
    # not move a start time by a second.
    at=(faketime -f '@2026-01-15 09:30:00 x0.05')
    "${at[@]}" "$cli" download "$out/records/sim-download.Quiver" --simulate >/dev/null
    "${at[@]}" "$cli" setup --unit s --rate 2 --mode motion --thresholds 2,2,3 --simulate \
        --sim-state "$work/sim.state" >/dev/null
    "${at[@]}" "$cli" download "$out/records/sim-motion.Quiver" --simulate \
        --sim-state "$work/sim.state" >/dev/null
    "${at[@]}" "$cli" live "$out/records/sim-live.Quiver" --points 40 --rate-index 0 \
        --simulate >/dev/null
    "${at[@]}" "$cli" spectral "$out/records/sim-spectral.Quiver" --simulate >/dev/null
    "${at[@]}" "$cli" spectral "$out/records/sim-bursts.Quiver" --bursts 5 --simulate >/dev/null
    "${at[@]}" "$cli" spectral "$out/records/sim-bursts-classic.Quiver" --bursts 3 --classic \
        --simulate >/dev/null
    cp "$XDG_CONFIG_HOME/QuiverscopeRecorder/QUIVERSCOPERECORDER.ini" "$out/settings-after-setup.ini"
else
    echo "faketime is missing: the simulated acquisitions are left out" >&2
fi

# Runs one command; its output, its standard error and its exit status are kept.
run() {
    local name=$1
    shift
    local status=0
    "$cli" "$@" >"$out/$name.out" 2>"$out/$name.err" || status=$?
    echo "$status" >"$out/$name.status"
    # --paints reports its timing, which differs from run to run.
    sed -i "/^median paint: /d; s|$out/||g" "$out/$name.err"
    case "$name" in *.analyze* | *.summary-*) sed -i "s|$out/||g" "$out/$name.out" ;; esac
}

strip_pdf() {
    [ -f "$1" ] && sed -i '/^\/CreationDate/d; s/\/CreationDate ([^)]*)//' "$1"
    return 0
}

for doc in "$out"/records/*.Quiver; do
    name=$(basename "$doc" .Quiver)
    run "$name.summary" summary "$doc"
    run "$name.dump" dump "$doc"
    run "$name.dump-json" dump "$doc" --format json
    run "$name.summary-json" summary "$doc" --format json
    run "$name.summary-csv" summary "$doc" --format csv
    run "$name.analyze" analyze "$doc"
    run "$name.analyze-json" analyze "$doc" --format json
    run "$name.export-csv" export "$doc" -
    run "$name.export-spectrum" export "$doc" - --format spectrum-csv
    run "$name.list" list "$doc"
    run "$name.events" list "$doc" --events
    run "$name.report" report "$doc" "$out/$name.xls"
    run "$name.render" render "$doc" "$out/$name.png"
    run "$name.render-big" render "$doc" "$out/$name.1920.png" --size 1920x1080
    run "$name.render-zoom" render "$doc" "$out/$name.zoom.png" --zoom 200,150,500,400 --paints 2
    run "$name.render-nosummary" render "$doc" "$out/$name.nosummary.png" --no-summary
    case "$name" in full-*) ;; *)
        for kind in graph list events; do
            run "$name.print-$kind" print "$doc" "$out/$name.$kind.pdf" --kind "$kind"
            strip_pdf "$out/$name.$kind.pdf"
        done ;;
    esac
    case "$name" in spectral*|sim-spectral|sim-bursts*)
        run "$name.summary-f" summary "$doc" --frequency
        run "$name.spectrum" spectrum "$doc"
        run "$name.list-f" list "$doc" --frequency
        run "$name.render-f" render "$doc" "$out/$name.f.png" --frequency
        run "$name.render-fzoom" render "$doc" "$out/$name.fzoom.png" --frequency \
            --zoom 150,100,450,420
        run "$name.print-f" print "$doc" "$out/$name.f.pdf" --kind graph --frequency
        strip_pdf "$out/$name.f.pdf" ;;
    esac
done
# Documents written by an acquisition are compared as they are; the generated
# ones are the same on both sides by construction.
echo "captured into $out" >&2
