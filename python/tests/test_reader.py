"""quiverfile.read against the program's own reader (quiverscope-cli dump
--format json and summary --format csv) on the test documents, the generated
capture records, fresh simulated acquisitions and hand-made edge documents;
and the reader's refusals, truncations and the readings block."""

import math
import mmap
import os
import re
import struct
import tracemalloc
import warnings

import pytest

import docs
import quiverfile
from quiverfile import _reader
from quiverfile._text import format_number
from quiverfile.summary import COLUMNS, summarize_file, summary_texts

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FULL_RECORD = "full-2750000.Quiver"


def snake(name):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


def as_plain(m):
    """The measurement in the shape of the CLI's JSON dump (keys in snake_case)."""
    fields = {name: getattr(m, name) for name, _ in quiverfile.HEADER_FIELDS}
    fields["is_real_time"] = m.is_real_time
    fields["samples"] = [list(map(float, s)) for s in m.samples]
    fields["positions"] = [int(p) for p in m.positions]
    fields["events"] = list(m.events)
    fields["readings"] = None if m.readings is None else [list(map(int, r)) for r in m.readings]
    return fields


def same_as_dump(m, dump):
    """The reader's fields against the dump's, whichever case its keys are in;
    capture starts, where the dump gives them, against the recorded ones."""
    expected = {snake(k): v for k, v in dump.items()}
    for key in [k for k in expected if "capture" in k]:
        recorded = m.capture_starts if m.capture_starts_recorded else []
        assert (expected.pop(key) or []) == recorded, key
    return as_plain(m) == expected


def program_documents(capture_records, simulated):
    committed = sorted(p for p in os.scandir(os.path.join(ROOT, "tests", "data"))
                       if p.name.endswith(".Quiver"))
    return [p.path for p in committed] + [str(p) for p in capture_records + simulated]


def test_reads_every_document_as_the_program_does(cli, capture_records, simulated):
    for path in program_documents(capture_records, simulated):
        if path.endswith(FULL_RECORD):
            continue  # compared through its summary below; its JSON dump is 150 MB
        expected = cli.dump(path)
        assert same_as_dump(quiverfile.read(path), expected), path
        assert same_as_dump(quiverfile.read(path, as_numpy=True), expected), path
    motion = [p for p in simulated if p.name == "motion.Quiver"][0]
    m = quiverfile.read(motion)
    assert m.is_motion_detection and len(m.positions) == len(m.samples) > 0
    assert (m.threshold_x, m.threshold_y, m.threshold_z) == (2, 3, 4)


