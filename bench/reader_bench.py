#!/usr/bin/env python3
"""The Python reader against numpy.fromfile of the same bytes.

    /usr/bin/python3 bench/reader_bench.py [--samples 2750000] [--repeat 7]

Writes two records of N samples into a folder under /tmp (once): a classic one
and one with the full-resolution readings block. Then times, warm (the files
in the page cache), in one process, alternating, medians of --repeat:
- numpy.fromfile of the sample block, and a DataFrame of it with a time index;
- quiverfile.read(path, as_numpy=True), and its to_pandas();
- quiverfile.read(path), the standard-library path.
Not a test: the figures go to bench/README.md.
"""

import argparse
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=2_750_000)
    parser.add_argument("--repeat", type=int, default=7)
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
    assert quiverfile.read(paths["readings"], as_numpy=True).readings is not None
    print(f"{n} samples, numpy {np.__version__}, pandas {pd.__version__}")
    for kind, path in paths.items():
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


if __name__ == "__main__":
    main()
