"""Shared fixtures: the package from the tree, a fixed zone with daylight
saving, and the C++ tools the reader is compared with.

QUIVER_CLI and QUIVER_CAPTURE_GEN name quiverscope-cli and
capture-make-records (CTest sets them); without them the tests look in
build/test, and skip the comparisons when the tools are not built.
"""

import json
import os
import pathlib
import subprocess
import sys
import time

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "python"))

# The comparisons hold in any zone; one with a daylight-saving change makes
# them prove the offsets.
os.environ["TZ"] = "Europe/Berlin"
time.tzset()


def _tool(variable, default):
    given = os.environ.get(variable)
    path = given or str(ROOT / default)
    if os.access(path, os.X_OK):
        return path
    if given:
        pytest.fail(f"{variable}={given} is not an executable")
    pytest.skip(f"{default} is not built (or set {variable})")


@pytest.fixture(scope="session", autouse=True)
def private_folders(tmp_path_factory):
    """The simulated logger keeps its settings; never in the user's folders."""
    home = tmp_path_factory.mktemp("xdg")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        os.environ[name] = str(home / name)
    os.environ["QT_QPA_PLATFORM"] = "offscreen"


class Cli:
    def __init__(self, path):
        self.path = path

    def run(self, *args, check=True):
        """Runs the tool; with check, a normal run: exit 0 and nothing on stderr."""
        done = subprocess.run([self.path, *map(str, args)], capture_output=True)
        if check:
            assert done.returncode == 0, done.stderr.decode()
            assert done.stderr == b""
        return done

    def dump(self, path):
        return json.loads(self.run("dump", path, "--format", "json").stdout)

    def summary_csv(self, paths):
        done = self.run("summary", "--format", "csv", *paths, check=False)
        assert done.returncode in (0, 2), done.stderr.decode()
        return done.stdout.decode("utf-8")


@pytest.fixture(scope="session")
def cli():
    return Cli(_tool("QUIVER_CLI", "build/test/cli/quiverscope-cli"))


@pytest.fixture(scope="session")
def capture_records(tmp_path_factory):
    """The generated records of the output capture (noisy, Motion Detection
    with gaps, spectral, two captures, live, one sample, 2,750,000 samples)."""
    maker = _tool("QUIVER_CAPTURE_GEN", "build/test/tests/capture/capture-make-records")
    folder = tmp_path_factory.mktemp("capture")
    subprocess.run([maker, str(folder)], check=True)
    return sorted(folder.glob("*.Quiver"))


@pytest.fixture(scope="session")
def simulated(cli, tmp_path_factory):
    """Fresh acquisitions from the simulated logger: a download, a download
    after a Motion Detection setup, a spectral burst and a short live reading."""
    folder = tmp_path_factory.mktemp("simulated")
    state = folder / "sim.state"
    cli.run("download", folder / "download.Quiver", "--simulate")
    cli.run("spectral", folder / "spectral.Quiver", "--simulate")
    cli.run("live", folder / "live.Quiver", "--points", "5", "--rate-index", "0", "--simulate")
    cli.run("setup", "--unit", "s", "--rate", "1", "--mode", "motion", "--thresholds", "2,3,4",
            "--simulate", "--sim-state", state)
    cli.run("download", folder / "motion.Quiver", "--simulate", "--sim-state", state)
    return sorted(folder.glob("*.Quiver"))
