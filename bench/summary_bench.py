#!/usr/bin/env python3
"""The per-document cost of `quiverscope-cli summary --format csv`.

    /usr/bin/python3 bench/summary_bench.py BUILD [BUILD ...] [--documents 300]
        [--samples 50000] [--folder DIR] [--repeat 7] [--cpu 3]

Writes the documents once (the fleet benchmark's records), warms the page
cache, then times, alternated (build by build) and pinned to one core with
taskset, one process over one document and one process over all of them; the
per-document cost is their difference over the documents added. Prints the
medians of each build.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from fleet_bench import prepare  # noqa: E402


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    p = argparse.ArgumentParser()
    p.add_argument("builds", nargs="+")
    p.add_argument("--documents", type=int, default=300)
    p.add_argument("--samples", type=int, default=50000)
    p.add_argument("--folder", default="/tmp/quiver-summary-bench")
    p.add_argument("--repeat", type=int, default=7)
    p.add_argument("--cpu", default="3")
    a = p.parse_args()
    prepare(a.folder, a.documents, a.samples)
    files = sorted(
        os.path.join(a.folder, f) for f in os.listdir(a.folder) if f.endswith(".Quiver")
    )[: a.documents]
    runs = {}
    for build in a.builds:
        cli = os.path.join(build, "cli", "quiverscope-cli")
        base = ["taskset", "-c", a.cpu, cli, "summary", "--format", "csv"]
        timed(base + files)  # page cache
        runs[build] = (base, [], [])
    for _ in range(a.repeat):
        for build, (base, one, all_) in runs.items():
            one.append(timed(base + files[:1]))
            all_.append(timed(base + files))
    for build, (base, one, all_) in runs.items():
        t1 = statistics.median(one)
        tn = statistics.median(all_)
        per = (tn - t1) / (len(files) - 1)
        print(f"{build}: one document {t1 * 1e3:.1f} ms, {len(files)} documents "
              f"{tn * 1e3:.1f} ms, per document {per * 1e3:.3f} ms")


if __name__ == "__main__":
    main()
