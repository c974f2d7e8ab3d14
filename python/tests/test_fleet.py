"""python3 -m quiverfile.fleet on a local cluster of two worker processes and
on a scheduler and workers started on their own, against quiverscope-cli
summary --format csv on the same files; its sockets, lost workers and
timeouts."""

import json
import os
import random
import signal
import stat
import subprocess
import sys
import time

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


def run_fleet(*args, cwd=None, env=None, timeout=120):
    environment = dict(os.environ, PYTHONPATH=PACKAGE)
    environment.update(env or {})
    return subprocess.run([sys.executable, "-m", "quiverfile.fleet", *map(str, args)],
                          capture_output=True, env=environment, cwd=cwd, timeout=timeout)


def check_table(cli, out, documents, cwd=None, zone=None):
    """The table equals summary --format csv (run in `cwd`, in `zone`) plus
    free_falls."""
    env = None if zone is None else dict(os.environ, TZ=zone)
    done = subprocess.run([cli.path, "summary", "--format", "csv", *documents],
                          capture_output=True, cwd=cwd, env=env)
    expected = done.stdout.decode("utf-8").splitlines(keepends=True)
    table = out.read_bytes().decode("utf-8").splitlines(keepends=True)
    assert table[0] == expected[0].rstrip("\n") + ",free_falls\n"
    assert len(table) == len(documents) + 1
    for line, want, path in zip(table[1:], expected[1:], documents, strict=True):
        summary, _, free_falls = line.rstrip("\n").rpartition(",")
        assert summary + "\n" == want, path
        if path.endswith("broken.Quiver"):
            assert free_falls == "" and "ends before its data is complete" in line
        else:
            full = os.path.join(cwd or "", path)
            assert int(free_falls) == len(cli.dump(full)["events"]), path


ONE_BROKEN = "quiverfile.fleet: 1 of 21 documents could not be read (see the error column)\n"


@pytest.mark.parametrize("engine", ["cli", "python"])
def test_fleet_table_on_a_local_cluster(cli, tmp_path, engine):
    # Relative names, as the table shows them; an absolute one too.
    documents = sorted(os.path.relpath(p, tmp_path) for p in fleet_documents(tmp_path / "fleet"))
    absolute = str(tmp_path / [d for d in documents if "broken" not in d][0])
    out = tmp_path / "table.csv"
    # Without the program the workers read the documents in Python, and say so.
    env = {"QUIVER_CLI": cli.path if engine == "cli" else ""}
    done = run_fleet("fleet", absolute, "--out", out, "--workers", "2", env=env, cwd=tmp_path)
    assert done.returncode == 2, done.stderr.decode()
    note = ("quiverfile.fleet: 22 of 22 documents were summarised by the Python reader: "
            f"quiverscope-cli is not installed on {os.uname().nodename}\n")
    one_broken = ONE_BROKEN.replace("of 21", "of 22")
    assert done.stderr.decode() == (one_broken if engine == "cli" else note + one_broken)
    check_table(cli, out, [absolute] + documents, cwd=tmp_path)


def listening_sockets(pids):
    psutil = pytest.importorskip("psutil")
    found = []
    for pid in pids:
        for c in psutil.Process(pid).connections(kind="inet"):
            if c.status == psutil.CONN_LISTEN:
                found.append((pid, c.laddr.ip, c.laddr.port))
    return found


@pytest.mark.parametrize("processes", [True, False])
def test_every_socket_of_the_local_cluster_is_on_loopback(tmp_path, processes):
    psutil = pytest.importorskip("psutil")
    cluster, client = fleet._start_local(2, 60, str(tmp_path), processes)
    try:
        me = psutil.Process()
        pids = [me.pid] + [p.pid for p in me.children(recursive=True)]
        sockets = listening_sockets(pids)
        if processes:
            # The scheduler, two nannies and the scheduler's HTTP server here;
            # a worker and its HTTP server in each worker process.
            assert len(pids) >= 3 and len(sockets) >= 8, sockets
        else:  # the HTTP servers of the scheduler and the two worker threads
            assert len(sockets) >= 3, sockets
        assert [s for s in sockets if s[1] != "127.0.0.1"] == []
    finally:
        client.close()
        cluster.close()