# Hand-made documents for the summary rules: ties, signed zeros, NaN, values
# beyond the running extremes' start, daylight-saving changes, odd counts,
# the rate-code units, and start fields the calendar cannot hold.
S = docs.sample_of
EDGE_DOCUMENTS = {
    "dst-forward": dict(samples=[(i / 100, -i / 100, 1.0, 1.0) for i in range(10)],
                        rate_code=(30 << 2) | 1, start=(2026, 3, 29, 1, 58, 0)),
    "dst-gap-start": dict(samples=[(0.1, 0.2, 0.3, 0.4)], start=(2026, 3, 29, 2, 30, 0)),
    "dst-back": dict(samples=[(0.1, 0.0, 0.0, 0.1)] * 4, rate_code=(30 << 2) | 2,
                     start=(2026, 10, 25, 1, 30, 0)),
    "ties-and-zeros": dict(samples=[(0.5, -0.0, -0.0, 0.0), (0.5, 0.0, -0.0, -0.0),
                                    (0.25, -0.0, -0.0, 0.0)], rate_code=(500 << 2)),
    "nan-and-infinity": dict(samples=[(math.nan, math.inf, 1.0, -math.inf),
                                      (0.5, 0.25, math.nan, 1.0)]),
    "beyond-the-start": dict(samples=[(30000.0, -30000.0, 1e300, -1e-300)] * 2),
    "sums-beyond-doubles": dict(samples=[(1e308, -1e308, math.inf, 1.0),
                                         (1e308, -1e308, -math.inf, math.nan)] * 2),
    "no-samples": dict(samples=[], events=["15/01/26 09:31:02"]),
    "spectral-odd": dict(samples=[(i / 100, 0.0, 1.0, 1.0) for i in range(5)], rate_code=0),
    "spectral-one": dict(samples=[(0.3, 0.0, 1.0, 1.0)], rate_code=0),
    "motion": dict(samples=[(0.1, 0.2, 0.3, 0.4), (0.3, 0.2, 0.1, 0.4), (0.2, 0.2, 0.2, 0.4)],
                   flags=1, thresholds=(4, 0, 19), positions=[-3, 7, 100000],
                   rate_code=(5 << 2) | 2),
    "motion-live": dict(samples=[(0.1, 0.2, 0.3, 0.4), (0.3, 0.2, 0.1, 0.4)], flags=1,
                        thresholds=(4, 5, 6), positions=[10, 20], rate_code=500, real_time=1),
    "live-500ms": dict(samples=[S((i * 4, -i * 8, 1000)) for i in range(7)], rate_code=500,
                       real_time=1),
    "hours": dict(samples=[(0.01, 0.02, 0.03, 0.04)] * 3, rate_code=(16383 << 2) | 3),
    "year-0": dict(samples=[(0.1, 0.1, 0.1, 0.1)], start=(0, 1, 1, 0, 0, 0)),
    "year-9999-end": dict(samples=[(0.1, 0.1, 0.1, 0.1), (0.2, 0.2, 0.2, 0.2)],
                          start=(9999, 12, 31, 23, 59, 59), rate_code=(2 << 2) | 1),
    "year-65535": dict(samples=[(0.1, 0.1, 0.1, 0.1)], start=(65535, 255, 255, 255, 255, 255)),
    "month-0": dict(samples=[(0.1, 0.1, 0.1, 0.1)], start=(2026, 0, 0, 0, 0, 0)),
    "many-digits": dict(samples=[S((i * 4 % 2004 - 1000, i * 12 % 3000, 1000 - i)) for i in
                                 range(777)], rate_code=(7 << 2)),
    'name, with "quotes"': dict(samples=[(0.1, 0.2, 0.3, 0.4)]),
}


def broken_documents():
    good = docs.document([(0.1, 0.2, 0.3, 0.4)], events=["15/01/26 09:31:02"])
    return {
        "empty": b"",
        "foreign-tag": docs.text(b"Some Other Program!!") + good[21:],
        "short-tag": docs.text(b"Quiverscope Recorde") + good[20:],
        "truncated": good[:60],
        "counts-too-large": docs.document([(0.1, 0.2, 0.3, 0.4)], sample_count=2),
        "events-too-many": docs.document([], free_fall_count=3),
        "wide-inside-wide": docs.document([], events=[b"\xff\xfe\xff\xff\xfe\xff\x01"]),
    }


@pytest.fixture(scope="session")
def edge_paths(tmp_path_factory):
    folder = tmp_path_factory.mktemp("edge")
    paths = []
    for name, fields in EDGE_DOCUMENTS.items():
        path = folder / f"{name}.Quiver"
        path.write_bytes(docs.document(**fields))
        paths.append(str(path))
    for name, data in broken_documents().items():
        path = folder / f"broken-{name}.Quiver"
        path.write_bytes(data)
        paths.append(str(path))
    paths.append(str(folder / "missing.Quiver"))
    paths.append(str(folder))  # a folder is no document
    return paths


def rows_of(csv_text):
    """The CSV rows, split the simple way (the tests' names quote only once)."""
    import csv
    import io

    return list(csv.reader(io.StringIO(csv_text, newline="")))


