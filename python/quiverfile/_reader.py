"""The .Quiver measurement document: reading it into a Measurement.

Layout, little-endian without padding: a text tag "Quiverscope Recorder", 21
header bytes, the samples (four doubles in g each, and a 32-bit position in
Motion Detection records), one real-time flag byte, the free-fall event texts,
and optionally the full-resolution readings block. The checks are those of the
program's own reader: every count is weighed against the bytes that are left
before anything is allocated.
"""

import math
import os
import struct
import zlib

from . import _times

__all__ = ["FormatError", "Measurement", "read", "parse", "MAX_SAMPLES", "HEADER_FIELDS"]

TAG = b"Quiverscope Recorder"
MAX_SAMPLES = 16_777_216
_SAMPLE_BYTES = 32
_POSITION_BYTES = 4
_SPECTRAL_INTERVAL = 1.0 / 256

# The header bytes 0 to 20 in file order: attribute, struct code.
HEADER_FIELDS = (
    ("sample_count", "I"),
    ("free_fall_count", "H"),
    ("rate_code", "H"),
    ("record_flags", "B"),
    ("threshold_x", "B"),
    ("threshold_y", "B"),
    ("threshold_z", "B"),
    ("start_year", "H"),
    ("start_month", "B"),
    ("start_day", "B"),
    ("start_hour", "B"),
    ("start_minute", "B"),
    ("start_second", "B"),
    ("led_cycle", "B"),
    ("start_mode", "B"),
)
_HEADER = struct.Struct("<" + "".join(code for _, code in HEADER_FIELDS))
assert _HEADER.size == 21

_READINGS_MAGIC = b"QRDG"
_READINGS_VERSION = 1
_READINGS_HEAD = struct.Struct("<4sHI")


class FormatError(ValueError):
    """The file is not a measurement document this reader can use.

    `kind` says why: "empty" (a zero-length file, saved while nothing was
    shown), "invalid" (another program's file, or a malformed text length),
    "truncated" (it ends early, or its counts do not fit its length) or
    "too_large" (more samples than MAX_SAMPLES). `path` is the file, or None.
    """

    def __init__(self, kind, path=None, detail=""):
        self.kind = kind
        self.path = path
        name = f"The file {os.path.abspath(path)}" if path is not None else "The document"
        message = {
            "empty": f"{name} is empty: it holds no measurement.",
            "invalid": f"{name} is not a measurement document.",
            "truncated": f"{name} ends before its data is complete.",
            "too_large": f"{name} holds more than {MAX_SAMPLES} samples{detail}.",
        }[kind]
        super().__init__(message)


class _Truncated(Exception):
    pass


class _Invalid(Exception):
    pass


def _read_length(data, pos, allow_wide=True):
    """A text's length prefix at `pos`: one byte below 255; else 0xFF and a
    16-bit word; a word of 0xFFFF is followed by a 32-bit length; a word of
    0xFFFE marks 16-bit text and is followed by a normal prefix (only once).
    Returns (length, wide, position after the prefix)."""
    if pos + 1 > len(data):
        raise _Truncated
    first = data[pos]
    pos += 1
    if first < 0xFF:
        return first, False, pos
    if pos + 2 > len(data):
        raise _Truncated
    (word,) = struct.unpack_from("<H", data, pos)
    pos += 2
    if word == 0xFFFE:
        if not allow_wide:
            raise _Invalid
        length, _, pos = _read_length(data, pos, False)
        return length, True, pos
    if word < 0xFFFF:
        return word, False, pos
    if pos + 4 > len(data):
        raise _Truncated
    (length,) = struct.unpack_from("<I", data, pos)
    return length, False, pos + 4


def _wide_to_single_bytes(raw):
    """16-bit text as the program keeps it: one byte per unit, '?' for a unit
    beyond Latin-1; a leading byte-order mark is dropped (a swapped one swaps
    the units after it)."""
    units = list(struct.unpack(f"<{len(raw) // 2}H", raw))
    if units and units[0] == 0xFEFF:
        units = units[1:]
    elif units and units[0] == 0xFFFE:
        units = [((u & 0xFF) << 8) | (u >> 8) for u in units[1:]]
    return bytes(u if u < 0x100 else 0x3F for u in units)


def _read_text(data, pos):
    length, wide, pos = _read_length(data, pos)
    size = length * 2 if wide else length
    if size > len(data) - pos:
        raise _Truncated
    raw = bytes(data[pos : pos + size])
    if wide:
        raw = _wide_to_single_bytes(raw)
    # The texts are single bytes; each byte stands for the character of that code.
    return raw.decode("latin-1"), pos + size


