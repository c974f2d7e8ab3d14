"""The .Quiver measurement document: reading it into a Measurement.

Layout, little-endian without padding: a text tag "Quiverscope Recorder", 21
header bytes, the samples (four doubles in g each, and a 32-bit position in
Motion Detection records), one real-time flag byte, the free-fall event texts,
then optionally the full-resolution readings block and the capture-times
block. The checks are those of the program's own reader: every count is
weighed against the bytes that are left before anything is allocated, and a
file is read by sections, so a header that claims more than the file holds
costs nothing.
"""

from __future__ import annotations

import concurrent.futures
import contextlib
import datetime as _dt
import math
import os
import struct
import threading
import zlib
from typing import IO, TYPE_CHECKING, Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _times

if TYPE_CHECKING:
    import pandas

__all__ = ["FormatError", "Measurement", "read", "read_open", "parse", "MAX_SAMPLES", "HEADER_FIELDS"]

TAG = b"Quiverscope Recorder"
MAX_SAMPLES = 16_777_216
_SAMPLE_BYTES = 32
_POSITION_BYTES = 4
_SPECTRAL_INTERVAL = 1.0 / 256
_CAPTURE_SAMPLES = 256
# Captures whose starts were not recorded are taken as this far apart.
_CAPTURE_GAP_MS = 2000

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
_CAPTURES_MAGIC = b"QCAP"
_CAPTURES_VERSION = 1
_CAPTURES_HEAD = struct.Struct("<4sHI")

Buffer = Union[bytes, bytearray, memoryview]


class FormatError(ValueError):
    """The file is not a measurement document this reader can use.

    `kind` says why: "empty" (a zero-length file, saved while nothing was
    shown), "invalid" (another program's file, or a malformed text length),
    "truncated" (it ends early, or its counts do not fit its length) or
    "too_large" (more samples than MAX_SAMPLES). `path` is the file, or None.
    """

    kind: str
    path: Optional[str]

    def __init__(self, kind: str, path: Optional[str] = None, detail: str = "") -> None:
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


class _Source:
    """The bytes of a document, asked for by sections: the whole buffer of
    parse(), or the open file of read(), of which only what is asked for is
    read."""

    def __init__(self, data: Optional[Buffer] = None, file: Optional[IO[bytes]] = None) -> None:
        self.file = file
        if data is not None:
            self.data: Optional[memoryview] = memoryview(data).cast("B")
            self.size = len(self.data)
        else:
            assert file is not None
            self.data = None
            self.size = os.fstat(file.fileno()).st_size
        # The file's first bytes, which hold the tag and the header.
        self._head = b""

    def get(self, pos: int, size: int) -> Buffer:
        """`size` bytes at `pos`, or fewer where the document ends."""
        size = max(0, min(size, self.size - pos))
        if self.data is not None:
            return self.data[pos : pos + size]
        if pos + size <= len(self._head):
            return self._head[pos : pos + size]
        assert self.file is not None
        self.file.seek(pos)
        got = self.file.read(size)
        if len(got) < size:
            raise _Truncated  # the file shrank while it was read
        if pos == 0 and size <= 4096:
            self._head = got
        return got

    def byte(self, pos: int) -> int:
        got = self.get(pos, 1)
        if not got:
            raise _Truncated
        return got[0]

    def fill(self, pos: int, out: memoryview) -> None:
        """Copies the bytes at `pos` into `out` (a writable byte view), which
        the document holds whole."""
        if not len(out):
            return
        if self.data is not None:
            out[:] = self.data[pos : pos + len(out)]
            return
        assert self.file is not None
        self.file.seek(pos)
        got = 0
        while got < len(out):
            k = self.file.readinto(out[got:])  # type: ignore[attr-defined]
            if not k:
                raise _Truncated  # the file shrank while it was read
            got += k

    def array(self, pos: int, dtype: Any, count: int) -> Any:
        """A numpy array of `count` items of `dtype` at `pos` (a copy)."""
        import numpy as np

        out = np.empty(count, dtype=dtype)
        self.fill(pos, out.reshape(-1).view(np.uint8).data)
        return out