def test_summaries_match_the_program(cli, capture_records, simulated, edge_paths):
    paths = program_documents(capture_records, simulated) + edge_paths
    text = cli.summary_csv(paths)
    expected = text.splitlines(keepends=True)
    assert expected[0] == ",".join(COLUMNS) + "\n"
    from quiverfile._text import csv_line

    with warnings.catch_warnings():
        warnings.simplefilter("error")  # numpy's among them: NaN, infinities, overflow
        for path, line in zip(paths, expected[1:], strict=True):
            assert csv_line(summarize_file(path)) == line, path
    # The list form (no numpy) gives the same texts as the numpy form.
    for path in edge_paths[: len(EDGE_DOCUMENTS)]:
        assert summary_texts(quiverfile.read(path), path) == summarize_file(path), path


def test_summary_values_of_the_edge_documents(edge_paths):
    by_name = {os.path.basename(p): p for p in edge_paths}

    def row(name):
        return dict(zip(COLUMNS, summarize_file(by_name[name + ".Quiver"])))

    ties = row("ties-and-zeros")
    assert (ties["x_max"], ties["x_max_index"], ties["x_min_index"]) == ("0.5", "1", "2")
    assert (ties["y_max"], ties["y_max_index"], ties["y_avg"]) == ("-0", "2", "0")
    assert ties["z_avg"] == "0"  # every value -0.0, the sum starts at +0.0
    nan = row("nan-and-infinity")
    assert (nan["x_max"], nan["x_max_index"], nan["x_avg"]) == ("0.5", "1", "")
    assert (nan["y_max"], nan["y_max_index"], nan["y_avg"]) == ("", "0", "")
    beyond = row("beyond-the-start")
    assert (beyond["x_max"], beyond["x_min"], beyond["x_min_index"]) == ("30000", "", "")
    assert (beyond["vector_sum_max"], beyond["vector_sum_min_index"]) == ("-1e-300", "1")
    assert row("spectral-odd")["samples"] == "2" and row("spectral-one")["samples"] == "0"
    assert row("spectral-one")["x_max"] == "" and row("spectral-one")["x_avg"] == ""
    motion = row("motion")
    assert (motion["mode"], motion["threshold_x"], motion["threshold_y"],
            motion["threshold_z"]) == ("motion_detection", "4", "", "")
    assert motion["x_max_time"] == "2026-01-15T09:30:00.000+01:00"[:11] + "10:05:00.000+01:00"
    assert motion["start"] == "2026-01-15T09:30:00.000+01:00"
    assert row("motion-live")["mode"] == "normal" and row("motion-live")["threshold_x"] == ""
    assert row("motion-live")["x_max_time"] == "2026-01-15T09:30:10.000+01:00"
    dst = row("dst-forward")
    assert dst["start"] == "2026-03-29T01:58:00.000+01:00"
    assert dst["x_max_time"] == "2026-03-29T03:02:30.000+02:00"
    assert row("dst-gap-start")["start"] == "2026-03-29T03:30:00.000+02:00"
    assert row("year-0")["start"] == "0000-01-01T00:00:00.000+00:53:28"
    assert row("year-9999-end")["x_max_time"] == ""  # two seconds later is year 10000
    assert row("year-65535")["start"] == ""
    assert row("live-500ms")["interval_s"] == "0.5" and row("hours")["interval_s"] == "58978800"


def test_numpy_and_plain_forms_agree(edge_paths):
    for path in edge_paths[: len(EDGE_DOCUMENTS)]:
        plain, arrays = quiverfile.read(path), quiverfile.read(path, as_numpy=True)
        assert arrays.samples.shape == (len(plain.samples), 4)
        got = [tuple(r) for r in arrays.samples.tolist()]
        assert repr(got) == repr(plain.samples), path  # repr tells NaN and -0.0 apart
        assert arrays.positions.tolist() == list(plain.positions)


def small_document():
    """A Motion Detection document with every text form and a readings block."""
    readings = [(8, -12, 1000), (-16384, 16380, 4), (580, 0, -580)]
    events = [docs.text("15/01/26 09:31:02"), docs.text("15/01/26 09:31:03", "word"),
              docs.text("15/01/26 09:31:04", "dword"), docs.text("15/01/26 09:31:05", "wide")]
    data = docs.document([S(r) for r in readings], flags=1, positions=[0, 5, 9], events=events,
                         thresholds=(2, 3, 4))
    return data, readings, docs.readings_block(readings)


