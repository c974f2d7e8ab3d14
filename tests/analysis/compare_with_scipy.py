#!/usr/bin/python3
"""Compares `quiverscope-cli analyze --format json` with scipy and numpy.

Builds signals, writes them as documents (a small writer of the document
format below, with and without the full-resolution readings block), runs the
analysis with several windows, segments, overlaps and units, and checks:
every PSD bin within 1e-9 x the axis' largest PSD value of
scipy.signal.welch(x, fs, window, nperseg, noverlap, detrend='constant',
scaling='density'); every amplitude bin against sqrt(2 x welch(...,
scaling='spectrum')) (the factor 2 left out at DC and Nyquist) within 1e-9 x
the axis' largest amplitude; the statistics against numpy; velocity and
displacement against the same sums over scipy's Hann PSD; the peak hold of a
spectral record against the captures' own periodograms.

Usage: compare_with_scipy.py QUIVERSCOPE-CLI
Exits 77 (skipped) when numpy or scipy is missing.
"""

import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

try:
    import numpy as np
    import scipy.signal as signal
except ImportError as missing:  # pragma: no cover - depends on the machine
    print(f"SKIPPED: the scipy comparison needs python3-numpy and python3-scipy ({missing})")
    sys.exit(77)

G0 = 9.80665
PSD_TOLERANCE = 1e-9
STAT_TOLERANCE = 1e-12
SCIPY_WINDOW = {"rect": "boxcar", "hann": "hann", "flattop": "flattop"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# --- documents ---------------------------------------------------------------


def mg_to_g(mg):
    """The stored samples of readings: whole hundredths, cut toward zero."""
    return np.trunc(np.asarray(mg, dtype=float) / 10.0) / 100.0 + 0.0


def write_document(path, rate_code, readings, positions=None, real_time=0,
                   keep_readings=True):
    """A document of the given readings (mg, multiples of 4); returns its
    samples (g), converted as the logger converts them."""
    mg = np.asarray(readings, dtype=np.int64)
    n = len(mg)
    samples = np.empty((n, 4))
    samples[:, :3] = mg_to_g(mg)
    samples[:, 3] = mg_to_g(np.sqrt((mg.astype(float) ** 2).sum(axis=1)))
    flags = 1 if positions is not None else 0
    out = bytearray()
    tag = b"Quiverscope Recorder"
    out += bytes([len(tag)]) + tag
    out += struct.pack("<IHHBBBBHBBBBBBB", n, 0, rate_code, flags, 0, 0, 0,
                       2026, 1, 15, 9, 30, 0, 10, 0)
    if positions is None:
        out += samples.astype("<f8").tobytes()
    else:
        rows = np.zeros(n, dtype=[("s", "<f8", (4,)), ("p", "<i4")])
        rows["s"] = samples
        rows["p"] = positions
        out += rows.tobytes()
    out += bytes([real_time])
    if keep_readings:
        block = bytearray(b"QRDG") + struct.pack("<HI", 1, n)
        block += (mg // 4).astype("<i2").tobytes()
        out += block + struct.pack("<I", zlib.crc32(bytes(block)))
    with open(path, "wb") as f:
        f.write(out)
    return samples


def quantised(values_g):
    """Readings of the logger: mg in steps of 4, cut toward zero, in range."""
    mg = np.clip(np.asarray(values_g) * 1000.0, -16384, 16380)
    return (np.trunc(mg / 4.0) * 4).astype(int)


def tone_readings(n, fs, seed):
    t = np.arange(n) / fs
    rng = np.random.default_rng(seed)
    x = 0.4 * np.sin(2 * np.pi * 0.16 * fs * t) + 0.02 * rng.standard_normal(n)
    y = 0.25 * np.sin(2 * np.pi * 0.213 * fs * t + 0.3) + 0.05 * rng.standard_normal(n)
    z = 1.0 + 0.1 * np.sin(2 * np.pi * 0.39 * fs * t) + 0.01 * rng.standard_normal(n)
    return np.stack([quantised(x), quantised(y), quantised(z)], axis=1)


# --- the comparison ------------------------------------------------------------


def run_analyze(cli, path, *options):
    result = subprocess.run([cli, "analyze", path, "--format", "json", *options],
                            capture_output=True, text=True, check=False,
                            env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    if result.returncode != 0:
        failures.append(f"{path} {options}: exit {result.returncode}: {result.stderr.strip()}")
        return None
    return json.loads(result.stdout)


def close(ours, ref, scale, tolerance, what):
    ours = np.asarray(ours, dtype=float)
    ref = np.asarray(ref, dtype=float)
    if ours.shape != ref.shape:
        failures.append(f"{what}: {ours.shape} values, scipy {ref.shape}")
        return
    worst = float(np.max(np.abs(ours - ref))) if ref.size else 0.0
    check(worst <= tolerance * scale, f"{what}: off by {worst:g}, allowed {tolerance * scale:g}")


def axes_of(readings, samples, full, unit):
    factor = G0 if unit == "m/s2" else 1.0
    if full:
        mg = np.asarray(readings, dtype=float)
        xyz = mg / 1000.0
        vs = np.sqrt((mg ** 2).sum(axis=1)) / 1000.0
        return [xyz[:, 0] * factor, xyz[:, 1] * factor, xyz[:, 2] * factor, vs * factor]
    s = np.asarray(samples, dtype=float)
    return [s[:, k] * factor for k in range(4)]


def expected_band(psd_hann, freqs, fs, segment, low, high, unit):
    to_si = G0 if unit == "g" else 1.0
    df = fs / segment
    inside = (freqs >= low) & (freqs <= high) & (freqs > 0)
    if not inside.any():
        return None, None
    p = psd_hann[inside] * to_si * to_si
    w = 2 * np.pi * freqs[inside]
    v = math.sqrt(float(np.sum(p * df / w ** 2))) * 1e3
    d = math.sqrt(float(np.sum(p * df / w ** 4))) * 1e6 * math.sqrt(2.0)
    return v, d


def compare(cli, path, label, fs, readings, samples, run=None, window="hann",
            segment=None, overlap=0.5, unit="g", band=None, spectral=False,
            full=True):
    options = ["--window", window, "--units", unit]
    if segment is not None:
        options += ["--segment", str(segment)]
    if overlap is not None:
        options += ["--overlap", repr(overlap)]
    if band is not None:
        options += ["--band", f"{band[0]!r},{band[1]!r}"]
    what = f"{label} {' '.join(options)}"
    got = run_analyze(cli, path, *options)
    if got is None:
        return
    axes = axes_of(readings, samples, full, unit)
    n = len(axes[0])
    first, last = run if run is not None else (0, n - 1)
    analysed = last - first + 1
    if spectral:
        nperseg, noverlap, used_overlap = min(256, analysed), 0, 0.0
    else:
        nperseg = segment if segment is not None else min(256, analysed)
        used_overlap = overlap if overlap is not None else 0.5
        noverlap = int(math.floor(used_overlap * nperseg))
    check(got["samples"] == n, f"{what}: samples {got['samples']}, expected {n}")
    check(got["full_resolution"] == full, f"{what}: fullResolution {got['full_resolution']}")
    check(got["segment"] == nperseg, f"{what}: segment {got['segment']}, expected {nperseg}")
    check(got["overlap"] == used_overlap, f"{what}: overlap {got['overlap']}")
    # Captures are segments of their own, never one gap-free run.
    expected_run = None if spectral else [first, last]
    check(got["gap_free_run"] == expected_run, f"{what}: gap_free_run {got['gap_free_run']}")
    check(got["units"] == unit and got["window"] == window, f"{what}: units or window")
    captures = n // 256 if spectral else 0
    check(got["captures"] == captures, f"{what}: captures {got['captures']}, expected {captures}")
    check(abs(got["sample_rate_hz"] - fs) <= 1e-12 * fs, f"{what}: rate {got['sample_rate_hz']}")

    low, high = band if band is not None else (2.0, fs / 2)
    spectrum = got["spectrum"]
    freqs = np.fft.rfftfreq(nperseg, 1.0 / fs)
    close(spectrum["frequency_hz"], freqs, fs, 1e-12, f"{what}: frequencies")
    check(len(spectrum["frequency_hz"]) == nperseg // 2 + 1, f"{what}: bin count")
    for k, key in enumerate(["x", "y", "z"]):
        x = axes[k][first:last + 1]
        args = dict(fs=fs, window=SCIPY_WINDOW[window], nperseg=nperseg, noverlap=noverlap,
                    detrend="constant")
        _, psd = signal.welch(x, scaling="density", **args)
        _, power = signal.welch(x, scaling="spectrum", **args)
        amplitude = np.sqrt(2 * power)
        amplitude[0] = math.sqrt(power[0])
        if nperseg % 2 == 0:
            amplitude[-1] = math.sqrt(power[-1])
        close(spectrum["psd"][key], psd, float(np.max(psd)), PSD_TOLERANCE,
              f"{what}: PSD {key}")
        close(spectrum["amplitude"][key], amplitude, float(np.max(amplitude)), PSD_TOLERANCE,
              f"{what}: amplitude {key}")
        if captures > 1:
            # Each capture alone: its periodogram is a one-segment Welch estimate.
            caps = [signal.welch(x[c * 256:(c + 1) * 256], scaling="density", **args)[1]
                    for c in range(captures)]
            peak_psd = np.max(caps, axis=0)
            hold = spectrum["peak_hold"]
            close(hold["psd"][key], peak_psd, float(np.max(peak_psd)), PSD_TOLERANCE,
                  f"{what}: peak-hold PSD {key}")
            sums = [signal.welch(x[c * 256:(c + 1) * 256], scaling="spectrum", **args)[1]
                    for c in range(captures)]
            peak_amp = np.sqrt(2 * np.max(sums, axis=0))
            peak_amp[0] /= math.sqrt(2)
            peak_amp[-1] /= math.sqrt(2)
            close(hold["amplitude"][key], peak_amp, float(np.max(peak_amp)), PSD_TOLERANCE,
                  f"{what}: peak-hold amplitude {key}")
            close(spectrum["psd"][key], np.mean(caps, axis=0), float(np.max(psd)),
                  PSD_TOLERANCE, f"{what}: average of the captures {key}")
        else:
            check("peak_hold" not in spectrum, f"{what}: a peak hold without captures")
        _, hann = signal.welch(x, fs=fs, window="hann", nperseg=nperseg, noverlap=noverlap,
                               detrend="constant", scaling="density")
        v, d = expected_band(hann, freqs, fs, nperseg, low, high, unit)
        a = got["axes"][key]
        for name, ref in (("velocity_rms_mm_s", v), ("displacement_peak_sine_um", d)):
            if ref is None:
                check(a[name] is None, f"{what}: {name} {key} should be null")
            else:
                check(a[name] is not None and abs(a[name] - ref) <= 1e-9 * ref,
                      f"{what}: {name} {key} {a[name]}, expected {ref}")

    for k, key in enumerate(["x", "y", "z", "vector_sum"]):
        v = axes[k]
        a = got["axes"][key]
        mean = float(np.mean(v))
        std = float(np.std(v))
        scale = float(np.max(np.abs(v))) or 1.0
        expected = {
            "mean": mean,
            "rms": float(np.sqrt(np.mean(v ** 2))),
            "ac_rms": std,
            "peak": float(np.max(np.abs(v))),
            "peak_to_peak": float(np.max(v) - np.min(v)),
        }
        for name, ref in expected.items():
            check(abs(a[name] - ref) <= STAT_TOLERANCE * scale,
                  f"{what}: {name} {key} {a[name]!r}, numpy {ref!r}")
        if std == 0:
            check(a["crest"] is None, f"{what}: crest {key} of a constant")
        else:
            crest = float(np.max(np.abs(v - mean))) / std
            check(a["crest"] is not None and abs(a["crest"] - crest) <= 1e-10 * crest,
                  f"{what}: crest {key} {a['crest']!r}, numpy {crest!r}")
    check(got["axes"]["vector_sum"]["velocity_rms_mm_s"] is None, f"{what}: vector-sum velocity")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    cli = sys.argv[1]
    work = tempfile.mkdtemp(prefix="analysis-scipy-")
    compared = 0

    # A time record at 100 Hz (10 ms) with its readings.
    fs = 100.0
    readings = tone_readings(6000, fs, 1)
    path = os.path.join(work, "time.Quiver")
    samples = write_document(path, (10 << 2) | 0, readings)
    for window in ("rect", "hann", "flattop"):
        for segment, overlap in ((None, None), (256, 0.0), (1000, 0.5), (257, 0.75),
                                 (4099, 0.3), (101, 0.9)):
            compare(cli, path, "time", fs, readings, samples, window=window, segment=segment,
                    overlap=overlap)
            compared += 1
    compare(cli, path, "time", fs, readings, samples, unit="m/s2", window="flattop",
            segment=512, overlap=0.25, band=(5.0, 30.0))
    compare(cli, path, "time", fs, readings, samples, segment=6000, overlap=0.0,
            band=(0.5, 50.0))
    compared += 2

    # The same record without its readings: the samples in hundredths are used.
    classic = os.path.join(work, "classic.Quiver")
    write_document(classic, (10 << 2) | 0, readings, keep_readings=False)
    compare(cli, classic, "classic", fs, readings, samples, full=False, segment=300,
            overlap=0.5)
    compared += 1

    # A spectral record of three captures: the average and the peak hold.
    spectral = os.path.join(work, "spectral.Quiver")
    sp = tone_readings(768, 256.0, 2)
    sp_samples = write_document(spectral, 0, sp)
    for window in ("rect", "hann", "flattop"):
        compare(cli, spectral, "spectral", 256.0, sp, sp_samples, window=window, segment=100,
                overlap=0.5, spectral=True)
        compared += 1

    # A Motion Detection record with gaps, at 1 s: spectra over the longest run.
    positions = list(range(0, 300)) + list(range(400, 1400)) + list(range(1500, 1700))
    md = tone_readings(len(positions), 1.0, 3)
    motion = os.path.join(work, "motion.Quiver")
    md_samples = write_document(motion, (1 << 2) | 1, md, positions=positions)
    compare(cli, motion, "motion", 1.0, md, md_samples, run=(300, 1299), segment=128,
            overlap=0.5, band=(0.01, 0.5))
    compared += 1

    # A live reading at 500 ms: Nyquist 1 Hz, the default band holds no bins.
    live = os.path.join(work, "live.Quiver")
    lv = tone_readings(400, 2.0, 4)
    lv_samples = write_document(live, 500, lv, real_time=1)
    compare(cli, live, "live", 2.0, lv, lv_samples, window="flattop", segment=64, overlap=0.5)
    compared += 1

    # A long record: its segments are shared among threads, and summed in order.
    long_path = os.path.join(work, "long.Quiver")
    lg = tone_readings(400000, fs, 5)
    lg_samples = write_document(long_path, (10 << 2) | 0, lg)
    compare(cli, long_path, "long", fs, lg, lg_samples, window="hann", segment=64, overlap=0.5)
    compare(cli, long_path, "long", fs, lg, lg_samples, window="flattop", segment=100,
            overlap=0.0)
    compared += 2

    if failures:
        for f in failures[:40]:
            print("FAIL:", f)
        print(f"{len(failures)} differences from scipy in {compared} analyses")
        return 1
    print(f"{compared} analyses agree with scipy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
