"""ringjump's errors: bad arguments and arithmetic faults of the model."""

import builtins
import math
import pathlib
import subprocess
import sys
import time

import pytest

from support import same_float

np = pytest.importorskip("numpy")

ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# A call, the exception it raises, and the argument its message names.
BAD_ARGUMENTS = [
    ("Ring(length=0)", ValueError, "length"),
    ("Ring(length=-0.1)", ValueError, "length"),
    ("Ring(length='0.3')", TypeError, "length"),
    ("Ring(weight=None)", TypeError, "weight"),
    ("Ring(True)", TypeError, "length"),
    ("run(False)", TypeError, "length"),
    ("Ring(bend=True)", TypeError, "bend"),
    ("Ring(weight=-5)", ValueError, "weight"),
    ("Ring(0.5, dissip=-1e9)", ValueError, "dissip"),
    ("run(0.5, weight=-0.1)", ValueError, "weight"),
    ("Ring(dissip=math.nan)", ValueError, "dissip"),
    ("Ring(bend=math.inf)", ValueError, "bend"),
    ("Ring(nodes=41)", ValueError, "nodes"),
    ("Ring(nodes=10)", ValueError, "nodes"),
    ("Ring(nodes=402)", ValueError, "nodes"),
    ("Ring(nodes=40.0)", TypeError, "nodes"),
    ("Ring(dt=4.9e-8)", ValueError, "dt"),
    ("Ring(dt=5.1e-6)", ValueError, "dt"),
    ("ring.step(-1)", ValueError, "n"),
    ("ring.step(2.5)", TypeError, "n"),
    ("ring.trace(-1, 10)", ValueError, "steps"),
    ("ring.trace(100, 0)", ValueError, "every"),
    ("run(0)", ValueError, "length"),
    ("run(0.5, mode='1')", ValueError, "mode"),
    ("run(0.5, mode=[0])", TypeError, "mode"),
    ("run(0.5, mode=7)", ValueError, "mode"),
    ("run(0.5, nodes=13)", ValueError, "nodes"),
    ("sweep([0.5, -0.3])", ValueError, "lengths"),
    ("sweep(0.5)", TypeError, "lengths"),
    ("sweep([0.5], jobs=0)", ValueError, "jobs"),
    ("sweep([0.5], damp=400)", TypeError, "damp"),
    ("run_trace(0.5, every=0)", ValueError, "every"),
    ("run_trace(0.5, dt=1e-3)", ValueError, "dt"),
]


def evaluate(call):
    names = {name: getattr(ringjump, name) for name in ("Ring", "run", "sweep", "run_trace")}
    return eval(call, {"math": math, "ring": ringjump.Ring(), **names})


@pytest.mark.parametrize("call, error, name", BAD_ARGUMENTS, ids=[case[0] for case in BAD_ARGUMENTS])
def test_bad_arguments_raise_naming_the_argument(call, error, name):
    with pytest.raises(error, match=rf"\b{name}\b"):
        evaluate(call)


# The edges with parameters at which the step is stable there.
@pytest.mark.parametrize("call", ["Ring(nodes=12)", "Ring(nodes=400, bend=0, dissip=0)", "Ring(dt=5e-8)",
                                  "Ring(dt=5e-6, dissip=0)",
                                  "ring.step(0)", "ring.trace(0, 1)", "sweep([])"])
def test_edges_of_the_ranges_are_accepted(call):
    evaluate(call)


@pytest.mark.parametrize("call, largest", [
    ("Ring(nodes=400)", "1.01E-9 s"),
    ("Ring(dt=5e-6)", "3.04E-6 s"),
    ("run(0.595, nodes=200, dt=5e-6)", "1.01E-6 s"),
    ("sweep([0.67], nodes=320)", "5E-7 s"),
])
def test_unstable_resolutions_are_refused_naming_the_largest_stable_step(call, largest):
    with pytest.raises(ValueError, match="the largest stable time step there is " + largest):
        evaluate(call)