def test_every_truncation(cli, tmp_path):
    data, readings, block = small_document()
    full = quiverfile.parse(data + block)
    assert full.readings == readings
    assert full.events == ["15/01/26 09:31:0%d" % k for k in range(2, 6)]
    paths = []
    for cut in range(len(data)):
        with pytest.raises(quiverfile.FormatError) as refused:
            quiverfile.parse(data[:cut])
        assert refused.value.kind == ("empty" if cut == 0 else "truncated"), cut
        path = tmp_path / f"cut-{cut:03d}.Quiver"
        path.write_bytes(data[:cut])
        paths.append(str(path))
    for cut in range(len(data), len(data) + len(block)):
        m = quiverfile.parse(data + block[: cut - len(data)])
        assert m.readings is None, cut
        assert as_plain(m) == dict(as_plain(full), readings=None), cut
    # The program refuses each cut with the same sentence.
    expected = cli.summary_csv(paths).splitlines(keepends=True)[1:]
    from quiverfile._text import csv_line

    assert [csv_line(summarize_file(p)) for p in paths] == expected


def test_refused_documents(tmp_path):
    good = docs.document([(0.1, 0.2, 0.3, 0.4)])
    wide_tag = docs.text(list(docs.TAG), "wide")
    cases = [
        (docs.text(b"Some Other Program!!") + good[21:], "invalid"),
        (docs.text(b"Quiverscope recorder") + good[21:], "invalid"),
        (docs.text(b"Quiverscope Recorder!") + good[21:], "invalid"),
        (b"\x14Quiverscope", "truncated"),
        (b"\x14Quiverscope Other", "invalid"),
        (b"\xff\xfe\xff\xff\xfe\xff", "invalid"),  # the wide mark twice
        (b"\xff\x14", "truncated"),
        (docs.document([], events=[b"\xff\xfe\xff\xff\xfe\xff\x01"]), "invalid"),
        (docs.document([(0.1, 0.2, 0.3, 0.4)], sample_count=2), "truncated"),
        (docs.document([], free_fall_count=1), "truncated"),
        (docs.document([], events=[b"\xff\xff\xff" + struct.pack("<I", 2**32 - 1) + b"x"]),
         "truncated"),
    ]
    for data, kind in cases:
        with pytest.raises(quiverfile.FormatError) as refused:
            quiverfile.parse(data)
        assert refused.value.kind == kind, data
    assert quiverfile.parse(docs.document([(0.1, 0.2, 0.3, 0.4)], tag=wide_tag)).samples == [
        (0.1, 0.2, 0.3, 0.4)]
    # A document beyond the cap is refused before anything is allocated (a
    # sparse file mapped, so the test allocates nothing either).
    n = quiverfile.MAX_SAMPLES + 1
    head = docs.document([], sample_count=n)[:-1]
    with open(tmp_path / "huge.Quiver", "w+b") as f:
        f.write(head)
        f.truncate(len(head) + n * 32 + 1)
        mapped = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        try:
            quiverfile.parse(mapped)
            kind = None
        except quiverfile.FormatError as e:
            kind = e.kind
        mapped.close()
    assert kind == "too_large"


def test_wide_texts_become_single_bytes_as_the_program_keeps_them(cli, tmp_path):
    texts = {
        "plain": ([0x41, 0xE9, 0x42], "A\u00e9B"),
        "beyond Latin-1": ([0x41, 0x20AC, 0x42], "A?B"),
        "a surrogate pair": ([0x41, 0xD83D, 0xDE00], "A??"),
        "a byte-order mark": ([0xFEFF, 0x41, 0x42], "AB"),
        "a swapped mark": ([0xFFFE, 0x4100, 0xE900], "A\u00e9"),
        "a mark later": ([0x41, 0xFEFF], "A?"),
    }
    data = docs.document([], events=[docs.text(u, "wide") for u, _ in texts.values()])
    path = tmp_path / "wide.Quiver"
    path.write_bytes(data)
    expected = [text for _, text in texts.values()]
    assert quiverfile.read(path).events == expected
    assert cli.dump(path)["events"] == expected


