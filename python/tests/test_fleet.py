"""python3 -m quiverfile.fleet on a local cluster of two worker processes,
against quiverscope-cli summary --format csv on the same files."""

import os
import random
import subprocess
import sys

import pytest

import docs
from quiverfile import fleet

PACKAGE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def fleet_documents(folder):
    """Twenty varied documents (in two folders) and one broken file."""
    rng = random.Random(15)
    kinds = [
        dict(rate_code=(50 << 2)),
        dict(rate_code=(2 << 2) | 1, flags=1, thresholds=(2, 0, 19)),
        dict(rate_code=0),
        dict(rate_code=500, real_time=1),
        dict(rate_code=(1 << 2) | 2, start=(2026, 3, 29, 1, 0, 0)),
    ]
    paths = []
    for k in range(20):
        n = rng.randrange(1, 3000)
        readings = [(rng.randrange(-600, 600) * 4, rng.randrange(-600, 600) * 4,
                     rng.randrange(0, 600) * 4) for _ in range(n)]
        fields = dict(kinds[k % len(kinds)])
        if fields.get("flags"):
            position = 0
            fields["positions"] = [position := position + rng.randrange(1, 50) for _ in range(n)]
        events = [f"15/01/26 09:{m:02d}:00" for m in range(rng.randrange(0, 4))]
        sub = folder / ("truck-a" if k % 2 else "truck-b")
        sub.mkdir(parents=True, exist_ok=True)
        path = sub / f"shipment-{k:02d}.Quiver"
        path.write_bytes(docs.from_readings(readings, events=events, **fields))
        paths.append(path)
    broken = folder / "truck-a" / "broken.Quiver"
    broken.write_bytes(paths[0].read_bytes()[:500])
    (folder / "notes.txt").write_text("not a document, not matched")
    return sorted(str(p) for p in paths + [broken])


def test_fleet_table_on_a_local_cluster(cli, tmp_path):
    documents = fleet_documents(tmp_path / "fleet")
    out = tmp_path / "table.csv"
    env = dict(os.environ, PYTHONPATH=PACKAGE)
    done = subprocess.run(
        [sys.executable, "-m", "quiverfile.fleet", str(tmp_path / "fleet"), "--out", str(out),
         "--workers", "2"],
        capture_output=True, env=env, timeout=120,
    )
    assert done.returncode == 2, done.stderr.decode()
    assert done.stderr.decode() == (
        "quiverfile.fleet: 1 of 21 documents could not be read (see the error column)\n")
    table = out.read_bytes().decode("utf-8").splitlines(keepends=True)
    expected = cli.summary_csv(documents).splitlines(keepends=True)
    assert table[0] == expected[0].rstrip("\n") + ",free_falls\n"
    assert len(table) == 22
    for line, want, path in zip(table[1:], expected[1:], documents, strict=True):
        summary, _, free_falls = line.rstrip("\n").rpartition(",")
        assert summary + "\n" == want, path
        if path.endswith("broken.Quiver"):
            assert free_falls == "" and "ends before its data is complete" in line
        else:
            assert int(free_falls) == len(cli.dump(path)["events"]), path


def test_inputs_and_usage(tmp_path, capsys):
    documents = fleet_documents(tmp_path)
    assert fleet.find_documents([str(tmp_path)]) == documents
    pattern = str(tmp_path / "truck-a" / "shipment-0*.Quiver")
    in_a = [d for d in documents if "/truck-a/shipment-0" in d]
    assert len(in_a) == 5
    assert fleet.find_documents([pattern, in_a[0], str(tmp_path / "truck-a")]) == [
        d for d in documents if "/truck-a/" in d]
    missing = str(tmp_path / "missing.Quiver")
    assert fleet.find_documents([missing]) == [missing]  # its row will say why
    assert fleet.find_documents([str(tmp_path / "*.nothing")]) == []
    assert "no file matches" in capsys.readouterr().err
    assert fleet.main([str(tmp_path / "*.nothing"), "--out", str(tmp_path / "t.csv")]) == 1
    assert fleet.main([str(tmp_path), "--out", str(tmp_path / "t.csv"), "--workers", "2",
                       "--scheduler", "tcp://127.0.0.1:1"]) == 1
    assert not (tmp_path / "t.csv").exists()


def test_the_table_is_written_whole_or_not_at_all(tmp_path, monkeypatch):
    out = tmp_path / "table.csv"
    out.write_text("old table\n")
    rows = [["a,b.Quiver", ""] + [""] * (len(fleet.FLEET_COLUMNS) - 2)]

    def failing_replace(source, target):
        raise OSError(28, "No space left on device")

    monkeypatch.setattr(os, "replace", failing_replace)
    with pytest.raises(OSError):
        fleet.write_table(rows, str(out))
    assert out.read_text() == "old table\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["table.csv"]
    monkeypatch.undo()

    fleet.write_table(rows, str(out))
    lines = out.read_text().splitlines()
    assert lines[1].startswith('"a,b.Quiver",,') and len(lines) == 2
    assert oct(out.stat().st_mode & 0o777) == oct(0o666 & ~current_umask())


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
