"""The machine-readable summary of a measurement, the same values and texts
as `quiverscope-cli summary --format csv` (and json).

Columns: file, error, start, interval_s, samples, unit, mode; for each channel
x, y, z, vector_sum: _max, _max_index, _max_time, _min, _min_index,
_min_time, _avg; then threshold_x, threshold_y, threshold_z.

- samples: the points the summary bar counts: the sample count, half of it
  for a 256-per-second capture (its first N/2 samples), never more than
  there are. Indices are 0-based over those points.
- unit: "g", the unit of every maximum, minimum and average.
- mode: "motion_detection" for a downloaded Motion Detection record (as the
  bar shows "Motion Detection"), else "normal".
- maxima and minima follow the bar: a running maximum starting at -20000 and a
  minimum at +20000, a value equal to the extreme replaces it (the last of
  equal points wins), NaN never does; averages are the sum in sample order
  divided by the count.
- thresholds: the byte of each axis when the mode is motion_detection and it
  lies in 1 to 18, else empty (the bar's "NONE").
- times: ISO 8601 local times with milliseconds and UTC offset (see _times).
"""

from __future__ import annotations

import functools
import math
import os
import stat
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from . import _times
from ._reader import FormatError, Measurement, read_open
from ._text import format_number

Value = Union[str, int, float, None]
Extremes = Tuple[Optional[float], Optional[int], Optional[float], Optional[int], float]

__all__ = ["COLUMNS", "summarize", "summary_texts", "error_texts", "summarize_file"]

@functools.lru_cache(maxsize=None)
def _have_numpy() -> bool:
    """Summaries are much faster over numpy arrays; numpy is used when installed."""
    try:
        import numpy  # noqa: F401
    except ImportError:
        return False
    return True

CHANNELS = ("x", "y", "z", "vector_sum")
_PER_CHANNEL = ("_max", "_max_index", "_max_time", "_min", "_min_index", "_min_time", "_avg")
COLUMNS = (
    ["file", "error", "start", "interval_s", "samples", "unit", "mode"]
    + [c + p for c in CHANNELS for p in _PER_CHANNEL]
    + ["threshold_x", "threshold_y", "threshold_z"]
)

_EXTREME_START = 20000.0


def _extremes_list(column: Sequence[float]) -> Extremes:
    """(max, max index, min, min index, sum) of one channel; an index is None
    when no value replaced the start of the running extreme."""
    best_max = best_min = None
    high = [v for v in column if v >= -_EXTREME_START]
    if high:
        top = max(high)
        best_max = max(i for i, v in enumerate(column) if v == top)
    low = [v for v in column if v <= _EXTREME_START]
    if low:
        bottom = min(low)
        best_min = max(i for i, v in enumerate(column) if v == bottom)
    total = 0.0
    for v in column:  # in order, as the program adds them (not sum(), which may compensate)
        total += v
    return (
        None if best_max is None else column[best_max],
        best_max,
        None if best_min is None else column[best_min],
        best_min,
        total,
    )


def _extremes_numpy(column: Any, scratch: Any) -> Extremes:
    import numpy as np

    n = len(column)
    if n == 0:
        return None, None, None, None, 0.0

    def last(value: Any) -> int:
        return n - 1 - int(np.argmax(column[::-1] == value))

    # The plain maximum is the running one unless a NaN hides it (NaN never
    # replaces the running value) or nothing reaches the start value.
    top, bottom = column.max(), column.min()
    if np.isnan(top):
        finite = column[~np.isnan(column)]
        top = finite.max() if len(finite) else -math.inf
        bottom = finite.min() if len(finite) else math.inf
    best_max = last(top) if top >= -_EXTREME_START else None
    best_min = last(bottom) if bottom <= _EXTREME_START else None
    # add.accumulate adds in order; the program's sum starts from +0.0, which
    # only matters when every value is -0.0. A sum beyond the doubles is an
    # infinity (inf - inf a NaN), which gives no average, as in the program.
    with np.errstate(over="ignore", invalid="ignore"):
        total = float(np.add.accumulate(column, out=scratch[:n])[-1]) + 0.0
    return (
        None if best_max is None else float(column[best_max]),
        best_max,
        None if best_min is None else float(column[best_min]),
        best_min,
        total,
    )


