"""Local times of a measurement, with the same rule as quiverscope-cli.

The start is `time.mktime` of the header's start fields with the daylight
saving flag left to the system (tm_isdst = -1), so the local zone (TZ) decides
what instant they name; a sample lies `elapsed` seconds after it. Its text is
ISO 8601 with milliseconds and the offset from UTC that holds at that instant,
"2026-01-15T09:30:00.050+01:00". The whole seconds and the milliseconds are
each truncated toward zero, as the program's time labels take them.
"""

import datetime as _dt
import math
import time

__all__ = ["local_start", "split_elapsed", "iso_local_time", "local_datetime"]

# Elapsed times past this cannot be a calendar time (about 31 million years).
_MAX_ELAPSED = 1e15


def local_start(year, month, day, hour, minute, second):
    """The instant (whole seconds since the epoch) of the local start fields,
    or None when the calendar cannot represent them."""
    try:
        t = time.mktime((year, month, day, hour, minute, second, 0, 0, -1))
    except (OverflowError, ValueError):
        return None
    # The C++ side takes mktime's -1 as a failure too.
    if t == -1.0:
        return None
    return int(t)


def split_elapsed(elapsed):
    """(whole seconds, milliseconds 0..999) of an elapsed time, or None."""
    if not math.isfinite(elapsed) or abs(elapsed) > _MAX_ELAPSED:
        return None
    whole = math.trunc(elapsed)
    ms = int(elapsed * 1000 - float(whole) * 1000)
    # Before the start the milliseconds count back from the next whole second.
    carry, ms = divmod(ms, 1000)
    return whole + carry, ms


def _local_fields(start, elapsed):
    split = split_elapsed(elapsed)
    if start is None or split is None:
        return None
    seconds, ms = split
    try:
        fields = time.localtime(start + seconds)
    except (OverflowError, OSError, ValueError):
        return None
    if not 0 <= fields.tm_year <= 9999:
        return None
    return fields, ms


def iso_local_time(start, elapsed=0.0):
    """The ISO 8601 text of the instant `elapsed` seconds after `start`; "" when
    there is none (no start, an elapsed time beyond the calendar, a local year
    outside 0 to 9999)."""
    found = _local_fields(start, elapsed)
    if found is None:
        return ""
    f, ms = found
    offset = f.tm_gmtoff
    sign = "-" if offset < 0 else "+"
    offset = abs(offset)
    zone = f"{sign}{offset // 3600:02d}:{offset // 60 % 60:02d}"
    if offset % 60:
        zone += f":{offset % 60:02d}"
    return (
        f"{f.tm_year:04d}-{f.tm_mon:02d}-{f.tm_mday:02d}T"
        f"{f.tm_hour:02d}:{f.tm_min:02d}:{f.tm_sec:02d}.{ms:03d}{zone}"
    )


def local_datetime(start, elapsed=0.0):
    """The same instant as a timezone-aware datetime at millisecond resolution,
    with the fixed offset from UTC that holds then; None when there is none or
    datetime cannot hold it (year 0)."""
    found = _local_fields(start, elapsed)
    if found is None:
        return None
    f, ms = found
    try:
        zone = _dt.timezone(_dt.timedelta(seconds=f.tm_gmtoff))
        return _dt.datetime(
            f.tm_year, f.tm_mon, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, ms * 1000, zone
        )
    except ValueError:
        return None
