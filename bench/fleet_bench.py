#!/usr/bin/env python3
"""The fleet table on 4 local workers against quiverscope-cli alone.

    /usr/bin/python3 bench/fleet_bench.py [--documents 1000] [--samples 50000]
                                          [--folder DIR] [--repeat 5] [--cli PATH]

Writes the documents once into DIR (default: a folder under /tmp, reused while
its size matches), then, after one warm-up run that brings the files into the
page cache, times in turn (whole processes, medians of --repeat):
- one `quiverscope-cli summary --format csv --free-falls` over every file;
- `xargs -P 4` of it, the files in four parts;
- `python3 -m quiverfile.fleet --workers 4` over one document (its start-up:
  Python, the cluster, its shutdown) and over every document; the work is the
  difference;
- the same fleet with the Python reader (no quiverscope-cli on the workers).
Not a test: the figures go to bench/README.md.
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


def run(paths_or_folder, workers, out, cli):
    """One whole `python3 -m quiverfile.fleet ... --workers W` (Python start,
    cluster start and shutdown included)."""
    env = dict(os.environ, PYTHONPATH=PACKAGE, QUIVER_CLI=cli)
    start = time.perf_counter()
    subprocess.run(
        [sys.executable, "-m", "quiverfile.fleet", *paths_or_folder, "--out", out,
         "--workers", str(workers)],
        check=True,
        env=env,
    )
    return time.perf_counter() - start


def one_cli(paths, cli):
    """One `quiverscope-cli summary --format csv --free-falls` over every file."""
    start = time.perf_counter()
    subprocess.run([cli, "summary", "--format", "csv", "--free-falls", *paths], check=True,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def xargs_cli(paths, cli, parallel=4):
    """xargs -P 4 of the same, the files in 4 equal parts."""
    size = -(-len(paths) // parallel)
    start = time.perf_counter()
    subprocess.run(["xargs", "-0", "-P", str(parallel), "-n", str(size), cli, "summary",
                    "--format", "csv", "--free-falls"],
                   input=b"\0".join(p.encode() for p in paths), check=True,
                   stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--documents", type=int, default=1000)
    parser.add_argument("--samples", type=int, default=50000)
    parser.add_argument("--folder")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--cli", default=os.path.join(os.path.dirname(HERE), "build", "cli",
                                                       "quiverscope-cli"))
    args = parser.parse_args()
    folder = args.folder or os.path.join(
        tempfile.gettempdir(), f"quiver-fleet-bench-{args.documents}x{args.samples}"
    )
    prepare(folder, args.documents, args.samples)
    out = os.path.join(tempfile.gettempdir(), "quiver-fleet-bench.csv")
    sys.path.insert(0, PACKAGE)
    from quiverfile import fleet

    paths = fleet.find_documents([folder])
    one = paths[:1]
    cli = os.path.abspath(args.cli)
    one_cli(paths, cli)  # warm-up: the page cache
    size = sum(os.path.getsize(p) for p in paths)
    print(f"{len(paths)} documents of {args.samples} samples, {size / 1e6:.0f} MB, in {folder}")
    cases = {
        "one CLI process": lambda: one_cli(paths, cli),
        "xargs -P 4 of the CLI": lambda: xargs_cli(paths, cli),
        "fleet, 4 workers, 1 document": lambda: run(one, 4, out, cli),
        "fleet, 4 workers, every document": lambda: run([folder], 4, out, cli),
        "fleet, 4 workers, Python reader": lambda: run([folder], 4, out, ""),
    }
    times = {name: [] for name in cases}
    for _ in range(args.repeat):  # alternated, so a busy moment hits every case
        for name, case in cases.items():
            times[name].append(case())
    medians = {name: statistics.median(t) for name, t in times.items()}
    for name, median in medians.items():
        runs = ", ".join(f"{t:.2f}" for t in times[name])
        print(f"  {name:34s} median {median:6.2f} s  (runs: {runs})")
    start_up = medians["fleet, 4 workers, 1 document"]
    work = medians["fleet, 4 workers, every document"] - start_up
    print(f"  fleet start-up (the run over one document): {start_up:.2f} s")
    print(f"  fleet work (every document minus one): {work:.3f} s, "
          f"{work / len(paths) * 1e3:.3f} ms per document")
    print(f"  one CLI process / fleet work: {medians['one CLI process'] / work:.2f}x")
    print(f"  fleet work / xargs -P 4: {work / medians['xargs -P 4 of the CLI']:.2f}x")


if __name__ == "__main__":
    main()