def _shown_count(m: Measurement) -> int:
    n = m.sample_count // 2 if m.is_spectral else m.sample_count
    return min(n, len(m.samples))


def _is_motion_mode(m: Measurement) -> bool:
    return not m.is_real_time and not m.is_spectral and m.is_motion_detection


def summarize(m: Measurement, file: str = "") -> Dict[str, Value]:
    """The summary of Measurement `m` as a dict in COLUMNS order: texts, ints,
    floats, or None where the value is empty."""
    row = dict.fromkeys(COLUMNS)
    row["file"] = file
    start = m.start_timestamp
    row["start"] = _times.iso_local_time(start) or None
    row["interval_s"] = m.interval_s
    n = _shown_count(m)
    row["samples"] = n
    row["unit"] = "g"
    motion = _is_motion_mode(m)
    row["mode"] = "motion_detection" if motion else "normal"

    numpy_samples = not isinstance(m.samples, list)
    if numpy_samples:
        import numpy as np

        scratch = np.empty(n, dtype=np.float64)
    for ch, name in enumerate(CHANNELS):
        if numpy_samples:
            stats = _extremes_numpy(m.samples[:n, ch], scratch)
        else:
            stats = _extremes_list([s[ch] for s in m.samples[:n]])
        high, high_at, low, low_at, total = stats
        for kind, value, at in (("_max", high, high_at), ("_min", low, low_at)):
            if at is None:
                continue
            row[name + kind] = value
            row[name + kind + "_index"] = at
            row[name + kind + "_time"] = m.sample_time_text(at) or None
        if n:
            row[name + "_avg"] = total / n
    if motion:
        for axis in "xyz":
            threshold: int = getattr(m, "threshold_" + axis)
            row["threshold_" + axis] = threshold if 1 <= threshold <= 18 else None
    return row


def _text(value: Value) -> str:
    if isinstance(value, str):
        return value
    if isinstance(value, float) and not math.isfinite(value):
        return ""
    return format_number(value)


def summary_texts(m: Measurement, file: str = "") -> List[str]:
    """The CSV texts of summarize(m, file), in COLUMNS order."""
    return [_text(v) for v in summarize(m, file).values()]


def error_texts(file: str, message: str, width: int = len(COLUMNS)) -> List[str]:
    """The row of a file that cannot be read: its name and the reason."""
    return [file, message] + [""] * (width - 2)


def _open_error(path: str, error: OSError) -> str:
    # The text quiverscope-cli shows: the system's reason.
    return f"Cannot open {os.path.abspath(path)}: {error.strerror or error}."


def _not_regular(path: str) -> str:
    # Folders, FIFOs and devices are refused before they are opened.
    return f"The file {os.path.abspath(path)} is not a regular file."


def summarize_file(path: str, free_falls: bool = False) -> List[str]:
    """The CSV texts of one file's row in COLUMNS order (then free_falls, the
    number of free-fall events, when asked for): its summary, or its error
    with the sentence quiverscope-cli gives. Never raises for a file that
    cannot be read."""
    width = len(COLUMNS) + (1 if free_falls else 0)
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return error_texts(path, _not_regular(path), width)
        f = open(path, "rb")
    except OSError as e:
        return error_texts(path, _open_error(path, e), width)
    try:
        with f:
            # By sections: a header that claims more than the file holds is
            # refused before anything is read.
            m = read_open(f, path, as_numpy=_have_numpy())
    except OSError:
        return error_texts(path, f"The file {os.path.abspath(path)} could not be read.", width)
    except FormatError as e:
        message = "Invalid Format!" if e.kind == "invalid" else str(e)
        return error_texts(path, message, width)
    texts = summary_texts(m, path)
    if free_falls:
        texts.append(str(len(m.events)))
    return texts
