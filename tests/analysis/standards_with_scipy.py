#!/usr/bin/python3
"""Checks the standards' readings against formulas and filters computed here.

- The weightings Wk and Wd at the one-third-octave centres from 1 to 80 Hz
  against the transfer functions built as polynomials and evaluated with
  scipy.signal.freqs, within 1e-9 relative.
- The 1 Hz zero-phase high-pass against scipy.signal.filtfilt of
  scipy.signal.butter(2, 1, 'high', fs) with even padding of n - 1 points.
- `assess` on burst documents with full-resolution readings: a 4 Hz sine of
  1 m/s² RMS on z reads a_w_z = Wk(4 Hz) within 1 %; a 25 Hz sine of 0.05 g
  peak is zone B of class II at 2.207 mm/s within 1 %; the exit statuses; and
  `summary --format csv --assess machine` gives the same figures as columns.

Usage: standards_with_scipy.py QUIVERSCOPE-CLI STANDARDS-PROBE
Exits 77 (skipped) when numpy or scipy is missing.
"""

import csv
import io
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_scipy import G0, write_document  # noqa: E402  (exits 77 without scipy)

import numpy as np  # noqa: E402
import scipy.signal as signal  # noqa: E402

failures = []
THIRD_OCTAVES = [1, 1.25, 1.6, 2, 2.5, 3.15, 4, 5, 6.3, 8, 10, 12.5, 16, 20, 25, 31.5, 40,
                 50, 63, 80]


def check(condition, what):
    if not condition:
        failures.append(what)


def weighting_polynomials(f1, f2, f3, f4, q4, step=None):
    """Numerator and denominator in s of Hh Hl Ht (Hs), highest power first."""
    w1, w2, w3, w4 = (2 * np.pi * f for f in (f1, f2, f3, f4))
    num = np.polymul([1, 0, 0], [1])                       # Hh: s² / (s² + √2 w1 s + w1²)
    den = np.array([1, np.sqrt(2) * w1, w1 ** 2])
    num = np.polymul(num, [w2 ** 2])                        # Hl: w2² / (s² + √2 w2 s + w2²)
    den = np.polymul(den, [1, np.sqrt(2) * w2, w2 ** 2])
    num = np.polymul(num, [w4 ** 2 / w3, w4 ** 2])          # Ht: (1 + s/w3) / (1 + s/(Q4 w4) + s²/w4²)
    den = np.polymul(den, [1, w4 / q4, w4 ** 2])
    if step is not None:
        f5, q5, f6, q6 = step
        w5, w6 = 2 * np.pi * f5, 2 * np.pi * f6
        num = np.polymul(num, [1, w5 / q5, w5 ** 2])        # Hs
        den = np.polymul(den, [1, w6 / q6, w6 ** 2])
    return num, den


def check_weightings(probe):
    out = subprocess.run([probe, "weighting", *map(str, THIRD_OCTAVES)], capture_output=True,
                         text=True, check=True).stdout.split("\n")
    ours = np.array([[float(v) for v in line.split()] for line in out if line])
    wk = weighting_polynomials(0.4, 100, 12.5, 12.5, 0.63, (2.37, 0.91, 3.35, 0.91))
    wd = weighting_polynomials(0.4, 100, 2.0, 2.0, 0.63)
    w = 2 * np.pi * np.array(THIRD_OCTAVES, dtype=float)
    for name, (b, a), column in (("Wk", wk, 1), ("Wd", wd, 2)):
        _, h = signal.freqs(b, a, worN=w)
        ref = np.abs(h)
        worst = float(np.max(np.abs(ours[:, column] / ref - 1)))
        check(worst < 1e-9, f"{name}: off by {worst:g} relative")
    # The worked values at 4 Hz.
    at4 = ours[THIRD_OCTAVES.index(4)]
    check(abs(at4[1] - 0.967) < 5e-4 and abs(at4[2] - 0.512) < 5e-4, f"4 Hz: {at4}")


def check_high_pass(probe):
    rng = np.random.default_rng(27)
    for fs, n in ((256.0, 256), (256.0, 2048), (100.0, 37)):
        t = np.arange(n) / fs
        x = (np.sin(2 * np.pi * 10 * t) + 0.5 * np.sin(2 * np.pi * 0.3 * t) + 0.3 * t
             + 0.1 * rng.standard_normal(n))
        text = "\n".join(repr(v) for v in x)
        out = subprocess.run([probe, "highpass", repr(fs)], input=text, capture_output=True,
                             text=True, check=True).stdout.split()
        ours = np.array([float(v) for v in out])
        b, a = signal.butter(2, 1.0, "high", fs=fs)
        ref = signal.filtfilt(b, a, x, padtype="even", padlen=n - 1)
        worst = float(np.max(np.abs(ours - ref)))
        check(worst < 1e-9 * max(1.0, float(np.max(np.abs(ref)))),
              f"high-pass fs={fs} n={n}: off by {worst:g}")