def _read_length(src: _Source, pos: int, allow_wide: bool = True) -> Tuple[int, bool, int]:
    """A text's length prefix at `pos`: one byte below 255; else 0xFF and a
    16-bit word; a word of 0xFFFF is followed by a 32-bit length; a word of
    0xFFFE marks 16-bit text and is followed by a normal prefix (only once).
    Returns (length, wide, position after the prefix)."""
    first = src.byte(pos)
    pos += 1
    if first < 0xFF:
        return first, False, pos
    raw = src.get(pos, 2)
    if len(raw) < 2:
        raise _Truncated
    (word,) = struct.unpack("<H", raw)
    pos += 2
    if word == 0xFFFE:
        if not allow_wide:
            raise _Invalid
        length, _, pos = _read_length(src, pos, False)
        return length, True, pos
    if word < 0xFFFF:
        return word, False, pos
    raw = src.get(pos, 4)
    if len(raw) < 4:
        raise _Truncated
    (length,) = struct.unpack("<I", raw)
    return length, False, pos + 4


def _wide_to_single_bytes(raw: Buffer) -> bytes:
    """16-bit text as the program keeps it: one byte per unit, '?' for a unit
    beyond Latin-1; a leading byte-order mark is dropped (a swapped one swaps
    the units after it)."""
    units = list(struct.unpack(f"<{len(raw) // 2}H", raw))
    if units and units[0] == 0xFEFF:
        units = units[1:]
    elif units and units[0] == 0xFFFE:
        units = [((u & 0xFF) << 8) | (u >> 8) for u in units[1:]]
    return bytes(u if u < 0x100 else 0x3F for u in units)


def _read_text(src: _Source, pos: int) -> Tuple[str, int]:
    length, wide, pos = _read_length(src, pos)
    size = length * 2 if wide else length
    if size > src.size - pos:
        raise _Truncated
    raw = bytes(src.get(pos, size))
    if wide:
        raw = _wide_to_single_bytes(raw)
    # The texts are single bytes; each byte stands for the character of that code.
    return raw.decode("latin-1"), pos + size