READINGS = [(8, -12, 1000), (-16384, 16380, 4), (580, 0, -580), (0, 444, 896)]


def changed(k, reading):
    return READINGS[:k] + [reading] + READINGS[k + 1 :]


READINGS_CASES = [
    ("complete", docs.readings_block(READINGS), True),
    ("followed by more bytes", docs.readings_block(READINGS) + b"later", True),
    ("wrong CRC", docs.readings_block(READINGS, crc_delta=1), False),
    ("count not the sample count", docs.readings_block(READINGS, count=3), False),
    ("another version", docs.readings_block(READINGS, version=2), False),
    ("another mark", docs.readings_block(READINGS, magic=b"QRDH"), False),
    ("an axis off its sample", docs.readings_block(changed(0, (8, -12, 1012))), False),
    # 8 mg more on X keeps every axis's hundredths but lifts the vector
    # sum from 999.98 to 1000.008 mg.
    ("the vector sum off its sample", docs.readings_block(changed(3, (8, 444, 896))), False),
    ("no block", b"", False),
]


@pytest.mark.parametrize("name, tail, usable", READINGS_CASES)
def test_readings_block(name, tail, usable):
    data = docs.document([S(r) for r in READINGS], tail=tail)
    plain, arrays = quiverfile.parse(data), quiverfile.parse(data, as_numpy=True)
    if usable:
        assert plain.readings == READINGS
        assert arrays.readings.tolist() == [list(r) for r in READINGS]
        assert arrays.readings.shape == (4, 3)
    else:
        assert plain.readings is None and arrays.readings is None
    assert plain.samples == [S(r) for r in READINGS]


def test_readings_beyond_the_loggers_range_are_not_used():
    # 16384 mg cannot come from the logger although its sample matches.
    readings = [(16384, 0, 0)]
    data = docs.document([S(r) for r in readings], tail=docs.readings_block(readings))
    assert quiverfile.parse(data).readings is None
    assert quiverfile.parse(data, as_numpy=True).readings is None


def piece_readings():
    """Readings where a conversion that rounds the wrong way shows: every
    axis value; vector sums of a whole number of tenths of a milli-g (from
    (3, 4, 0) and (2, 3, 6) steps) and their neighbours; both signs."""
    rows = [(4 * q, 0, 0) for q in range(-4096, 4096)]
    rows += [(12 * m, -16 * m, 4 * (m % 2)) for m in range(1, 1024)]
    rows += [(-8 * m, 12 * m, 24 * m) for m in range(1, 683)]
    return rows


@pytest.mark.parametrize("threads", [0, 2])
def test_readings_checked_in_pieces(monkeypatch, cli, tmp_path, threads):
    """The readings of a long block are checked a piece at a time, by one
    thread or several: every reading is kept or none, as by the program."""
    monkeypatch.setattr(_reader, "_check_threads", lambda n: threads)
    monkeypatch.setattr(_reader, "_PIECE_ROWS", 1000)
    monkeypatch.setattr(_reader, "_SHARED_PIECE_ROWS", 1000)
    readings = piece_readings()
    samples = [S(r) for r in readings]

    def sample_changed(i, axis, value):
        row = list(samples[i])
        row[axis] = value
        return samples[:i] + [tuple(row)] + samples[i + 1 :]

    zero = readings.index((0, 0, 0))
    cases = {
        "all kept": (samples, readings, True),
        "-0.0 stored for 0.0": (sample_changed(zero, 1, -0.0), readings, True),
        "one unit of the last place off, first row of a piece": (
            sample_changed(3000, 0, math.nextafter(samples[3000][0], 1.0)), readings, False),
        "a hundredth off in a later piece": (
            sample_changed(9500, 3, samples[9500][3] + 0.01), readings, False),
        "NaN in the last row": (sample_changed(len(samples) - 1, 3, math.nan), readings, False),
        "beyond the range in the last piece": (
            samples[:-1] + [S((16384, 0, 0))], readings[:-1] + [(16384, 0, 0)], False),
    }
    for name, (stored, given, usable) in cases.items():
        path = tmp_path / "pieces.Quiver"
        path.write_bytes(docs.document(stored, tail=docs.readings_block(given)))
        expected = cli.dump(path)["readings"]
        assert (expected is not None) == usable, name
        for m in (quiverfile.read(path), quiverfile.read(path, as_numpy=True)):
            got = None if m.readings is None else [list(map(int, r)) for r in m.readings]
            assert got == expected, name
    path.write_bytes(docs.document(samples, tail=docs.readings_block(readings, crc_delta=1)))
    assert quiverfile.read(path, as_numpy=True).readings is None


