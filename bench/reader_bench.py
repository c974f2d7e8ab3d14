#!/usr/bin/env python3
"""The Python reader against numpy.fromfile of the same bytes.

    /usr/bin/python3 bench/reader_bench.py [--samples 2750000] [--repeat 7] [--against DIR]

Writes two records of N samples into a folder under /tmp (once): a classic one
and one with the full-resolution readings block. Then times, warm (the files
in the page cache), in one process, alternating, medians of --repeat:
- numpy.fromfile of the sample block, and a DataFrame of it with a time index;
- quiverfile.read(path, as_numpy=True), and its to_pandas();
- quiverfile.read(path), the standard-library path;
- zlib.crc32 of the readings block alone (a floor of the checks);
- with --against DIR (a folder holding another quiverfile package, for
  example one from `git archive`), that package's read(as_numpy=True) too,
  alternated with this one.
The reader checks the readings of large documents on more threads where
the process may use more than one processor (pin with taskset to compare).
Not a test: the figures go to bench/README.md.
"""

import argparse
import importlib.util
import os
import statistics
import struct
import sys
import tempfile
import time
import zlib

import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
import quiverfile  # noqa: E402

TAG = b"\x14Quiverscope Recorder"
HEADER = 21 + 21


def write(path, n, readings):
    rng = np.random.default_rng(3)
    q = rng.integers(-1500, 1500, size=(n, 3)).astype(np.int16)
    mg = q.astype(np.float64) * 4
    total = np.sqrt((mg**2).sum(axis=1))
    samples = np.trunc(np.column_stack((mg, total)) / 10.0) / 100.0 + 0.0
    header = struct.pack("<IHHB3BH5BBB", n, 0, 50 << 2, 0, 0, 0, 0, 2026, 1, 15, 9, 30, 0, 10, 0)
    tail = b""
    if readings:
        body = b"QRDG" + struct.pack("<HI", 1, n) + q.astype("<i2").tobytes()
        tail = body + struct.pack("<I", zlib.crc32(body))
    with open(path, "wb") as f:
        f.write(TAG + header + samples.astype("<f8").tobytes() + b"\x00" + tail)


def fromfile(path, n):
    return np.fromfile(path, dtype="<f8", count=4 * n, offset=HEADER).reshape(n, 4)


def fromfile_frame(path, n):
    a = fromfile(path, n)
    index = pd.DatetimeIndex(
        pd.Timestamp("2026-01-15 08:30", tz="UTC") + pd.to_timedelta(np.arange(n) * 50, "ms"),
        name="time")
    return pd.DataFrame({"x": a[:, 0], "y": a[:, 1], "z": a[:, 2], "vector_sum": a[:, 3]},
                        index=index)


def load_other(folder):
    """The quiverfile package in `folder`, imported under another name."""
    init = os.path.join(folder, "quiverfile", "__init__.py")
    found = importlib.util.spec_from_file_location(
        "quiverfile_other", init, submodule_search_locations=[os.path.dirname(init)])
    module = importlib.util.module_from_spec(found)
    sys.modules["quiverfile_other"] = module
    found.loader.exec_module(module)
    return module


def crc_of_block(path, n):
    with open(path, "rb") as f:
        data = f.read()
    block = memoryview(data)[HEADER + 32 * n + 1 : -4]
    return lambda p: zlib.crc32(block)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=2_750_000)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--against", help="a folder with another quiverfile package")
    args = parser.parse_args()
    n = args.samples
    folder = os.path.join(tempfile.gettempdir(), f"quiver-reader-bench-{n}")
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for kind in ("classic", "readings"):
        paths[kind] = os.path.join(folder, f"{kind}.Quiver")
        if not os.path.exists(paths[kind]):
            write(paths[kind], n, kind == "readings")
    cases = {
        "numpy.fromfile of the samples": lambda p: fromfile(p, n),
        "DataFrame from numpy.fromfile": lambda p: fromfile_frame(p, n),
        "read(as_numpy=True)": lambda p: quiverfile.read(p, as_numpy=True),
        "read(as_numpy=True).to_pandas()": lambda p: quiverfile.read(p, as_numpy=True).to_pandas(),
        "read() (standard library)": lambda p: quiverfile.read(p),
    }
    if args.against:
        other = load_other(args.against)
        cases["other read(as_numpy=True)"] = lambda p: other.read(p, as_numpy=True)
    assert quiverfile.read(paths["readings"], as_numpy=True).readings is not None
    print(f"{n} samples, numpy {np.__version__}, pandas {pd.__version__},"
          f" {len(os.sched_getaffinity(0))} processors, load {os.getloadavg()[0]:.1f}")
    for kind, path in paths.items():
        if kind == "readings":
            cases["zlib.crc32 of the readings block"] = crc_of_block(path, n)
        times = {name: [] for name in cases}
        for _ in range(args.repeat):
            for name, case in cases.items():
                if name.startswith("read()") and n > 1_000_000 and len(times[name]) >= 1:
                    continue  # seconds each: once is enough
                start = time.perf_counter()
                case(path)
                times[name].append(time.perf_counter() - start)
        medians = {name: statistics.median(t) * 1000 for name, t in times.items()}
        base = medians["numpy.fromfile of the samples"]
        frame = medians["DataFrame from numpy.fromfile"]
        print(f"{kind}:")
        for name, ms in medians.items():
            ratio = ms / (frame if "pandas" in name else base)
            print(f"  {name:34s} {ms:8.1f} ms  {ratio:5.2f}x")
    print(f"load at the end {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
