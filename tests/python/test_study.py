"""ringjump.study: ringjump-cli study's table from Python, locally and on a Dask cluster."""

import csv
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import pytest

from support import run_cli, same_cell, same_float

np = pytest.importorskip("numpy")
ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# study() arguments, the same plan on ringjump-cli study's command line, and
# the runs' statuses.
CLI_CASES = {
    "two axes, the last fastest": (
        dict(vary={"length": [0.42, 0.37], "bend": [0.1, 0.14]}),
        ["--vary", "length=0.42,0.37", "--vary", "bend=0.1,0.14"],
        ["ok"] * 4),
    # The second run overflows: its row has its parameters and no metrics,
    # and the runs after it go on.
    "a fault in the middle is its row": (
        dict(vary={"dissip": [500, 20000, 800]}, length=0.16),
        ["--set", "length=0.16", "--vary", "dissip=500,20000,800"],
        ["ok", "fault:overflow", "ok"]),
    # Too light a load to lift off: empty metrics without a fault.
    "a range, values as text, the load on": (
        dict(vary={"length": "0.42:0.37:-0.05"}, mode="load", load=True, weight="0.05"),
        ["--vary", "length=0.42:0.37:-0.05", "--set", "mode=load", "--set", "load=on", "--set", "weight=0.05"],
        ["no_liftoff"] * 2),
}


def cli_study(options):
    """ringjump-cli study's table as (header, rows of texts)."""
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, "study.csv")
        run_cli("study", *options, "--table", table, "--quiet")
        with open(table, newline="") as f:
            header, *rows = csv.reader(f)
    return header, rows


def same_rows(a, b):
    """Equal to the bit in every field, NaN payloads included."""
    return a.dtype == b.dtype and a.tobytes() == b.tobytes()


@pytest.mark.parametrize("kwargs, options, statuses", CLI_CASES.values(), ids=CLI_CASES.keys())
def test_study_gives_the_cli_table_bit_for_bit(kwargs, options, statuses):
    kwargs = dict(kwargs)
    got = ringjump.study(kwargs.pop("vary"), jobs=2, **kwargs)
    assert list(got["status"]) == statuses
    header, rows = cli_study(options)
    assert tuple(header) == got.dtype.names == ringjump.STUDY_COLUMNS
    assert [got.dtype[name] for name in ("run", "nodes", "load", "disforce")] == [np.int64, np.int64, bool, bool]
    assert len(got) == len(rows)
    for row, texts in zip(got, rows):
        for name, text in zip(header, texts):
            if name == "status":
                assert row[name] == text
            elif name in ("run", "nodes"):
                assert row[name] == int(text), name
            elif name in ("load", "disforce"):
                assert row[name] == (text == "1"), name
            else:
                # The table's round-trip digits give the program's doubles exactly.
                assert same_cell(row[name], text), (texts[0], name)


# A call, the exception it raises, and the word its message names.
BAD_PLANS = [
    ("study({'lenght': [0.5]})", ValueError, "lenght"),
    ("study({'length': [0.5]}, job=2)", ValueError, "job"),
    ("study({}, nodes=41)", ValueError, "nodes"),
    ("study({'nodes': [40, 41]})", ValueError, "nodes"),
    ("study({'dt': '1e-6,1e-3'})", ValueError, "dt"),
    ("study({'length': '0.5:1'})", ValueError, "length"),
    ("study({'length': '0.5:1:-0.1'})", ValueError, "length"),
    ("study({'length': '0.1:100:0.00001'})", ValueError, "length"),
    ("study({'bend': 'sweep'})", ValueError, "bend"),
    ("study({'length': []})", ValueError, "length"),
    ("study({'length': [0.5, 0]})", ValueError, "length"),
    ("study({'length': [0.5, '0.4,0.3']})", ValueError, "length"),
    ("study({'dissip': [math.nan]})", ValueError, "dissip"),
    ("study({'length': 0.5})", TypeError, "length"),
    ("study({'bend': [True]})", TypeError, "bend"),
    ("study({'weight': [None]})", TypeError, "weight"),
    ("study({}, mode='press')", ValueError, "mode"),
    ("study({}, mode=math.inf)", ValueError, "mode"),
    ("study({}, load=2)", ValueError, "load"),
    ("study({}, disforce='maybe')", ValueError, "disforce"),
    ("study({}, length=[0.5, 0.6])", TypeError, "length"),
    ("study({}, length='0.5,0.6')", ValueError, "length"),
    ("study({'length': [0.5]}, length=0.4)", ValueError, "length"),
    ("study({'length': '0.1:1.1:0.001', 'bend': '0.1:1.1:0.001'})", ValueError, "runs"),
    ("study({'length': [0.5]}, jobs=0)", ValueError, "jobs"),
    ("study([('length', [0.5])])", TypeError, "vary"),
    ("study({'length': {0.5: 1, 0.6: 2}})", TypeError, "length"),
    ("study({'length': {0.5, 0.6}})", TypeError, "length"),
    ("study({'bend': [0.1, 0.2, 0.1]})", ValueError, "bend"),
    ("study({'bend': True})", TypeError, "bend"),
    ("study({'bend': [0.1]}, client='x')", TypeError, "client"),
    ("study({'bend': [0.1]}, weight=-5)", ValueError, "weight"),
]


