"""One summary table over many measurement documents, computed on Dask.

    python3 -m quiverfile.fleet DIR_OR_GLOB... --out TABLE.csv
                                [--scheduler ADDRESS] [--workers N]

Each DIR stands for every .Quiver file under it (subfolders included), each
GLOB for the files it matches (** reaches into subfolders), any other
argument for that file. The table has one row per document, sorted by path,
with the columns and texts of `quiverscope-cli summary --format csv` and one
more, free_falls (the number of free-fall events). A document that cannot be
read gives a row with its error. The table is written whole or not at all.

By default the work runs on a local cluster of N worker processes (the number
of processors, or --workers N), one thread each, listening on 127.0.0.1 only
and without the dashboard. --scheduler tcp://host:8786 uses an existing Dask
cluster instead: its workers need quiverfile installed and the documents at
the same paths.

Exit status: 0 success, 1 usage error (or no document found), 2 when a row
has an error, the cluster cannot be used or the table cannot be written.
"""

import argparse
import glob
import logging
import os
import sys
import tempfile

from ._text import csv_line
from .summary import COLUMNS, summarize_file

__all__ = ["FLEET_COLUMNS", "find_documents", "summarize_batch", "write_table", "main"]

FLEET_COLUMNS = list(COLUMNS) + ["free_falls"]
_PROGRAM = "quiverfile.fleet"


class UsageError(Exception):
    pass


def find_documents(arguments):
    """The document paths the arguments name, sorted, each once."""
    found = set()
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


def summarize_batch(paths):
    """The table rows (lists of texts) of some documents; runs on a worker."""
    return [summarize_file(path, free_falls=True) for path in paths]


def _batches(paths, slots):
    # Many batches per worker thread keep every worker busy to the end, while
    # the scheduler still handles far fewer tasks than documents.
    size = max(1, min(64, len(paths) // (16 * max(1, slots))))
    return [paths[i : i + size] for i in range(0, len(paths), size)]


def _compute(paths, scheduler, workers):
    import distributed

    if scheduler:
        cluster = None
        client = distributed.Client(scheduler, timeout="30s")
    else:
        cluster = distributed.LocalCluster(
            n_workers=workers,
            threads_per_worker=1,
            processes=True,
            host="127.0.0.1",
            scheduler_port=0,
            dashboard_address=None,
            # Workers log races of the shutdown as errors; every failure of
            # a document is in its row.
            silence_logs=logging.CRITICAL,
        )
        client = distributed.Client(cluster)
    try:
        slots = sum(client.nthreads().values()) or 1
        batches = _batches(paths, slots)
        futures = client.map(summarize_batch, batches, pure=False)
        rows = []
        for batch, future in zip(batches, futures):
            try:
                rows.extend(future.result())
            except Exception as e:  # a worker lost on a document, for instance
                reason = f"could not be summarized: {type(e).__name__}: {e}"
                rows.extend(
                    [path, f"The file {os.path.abspath(path)} {reason}"]
                    + [""] * (len(FLEET_COLUMNS) - 2)
                    for path in batch
                )
        return rows
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def write_table(rows, out):
    """Writes the header and `rows` to `out` ("-" is standard output) through a
    temporary file in the same folder that replaces `out` once complete."""
    text = csv_line(FLEET_COLUMNS) + "".join(csv_line(row) for row in rows)
    data = text.encode("utf-8", "surrogateescape")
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


def _parser():
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {_PROGRAM}",
        description="Writes one summary row per measurement document (the columns of "
        "'quiverscope-cli summary --format csv' and free_falls), computed on Dask.",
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
        help="worker processes of the local cluster (default: the number of processors)",
    )
    return parser


def main(argv=None):
    args = _parser().parse_args(argv)
    if args.scheduler and args.workers is not None:
        print(f"{_PROGRAM}: --workers is for the local cluster, not --scheduler", file=sys.stderr)
        return 1
    workers = args.workers if args.workers is not None else len(os.sched_getaffinity(0))
    if workers < 1:
        print(f"{_PROGRAM}: --workers needs at least 1", file=sys.stderr)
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
    try:
        rows = _compute(paths, args.scheduler, workers)
    except Exception as e:  # the cluster did not start, or the scheduler is unreachable
        where = args.scheduler or "the local cluster"
        print(f"{_PROGRAM}: the work could not run on {where}: {e}", file=sys.stderr)
        return 2
    rows.sort(key=lambda row: row[0])
    try:
        write_table(rows, args.out)
    except OSError as e:
        print(f"{_PROGRAM}: cannot write {args.out}: {e.strerror or e}", file=sys.stderr)
        return 2
    failed = sum(1 for row in rows if row[1])
    if failed:
        print(
            f"{_PROGRAM}: {failed} of {len(rows)} documents could not be read "
            "(see the error column)",
            file=sys.stderr,
        )
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