@pytest.fixture
def separate_cluster(tmp_path):
    """A scheduler and two workers started on their own in another folder,
    in UTC, on loopback; yields (scheduler address, start worker)."""
    home = tmp_path / "elsewhere"
    home.mkdir()
    env = dict(os.environ, TZ="UTC", PYTHONPATH=PACKAGE)
    started = []

    def start(*args, **extra):
        process = subprocess.Popen([sys.executable, "-m", *args], cwd=home,
                                   env=dict(env, **extra), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        started.append(process)
        return process

    scheduler_file = home / "scheduler.json"
    start("distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
          "--no-dashboard", "--scheduler-file", str(scheduler_file))

    def start_workers(count, **extra):
        for _ in range(count):
            start("distributed.cli.dask_worker", "--scheduler-file", str(scheduler_file),
                  "--host", "127.0.0.1", "--nthreads", "1", "--no-dashboard",
                  "--local-directory", str(home), **extra)

    try:
        deadline = time.monotonic() + 60
        while not scheduler_file.exists() or not scheduler_file.stat().st_size:
            assert time.monotonic() < deadline, "the scheduler did not start"
            time.sleep(0.1)
        time.sleep(0.2)
        yield json.loads(scheduler_file.read_text())["address"], start_workers
    finally:
        for process in started:
            os.killpg(process.pid, signal.SIGTERM)
        for process in started:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def wait_for_workers(address, count):
    import distributed

    with distributed.Client(address, timeout="30s") as client:
        client.wait_for_workers(count, timeout=60)


def test_a_separate_cluster_in_another_folder_and_zone(cli, tmp_path, separate_cluster):
    address, start_workers = separate_cluster
    here = tmp_path / "client"
    fleet_documents(here / "fleet")
    documents = sorted(os.path.relpath(p, here) for p in fleet_documents(here / "fleet"))
    start_workers(1, QUIVER_CLI=cli.path)
    start_workers(1, QUIVER_CLI="")  # reads in Python
    wait_for_workers(address, 2)
    for zone, args in (("Europe/Berlin", []), ("America/New_York", ["--tz", "America/New_York"])):
        out = tmp_path / f"table-{len(args)}.csv"
        # Relative paths, from the client's folder; the client's zone, or --tz.
        done = run_fleet("fleet", "--out", out, "--scheduler", address, *args, cwd=here,
                         env={"TZ": "Europe/Berlin"})
        assert done.returncode == 2, done.stderr.decode()
        assert done.stderr.decode().endswith(ONE_BROKEN)
        check_table(cli, out, documents, cwd=here, zone=zone)


def cli_that_breaks_on(victim, real_cli, folder, action):
    """A stand-in for quiverscope-cli that runs `action` when it is given
    `victim`, and else runs the program."""
    script = folder / "cli-that-breaks"
    script.write_text(f"""#!/bin/sh
for arg in "$@"; do
    [ "$arg" = "{victim}" ] && {{ {action}; }}
done
exec "{real_cli}" "$@"
""")
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    return script


@pytest.mark.parametrize("how, action, args, reason", [
    ("its worker process killed", "kill -9 $PPID; exit 9", ["--processes"],
     "the worker was lost while it read the file."),
    ("the summary process crashed", "kill -SEGV $$", [],
     "quiverscope-cli summary ended with signal 11: "),
])
def test_a_broken_batch_loses_only_the_culprits_row(cli, tmp_path, how, action, args, reason):
    documents = fleet_documents(tmp_path / "fleet")
    victim = [d for d in documents if "shipment-07" in d][0]
    out = tmp_path / "table.csv"
    breaker = cli_that_breaks_on(victim, cli.path, tmp_path, action)
    done = run_fleet(tmp_path / "fleet", "--out", out, "--workers", "2", *args,
                     env={"QUIVER_CLI": str(breaker)})
    assert done.returncode == 2, done.stderr.decode()
    assert done.stderr.decode().endswith(
        "quiverfile.fleet: 2 of 21 documents could not be read (see the error column)\n")
    rows = {line.split(",", 1)[0]: line for line in out.read_text().splitlines()[1:]}
    assert sorted(rows) == documents
    assert rows[victim] == (f"{victim},The file {victim} could not be summarized: {reason}"
                            + "," * (len(fleet.COLUMNS) - 1))
    expected = cli.summary_csv([d for d in documents if d != victim]).splitlines()[1:]
    good = [rows[d].rpartition(",")[0] for d in documents if d != victim]
    assert good == expected


def test_a_batch_that_does_not_finish_in_time(cli, tmp_path):
    documents = fleet_documents(tmp_path / "fleet")
    stuck = [d for d in documents if "shipment-04" in d][0]
    script = tmp_path / "cli-that-hangs"
    script.write_text(f"""#!/bin/sh
for arg in "$@"; do
    [ "$arg" = "{stuck}" ] && exec sleep 600
done
exec "{cli.path}" "$@"
""")
    script.chmod(0o755)
    out = tmp_path / "table.csv"
    started = time.monotonic()
    done = run_fleet(tmp_path / "fleet", "--out", out, "--workers", "4", "--timeout", "1",
                     env={"QUIVER_CLI": str(script)})
    # Its batch's time (1 s and 1 s per document), then the document's alone.
    assert time.monotonic() - started < 40
    assert done.returncode == 2, done.stderr.decode()
    assert done.stderr.decode().endswith(
        "quiverfile.fleet: 2 of 21 documents could not be read (see the error column)\n")
    rows = {line.split(",", 1)[0]: line for line in out.read_text().splitlines()[1:]}
    assert rows[stuck].startswith(f"{stuck},The file {stuck} could not be summarized: "
                                  "quiverscope-cli summary did not finish within 2 s.,")
    assert sorted(rows) == documents


def test_a_worker_killed_during_start_up_never_hangs(cli, tmp_path):
    psutil = pytest.importorskip("psutil")
    documents = fleet_documents(tmp_path / "fleet")
    out = tmp_path / "table.csv"
    env = dict(os.environ, PYTHONPATH=PACKAGE, QUIVER_CLI=cli.path)
    started = time.monotonic()
    process = subprocess.Popen(
        [sys.executable, "-m", "quiverfile.fleet", str(tmp_path / "fleet"), "--out", str(out),
         "--workers", "2", "--processes", "--start-timeout", "15"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    killed = None
    while killed is None and time.monotonic() - started < 10 and process.poll() is None:
        for child in psutil.Process(process.pid).children(recursive=True):
            if "spawn_main" in " ".join(child.cmdline()):  # a worker process
                child.kill()
                killed = child.pid
                break
        time.sleep(0.01)
    _, err = process.communicate(timeout=90)
    assert killed is not None, "no worker process was seen"
    assert time.monotonic() - started < 80
    # The nanny starts a new worker, or the start-up gives up within its time.
    if process.returncode == 2 and "did not start" in err.decode():
        assert err.decode() == ("quiverfile.fleet: the local cluster did not start within "
                                "15 s\n")
        assert not out.exists()
    else:
        assert process.returncode == 2, err.decode()
        check_table(cli, out, documents)


def test_summary_options_reach_the_program(cli, tmp_path):
    fleet_documents(tmp_path / "fleet")
    out = tmp_path / "table.csv"
    done = run_fleet(tmp_path / "fleet", "--out", out, "--workers", "1", "--no-such=1",
                     env={"QUIVER_CLI": cli.path})
    assert done.returncode == 1
    assert done.stderr.decode().startswith(
        "quiverfile.fleet: quiverscope-cli summary refused the options: ")
    assert "no-such" in done.stderr.decode() and not out.exists()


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

    # A name whose bytes are not UTF-8 is written with \xNN for them.
    rows.append([os.fsdecode(b"caf\xe9.Quiver"), ""] + [""] * (len(fleet.FLEET_COLUMNS) - 2))
    fleet.write_table(rows, str(out))
    lines = out.read_text().splitlines()
    assert lines[1].startswith('"a,b.Quiver",,') and len(lines) == 3
    assert lines[2].startswith("caf\\xe9.Quiver,,")
    assert oct(out.stat().st_mode & 0o777) == oct(0o666 & ~current_umask())


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
