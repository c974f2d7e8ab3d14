"""The package as people install it: a wheel from Debian's python3-build, and
the README's virtual environment, without reaching any package index."""

import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import ROOT


def run(*args, **kwargs):
    done = subprocess.run([str(a) for a in args], capture_output=True, **kwargs)
    assert done.returncode == 0, (args, done.stdout.decode(), done.stderr.decode())
    return done.stdout.decode()


def test_wheel_and_venv_install(tmp_path):
    pytest.importorskip("build")
    pytest.importorskip("venv")
    import quiverfile

    # From a copy, so the source tree gets no build folders.
    source = tmp_path / "python"
    shutil.copytree(ROOT / "python", source,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "*.egg-info", "build"))
    run(sys.executable, "-m", "build", "--wheel", "--no-isolation", "--outdir", tmp_path / "dist",
        source)
    wheels = list((tmp_path / "dist").glob("quiverfile-*.whl"))
    assert [w.name for w in wheels] == [f"quiverfile-{quiverfile.__version__}-py3-none-any.whl"]
    # The same version as the programs: CMake reads it from the same file.
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert "python/quiverfile/_version.py" in cmake

    venv = tmp_path / "venv"
    run(sys.executable, "-m", "venv", "--system-site-packages", venv)
    pip = [venv / "bin" / "pip", "--disable-pip-version-check", "--no-input", "install",
           "--no-index", "--no-deps"]
    env = dict(os.environ, PIP_NO_CACHE_DIR="1")
    for what in ([wheels[0]], ["--no-build-isolation", source]):
        run(*pip, "--force-reinstall", *what, env=env, cwd=tmp_path)
        shown = run(venv / "bin" / "python", "-c",
                    "import quiverfile, quiverfile.fleet; print(quiverfile.__version__, "
                    "quiverfile.__file__)", cwd=tmp_path)
        version, path = shown.split()
        assert version == quiverfile.__version__ and path.startswith(str(venv)), shown
        assert os.path.exists(os.path.join(os.path.dirname(path), "py.typed"))
        usage = run(venv / "bin" / "quiverfleet", "--help", cwd=tmp_path)
        assert usage.startswith("usage: quiverfleet ")
        meta = run(venv / "bin" / "pip", "show", "quiverfile", cwd=tmp_path)
        assert re.search(r"^License: MIT$", meta, re.M) and f"Version: {version}" in meta