def quantised(values_g):
    """Readings in steps of 4 mg, rounded to the nearest step."""
    return (np.round(np.asarray(values_g) * 250.0) * 4).astype(int)


def burst_document(path, axis, hz, peak_ms2, captures):
    n = 256 * captures
    t = np.tile(np.arange(256) / 256.0, captures)
    g = np.zeros((n, 3))
    g[:, 2] = 1.0
    g[:, axis] += peak_ms2 / G0 * np.sin(2 * np.pi * hz * t)
    readings = np.stack([quantised(g[:, k]) for k in range(3)], axis=1)
    write_document(path, 0, readings)


def assess(cli, *args):
    return subprocess.run([cli, "assess", *args], capture_output=True, text=True, check=False,
                          env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})


def check_cli(cli, work):
    wbv = os.path.join(work, "seat.Quiver")
    burst_document(wbv, 2, 4.0, np.sqrt(2.0), 8)
    r = assess(cli, wbv, "--standard", "wbv", "--exposure", "8", "--format", "json")
    check(r.returncode == 0, f"assess wbv: exit {r.returncode} {r.stderr}")
    if r.returncode == 0:
        got = json.loads(r.stdout)
        a_w = got["figures"]["a_w_z"]
        check(abs(a_w / 0.9670 - 1) < 0.01, f"a_w_z {a_w}")
        check(got["indicative"] is True and got["level"] in ("green", "amber", "red"),
              f"verdict {got['verdict']}")
        check(got["coverage"]["covered_low_hz"] == 1 and got["coverage"]["covered_high_hz"] == 128,
              f"coverage {got['coverage']}")

    pump = os.path.join(work, "pump.Quiver")
    burst_document(pump, 0, 25.0, 0.05 * G0, 8)
    r = assess(cli, pump, "--standard", "machine", "--class", "II", "--format", "json")
    check(r.returncode == 0, f"assess machine: exit {r.returncode} {r.stderr}")
    if r.returncode == 0:
        got = json.loads(r.stdout)
        v = got["figures"]["velocity_rms_x"]
        check(abs(v / 2.207 - 1) < 0.01, f"velocity {v}")
        check(got["figures"]["zone"] == "B", f"zone {got['figures']['zone']}")
    for bad in (["--standard", "machine"], ["--standard", "machine", "--class", "V"],
                ["--standard", "wbv", "--line", "2"], ["--standard", "nope"],
                ["--standard", "profile"]):
        r = assess(cli, pump, *bad)
        check(r.returncode == 1, f"assess {bad}: exit {r.returncode}, expected 1")

    slow = os.path.join(work, "slow.Quiver")
    write_document(slow, (1 << 2) | 1, quantised(np.zeros((64, 3))))  # 1 s apart
    r = assess(cli, slow, "--standard", "machine", "--class", "II")
    check(r.returncode == 2 and "Nyquist" in r.stdout, f"slow machine: exit {r.returncode}")

    r = subprocess.run([cli, "summary", "--format", "csv", "--assess", "machine", "--class", "II",
                        pump, wbv], capture_output=True, text=True, check=False)
    check(r.returncode == 0, f"summary --assess: exit {r.returncode} {r.stderr}")
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    check(len(rows) == 2 and rows[0]["machine_zone"] == "B"
          and abs(float(rows[0]["machine_velocity_rms_x"]) / 2.207 - 1) < 0.01,
          f"summary rows {rows[:1]}")
    r = subprocess.run([cli, "summary", "--format", "json", "--assess", "wbv", "--exposure", "8",
                        wbv, os.path.join(work, "missing.Quiver")],
                       capture_output=True, text=True, check=False)
    rows = json.loads(r.stdout) if r.stdout else []
    check(r.returncode == 2 and len(rows) == 2 and abs(rows[0]["wbv_a_w_z"] / 0.967 - 1) < 0.01
          and rows[1]["error"] and rows[1]["wbv_a_w_z"] is None,
          f"summary json --assess: exit {r.returncode} {rows}")
    for bad in (["--class", "II", pump], ["--assess", "machine", pump],
                ["--format", "csv", "--assess", "machine", "--line", "2", "--class", "I", pump],
                ["--assess", "machine", "--class", "II", pump]):
        r = subprocess.run([cli, "summary", *bad], capture_output=True, text=True, check=False)
        check(r.returncode == 1, f"summary {bad}: exit {r.returncode}, expected 1")


def main():
    cli, probe = sys.argv[1], sys.argv[2]
    check_weightings(probe)
    check_high_pass(probe)
    with tempfile.TemporaryDirectory() as work:
        check_cli(cli, work)
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
