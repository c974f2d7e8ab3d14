"""Builds measurement documents byte by byte for the tests, including the
forms the program never writes (wide texts, long length prefixes) and the
full-resolution readings block."""

import math
import struct
import zlib

TAG = b"Quiverscope Recorder"


def text(value, form="short"):
    """A length-prefixed text: "short" (one length byte), "word" (0xFF and a
    16-bit length), "dword" (0xFF, 0xFFFF and a 32-bit length) or "wide"
    (0xFF 0xFFFE, a short length, then UTF-16LE units)."""
    if isinstance(value, str):
        value = value.encode("latin-1")
    if form == "short":
        return bytes([len(value)]) + value
    if form == "word":
        return b"\xff" + struct.pack("<H", len(value)) + value
    if form == "dword":
        return b"\xff\xff\xff" + struct.pack("<I", len(value)) + value
    if form == "wide":
        units = value if isinstance(value, list) else list(value)
        return b"\xff\xfe\xff" + bytes([len(units)]) + struct.pack(f"<{len(units)}H", *units)
    raise ValueError(form)


def mg_to_g(mg):
    return math.trunc(mg / 10.0) / 100.0 + 0.0


def sample_of(reading):
    """The stored sample (g) of a reading (milli-g)."""
    x, y, z = reading
    return (mg_to_g(x), mg_to_g(y), mg_to_g(z), mg_to_g(math.sqrt(x * x + y * y + z * z)))


def readings_block(readings, count=None, version=1, crc_delta=0, magic=b"QRDG"):
    body = magic + struct.pack("<HI", version, len(readings) if count is None else count)
    body += b"".join(struct.pack("<3h", x // 4, y // 4, z // 4) for x, y, z in readings)
    return body + struct.pack("<I", (zlib.crc32(body) + crc_delta) & 0xFFFFFFFF)


def document(
    samples=(),
    *,
    rate_code=5,
    flags=0,
    thresholds=(0, 0, 0),
    start=(2026, 1, 15, 9, 30, 0),
    led_cycle=10,
    start_mode=0,
    positions=None,
    real_time=0,
    events=(),
    event_form="short",
    sample_count=None,
    free_fall_count=None,
    tag=None,
    tail=b"",
):
    """The bytes of a document; counts default to the data given."""
    samples = list(samples)
    n = len(samples) if sample_count is None else sample_count
    f = len(events) if free_fall_count is None else free_fall_count
    out = bytearray(text(TAG) if tag is None else tag)
    out += struct.pack("<IHHB3BH5BBB", n, f, rate_code, flags, *thresholds, *start, led_cycle,
                       start_mode)
    for i, s in enumerate(samples):
        out += struct.pack("<4d", *s)
        if flags & 1:
            out += struct.pack("<i", positions[i] if positions is not None else i)
    out.append(real_time)
    for e in events:
        out += e if isinstance(e, (bytes, bytearray)) else text(e, event_form)
    return bytes(out) + tail


def from_readings(readings, **kwargs):
    """A document whose samples come from `readings`, with the readings block."""
    return document([sample_of(r) for r in readings], tail=readings_block(readings), **kwargs)


def captures_block(starts, count=None, version=1, crc_delta=0, magic=b"QCAP"):
    """The capture-times block: each capture's start in UTC milliseconds."""
    body = magic + struct.pack("<HI", version, len(starts) if count is None else count)
    body += struct.pack(f"<{len(starts)}q", *starts)
    return body + struct.pack("<I", (zlib.crc32(body) + crc_delta) & 0xFFFFFFFF)
