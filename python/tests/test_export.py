"""quiverscope-cli export against the Python reader: the CSV tables read back
by pandas (comment='#') hold the reader's samples and times, and the spectrum
table has the bins from 0 Hz to Nyquist."""

import csv
import io

import pytest

import docs
import quiverfile
from test_reader import FULL_RECORD


def exportable(m):
    return min(m.sample_count, len(m.samples))


def test_exported_csv_is_the_readers_table(cli, capture_records, simulated, tmp_path):
    pd = pytest.importorskip("pandas")
    np = pytest.importorskip("numpy")
    with_readings = tmp_path / "readings.Quiver"
    readings = [((i * 52) % 4000 - 2000, -((i * 36) % 3000), 1000 + (i % 7) * 4) for i in range(300)]
    with_readings.write_bytes(docs.from_readings(readings, rate_code=(2 << 2) | 1, flags=1,
                                                 positions=[3 * i for i in range(300)]))
    for path in capture_records + simulated + [with_readings]:
        if path.name == FULL_RECORD:
            continue  # the same code; 2,750,000 rows are for the bench
        m = quiverfile.read(path, as_numpy=True)
        if m.is_spectral:
            continue  # a capture column and the captures' own times: see the C++ table test
        out = tmp_path / (path.stem + ".csv")
        cli.run("export", path, out)
        raw = out.read_bytes()
        source = "readings" if m.readings is not None else "hundredths"
        assert raw.startswith(f"# units=g source={source}\n".encode()), path
        assert b"\r" not in raw and not raw.startswith(b"\xef\xbb\xbf")

        table = pd.read_csv(out, comment="#", float_precision="round_trip")
        n = exportable(m)
        columns = ["index", "time", "elapsed_s", "x", "y", "z", "vector_sum"]
        if m.is_motion_detection:
            columns.append("position")
        assert list(table.columns) == columns, path
        assert len(table) == n, path
        assert (table["index"].to_numpy() == np.arange(n)).all()
        assert list(table["time"]) == [m.sample_time_text(i) for i in range(n)], path
        assert (table["elapsed_s"].to_numpy() == [m.elapsed(i) for i in range(n)]).all()
        if m.readings is None:
            expected = np.asarray(m.samples[:n], dtype=np.float64)
        else:
            axes = np.asarray(m.readings[:n], dtype=np.float64) / 1000.0
            expected = np.column_stack((axes, np.sqrt((axes**2).sum(axis=1))))
        got = table[["x", "y", "z", "vector_sum"]].to_numpy()
        assert np.array_equal(got, expected), path
        if m.is_motion_detection:
            assert (table["position"].to_numpy() == np.asarray(m.positions[:n])).all()


def test_spectrum_csv_has_the_bins_of_a_capture(cli, simulated):
    spectral = [p for p in simulated if p.name == "spectral.Quiver"][0]
    done = cli.run("export", spectral, "-", "--format", "spectrum-csv", "--units", "m/s2")
    text = done.stdout.decode("utf-8")
    first, rest = text.split("\n", 1)
    words = dict(w.split("=", 1) for w in first[2:].split(" "))
    assert first.startswith("# ")
    assert words["units"] == "m/s2" and words["kind"] == "amplitude"
    assert words["window"] == "hann" and words["segment"] == "256"
    assert rest.startswith("frequency_hz,x,y,z\n")
    rows = list(csv.reader(io.StringIO(rest)))
    assert len(rows) == 1 + 129
    assert [float(r[0]) for r in rows[1:]] == list(range(129))
    assert all(float(v) >= 0 for r in rows[1:] for v in r[1:])


def test_exported_captures_are_the_readers_frame(cli, capture_records, simulated, tmp_path):
    """For 256-per-second records: the export's capture, elapsed_s and time
    columns are to_pandas()'s (its nanoseconds truncated to milliseconds),
    from recorded capture starts or 2 s steps."""
    pd = pytest.importorskip("pandas")
    np = pytest.importorskip("numpy")
    spectral = [p for p in capture_records + simulated if quiverfile.read(p).is_spectral]
    assert spectral
    for path in spectral:
        m = quiverfile.read(path, as_numpy=True)
        frame = m.to_pandas()
        out = tmp_path / (path.stem + ".csv")
        cli.run("export", path, out)
        table = pd.read_csv(out, comment="#", float_precision="round_trip")
        assert len(table) == len(frame), path
        assert (table["capture"].to_numpy() == frame["capture"].to_numpy()).all(), path
        assert np.array_equal(table["elapsed_s"].to_numpy(), frame["elapsed_s"].to_numpy()), path
        times = [t.floor("ms").isoformat(timespec="milliseconds") for t in frame.index]
        assert list(table["time"]) == times, path
