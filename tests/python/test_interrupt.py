"""Ctrl-C during a long call of ringjump: KeyboardInterrupt at once, nothing left running."""

import json
import subprocess
import sys

import pytest

pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# Sends the process SIGINT 0.3 s into the call and reports how long the call
# took to give up, and what still runs afterwards.
SCRIPT = """
import json, os, signal, threading, time
import ringjump

sent = []
def interrupt():
    time.sleep(0.3)
    sent.append(time.monotonic())
    os.kill(os.getpid(), signal.SIGINT)

timer = threading.Thread(target=interrupt)
timer.start()
start = time.monotonic()
try:
    {call}
    outcome = "finished"
except KeyboardInterrupt:
    outcome = "interrupted"
end = time.monotonic()
timer.join()
latency = end - sent[0]
threads = len(os.listdir("/proc/self/task")) if os.path.isdir("/proc/self/task") else 1
cpu = time.process_time()
time.sleep(0.3)
print(json.dumps(dict(outcome=outcome, latency=latency, threads=threads, idle_cpu=time.process_time() - cpu,
                      sent=sent[0] - start, took=end - start)))
"""

CALLS = [
    "ringjump.sweep(jobs=2)",
    "ringjump.run(0.32)",
    "ringjump.run_trace(0.32)",
    "ringjump.Ring().step(10**9)",
    "ringjump.Ring().trace(10**9, 1000)",
]

# The call gives up within a tenth of a second on an idle machine; the
# limit leaves room for a loaded test machine.
LATENCY_LIMIT = 0.5  # s


@pytest.mark.parametrize("call", CALLS)
def test_interrupt_returns_promptly_leaving_nothing_running(call):
    done = subprocess.run([sys.executable, "-c", SCRIPT.format(call=call)], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout)
    assert report["outcome"] == "interrupted", report
    assert report["latency"] < LATENCY_LIMIT
    assert report["threads"] == 1  # the sweep's workers are joined
    assert report["idle_cpu"] < 0.05  # and nothing computes on


SWEEP_SCRIPT = """
import json, os, signal, threading, time
import ringjump

# Twelve runs on one thread: more than a batch of rings holds, so that rows
# end at several times (a batch's runs end together). The interrupt comes
# as the first row is in, whenever that is: after the first rows and
# before the last, whatever the batch's width and the machine's speed.
LENGTHS = [round(0.42 - 0.01 * i, 2) for i in range(12)]
first_row = threading.Event()

def interrupt():
    first_row.wait()
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=interrupt, daemon=True).start()
try:
    ringjump.sweep(LENGTHS, jobs=1, progress=lambda done, runs: first_row.set())
    print(json.dumps(dict(outcome="finished")))
except KeyboardInterrupt as interrupt:
    partial = interrupt.partial
    again = ringjump.sweep(LENGTHS[:len(partial)], jobs=1)
    print(json.dumps(dict(outcome="interrupted", rows=len(partial), names=partial.dtype.names,
                          same=partial.tobytes() == again.tobytes())))
"""


def test_an_interrupted_sweep_keeps_the_rows_finished_before_it():
    done = subprocess.run([sys.executable, "-c", SWEEP_SCRIPT], capture_output=True, text=True, timeout=240)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout)
    assert report["outcome"] == "interrupted", report
    assert 0 < report["rows"] < 12, report
    assert report["names"][-1] == "status"
    assert report["same"], report
