#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them for a bounded time
# between them (FUZZ_SECONDS, default 60): the document reader for a third of
# it, the whole path from a document to the graph, lists, report and pages for
# the rest. Each run starts from a seed corpus written into the build tree
# (build/fuzz/corpus) by fuzz_seed_corpus, plus the test documents.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DQUIVER_FUZZ=ON \
    -DQUIVER_BUILD_TESTS=OFF -DQUIVER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target document_reader_fuzz graph_path_fuzz fuzz_seed_corpus \
    -j "$(nproc)"

corpus=$build/corpus
rm -rf "$corpus"
"$build"/fuzz/fuzz_seed_corpus "$corpus"
cp tests/data/*.Quiver "$corpus"/document/

reader_seconds=$((seconds / 3 > 0 ? seconds / 3 : 1))
graph_seconds=$((seconds - reader_seconds > 0 ? seconds - reader_seconds : 1))
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
    local target=$1 time=$2 dir=$3
    echo "== $target for ${time}s"
    # A crashing input is kept in the build tree, not in the source tree.
    "$build"/fuzz/"$target" -max_total_time="$time" -max_len=65536 -rss_limit_mb=2048 \
        -artifact_prefix="$build/$target-" -print_final_stats=1 "$dir" 2>&1 | tail -n 60
}
run document_reader_fuzz "$reader_seconds" "$corpus"/document
run graph_path_fuzz "$graph_seconds" "$corpus"/graph
