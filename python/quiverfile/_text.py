"""Texts for CSV and JSON output, the same as quiverscope-cli writes them."""

from __future__ import annotations

import math
import re
from typing import Iterable, Optional, Tuple, Union

__all__ = ["format_number", "csv_field", "csv_line"]

_SPECIAL = re.compile('[,"\r\n]')


def _shortest_digits(value: float) -> Tuple[str, int]:
    """The shortest digits that read back as `value` (> 0) and the place of the
    decimal point: value == 0.DIGITS x 10**point."""
    text = repr(value)  # the shortest round-trip form, e.g. "1.5e-07" or "123.25"
    mantissa, _, exponent = text.partition("e")
    whole, _, fraction = mantissa.partition(".")
    digits = whole + fraction
    point = len(whole) + (int(exponent) if exponent else 0)
    stripped = digits.lstrip("0")
    point -= len(digits) - len(stripped)
    return stripped.rstrip("0"), point


def format_number(value: Optional[Union[int, float]]) -> str:
    """An int as its digits; a float in its shortest round-trip form laid out as
    JavaScript prints numbers ("0.05", "1", "1e-7", "2.5e+21", "-0"); "" for
    None, NaN and the infinities."""
    if value is None:
        return ""
    if isinstance(value, int):
        return str(value)
    value = float(value)
    if not math.isfinite(value):
        return ""
    if value == 0.0:
        return "-0" if math.copysign(1.0, value) < 0 else "0"
    sign = "-" if value < 0 else ""
    digits, point = _shortest_digits(abs(value))
    k = len(digits)
    if k <= point <= 21:
        return sign + digits + "0" * (point - k)
    if 0 < point <= 21:
        return sign + digits[:point] + "." + digits[point:]
    if -6 < point <= 0:
        return sign + "0." + "0" * -point + digits
    mantissa = digits[0] + ("." + digits[1:] if k > 1 else "")
    exponent = point - 1
    return f"{sign}{mantissa}e{'+' if exponent >= 0 else '-'}{abs(exponent)}"


def csv_field(text: str) -> str:
    """One CSV field (RFC 4180): quoted, quotes doubled, when it holds a comma,
    a quote, CR or LF."""
    if _SPECIAL.search(text):
        return '"' + text.replace('"', '""') + '"'
    return text


def csv_line(fields: Iterable[str]) -> str:
    """One CSV line of texts, ending in LF."""
    return ",".join(csv_field(f) for f in fields) + "\n"
