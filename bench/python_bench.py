#!/usr/bin/env python3
"""What calling from Python costs: the module against the C++ programs, in one run.

1. Ring().step(1_000_000) against the C++ step loop of `ringjump-cli trace
   --steps 1000000` (the same ring from the same reset), less the program's
   start-up (`trace --steps 0`).
2. ringjump.sweep() against `ringjump-cli sweep --table` with the same jobs
   and lengths (both follow each flight to the apex for the table), and the
   module's core without the flight against the plain `ringjump-cli sweep`
   (both stop each run at lift-off).

Each measurement is repeated, the two sides alternating, and the medians and
minima are compared: the machine may be shared and noisy.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--repeat 5] [--jobs 2] [--runs 12]
"""

import argparse
import os
import pathlib
import resource
import statistics
import subprocess
import tempfile
import time

import ringjump
from ringjump import _core


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def cli_time(cli, *args):
    """Wall and CPU time in s of one ringjump-cli call."""
    env = dict(os.environ, LC_ALL="C")
    cpu, start = children_cpu(), time.perf_counter()
    subprocess.run([cli, *map(str, args)], env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start, children_cpu() - cpu


def call_time(call):
    """Wall and CPU time in s of a call, all threads of this process."""
    cpu, start = time.process_time(), time.perf_counter()
    call()
    return time.perf_counter() - start, time.process_time() - cpu


def compare(title, python_times, cli_times, unit, scale):
    print(title)
    for index, clock in enumerate(("wall", "CPU")):
        py = [t[index] for t in python_times]
        cpp = [t[index] for t in cli_times]
        py_med, cpp_med, py_min, cpp_min = statistics.median(py), statistics.median(cpp), min(py), min(cpp)
        print(f"  {clock:4}  Python median {py_med * scale:8.2f} {unit}, min {py_min * scale:8.2f} {unit}   "
              f"C++ median {cpp_med * scale:8.2f} {unit}, min {cpp_min * scale:8.2f} {unit}   "
              f"Python / C++: median {py_med / cpp_med:.3f}, min {py_min / cpp_min:.3f}")


def bench_step(cli, repeat, steps):
    python_times, loop_times, startup_times = [], [], []
    for _ in range(repeat):
        ring = ringjump.Ring()
        python_times.append(call_time(lambda: ring.step(steps)))
        loop_times.append(cli_time(cli, "trace", "--steps", steps, "--every", steps))
        startup_times.append(cli_time(cli, "trace", "--steps", 0))
    startup = [statistics.median(t[i] for t in startup_times) for i in (0, 1)]
    cpp_times = [(wall - startup[0], cpu - startup[1]) for wall, cpu in loop_times]
    compare(f"Ring.step({steps:_}) against ringjump-cli trace's step loop "
            f"(start-up {startup[0] * 1e3:.1f} ms wall, {startup[1] * 1e3:.1f} ms CPU taken off)",
            python_times, cpp_times, "ms", 1e3)


def bench_sweep(cli, repeat, jobs, runs):
    lengths = list(ringjump.default_lengths()[:runs])
    plan = ["--from", lengths[0], "--to", lengths[-1] - 0.0125, "--jobs", jobs, "--quiet"]
    to_apex, to_apex_cli, to_liftoff, to_liftoff_cli = [], [], [], []
    # The measurement's parameters, as the core's sweep takes them.
    m = _core.MEASUREMENT_PARAMETERS
    measurement = dict(bend=m["bend"], dissip=m["dissip"], weight=m["weight"], mode=m["mode"],
                       nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT)
    with tempfile.TemporaryDirectory() as scratch:
        out = pathlib.Path(scratch)
        for _ in range(repeat):
            to_apex.append(call_time(lambda: ringjump.sweep(lengths, jobs=jobs)))
            to_apex_cli.append(cli_time(cli, "sweep", *plan, "-o", out / "1.txt", "--table", out / "1.csv"))
            to_liftoff.append(call_time(lambda: _core.sweep(lengths, jobs, **measurement, flight=False)))
            to_liftoff_cli.append(cli_time(cli, "sweep", *plan, "-o", out / "1.txt"))
    what = f"{len(lengths)} runs, {jobs} jobs"
    compare(f"sweep() against ringjump-cli sweep --table ({what}, each run to the apex)",
            to_apex, to_apex_cli, "s", 1)
    compare(f"the module's sweep without the flight against ringjump-cli sweep ({what}, each run to lift-off)",
            to_liftoff, to_liftoff_cli, "s", 1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=str(pathlib.Path(__file__).parents[1] / "build" / "cli" / "ringjump-cli"))
    parser.add_argument("--repeat", type=int, default=5, help="measurements per side (default 5)")
    parser.add_argument("--steps", type=int, default=1_000_000, help="steps of the step loop (default 1000000)")
    parser.add_argument("--jobs", type=int, default=2, help="sweep jobs on both sides (default 2)")
    parser.add_argument("--runs", type=int, default=12, help="the sweep's first RUNS lengths (default 12, at most 36)")
    parser.add_argument("--only", choices=["step", "sweep"], help="one of the two comparisons")
    args = parser.parse_args()
    print(f"ringjump {ringjump.__version__} from {ringjump.__file__}, {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.1f}")
    if args.only != "sweep":
        bench_step(args.cli, args.repeat, args.steps)
    if args.only != "step":
        bench_sweep(args.cli, args.repeat, args.jobs, args.runs)


if __name__ == "__main__":
    main()
