"""The version of Quiverscope Recorder and of this package: the one place it is
written. CMake reads it for the programs and the Debian package, and
setuptools for the Python package (pyproject.toml), so `pip install ./python`
needs no CMake."""

__version__ = "2.7.0"