def test_times_follow_the_local_rule():
    m = quiverfile.parse(docs.document(**EDGE_DOCUMENTS["dst-forward"]))
    assert m.start.isoformat() == "2026-03-29T01:58:00+01:00"
    assert m.interval_s == 30.0
    texts = [m.sample_time_text(i) for i in range(len(m))]
    assert texts[3] == "2026-03-29T01:59:30.000+01:00"
    assert texts[4] == "2026-03-29T03:00:00.000+02:00"
    for i, text in enumerate(texts):
        assert m.sample_time(i).isoformat(timespec="milliseconds") == text
    pandas = pytest.importorskip("pandas")
    frame = m.to_pandas()
    assert list(frame.columns) == ["x", "y", "z", "vector_sum", "elapsed_s"]
    assert [t.isoformat(timespec="milliseconds") for t in frame.index] == texts
    assert frame.index[4] - frame.index[3] == pandas.Timedelta(seconds=30)
    assert frame["x"].tolist() == [s[0] for s in m.samples]

    data, readings, block = small_document()
    frame = quiverfile.parse(data + block).to_pandas(tz="UTC")
    assert frame["position"].tolist() == [0, 5, 9]
    assert frame[["x_mg", "y_mg", "z_mg"]].values.tolist() == [list(r) for r in readings]
    assert str(frame.index[2]) == "2026-01-15 08:30:09+00:00"

    # 1/256 s between samples: milliseconds truncated, as the time labels take them.
    spectral = quiverfile.parse(docs.document([(0.0, 0.0, 1.0, 1.0)] * 300, rate_code=0))
    assert spectral.sample_time_text(273) == "2026-01-15T09:30:01.066+01:00"


@pytest.mark.parametrize(
    "value, text",
    [(0.05, "0.05"), (1.0, "1"), (-0.0, "-0"), (0.0, "0"), (123.25, "123.25"),
     (58978800.0, "58978800"), (1e21, "1e+21"), (1e20, "100000000000000000000"),
     (1.5e-7, "1.5e-7"), (0.000001, "0.000001"), (-2.5e-7, "-2.5e-7"),
     (0.1 + 0.2, "0.30000000000000004"), (5e-324, "5e-324"),
     (1.7976931348623157e308, "1.7976931348623157e+308"), (math.nan, ""), (-math.inf, ""),
     (7, "7"), (None, "")],
)
def test_number_texts(value, text):
    assert format_number(value) == text


# Two captures of 256 samples at 256 per second; the second starts 5 s after the first.
CAPTURE_STARTS = [1768465800000, 1768465805000]
CAPTURE_SAMPLES = [(i % 50 / 100, 0.0, 1.0, 1.0) for i in range(512)]
HEADER_START_MS = 1768465800000  # 2026-01-15 09:30:00 in Europe/Berlin