def _read_tag(data, pos):
    length, wide, pos = _read_length(data, pos)
    if length != len(TAG):
        raise _Invalid
    width = 2 if wide else 1
    present = bytes(data[pos : pos + len(TAG) * width])
    # A foreign file is told apart from one of ours that ends early by whether
    # the bytes that are there agree with the tag.
    for i in range(len(present) // width):
        unit = present[2 * i] | (present[2 * i + 1] << 8) if wide else present[i]
        if unit != TAG[i]:
            raise _Invalid
    if len(present) < len(TAG) * width:
        raise _Truncated
    return pos + len(TAG) * width


def mg_to_g(mg):
    """A reading in milli-g as the program stores it: whole hundredths of a g,
    truncated toward zero (never -0.0)."""
    return math.trunc(mg / 10.0) / 100.0 + 0.0


def _readings(data, pos, samples, n, as_numpy):
    """The full-resolution readings block at `pos`, or None when there is none
    or it cannot be used: incomplete, another version, a count other than the
    sample count, a wrong CRC-32, or a reading that does not give its sample."""
    end = pos + _READINGS_HEAD.size + 6 * n + 4
    if n == 0 or end > len(data) or bytes(data[pos : pos + 4]) != _READINGS_MAGIC:
        return None
    _, version, count = _READINGS_HEAD.unpack_from(data, pos)
    if version != _READINGS_VERSION or count != n:
        return None
    (crc,) = struct.unpack_from("<I", data, end - 4)
    if zlib.crc32(data[pos : end - 4]) != crc:
        return None
    first = pos + _READINGS_HEAD.size
    if as_numpy:
        import numpy as np

        quarters = np.frombuffer(data, dtype="<i2", count=3 * n, offset=first).reshape(n, 3)
        if quarters.min() < -4096 or quarters.max() > 4095:
            return None
        mg = quarters.astype(np.int16) * np.int16(4)
        axes = mg.astype(np.float64)
        total = np.sqrt(axes[:, 0] ** 2 + axes[:, 1] ** 2 + axes[:, 2] ** 2)
        converted = np.trunc(np.column_stack((axes, total)) / 10.0) / 100.0
        return mg if np.array_equal(converted, samples) else None
    readings = []
    for (qx, qy, qz), sample in zip(struct.iter_unpack("<3h", data[first : end - 4]), samples):
        if not all(-4096 <= q <= 4095 for q in (qx, qy, qz)):
            return None
        x, y, z = 4 * qx, 4 * qy, 4 * qz
        total = math.sqrt(x * x + y * y + z * z)
        if (mg_to_g(x), mg_to_g(y), mg_to_g(z), mg_to_g(total)) != tuple(sample):
            return None
        readings.append((x, y, z))
    return readings


class Measurement:
    """One measurement document.

    The header fields are attributes by their names in HEADER_FIELDS
    (`sample_count`, `rate_code`, `start_year`, ...), with `is_real_time` (the
    flag byte). Then:

    - `samples`: (x, y, z, vector sum) in g per sample, a list of tuples, or a
      numpy array of shape (N, 4) when read with as_numpy=True;
    - `positions`: the position of each sample in Motion Detection records,
      empty otherwise (a list, or a numpy int32 array);
    - `events`: the free-fall event texts ("15/01/26 09:31:02");
    - `readings`: the logger's full-resolution readings (x, y, z) in milli-g,
      a list of tuples or a numpy int16 array of shape (N, 3), or None;
    - `start_timestamp`: the start instant in seconds since the epoch (local
      start fields through mktime), `start` the same as a timezone-aware
      datetime; None when the calendar cannot represent the fields;
    - `interval_s`: the time between samples in seconds.
    """

    def __init__(self, header, is_real_time, samples, positions, events, readings, path=None):
        self.path = path
        for (name, _), value in zip(HEADER_FIELDS, header):
            setattr(self, name, value)
        self.is_real_time = is_real_time
        self.samples = samples
        self.positions = positions
        self.events = events
        self.readings = readings
        self.start_timestamp = _times.local_start(
            self.start_year,
            self.start_month,
            self.start_day,
            self.start_hour,
            self.start_minute,
            self.start_second,
        )
        self.start = _times.local_datetime(self.start_timestamp)
        self.interval_s = self._interval()

    @property
    def is_motion_detection(self):
        """Header flag bit 0: samples carry positions."""
        return bool(self.record_flags & 1)

    @property
    def is_spectral(self):
        """A capture at 256 samples per second for the spectrum (rate code 0)."""
        return self.rate_code == 0

    def _interval(self):
        rate = self.rate_code
        if self.is_spectral:
            return _SPECTRAL_INTERVAL
        if self.is_real_time:
            return rate / 1000.0  # a live reading's rate code is milliseconds
        count = rate >> 2  # else a count, in the unit of the two low bits
        unit = rate & 3
        if unit == 0:
            return count / 1000.0
        return float(count) * (1.0, 60.0, 3600.0)[unit - 1]

    def __len__(self):
        return len(self.samples)

    def __repr__(self):
        return (
            f"<Measurement {len(self)} samples every {self.interval_s} s"
            f" from {self.start.isoformat() if self.start else '?'}>"
        )

    def elapsed(self, i):
        """Seconds from the start to sample i: its position in Motion Detection
        records, else its index, times the interval."""
        step = self.positions[i] if self.is_motion_detection else i
        return float(step) * self.interval_s

    def sample_time(self, i):
        """The time of sample i as a timezone-aware datetime (milliseconds)."""
        return _times.local_datetime(self.start_timestamp, self.elapsed(i))

    def sample_time_text(self, i):
        """The time of sample i in ISO 8601, as quiverscope-cli writes it."""
        return _times.iso_local_time(self.start_timestamp, self.elapsed(i))

    def to_pandas(self, tz=None):
        """A pandas DataFrame of the samples indexed by their time ("time",
        timezone-aware, the millisecond instants sample_time gives, shown in
        the local zone (TZ), or in `tz`, a zone name such as "UTC"):
        columns x, y, z, vector_sum (g) and elapsed_s, then position in
        Motion Detection records and x_mg, y_mg, z_mg with readings."""
        import numpy as np
        import pandas as pd

        samples = np.asarray(self.samples, dtype=np.float64).reshape(-1, 4)
        n = len(samples)
        steps = np.asarray(self.positions if self.is_motion_detection else np.arange(n))
        elapsed = steps.astype(np.float64) * self.interval_s
        columns = {
            "x": samples[:, 0],
            "y": samples[:, 1],
            "z": samples[:, 2],
            "vector_sum": samples[:, 3],
            "elapsed_s": elapsed,
        }
        if self.is_motion_detection:
            columns["position"] = steps.astype(np.int32)
        if self.readings is not None:
            mg = np.asarray(self.readings, dtype=np.int16).reshape(-1, 3)
            columns.update(x_mg=mg[:, 0], y_mg=mg[:, 1], z_mg=mg[:, 2])
        if self.start_timestamp is None or n == 0:
            index = pd.DatetimeIndex([pd.NaT] * n, tz="UTC", name="time")
        else:
            whole = np.trunc(elapsed)
            ms = np.trunc(elapsed * 1000 - whole * 1000).astype(np.int64)
            instants = (self.start_timestamp + whole.astype(np.int64)) * 1000 + ms
            index = pd.DatetimeIndex(pd.to_datetime(instants, unit="ms", utc=True), name="time")
        if tz is None:
            import dateutil.tz  # a dependency of pandas

            tz = dateutil.tz.tzlocal()
        index = index.tz_convert(tz)
        return pd.DataFrame(columns, index=index)


def parse(data, as_numpy=False, path=None):
    """A Measurement from the bytes of a document; FormatError when they are
    not one. `path` only names the file in the error."""
    data = memoryview(data).cast("B")
    if len(data) == 0:
        raise FormatError("empty", path)
    try:
        pos = _read_tag(data, 0)
        if pos + _HEADER.size > len(data):
            raise _Truncated
        header = _HEADER.unpack_from(data, pos)
        pos += _HEADER.size
        n, f, flags = header[0], header[1], header[3]
        motion = bool(flags & 1)
        stride = _SAMPLE_BYTES + (_POSITION_BYTES if motion else 0)
        # The samples, the flag byte and at least one byte per text must fit
        # before anything is allocated.
        if n * stride + 1 + f > len(data) - pos:
            raise _Truncated
        if n > MAX_SAMPLES:
            raise FormatError("too_large", path, f" ({n})")
        block = data[pos : pos + n * stride]
        pos += n * stride
        samples, positions = _decode_samples(block, n, motion, as_numpy)
        is_real_time = data[pos]
        pos += 1
        events = []
        for _ in range(f):
            text, pos = _read_text(data, pos)
            events.append(text)
    except _Truncated:
        raise FormatError("truncated", path) from None
    except _Invalid:
        raise FormatError("invalid", path) from None
    readings = _readings(data, pos, samples, n, as_numpy)
    return Measurement(header, is_real_time, samples, positions, events, readings, path)


def _decode_samples(block, n, motion, as_numpy):
    if as_numpy:
        import numpy as np

        if motion:
            rows = np.frombuffer(block, dtype=np.dtype([("s", "<f8", (4,)), ("p", "<i4")]), count=n)
            return rows["s"].astype(np.float64), rows["p"].astype(np.int32)
        samples = np.frombuffer(block, dtype="<f8", count=4 * n).reshape(n, 4).astype(np.float64)
        return samples, np.zeros(0, dtype=np.int32)
    if motion:
        rows = list(struct.iter_unpack("<4di", block))
        return [r[:4] for r in rows], [r[4] for r in rows]
    return list(struct.iter_unpack("<4d", block)), []


def read(path, as_numpy=False):
    """Reads the measurement document at `path`. FormatError when it is not
    one; OSError when it cannot be opened or read. With as_numpy=True the
    samples, positions and readings are numpy arrays."""
    with open(path, "rb") as f:
        data = f.read()
    return parse(data, as_numpy=as_numpy, path=path)
