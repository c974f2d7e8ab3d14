"""One summary table over many measurement documents, computed on Dask.

    quiverfleet DIR_OR_GLOB... --out TABLE.csv [--scheduler ADDRESS]
                [--workers N] [--processes] [--tz ZONE] [--timeout SECONDS]
                [--start-timeout SECONDS] [--SUMMARY-OPTION=VALUE...]

(`python3 -m quiverfile.fleet` is the same.) Each DIR stands for every .Quiver
file under it (subfolders included), each GLOB for the files it matches (**
reaches into subfolders), any other argument for that file. The table has one
row per document, sorted by path, with the columns and texts of
`quiverscope-cli summary --format csv` and one more, free_falls (the number of
free-fall events). A document that cannot be read gives a row with its error.
The table is written whole or not at all; bytes of a file name that are not
UTF-8 are written as \\xNN.

Each worker summarises its batch of documents with one `quiverscope-cli
summary` process (QUIVER_CLI names the program, else it is looked for on the
worker's PATH); a worker without it reads them in Python with the same rules,
and the command says so on standard error. Options the command does not know
are passed to `quiverscope-cli summary` (give their values with =); they need
the program on every worker.

By default the work runs on a local cluster of N workers (the number of
processors, or --workers N), every socket of it on 127.0.0.1 only: threads
that each run quiverscope-cli, or, for the Python reader (or with
--processes), worker processes of one thread each. --scheduler
tcp://host:8786 uses an existing Dask cluster instead: its workers need
quiverfile installed and the documents at the same absolute paths. The times are in the client's zone (the zone TZ names, or the
system's zone), or in --tz ZONE, on every worker.

The cluster has --start-timeout seconds (60) to start; a batch of documents
has --timeout seconds (30) plus one per document to finish. When a worker is
lost, the documents of its batch are summarised again one by one, so only the
one that broke it gets an error row.

Exit status: 0 success, 1 usage error (or no document found), 2 when a row
has an error, the cluster cannot be used or the table cannot be written.
"""

from __future__ import annotations

import argparse
import csv
import glob
import io
import logging
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from typing import Any, Callable, Dict, List, Optional, Sequence, Set, Tuple, Union

from . import _times
from ._text import csv_line
from .summary import COLUMNS, summarize_file

__all__ = ["FLEET_COLUMNS", "find_documents", "summarize_batch", "write_table", "main"]

FLEET_COLUMNS = list(COLUMNS) + ["free_falls"]
_PROGRAM = "quiverfile.fleet"
_CLI = "quiverscope-cli"
# The most documents one summary process is given (its command line stays
# far below the system's limit).
_MAX_BATCH = 4000
_RETRY_ROUNDS = 3
_GRACE = 5.0

Row = List[str]


class UsageError(Exception):
    pass


class ClusterError(Exception):
    """The cluster cannot do the work: the message says why. `stuck` when a
    thread of the cluster's start is still waiting."""

    def __init__(self, message: str, stuck: bool = False) -> None:
        super().__init__(message)
        self.stuck = stuck


class BatchFailed(RuntimeError):
    """The summary of a batch did not come: the message says why."""


def find_documents(arguments: Sequence[str]) -> List[str]:
    """The document paths the arguments name, sorted, each once."""
    found: Set[str] = set()
    for argument in arguments:
        if os.path.isdir(argument):
            for folder, _, names in os.walk(argument):
                found.update(
                    os.path.join(folder, name) for name in names if name.lower().endswith(".quiver")
                )
        elif glob.has_magic(argument):
            matches = [p for p in glob.glob(argument, recursive=True) if not os.path.isdir(p)]
            if not matches:
                print(f"{_PROGRAM}: no file matches {argument}", file=sys.stderr)
            found.update(matches)
        else:
            # A file, or a name that is not there: its row says why.
            found.add(argument)
    return sorted(found)


# ---- On a worker --------------------------------------------------------------

_zone_lock = threading.Lock()


def _find_cli() -> Optional[str]:
    given = os.environ.get("QUIVER_CLI")
    if given is not None:
        return given if given and os.access(given, os.X_OK) else None
    return shutil.which(_CLI)