@pytest.mark.parametrize("call, error, name", BAD_PLANS, ids=[case[0] for case in BAD_PLANS])
def test_bad_plans_raise_naming_the_parameter(call, error, name):
    with pytest.raises(error, match=rf"\b{name}\b"):
        eval(call, {"math": math, "study": ringjump.study})


# Sends the process SIGINT during a study of runs of about half a second
# each, then runs the finished runs again.
INTERRUPT_SCRIPT = """
import json, os, signal, sys, threading, time
import ringjump

LENGTHS = {lengths}
{setup}
sent = []

def interrupt():
    {wait}
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=interrupt).start()
start = time.monotonic()
try:
    ringjump.study({{"length": LENGTHS}}, **kwargs)
    print(json.dumps(dict(outcome="finished")))
    sys.exit()
except KeyboardInterrupt as interrupt:
    partial = interrupt.partial
latency = time.monotonic() - sent[0]
{check_idle}
again = ringjump.study({{"length": LENGTHS[:len(partial)]}}, jobs=2) if len(partial) else partial
print(json.dumps(dict(outcome="interrupted", latency=latency, rows=len(partial), names=partial.dtype.names,
                      runs=partial["run"].tolist(), same=partial.tobytes() == again.tobytes(), idle=idle)))
"""

# Twelve runs on one thread, more than a batch of rings holds, so that rows
# end at several times (a batch's runs end together): interrupted as the
# first row is in, after the first rows and before the last.
LOCAL = dict(lengths=[round(0.42 - 0.01 * i, 2) for i in range(12)], setup="""
first_row = threading.Event()
kwargs = dict(jobs=1, progress=lambda done, runs: first_row.set())
""", wait="first_row.wait()",
             check_idle="""
threads = len(os.listdir("/proc/self/task")) if os.path.isdir("/proc/self/task") else 1
cpu = time.process_time()
time.sleep(0.3)
idle = threads == 1 and time.process_time() - cpu < 0.05
""")

# 32 runs on two single-threaded workers make eight chunks of four runs,
# interrupted as the first two chunks are done and the next two start. The
# running chunks end after their current runs: the workers compute nothing
# well before a chunk's time, which is what a chunk left to finish takes.
DASK = dict(lengths=[round(0.42 - 0.005 * i, 3) for i in range(32)], setup="""
from distributed import Client, LocalCluster
cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
client = Client(cluster)
kwargs = dict(client=client, jobs=1)

def chunks_done(dask_scheduler):
    return sum(task.state == "memory" for task in dask_scheduler.tasks.values())
""", wait="""
    while client.run_on_scheduler(chunks_done) < 2:
        time.sleep(0.02)
    time.sleep(0.2)  # the scheduler's word reaches the client""", check_idle="""
chunk_time = sent[0] - start
while True:
    window = time.monotonic()
    before = client.run(time.process_time)
    time.sleep(0.1)
    after = client.run(time.process_time)
    if all(after[w] - before[w] < 0.02 for w in before) or window - sent[0] > 2 * chunk_time:
        break
idle = window - sent[0] < chunk_time / 2
client.close()
cluster.close()
""")


