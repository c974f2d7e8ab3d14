"""Local times of a measurement, with the same rule as quiverscope-cli.

The start is `time.mktime` of the header's start fields with the daylight
saving flag left to the system (tm_isdst = -1), so the local zone (TZ) decides
what instant they name; a sample lies `elapsed` seconds after it. Its text is
ISO 8601 with milliseconds and the offset from UTC that holds at that instant,
"2026-01-15T09:30:00.050+01:00". The whole seconds and the milliseconds are
each truncated toward zero, as the program's time labels take them.
"""

from __future__ import annotations

import datetime as _dt
import math
import os
import time
from typing import Any, Optional, Tuple

__all__ = [
    "local_start",
    "split_elapsed",
    "iso_local_time",
    "local_datetime",
    "zone_name",
    "zone",
]

# Elapsed times past this cannot be a calendar time (about 31 million years).
_MAX_ELAPSED = 1e15


def local_start(
    year: int, month: int, day: int, hour: int, minute: int, second: int
) -> Optional[int]:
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


def split_elapsed(elapsed: float) -> Optional[Tuple[int, int]]:
    """(whole seconds, milliseconds 0..999) of an elapsed time, or None."""
    if not math.isfinite(elapsed) or abs(elapsed) > _MAX_ELAPSED:
        return None
    whole = math.trunc(elapsed)
    ms = int(elapsed * 1000 - float(whole) * 1000)
    # Before the start the milliseconds count back from the next whole second.
    carry, ms = divmod(ms, 1000)
    return whole + carry, ms


def _local_fields(
    start: Optional[int], elapsed: float
) -> Optional[Tuple[time.struct_time, int]]:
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


def iso_local_time(start: Optional[int], elapsed: float = 0.0) -> str:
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


def local_datetime(start: Optional[int], elapsed: float = 0.0) -> Optional[_dt.datetime]:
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


_LOCALTIME = "/etc/localtime"


def zone_name() -> Optional[str]:
    """The name of the zone the program's times are in: the zone TZ names
    (without a leading ':'), or, with TZ unset, the system's zone as named
    where /etc/localtime links to (".../zoneinfo/Europe/Berlin"); None when
    the system's zone has no name."""
    given = os.environ.get("TZ")
    if given is not None:
        return given[1:] if given.startswith(":") else given
    try:
        target = os.path.realpath(_LOCALTIME) if os.path.islink(_LOCALTIME) else ""
    except OSError:
        target = ""
    _, found, name = target.rpartition("/zoneinfo/")
    if found and name:
        return name
    return None if os.path.exists(_LOCALTIME) else "UTC"


def _named_zone(name: str) -> _dt.tzinfo:
    import zoneinfo

    if name == "":
        return _dt.timezone.utc  # as the C library takes an empty TZ
    try:
        if os.path.isabs(name):
            with open(name, "rb") as f:
                return zoneinfo.ZoneInfo.from_file(f, key=name)
        return zoneinfo.ZoneInfo(name)
    except (OSError, ValueError, zoneinfo.ZoneInfoNotFoundError):
        pass
    # A POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3" (dateutil comes with
    # pandas, the only user of these zones).
    try:
        import dateutil.tz

        rule: Any = dateutil.tz.tzstr(name)
        return rule  # type: ignore[no-any-return]
    except (ImportError, ValueError):
        return _dt.timezone.utc  # a zone the C library cannot read is UTC too


def zone(tz: Any = None) -> _dt.tzinfo:
    """The tzinfo of `tz` (a name, or a tzinfo as it is), or, when None, of
    the program's zone (see zone_name)."""
    if isinstance(tz, _dt.tzinfo):
        return tz
    if tz is not None:
        return _named_zone(str(tz))
    name = zone_name()
    if name is not None:
        return _named_zone(name)
    import zoneinfo

    with open(_LOCALTIME, "rb") as f:
        return zoneinfo.ZoneInfo.from_file(f, key="localtime")