def _cli_table(
    cli: str, paths: Sequence[str], options: Sequence[str], zone: Optional[str], timeout: float
) -> Tuple[str, str]:
    """The header line and the rows of `quiverscope-cli summary` over `paths`."""
    env = dict(os.environ)
    if zone is not None:
        env["TZ"] = zone
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    command = [cli, "summary", "--format", "csv", "--free-falls", *options, *paths]
    try:
        done = subprocess.run(command, capture_output=True, env=env, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise BatchFailed(f"{_CLI} summary did not finish within {timeout:g} s.") from None
    if done.returncode not in (0, 2):
        reason = done.stderr.decode("utf-8", "backslashreplace").strip()
        if done.returncode == 1:
            raise UsageError(f"{_CLI} summary refused the options: {reason}")
        status = f"signal {-done.returncode}" if done.returncode < 0 else done.returncode
        raise BatchFailed(f"{_CLI} summary ended with {status}: {reason}")
    header, _, body = done.stdout.decode("utf-8", "surrogateescape").partition("\n")
    return header + "\n", body


def _python_rows(paths: Sequence[str], zone: Optional[str]) -> List[Row]:
    if zone is None:
        return [summarize_file(path, free_falls=True) for path in paths]
    # The zone is the process's: one batch at a time sets it.
    with _zone_lock:
        before = os.environ.get("TZ")
        os.environ["TZ"] = zone
        time.tzset()
        try:
            return [summarize_file(path, free_falls=True) for path in paths]
        finally:
            if before is None:
                del os.environ["TZ"]
            else:
                os.environ["TZ"] = before
            time.tzset()


def summarize_batch(
    paths: Sequence[str],
    names: Optional[Sequence[str]] = None,
    options: Sequence[str] = (),
    zone: Optional[str] = None,
    timeout: float = 30.0,
) -> Dict[str, Any]:
    """The table rows of some documents; runs on a worker. `names` are the
    texts of the file column when they are not `paths`. Returns {"header":
    the header line, "text": the rows as CSV lines, "failed": the number of
    rows with an error, "engine": "cli" or "python", "worker": its host}."""
    cli = _find_cli()
    worker = os.uname().nodename
    if cli is not None:
        header, body = _cli_table(cli, paths, options, zone, timeout)
        rows = list(csv.reader(io.StringIO(body, newline="")))
        if len(rows) != len(paths):
            raise BatchFailed(f"{_CLI} summary gave {len(rows)} rows for {len(paths)} documents.")
        engine = "cli"
    elif options:
        raise UsageError(f"{_CLI} is not installed on {worker}, and {' '.join(options)} need it")
    else:
        header, body = csv_line(FLEET_COLUMNS), ""
        rows = _python_rows(paths, zone)
        engine = "python"
    if names is not None or not body:
        for row, name in zip(rows, paths if names is None else names):
            row[0] = name
        body = "".join(csv_line(row) for row in rows)
    failed = sum(1 for row in rows if len(row) > 1 and row[1])
    return {"header": header, "text": body, "failed": failed, "engine": engine, "worker": worker}


# ---- On the client ------------------------------------------------------------


def _batches(paths: Sequence[str], slots: int) -> List[List[str]]:
    # Each summary process costs a start-up and each task a round trip, so
    # batches are few and large: one per worker thread, as xargs -P would.
    count = max(1, slots, -(-len(paths) // _MAX_BATCH))
    size = max(1, -(-len(paths) // count))
    return [list(paths[i : i + size]) for i in range(0, len(paths), size)]


def _batch_timeout(base: float, batch: Sequence[str]) -> float:
    return base + len(batch)


def _error_row(path: str, message: str, width: int) -> Row:
    return [path, message] + [""] * (width - 2)


class _Result:
    """The table as it comes in: pieces of CSV lines, each with the name of
    its first document, so that sorting the pieces sorts the rows."""

    def __init__(self) -> None:
        self.header: Optional[str] = None
        self.pieces: List[Tuple[str, str]] = []
        self.documents = 0
        self.failed = 0
        self.python_documents = 0
        self.python_workers: Set[str] = set()

    def add(self, first: str, count: int, result: Dict[str, Any]) -> None:
        if self.header is None:
            self.header = result["header"]
        self.pieces.append((first, result["text"]))
        self.documents += count
        self.failed += result["failed"]
        if result["engine"] == "python":
            self.python_documents += count
            self.python_workers.add(result["worker"])

    def text(self) -> str:
        return (self.header or csv_line(FLEET_COLUMNS)) + "".join(
            text for _, text in sorted(self.pieces)
        )


def _lost_reason(error: BaseException) -> str:
    if type(error).__name__ == "KilledWorker":
        return "the worker was lost while it read the file."
    if type(error).__name__ == "BatchFailed":
        return str(error)
    return f"{type(error).__name__}: {error}".rstrip(": ")


def _run_batches(
    client: Any,
    sent: Sequence[str],
    given: Dict[str, str],
    options: Sequence[str],
    zone: Optional[str],
    timeout: float,
) -> _Result:
    """The rows of the documents `sent` to the workers (sorted as the names
    they were `given`, which the table shows)."""
    import distributed

    slots = sum(client.nthreads().values()) or 1
    result = _Result()
    retry: List[Tuple[str, str]] = []

    # By its module's name, so the workers import it rather than unpickle a
    # copy of this one (which is __main__ under python3 -m).
    from quiverfile.fleet import UsageError as worker_usage
    from quiverfile.fleet import summarize_batch as task

    def submit(batch: List[str]) -> Any:
        names = [given[p] for p in batch]
        return client.submit(
            task,
            batch,
            None if names == batch else names,
            options,
            zone,
            _batch_timeout(timeout, batch),
            pure=False,
            retries=0,
        )

    def gather(pending: Dict[Any, List[str]], on_error: Callable[[List[str], str], None]) -> None:
        # Every batch has its time from the moment the one before it ended:
        # a batch that is still running when none has ended for that long is
        # given up.
        while pending:
            # A little beyond the summary process's own time, so that its
            # clearer message comes first when it is the one that hangs.
            longest = max(_batch_timeout(timeout, b) for b in pending.values()) + _GRACE
            try:
                done, _ = distributed.wait(
                    list(pending), timeout=longest, return_when="FIRST_COMPLETED"
                )
            except distributed.TimeoutError:
                for future, batch in list(pending.items()):
                    future.cancel()
                    on_error(batch, f"it did not finish within {longest:g} s.")
                return
            for future in done:
                batch = pending.pop(future)
                try:
                    result.add(given[batch[0]], len(batch), future.result())
                except (UsageError, worker_usage) as e:
                    raise UsageError(str(e)) from None
                except Exception as e:  # a worker lost on a document, for instance
                    on_error(batch, _lost_reason(e))

    def on_batch_error(batch: List[str], reason: str) -> None:
        retry.extend((path, reason) for path in batch)

    ordered = sorted(sent, key=lambda p: given[p])
    gather({submit(b): b for b in _batches(ordered, slots)}, on_batch_error)
    failed: Dict[str, str] = {}
    again = [path for path, _ in retry]
    # One by one: only the document that breaks a worker loses its row. A
    # worker lost on one takes the task it was about to start with it, so
    # what fails is tried again, a few times at most.
    for _ in range(_RETRY_ROUNDS):
        if not again:
            break
        failed.clear()

        def on_single_error(batch: List[str], reason: str) -> None:
            for path in batch:
                failed[path] = reason

        gather({submit([path]): [path] for path in again}, on_single_error)
        again = sorted(failed)
    width = len(next(csv.reader([result.header]))) if result.header else len(FLEET_COLUMNS)
    for path, reason in failed.items():
        message = f"The file {os.path.abspath(path)} could not be summarized: {reason}"
        row = _error_row(given[path], message, width)
        result.add(given[path], 1, {"header": None, "text": csv_line(row), "failed": 1,
                                    "engine": "cli", "worker": ""})
    return result


def _kill_children() -> None:
    """Ends the worker processes this process started (a start-up that hangs)."""
    try:
        import psutil
    except ImportError:
        return
    for child in psutil.Process().children(recursive=True):
        try:
            child.kill()  # the resource tracker too: it would only report leaks
        except psutil.Error:
            pass


def _start_local(
    workers: int, start_timeout: float, folder: str, processes: bool = True
) -> Tuple[Any, Any]:
    import dask
    import distributed

    # A worker lost on a document is not given the same task again: the
    # documents of its batch are retried one by one instead.
    # One task at a time on each worker thread, so a lost worker takes no
    # waiting task with it.
    dask.config.set(
        {
            "distributed.scheduler.allowed-failures": 0,
            "distributed.scheduler.worker-saturation": 1.0,
        }
    )
    started: Dict[str, Any] = {}

    def start() -> None:
        try:
            cluster = distributed.LocalCluster(
                n_workers=workers,
                threads_per_worker=1,
                processes=processes,
                # Worker threads talk to the scheduler in the process, without
                # a socket; worker processes through 127.0.0.1.
                **({"host": "127.0.0.1", "scheduler_port": 0} if processes else {}),
                # The HTTP servers start whatever the dashboard setting is:
                # they listen on a free port of the loopback address too.
                dashboard_address="127.0.0.1:0",
                worker_dashboard_address="127.0.0.1:0",
                death_timeout=start_timeout,
                # A folder of this run's own, removed when it ends.
                local_directory=folder,
                # Workers log races of the shutdown as errors; every failure
                # of a document is in its row.
                silence_logs=logging.CRITICAL,
            )
            started["cluster"] = cluster
            started["client"] = distributed.Client(cluster, timeout=f"{start_timeout}s")
        except BaseException as e:  # reported by the caller
            started["error"] = e

    thread = threading.Thread(target=start, name="cluster-start", daemon=True)
    thread.start()
    thread.join(start_timeout)
    if thread.is_alive():
        raise ClusterError(
            f"the local cluster did not start within {start_timeout:g} s", stuck=True
        )
    if "error" in started:
        raise ClusterError(f"the local cluster could not start: {started['error']}")
    return started["cluster"], started["client"]


def _compute(
    paths: Sequence[str],
    scheduler: Optional[str],
    workers: int,
    options: Sequence[str] = (),
    zone: Optional[str] = None,
    timeout: float = 30.0,
    start_timeout: float = 60.0,
    processes: Optional[bool] = None,
) -> _Result:
    import distributed

    if scheduler:
        # The workers run in other folders: they are given absolute paths.
        sent = {os.path.abspath(p): p for p in paths}
        cluster = None
        try:
            client = distributed.Client(scheduler, timeout=f"{start_timeout}s")
        except Exception as e:
            raise ClusterError(f"the work could not run on {scheduler}: {e}") from None
        folder = None
    else:
        # The local workers run in this folder: the program is given the
        # names as they are, and its rows are the table's (a name that looks
        # like an option goes in its absolute form).
        sent = {os.path.abspath(p) if p.startswith("-") else p: p for p in paths}
        folder = tempfile.mkdtemp(prefix="quiverfleet-")
        try:
            # The summary processes do the work: worker threads that start
            # them cost no start-up. The Python reader needs processes.
            if processes is None:
                processes = _find_cli() is None
            cluster, client = _start_local(workers, start_timeout, folder, processes)
        except BaseException:
            shutil.rmtree(folder, ignore_errors=True)
            raise
    try:
        return _run_batches(client, list(sent), sent, options, zone, timeout)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
        if folder is not None:
            shutil.rmtree(folder, ignore_errors=True)


def _table_text(text: str) -> str:
    # Bytes of a file name that are not UTF-8 arrive as surrogates.
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")


def write_table(table: Union[str, Sequence[Row]], out: str, header: Optional[Row] = None) -> None:
    """Writes the table (its text, or `header` and the rows) to `out` ("-" is
    standard output) through a temporary file in the same folder that
    replaces `out` once complete."""
    if not isinstance(table, str):
        table = "".join([csv_line(header or FLEET_COLUMNS)] + [csv_line(row) for row in table])
    data = _table_text(table).encode("utf-8")
    if out == "-":
        sys.stdout.buffer.write(data)
        sys.stdout.flush()
        return
    folder = os.path.dirname(os.path.abspath(out))
    fd, temporary = tempfile.mkstemp(prefix=".fleet-", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        # mkstemp makes the file private; give it the mode a new file gets.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, out)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="quiverfleet",
        description="Writes one summary row per measurement document (the columns of "
        "'quiverscope-cli summary --format csv' and free_falls), computed on Dask. "
        "Options it does not know are passed to 'quiverscope-cli summary' (write "
        "--OPTION=VALUE).",
        allow_abbrev=False,
    )
    parser.add_argument("inputs", nargs="+", metavar="DIR_OR_GLOB", help="folders, patterns, files")
    parser.add_argument("--out", required=True, metavar="TABLE.csv", help="the table to write")
    parser.add_argument(
        "--scheduler", metavar="ADDRESS", help="an existing Dask scheduler, tcp://host:8786"
    )
    parser.add_argument(
        "--workers",
        type=int,
        metavar="N",
        help="workers of the local cluster (default: the number of processors)",
    )
    parser.add_argument(
        "--processes",
        action="store_true",
        help="a process for each local worker even when quiverscope-cli does the work",
    )
    parser.add_argument(
        "--tz",
        metavar="ZONE",
        help="the zone of the times on every worker (default: TZ, else the system's zone)",
    )
    parser.add_argument(
        "--timeout",
        type=float,
        default=30.0,
        metavar="SECONDS",
        help="a batch's time to finish, plus one second per document (default 30)",
    )
    parser.add_argument(
        "--start-timeout",
        type=float,
        default=60.0,
        metavar="SECONDS",
        help="the cluster's time to start or be reached (default 60)",
    )
    return parser


def _summary_options(extra: Sequence[str]) -> List[str]:
    for option in extra:
        if not option.startswith("--"):
            raise UsageError(f"unrecognized argument {option}")
    return list(extra)


def main(argv: Optional[Sequence[str]] = None) -> int:
    args, extra = _parser().parse_known_args(argv)
    try:
        options = _summary_options(extra)
    except UsageError as e:
        print(f"{_PROGRAM}: {e}", file=sys.stderr)
        return 1
    if args.scheduler and (args.workers is not None or args.processes):
        print(
            f"{_PROGRAM}: --workers and --processes are for the local cluster, not --scheduler",
            file=sys.stderr,
        )
        return 1
    workers = args.workers if args.workers is not None else len(os.sched_getaffinity(0))
    if workers < 1:
        print(f"{_PROGRAM}: --workers needs at least 1", file=sys.stderr)
        return 1
    if not args.timeout > 0 or not args.start_timeout > 0:
        print(f"{_PROGRAM}: --timeout and --start-timeout need more than 0 s", file=sys.stderr)
        return 1
    paths = find_documents(args.inputs)
    if not paths:
        print(f"{_PROGRAM}: no document found", file=sys.stderr)
        return 1
    try:
        import distributed  # noqa: F401
    except ImportError:
        print(
            f"{_PROGRAM}: dask.distributed is not installed (Debian: python3-distributed)",
            file=sys.stderr,
        )
        return 1
    zone = args.tz if args.tz is not None else _times.zone_name()
    try:
        result = _compute(
            paths,
            args.scheduler,
            workers,
            options,
            zone,
            args.timeout,
            args.start_timeout,
            True if args.processes else None,
        )
    except UsageError as e:
        print(f"{_PROGRAM}: {e}", file=sys.stderr)
        return 1
    except ClusterError as e:
        print(f"{_PROGRAM}: {e}", file=sys.stderr)
        if e.stuck:
            # The start's thread cannot be stopped, and the interpreter would
            # wait for it, or report its half-done work, on the way out.
            sys.stderr.flush()
            _kill_children()
            os._exit(2)
        return 2
    except Exception as e:  # the scheduler went away, for instance
        where = args.scheduler or "the local cluster"
        print(f"{_PROGRAM}: the work could not run on {where}: {e}", file=sys.stderr)
        return 2
    try:
        write_table(result.text(), args.out)
    except OSError as e:
        print(f"{_PROGRAM}: cannot write {args.out}: {e.strerror or e}", file=sys.stderr)
        return 2
    if result.python_documents:
        where = ", ".join(sorted(result.python_workers))
        print(
            f"{_PROGRAM}: {result.python_documents} of {result.documents} documents were "
            f"summarised by the Python reader: {_CLI} is not installed on {where}",
            file=sys.stderr,
        )
    if result.failed:
        print(
            f"{_PROGRAM}: {result.failed} of {result.documents} documents could not be read "
            "(see the error column)",
            file=sys.stderr,
        )
        return 2
    return 0


def console() -> None:
    """The quiverfleet command."""
    sys.exit(main())


if __name__ == "__main__":
    console()