CAPTURE_CASES = [
    ("after the texts", {}, docs.captures_block(CAPTURE_STARTS), True),
    ("after the readings", dict(readings=True), docs.captures_block(CAPTURE_STARTS), True),
    # A readings block that is not kept is passed over by its own count, or
    # only its head when its body is not there.
    ("after readings of another count", dict(before=docs.readings_block(READINGS[:3])),
     docs.captures_block(CAPTURE_STARTS), True),
    ("after a readings head alone", dict(before=docs.readings_block([(0, 0, 0)] * 512)[:10]),
     docs.captures_block(CAPTURE_STARTS), True),
    ("wrong CRC", {}, docs.captures_block(CAPTURE_STARTS, crc_delta=1), False),
    ("count not the captures", {}, docs.captures_block(CAPTURE_STARTS, count=1), False),
    ("another version", {}, docs.captures_block(CAPTURE_STARTS, version=2), False),
    ("another mark", {}, docs.captures_block(CAPTURE_STARTS, magic=b"QCAX"), False),
    ("cut short", {}, docs.captures_block(CAPTURE_STARTS)[:-1], False),
    ("not whole captures", dict(sample_count=500), docs.captures_block([1, 2]), False),
    ("not 256 per second", dict(rate_code=5), docs.captures_block(CAPTURE_STARTS), False),
    ("no block", {}, b"", False),
]


def capture_document(fields, tail):
    samples = CAPTURE_SAMPLES[: fields.get("sample_count", 512)]
    kwargs = dict(rate_code=fields.get("rate_code", 0), events=["15/01/26 09:31:02"])
    if fields.get("readings"):
        readings = [(4 * (i % 50), 0, 1000) for i in range(512)]
        samples = [S(r) for r in readings]
        tail = docs.readings_block(readings) + tail
    return docs.document(samples, tail=fields.get("before", b"") + tail, **kwargs)


@pytest.mark.parametrize("name, fields, tail, recorded", CAPTURE_CASES)
def test_capture_times_block(name, fields, tail, recorded):
    data = capture_document(fields, tail)
    for m in (quiverfile.parse(data), quiverfile.parse(data, as_numpy=True)):
        assert m.capture_starts_recorded == recorded
        if recorded:
            assert m.capture_starts == CAPTURE_STARTS
        elif m.is_spectral:  # 2 s apart from the header's start
            assert m.capture_starts == [HEADER_START_MS + 2000 * k for k in range(2)]
        else:
            assert m.capture_starts == []
        assert (m.readings is not None) == bool(fields.get("readings"))


def test_readings_and_capture_blocks_as_the_program_reads_them(cli, tmp_path):
    documents = {f"readings {name}": docs.document([S(r) for r in READINGS], tail=tail)
                 for name, tail, _ in READINGS_CASES}
    documents.update({f"captures {name}": capture_document(fields, tail)
                      for name, fields, tail, _ in CAPTURE_CASES})
    for name, data in documents.items():
        path = tmp_path / "block.Quiver"
        path.write_bytes(data)
        expected = cli.dump(path)
        for m in (quiverfile.read(path), quiverfile.read(path, as_numpy=True)):
            assert same_as_dump(m, expected), name


def test_pandas_frame_at_full_resolution():
    pd = pytest.importorskip("pandas")
    data = docs.document(CAPTURE_SAMPLES, rate_code=0, tail=docs.captures_block(CAPTURE_STARTS))
    frame = quiverfile.parse(data).to_pandas(tz="UTC")
    assert list(frame.columns) == ["x", "y", "z", "vector_sum", "capture", "elapsed_s"]
    assert frame.attrs["units"] == {"x": "g", "y": "g", "z": "g", "vector_sum": "g",
                                    "capture": "", "elapsed_s": "s"}
    assert frame["capture"].tolist() == [0] * 256 + [1] * 256
    index = frame.index
    assert index[1] - index[0] == pd.Timedelta(nanoseconds=3_906_250)
    assert pd.infer_freq(index[:256]) == "3906250N"
    assert index[256] == pd.Timestamp(CAPTURE_STARTS[1], unit="ms", tz="UTC")
    assert index[511] - index[256] == pd.Timedelta(nanoseconds=255 * 3_906_250)
    assert frame["elapsed_s"].iloc[256] == 5.0 and frame["elapsed_s"].iloc[257] == 5 + 1 / 256
    # Without the block the captures are 2 s apart from the header's start.
    plain = quiverfile.parse(docs.document(CAPTURE_SAMPLES, rate_code=0)).to_pandas()
    assert str(plain.index.tz) == "Europe/Berlin"
    assert plain.index[0].isoformat() == "2026-01-15T09:30:00+01:00"
    assert plain.index[256] - plain.index[0] == pd.Timedelta(seconds=2)

    data, readings, block = small_document()
    frame = quiverfile.parse(data + block).to_pandas()
    assert frame.attrs["units"]["x_mg"] == "mg" and frame.attrs["units"]["position"] == ""
    classic = quiverfile.parse(docs.document([(0.1, 0.2, 0.3, 0.4)] * 5, rate_code=50 << 2))
    assert pd.infer_freq(classic.to_pandas().index) == "50L"
    # Times pandas cannot hold are NaT, not wrapped around.
    far = quiverfile.parse(docs.document(**EDGE_DOCUMENTS["year-9999-end"])).to_pandas()
    assert far.index.isna().all() and len(far) == 2


