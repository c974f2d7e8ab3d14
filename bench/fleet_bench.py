#!/usr/bin/env python3
"""The fleet table of many documents with 4 workers against 1.

    /usr/bin/python3 bench/fleet_bench.py [--documents 1000] [--samples 50000]
                                          [--folder DIR] [--repeat 3]

Writes the documents once into DIR (default: a folder under /tmp, reused while
its size matches), then, after one warm-up run that brings the files into the
page cache, times for W = 1 and 4:
- whole runs of `python3 -m quiverfile.fleet DIR --out TABLE --workers W`
  (Python start, cluster start and shutdown included);
- the table alone on a cluster of W workers that is already up.
Prints the medians and the ratios. Not a test: the figures go to
bench/README.md.
"""

import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(os.path.dirname(HERE), "python")


def write_document(path, n, seed):
    """A downloaded record of n samples at 50 ms, made from random readings
    as the logger would send them (multiples of 4 mg), with three events."""
    rng = np.random.default_rng(seed)
    mg = rng.integers(-1500, 1500, size=(n, 3)) * 4
    mg[:, 2] += 1000
    axes = mg.astype(np.float64)
    total = np.sqrt((axes**2).sum(axis=1))
    samples = np.trunc(np.column_stack((axes, total)) / 10.0) / 100.0 + 0.0
    tag = b"\x14Quiverscope Recorder"
    header = struct.pack("<IHHB3BH5BBB", n, 3, 50 << 2, 0, 0, 0, 0, 2026, 1, 15, 9, 30, 0, 10, 0)
    events = b"".join(b"\x11" + f"15/01/26 09:3{k}:00".encode() for k in range(3))
    with open(path, "wb") as f:
        f.write(tag + header + samples.astype("<f8").tobytes() + b"\x00" + events)


def prepare(folder, documents, samples):
    stamp = os.path.join(folder, f".made-{documents}x{samples}")
    if os.path.exists(stamp):
        return
    os.makedirs(folder, exist_ok=True)
    for k in range(documents):
        write_document(os.path.join(folder, f"doc-{k:05d}.Quiver"), samples, k)
    open(stamp, "w").close()


def run(folder, workers, out):
    env = dict(os.environ, PYTHONPATH=PACKAGE)
    start = time.perf_counter()
    subprocess.run(
        [sys.executable, "-m", "quiverfile.fleet", folder, "--out", out, "--workers", str(workers)],
        check=True,
        env=env,
    )
    return time.perf_counter() - start


def steady(folder, workers):
    """The rows of every document on a running cluster of `workers`."""
    import logging

    import distributed

    sys.path.insert(0, PACKAGE)
    from quiverfile import fleet

    paths = fleet.find_documents([folder])
    with distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
        dashboard_address=None, silence_logs=logging.CRITICAL,
    ) as cluster, distributed.Client(cluster) as client:
        client.run(lambda: __import__("quiverfile.summary") and None)
        start = time.perf_counter()
        batches = fleet._batches(paths, workers)
        for future in client.map(fleet.summarize_batch, batches, pure=False):
            future.result()
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--documents", type=int, default=1000)
    parser.add_argument("--samples", type=int, default=50000)
    parser.add_argument("--folder")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    folder = args.folder or os.path.join(
        tempfile.gettempdir(), f"quiver-fleet-bench-{args.documents}x{args.samples}"
    )
    prepare(folder, args.documents, args.samples)
    out = os.path.join(tempfile.gettempdir(), "quiver-fleet-bench.csv")
    run(folder, 4, out)  # warm-up: the page cache
    size = sum(e.stat().st_size for e in os.scandir(folder) if e.name.endswith(".Quiver"))
    print(f"{args.documents} documents of {args.samples} samples, {size / 1e6:.0f} MB, in {folder}")
    for name, measure in (("whole run", lambda w: run(folder, w, out)),
                          ("cluster up", lambda w: steady(folder, w))):
        times = {1: [], 4: []}
        for _ in range(args.repeat):
            for workers in times:
                times[workers].append(measure(workers))
        medians = {w: statistics.median(t) for w, t in times.items()}
        for workers, median in medians.items():
            runs = ", ".join(f"{t:.2f}" for t in times[workers])
            print(f"  {name}, {workers} worker(s): median {median:.2f} s  (runs: {runs})")
        print(f"  {name}: 4 workers are {medians[1] / medians[4]:.2f}x faster than 1", flush=True)


if __name__ == "__main__":
    main()
