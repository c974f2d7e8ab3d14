"""Reads the measurement documents (.Quiver) of Quiverscope Recorder.

    >>> import quiverfile
    >>> m = quiverfile.read("shipment.Quiver")
    >>> m.start, m.interval_s, len(m.samples)
    >>> df = m.to_pandas()          # needs pandas

Standard library only; numpy and pandas are used when asked for
(`read(path, as_numpy=True)`, `Measurement.to_pandas()`). `summarize` gives
the machine-readable summary of `quiverscope-cli summary --format csv`, and
`quiverfleet` (`python3 -m quiverfile.fleet`) builds that table for many
documents on Dask.
"""

from ._reader import HEADER_FIELDS, MAX_SAMPLES, FormatError, Measurement, parse, read
from ._version import __version__
from .summary import COLUMNS, summarize

__all__ = [
    "__version__",
    "COLUMNS",
    "FormatError",
    "HEADER_FIELDS",
    "MAX_SAMPLES",
    "Measurement",
    "parse",
    "read",
    "summarize",
]