def test_one_zone_rule(monkeypatch, tmp_path):
    from quiverfile import _times

    link = tmp_path / "localtime"
    link.symlink_to("/usr/share/zoneinfo/Asia/Tokyo")
    monkeypatch.setattr(_times, "_LOCALTIME", str(link))
    cases = [(None, "Asia/Tokyo"), (":Europe/Paris", "Europe/Paris"), ("UTC", "UTC"),
             ("", "")]
    for tz, name in cases:
        if tz is None:
            monkeypatch.delenv("TZ", raising=False)
        else:
            monkeypatch.setenv("TZ", tz)
        assert _times.zone_name() == name, tz
    monkeypatch.delenv("TZ")
    assert str(_times.zone()) == "Asia/Tokyo"
    copy = tmp_path / "copied"  # a system zone without a name is read from the file
    copy.write_bytes(link.read_bytes())
    monkeypatch.setattr(_times, "_LOCALTIME", str(copy))
    assert _times.zone_name() is None
    winter = _times.zone().utcoffset(__import__("datetime").datetime(2026, 1, 15))
    assert winter.total_seconds() == 9 * 3600
    monkeypatch.setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3")
    summer = _times.zone().utcoffset(__import__("datetime").datetime(2026, 7, 1))
    assert summer.total_seconds() == 2 * 3600


def test_a_file_is_read_by_sections(tmp_path):
    """A header that claims more than its file costs nothing, and a small
    document at the start of a 3 GiB sparse file reads only its own bytes."""
    small = docs.document([(0.1, 0.2, 0.3, 0.4)] * 3, events=["15/01/26 09:31:02"])
    sparse = tmp_path / "sparse.Quiver"
    with open(sparse, "wb") as f:
        f.write(small)
        f.truncate(3 << 30)
    claims = tmp_path / "claims.Quiver"
    claims.write_bytes(docs.document([], sample_count=quiverfile.MAX_SAMPLES))
    beyond = tmp_path / "beyond.Quiver"
    with open(beyond, "wb") as f:
        f.write(docs.document([], sample_count=quiverfile.MAX_SAMPLES + 1))
        f.truncate((quiverfile.MAX_SAMPLES + 3) * 32)
    tracemalloc.start()
    try:
        for as_numpy in (False, True):
            m = quiverfile.read(sparse, as_numpy=as_numpy)
            assert len(m) == 3 and m.events == ["15/01/26 09:31:02"] and m.readings is None
            for path, kind in ((claims, "truncated"), (beyond, "too_large")):
                with pytest.raises(quiverfile.FormatError) as refused:
                    quiverfile.read(path, as_numpy=as_numpy)
                assert refused.value.kind == kind
        # The fleet's Python path reads the same way.
        assert dict(zip(COLUMNS, summarize_file(str(sparse))))["samples"] == "3"
        assert summarize_file(str(claims))[1].endswith("ends before its data is complete.")
        assert tracemalloc.get_traced_memory()[1] < 1 << 20
    finally:
        tracemalloc.stop()