def test_step_fault_raises_arithmetic_error_at_the_faulting_step():
    # A dissipation far beyond what the time step can follow overflows.
    ring = ringjump.Ring(dissip=1e9)
    with pytest.raises(ringjump.ArithmeticError) as caught:
        ring.step(100)
    error = caught.value
    assert isinstance(error, builtins.ArithmeticError)
    assert error.fault == "Floating point overflow"
    assert error.sim_time == ring.sim_time  # the start of the faulting step: the ring did not move on
    assert error.sim_time == pytest.approx(36e-6)
    assert str(error) == f"Floating point overflow at simulated time {error.sim_time!r} s"


def test_run_fault_names_the_phase():
    with pytest.raises(ringjump.ArithmeticError,
                       match="^Floating point overflow during the press at simulated time 0.000331"):
        ringjump.run(0.16, dissip=20000)


def test_sweep_fault_is_its_row_and_the_others_go_on():
    # The shortest ring cannot follow so strong a dissipation at 1 us; the long ones can.
    lengths = [1.195, 0.16, 1.17]
    table = ringjump.sweep(lengths, jobs=2, dissip=20000)
    assert table.dtype.names == (*ringjump.TABLE_COLUMNS, "status")
    assert table["status"][1] == "fault:overflow"
    assert not any(status.startswith("fault") for status in table["status"][[0, 2]])
    assert table["length_m"].tolist() == lengths
    assert np.isnan(table["apex_sim_m"][1]) and np.isnan(table["liftoff_time_s"][1])
    for i in (0, 2):
        single = ringjump.run(lengths[i], dissip=20000)
        assert all(same_float(table[i][name], single[name]) for name in ringjump.TABLE_COLUMNS)


def test_the_fault_exception_does_not_shadow_a_builtin():
    assert issubclass(ringjump.ArithmeticFault, builtins.ArithmeticError)
    assert ringjump.ArithmeticFault.__name__ == "ArithmeticFault"
    assert ringjump.ArithmeticError is ringjump.ArithmeticFault  # the earlier name still works
    assert "ArithmeticError" not in ringjump.__all__ and "ArithmeticFault" in ringjump.__all__
    names = {}
    exec("from ringjump import *", names)
    assert not set(names) & set(dir(builtins))


@pytest.mark.parametrize("call, argument", [
    ("ring.step(10**30)", "n"),
    ("ring.trace(10**30, 1)", "steps"),
    ("ring.trace(10, 10**30)", "every"),
    ("run_trace(0.5, 2**63)", "every"),
    ("Ring(nodes=10**30)", "nodes"),
    ("ring.step(-10**30)", "n"),
])
def test_huge_integers_get_the_modules_message(call, argument):
    with pytest.raises(ValueError, match=f"^{argument} must be"):
        evaluate(call)


def test_a_ring_without_init_raises_instead_of_crashing():
    # In a child process: a crash must not take the test run with it.
    script = ("import ringjump\n"
              "r = ringjump.Ring.__new__(ringjump.Ring)\n"
              "for use in (lambda: r.step(1), lambda: r.sim_time, lambda: r.positions, lambda: r.reset(),\n"
              "            lambda: r.energies(), lambda: r.length, lambda: setattr(r, 'load_on', True),\n"
              "            lambda: r.trace(1, 1), lambda: r.toggle_load(), lambda: r.__getstate__()):\n"
              "    try:\n"
              "        use()\n"
              "    except TypeError as e:\n"
              "        assert 'without __init__' in str(e), e\n"
              "    else:\n"
              "        raise AssertionError('no error')\n"
              "print(repr(r))\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "<ringjump.Ring without state>\n"


def test_a_package_without_its_core_does_not_import(tmp_path):
    # A build folder whose core was not built: the package's files alone.
    package = tmp_path / "ringjump"
    package.mkdir()
    (package / "__init__.py").write_text(pathlib.Path(ringjump.__file__).read_text())
    done = subprocess.run([sys.executable, "-c", "import ringjump"], cwd=tmp_path, capture_output=True, text=True,
                          env={"PYTHONPATH": str(tmp_path), "PATH": "/usr/bin:/bin"}, timeout=60)
    assert done.returncode != 0
    assert "ImportError: ringjump's C++ core (ringjump._core) cannot be loaded" in done.stderr
    assert "--target ringjump_python" in done.stderr and "pip install ." in done.stderr