def _read_tag(src: _Source) -> int:
    length, wide, pos = _read_length(src, 0)
    if length != len(TAG):
        raise _Invalid
    width = 2 if wide else 1
    present = bytes(src.get(pos, len(TAG) * width))
    # A foreign file is told apart from one of ours that ends early by whether
    # the bytes that are there agree with the tag.
    for i in range(len(present) // width):
        unit = present[2 * i] | (present[2 * i + 1] << 8) if wide else present[i]
        if unit != TAG[i]:
            raise _Invalid
    if len(present) < len(TAG) * width:
        raise _Truncated
    return pos + len(TAG) * width


def mg_to_g(mg: float) -> float:
    """A reading in milli-g as the program stores it: whole hundredths of a g,
    truncated toward zero (never -0.0)."""
    return math.trunc(mg / 10.0) / 100.0 + 0.0


def _readings_block(src: _Source, pos: int, n: int) -> Tuple[bool, int]:
    """The readings block's head at `pos`: whether a block that may be kept
    starts there (its mark, version and count agree and its body is there
    whole), and where what follows it starts. A block whose head is whole is
    passed over to its end, or only its head when its body is not there."""
    if n == 0 or src.size - pos < _READINGS_HEAD.size:
        return False, pos
    magic, version, count = _READINGS_HEAD.unpack(bytes(src.get(pos, _READINGS_HEAD.size)))
    if magic != _READINGS_MAGIC:
        return False, pos
    first = pos + _READINGS_HEAD.size
    body = 6 * count + 4
    if body > src.size - first:
        return False, first
    return version == _READINGS_VERSION and count == n, first + body


def _readings(src: _Source, pos: int, samples: Any, n: int) -> Optional[List[Tuple[int, int, int]]]:
    """The readings of the block at `pos` (one that _readings_block may
    keep), or None when they cannot be used: a wrong CRC-32, or a reading
    beyond the logger's range or that does not give its sample."""
    block = memoryview(src.get(pos, _READINGS_HEAD.size + 6 * n + 4))
    (crc,) = struct.unpack_from("<I", block, len(block) - 4)
    if zlib.crc32(block[:-4]) != crc:
        return None
    readings = []
    body = block[_READINGS_HEAD.size : -4]
    for (qx, qy, qz), sample in zip(struct.iter_unpack("<3h", body), samples):
        if not all(-4096 <= q <= 4095 for q in (qx, qy, qz)):
            return None
        x, y, z = 4 * qx, 4 * qy, 4 * qz
        total = math.sqrt(x * x + y * y + z * z)
        if (mg_to_g(x), mg_to_g(y), mg_to_g(z), mg_to_g(total)) != tuple(sample):
            return None
        readings.append((x, y, z))
    return readings


# Rows checked at a time by one thread: the piece's samples and the arrays of
# its checks stay in the core's cache, and the calls are few. Pieces handed
# to other threads are larger, so that the threads seldom wait for each
# other between numpy's calls.
_PIECE_ROWS = 16384
_SHARED_PIECE_ROWS = 65536
# Documents from this many samples have their pieces checked by up to
# _CHECK_THREADS threads while the reading thread reads the next pieces.
_SHARED_FROM_ROWS = 1 << 19
_CHECK_THREADS = 2


def _check_threads(n: int) -> int:
    """How many threads check the pieces of n rows besides the reading
    thread: none for small documents or a single processor."""
    if n < _SHARED_FROM_ROWS:
        return 0
    try:
        cpus = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        cpus = os.cpu_count() or 1
    return max(0, min(_CHECK_THREADS, cpus - 1))


class _Conversion:
    """Checks up to `rows` readings against their samples, in arrays of its
    own (one per thread)."""

    def __init__(self, rows: int) -> None:
        import numpy as np

        self._np = np
        self._lanes = np.empty((rows, 4), dtype="<i2")
        self._lane_words = self._lanes.view("<i8").reshape(rows)
        self._values = np.empty((rows, 4))
        self._squares = np.empty((rows, 4))
        self._sums = np.empty(rows)
        self._differ = np.empty((rows, 4), dtype=bool)
        self._low48 = np.int64(0xFFFF_FFFF_FFFF)

    def holds(self, words: Any, samples: Any) -> bool:
        """Whether each row's quarters (the low 48 bits of `words`) are within
        the logger's range and give the row of `samples`."""
        np = self._np
        k = len(words)
        lanes, values, squares = self._lanes[:k], self._values[:k], self._squares[:k]
        sums, differ = self._sums[:k], self._differ[:k]
        # (x, y, z, 0) per row, contiguous, for the float passes.
        np.bitwise_and(words, self._low48, out=self._lane_words[:k])
        if int(lanes.min()) < -4096 or int(lanes.max()) > 4095:
            return False
        # The samples as the program converts a reading (in steps of 4 mg):
        # an axis is trunc(4 q / 10) / 100 g, the vector sum
        # trunc(sqrt(16 s) / 10) / 100 with s the sum of the squared steps.
        # Here trunc(0.4 q) and trunc(0.4 sqrt(s)): 0.4 in binary is a little
        # above 0.4, so where the tenths are a whole number the product is
        # that number or just beyond it, never just short of it; any other
        # value is at least 0.2 (an axis) or 7e-6 (a root) from a whole
        # number, far more than the rounding moves it. The squares and their
        # sums are whole numbers below 2**26, exact.
        np.copyto(values, lanes, casting="unsafe")
        np.multiply(values, values, out=squares)
        flat = squares.reshape(-1)
        np.add(flat[0::4], flat[1::4], out=sums)
        np.add(sums, flat[2::4], out=sums)
        np.sqrt(sums, out=values[:, 3])
        np.multiply(values, 0.4, out=values)
        np.trunc(values, out=values)
        np.divide(values, 100.0, out=values)
        # Equal as doubles, as the program compares them: a stored -0.0
        # matches 0.0, NaN matches nothing.
        np.not_equal(values, samples, out=differ)
        return not differ.any()


class _NumpyReadings:
    """The readings block at `pos` checked against the samples a piece of
    rows at a time, each piece while its samples are fresh in the cache: the
    CRC-32 of the block (in order, by the reading thread), then every
    reading within the logger's range and giving its sample (by the reading
    thread, or by the threads of `pool`). The quarters are read into the
    array that becomes the readings (in milli-g) once a piece has passed."""

    def __init__(self, src: _Source, pos: int, n: int, pool: Any, rows: int) -> None:
        import numpy as np

        self._np = np
        self._src = src
        self._first = pos + _READINGS_HEAD.size
        self._n = n
        self._crc = zlib.crc32(bytes(src.get(pos, _READINGS_HEAD.size)))
        self.ok = True
        # One spare quarter, so that the 8-byte word of the last row's 6
        # bytes lies inside the array.
        spare = np.empty(3 * n + 1, dtype="<i2")
        self._quarters = spare[: 3 * n]
        self._bytes = self._quarters.view(np.uint8).data
        # Row i's quarters as the low 48 bits of one 64-bit word (the high 16
        # are the next row's first quarter).
        self._words: Any = np.ndarray((n,), dtype="<i8", buffer=spare.view(np.uint8), strides=(6,))
        self._pool = pool
        self._pending: List[Any] = []
        self._rows = min(n, rows)
        self._local = threading.local()

    def piece(self, a: int, b: int, samples: Any) -> None:
        """Checks rows a to b against `samples`, their (b - a, 4) samples."""
        if not self.ok:
            return
        self._src.fill(self._first + 6 * a, self._bytes[6 * a : 6 * b])
        self._crc = zlib.crc32(self._bytes[6 * a : 6 * b], self._crc)
        if self._pool is None:
            self._check(a, b, samples)
        else:
            self._pending.append(self._pool.submit(self._check, a, b, samples))

    def _check(self, a: int, b: int, samples: Any) -> None:
        if not self.ok:
            return
        conversion = getattr(self._local, "conversion", None)
        if conversion is None:
            conversion = self._local.conversion = _Conversion(self._rows)
        if not conversion.holds(self._words[a:b], samples):
            self.ok = False
            return
        quarters = self._quarters[3 * a : 3 * b]
        self._np.left_shift(quarters, 2, out=quarters)

    def result(self) -> Any:
        """The readings in milli-g, (n, 3) int16, or None when a check failed."""
        for done in self._pending:
            done.result()
        if not self.ok:
            return None
        raw = self._src.get(self._first + 6 * self._n, 4)
        if len(raw) < 4 or struct.unpack("<I", raw)[0] != self._crc:
            return None
        return self._quarters.reshape(self._n, 3)


def _capture_starts(src: _Source, pos: int, n: int) -> Optional[List[int]]:
    """The capture-times block at `pos` (UTC milliseconds of each 256-sample
    capture), or None when there is none or it cannot be used: another
    version, a count that is not the captures of the samples, a wrong CRC-32."""
    captures, rest = divmod(n, _CAPTURE_SAMPLES)
    end = pos + _CAPTURES_HEAD.size + 8 * captures + 4
    if rest or captures == 0 or end > src.size:
        return None
    block = memoryview(src.get(pos, end - pos))
    magic, version, count = _CAPTURES_HEAD.unpack_from(block, 0)
    if magic != _CAPTURES_MAGIC or version != _CAPTURES_VERSION or count != captures:
        return None
    (crc,) = struct.unpack_from("<I", block, len(block) - 4)
    if zlib.crc32(block[:-4]) != crc:
        return None
    return list(struct.unpack_from(f"<{captures}q", block, _CAPTURES_HEAD.size))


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
    - `interval_s`: the time between samples in seconds;
    - `capture_starts`: for a record of 256-sample captures (rate code 0),
      the start of each capture in UTC milliseconds since the epoch, one per
      256 samples (the last capture may be incomplete); as recorded when the
      document holds them (`capture_starts_recorded`), else 2 s apart from
      the start. Empty for other records, or without a start.
    """

    path: Optional[str]
    sample_count: int
    free_fall_count: int
    rate_code: int
    record_flags: int
    threshold_x: int
    threshold_y: int
    threshold_z: int
    start_year: int
    start_month: int
    start_day: int
    start_hour: int
    start_minute: int
    start_second: int
    led_cycle: int
    start_mode: int
    is_real_time: int
    samples: Any
    positions: Any
    events: List[str]
    readings: Any
    start_timestamp: Optional[int]
    start: Optional[_dt.datetime]
    interval_s: float
    capture_starts: List[int]
    capture_starts_recorded: bool

    def __init__(
        self,
        header: Sequence[int],
        is_real_time: int,
        samples: Any,
        positions: Any,
        events: List[str],
        readings: Any,
        path: Optional[str] = None,
        capture_starts: Optional[List[int]] = None,
    ) -> None:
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
        self.capture_starts_recorded = capture_starts is not None and self.is_spectral
        if self.capture_starts_recorded:
            assert capture_starts is not None
            self.capture_starts = capture_starts
        elif self.is_spectral and self.start_timestamp is not None:
            captures = -(-len(samples) // _CAPTURE_SAMPLES)
            first = self.start_timestamp * 1000
            self.capture_starts = [first + _CAPTURE_GAP_MS * k for k in range(captures)]
        else:
            self.capture_starts = []

    @property
    def is_motion_detection(self) -> bool:
        """Header flag bit 0: samples carry positions."""
        return bool(self.record_flags & 1)

    @property
    def is_spectral(self) -> bool:
        """A capture at 256 samples per second for the spectrum (rate code 0)."""
        return self.rate_code == 0

    def _interval(self) -> float:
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

    def __len__(self) -> int:
        return len(self.samples)

    def __repr__(self) -> str:
        return (
            f"<Measurement {len(self)} samples every {self.interval_s} s"
            f" from {self.start.isoformat() if self.start else '?'}>"
        )

    def elapsed(self, i: int) -> float:
        """Seconds from the start to sample i as the time graph counts them:
        its position in Motion Detection records, else its index, times the
        interval."""
        step = self.positions[i] if self.is_motion_detection else i
        return float(step) * self.interval_s

    def sample_time(self, i: int) -> Optional[_dt.datetime]:
        """The time of sample i on the time graph as a timezone-aware datetime
        (milliseconds)."""
        return _times.local_datetime(self.start_timestamp, self.elapsed(i))

    def sample_time_text(self, i: int) -> str:
        """The time of sample i in ISO 8601, as quiverscope-cli's summary
        writes it."""
        return _times.iso_local_time(self.start_timestamp, self.elapsed(i))

    def to_pandas(self, tz: Any = None) -> "pandas.DataFrame":
        """A pandas DataFrame of the samples indexed by their time ("time",
        timezone-aware, at nanosecond resolution), shown in the program's zone
        (the zone TZ names, or with TZ unset the system's) or in `tz` (a zone
        name such as "UTC", or a tzinfo).

        Columns: x, y, z, vector_sum (g) and elapsed_s (s), then position in
        Motion Detection records, x_mg, y_mg, z_mg (mg) with readings. Records
        of 256-sample captures have a capture column (0-based, after the
        axes): a sample's time is its capture's start plus i/256 s within the
        capture, and elapsed_s counts from the first capture's start. A time
        the calendar or pandas cannot hold is NaT. `df.attrs["units"]` names
        the unit of each column."""
        import numpy as np
        import pandas as pd

        samples = np.asarray(self.samples, dtype=np.float64).reshape(-1, 4)
        n = len(samples)
        columns: Dict[str, Any] = {
            "x": samples[:, 0],
            "y": samples[:, 1],
            "z": samples[:, 2],
            "vector_sum": samples[:, 3],
        }
        units = {"x": "g", "y": "g", "z": "g", "vector_sum": "g", "elapsed_s": "s"}
        # The instants as int64 nanoseconds after `origin_ms` (UTC), exact
        # for every interval the records have.
        if self.is_spectral:
            within = np.arange(n, dtype=np.int64) % _CAPTURE_SAMPLES * 3_906_250
            capture = np.arange(n, dtype=np.int64) // _CAPTURE_SAMPLES
            starts = np.asarray(self.capture_starts, dtype=np.int64)
            if len(starts) * _CAPTURE_SAMPLES >= n and n:
                offsets = (starts - starts[0])[capture] * 1_000_000 + within
                origin_ms: Optional[int] = int(starts[0])
            else:
                offsets = capture * _CAPTURE_GAP_MS * 1_000_000 + within
                origin_ms = None
            columns["capture"] = capture.astype(np.int32)
            elapsed = offsets / 1e9
            units["capture"] = ""
        else:
            steps = np.asarray(self.positions if self.is_motion_detection else np.arange(n))
            steps = steps.astype(np.int64)
            interval_ns = round(self.interval_s * 1e9)
            elapsed = steps.astype(np.float64) * self.interval_s
            with np.errstate(over="ignore"):
                offsets = steps * interval_ns
            # Beyond about 292 years the nanoseconds do not fit: NaT there.
            offsets = np.where(np.abs(elapsed) < 9.2e9, offsets, np.iinfo(np.int64).min)
            origin_ms = None if self.start_timestamp is None else self.start_timestamp * 1000
        columns["elapsed_s"] = elapsed
        if self.is_motion_detection:
            columns["position"] = np.asarray(self.positions).astype(np.int32)
            units["position"] = ""
        if self.readings is not None:
            mg = np.asarray(self.readings, dtype=np.int16).reshape(-1, 3)
            columns.update(x_mg=mg[:, 0], y_mg=mg[:, 1], z_mg=mg[:, 2])
            units.update(x_mg="mg", y_mg="mg", z_mg="mg")
        index = _time_index(origin_ms, offsets, n)
        frame = pd.DataFrame(columns, index=index.tz_convert(_times.zone(tz)), copy=False)
        frame.attrs["units"] = {name: units[name] for name in frame.columns}
        return frame


def _time_index(origin_ms: Optional[int], offsets: Any, n: int) -> Any:
    """The UTC DatetimeIndex of `origin_ms` plus `offsets` nanoseconds, NaT
    where that is outside what pandas holds."""
    import numpy as np
    import pandas as pd

    nat = np.iinfo(np.int64).min
    if origin_ms is None or n == 0:
        values = np.full(n, nat, dtype=np.int64)
    else:
        origin = origin_ms * 1_000_000
        low, high = pd.Timestamp.min.value, pd.Timestamp.max.value
        if not low <= origin <= high:
            values = np.full(n, nat, dtype=np.int64)
        else:
            valid = offsets != nat
            # Compare before adding, so nothing wraps around.
            valid &= offsets <= high - origin
            valid &= offsets >= low - origin
            values = np.where(valid, offsets + np.where(valid, origin, 0), nat)
    stamps = values.view("datetime64[ns]")
    return pd.DatetimeIndex(stamps, name="time").tz_localize("UTC")


def _parse(src: _Source, as_numpy: bool, path: Optional[str]) -> Measurement:
    if src.size == 0:
        raise FormatError("empty", path)
    try:
        pos = _read_tag(src)
        raw = src.get(pos, _HEADER.size)
        if len(raw) < _HEADER.size:
            raise _Truncated
        header = _HEADER.unpack(raw)
        pos += _HEADER.size
        n, f, flags = header[0], header[1], header[3]
        motion = bool(flags & 1)
        stride = _SAMPLE_BYTES + (_POSITION_BYTES if motion else 0)
        # The samples, the flag byte and at least one byte per text must fit
        # before anything is allocated or read.
        if n * stride + 1 + f > src.size - pos:
            raise _Truncated
        if n > MAX_SAMPLES:
            raise FormatError("too_large", path, f" ({n})")
        # The texts and the readings block's head are read before the samples
        # (which fit, so the order changes no outcome): the samples are then
        # read and checked against their readings a piece at a time.
        first = pos
        pos += n * stride
        is_real_time = src.byte(pos)
        pos += 1
        events = []
        for _ in range(f):
            text, pos = _read_text(src, pos)
            events.append(text)
        usable, after = _readings_block(src, pos, n)
        if as_numpy:
            block = pos if usable else None
            samples, positions, readings = _numpy_samples(src, first, n, motion, block)
        else:
            samples, positions = _plain_samples(src, first, n, motion)
            readings = _readings(src, pos, samples, n) if usable else None
    except _Truncated:
        raise FormatError("truncated", path) from None
    except _Invalid:
        raise FormatError("invalid", path) from None
    # The capture-times block follows the readings block when there is one.
    captures = _capture_starts(src, after, n) if header[2] == 0 else None
    return Measurement(header, is_real_time, samples, positions, events, readings, path, captures)


def parse(data: Buffer, as_numpy: bool = False, path: Optional[str] = None) -> Measurement:
    """A Measurement from the bytes of a document; FormatError when they are
    not one. `path` only names the file in the error."""
    return _parse(_Source(data=data), as_numpy, path)


def _numpy_samples(
    src: _Source, pos: int, n: int, motion: bool, block: Optional[int]
) -> Tuple[Any, Any, Any]:
    """The samples at `pos`, their positions, and the readings of the block
    at `block` (None: no block to check) or None, as numpy arrays."""
    import numpy as np

    if motion:
        rows = src.array(pos, np.dtype([("s", "<f8", (4,)), ("p", "<i4")]), n)
        samples, positions = np.ascontiguousarray(rows["s"]), np.ascontiguousarray(rows["p"])
    else:
        samples, positions = np.empty((n, 4), dtype="<f8"), np.zeros(0, dtype=np.int32)
        if block is None:
            src.fill(pos, samples.reshape(-1).view(np.uint8).data)
    if block is None:
        return samples, positions, None
    threads = _check_threads(n)
    rows = _SHARED_PIECE_ROWS if threads else _PIECE_ROWS
    data = samples.reshape(-1).view(np.uint8).data
    with contextlib.ExitStack() as stack:
        pool = None
        if threads:
            pool = stack.enter_context(
                concurrent.futures.ThreadPoolExecutor(threads, thread_name_prefix="quiverfile")
            )
        check = _NumpyReadings(src, block, n, pool, rows)
        for a in range(0, n, rows):
            b = min(n, a + rows)
            if not motion:
                src.fill(pos + _SAMPLE_BYTES * a, data[_SAMPLE_BYTES * a : _SAMPLE_BYTES * b])
            check.piece(a, b, samples[a:b])
        readings = check.result()
    return samples, positions, readings


def _plain_samples(src: _Source, pos: int, n: int, motion: bool) -> Tuple[Any, Any]:
    block = src.get(pos, n * (_SAMPLE_BYTES + (_POSITION_BYTES if motion else 0)))
    if motion:
        rows = list(struct.iter_unpack("<4di", block))
        return [r[:4] for r in rows], [r[4] for r in rows]
    return list(struct.iter_unpack("<4d", block)), []


def read(path: Union[str, "os.PathLike[str]"], as_numpy: bool = False) -> Measurement:
    """Reads the measurement document at `path`. FormatError when it is not
    one; OSError when it cannot be opened or read. With as_numpy=True the
    samples, positions and readings are numpy arrays (read straight into
    them, section by section; the readings of a document of 524,288 samples
    or more are checked on two more threads where the process may use more
    than one processor); the default gives lists and needs only the standard
    library."""
    name = os.fspath(path)
    with open(name, "rb") as f:
        return read_open(f, name, as_numpy)


def read_open(file: IO[bytes], path: Optional[str] = None, as_numpy: bool = False) -> Measurement:
    """read() of a file open for reading in binary; `path` names it in errors."""
    return _parse(_Source(file=file), as_numpy, path)