@pytest.mark.parametrize("where", [LOCAL, DASK], ids=["local", "dask"])
def test_interrupt_keeps_the_rows_finished_before_it(where):
    if where is DASK:
        pytest.importorskip("distributed")
    done = subprocess.run([sys.executable, "-c", INTERRUPT_SCRIPT.format(**where)], capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.splitlines()[-1])
    assert report["outcome"] == "interrupted", report
    assert report["latency"] < 0.5
    assert tuple(report["names"]) == ringjump.STUDY_COLUMNS
    # The first runs in plan order, as a study of them alone gives them.
    assert report["runs"] == list(range(report["rows"]))
    assert 0 < report["rows"] < len(where["lengths"]), report
    assert report["same"], report
    assert report["idle"], report


DASK_PLAN = {"length": [0.42, 0.16], "dissip": [500, 20000, 800]}


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    # The workers import ringjump through the PYTHONPATH they inherit.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def local_rows():
    return ringjump.study(DASK_PLAN, jobs=2)


# One run a chunk with one thread each; two runs a chunk on two threads.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
@pytest.mark.parametrize("jobs", [None, 2])
def test_dask_gives_the_local_rows_bit_for_bit(client, local_rows, jobs):
    got = ringjump.study(DASK_PLAN, client=client, jobs=jobs)
    assert "fault:overflow" in local_rows["status"]
    assert same_rows(got, local_rows)


# Both many-run calls report each row once, in order, to a function given
# as progress; anything else but True and False is refused.
PROGRESS_CALLS = {
    "sweep": lambda progress: ringjump.sweep([0.42, 0.37, 0.32], jobs=2, progress=progress),
    "study": lambda progress: ringjump.study({"length": [0.42, 0.37, 0.32]}, jobs=2, progress=progress),
}


@pytest.mark.parametrize("call", PROGRESS_CALLS.values(), ids=PROGRESS_CALLS.keys())
def test_progress_function_hears_of_every_row_in_turn(call):
    calls = []
    rows = call(lambda done, runs: calls.append((done, runs)))
    assert len(rows) == 3
    assert calls == [(1, 3), (2, 3), (3, 3)]
    with pytest.raises(TypeError, match="progress"):
        call("yes")


# A scheduler that dies mid-study (its machine lost, its job killed) is
# raised as what it is, a lost connection, at once and not behind a time-out
# of the study's own clean-up, with the rows finished before it.
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_lost_scheduler_is_raised_as_such_with_the_rows_before_it(tmp_path):
    distributed = pytest.importorskip("distributed")
    address = tmp_path / "scheduler.json"
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    scheduler = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--scheduler-file",
                                  str(address), "--port", "0", "--no-dashboard"], **quiet)
    worker = None
    try:
        while not address.exists() and scheduler.poll() is None:
            time.sleep(0.05)
        # The worker imports ringjump through the PYTHONPATH it inherits.
        worker = subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", "--scheduler-file",
                                   str(address), "--nthreads", "1", "--no-dashboard"], **quiet)
        client = distributed.Client(scheduler_file=str(address), timeout=30)
        client.wait_for_workers(1, timeout=60)
        lengths = [round(0.42 - 0.005 * i, 3) for i in range(16)]

        def lose_the_scheduler(done, total):
            if scheduler.poll() is None:
                scheduler.kill()

        start = time.monotonic()
        with pytest.raises(ConnectionError, match="the Dask scheduler was lost") as lost:
            ringjump.study({"length": lengths}, client=client, jobs=1, progress=lose_the_scheduler)
        assert time.monotonic() - start < 60
        partial = lost.value.partial
        assert 0 < len(partial) < len(lengths)
        assert same_rows(partial, ringjump.study({"length": lengths[:len(partial)]}, jobs=1))
        client.close(timeout=1)
    finally:
        for process in (scheduler, worker):
            if process is not None:
                process.kill()
                process.wait()
