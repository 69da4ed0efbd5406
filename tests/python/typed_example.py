"""A small program using ringjump with types, checked by `mypy --strict`
(tests/CMakeLists.txt): the stubs must cover what it uses, and mypy must
reject nothing in it."""

import copy
import pickle

import numpy as np
import numpy.typing as npt

import ringjump
from ringjump import ArithmeticFault, Ring, run, run_trace, study, sweep


def apex_of(length: float) -> float:
    row: dict[str, float | int | str] = run(length, nodes=40, dt=1e-6, bend_law="ramp", press_end="rest")
    return float(row["apex_sim_m"])


def table() -> npt.NDArray[np.void]:
    return sweep([0.5, 0.4], jobs=ringjump.cpu_count(), bend=0.1, mode="load")


def ring_state() -> tuple[float, bool, dict[str, float]]:
    ring = Ring(0.3, weight=0.05, nodes=60)
    ring.load_on = True
    ring.step(100)
    twin: Ring = copy.copy(ring)
    restored = pickle.loads(pickle.dumps(twin))
    assert isinstance(restored, Ring)
    rows = ring.trace(100, 10)
    heights: npt.NDArray[np.float64] = rows["height"]
    print(heights.max(), ring.positions.shape, ring.velocities[0, 1], ring.apex_estimate)
    return ring.sim_time, ring.settle_on or ring.disforce_on, ring.energies()


def safe_run(length: float) -> float | None:
    try:
        return float(run(length)["apex_sim_m"])
    except ArithmeticFault as fault:
        print(fault.fault, fault.sim_time)
        return None


def studies() -> None:
    rows = study({"length": "sweep", "bend": [0.05, 0.1]}, jobs=2, progress=False, dissip=400, load=True)
    print(rows["status"], ringjump.STUDY_COLUMNS, ringjump.TABLE_COLUMNS, ringjump.STUDY_STATUSES)
    print(run_trace(0.32, every=1000)["phase"], ringjump.default_lengths().sum(), ringjump.__version__)
