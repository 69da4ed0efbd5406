"""ringjump.Ring: the window's ring, stepped and observed from Python."""

import math
import os
import subprocess
import threading
import time

import pytest

from support import cli_path, general, run_cli

np = pytest.importorskip("numpy")
ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# Ring arguments and toggles, and the same ring on ringjump-cli trace's command line.
TRACE_CASES = {
    "defaults": ({}, [], []),
    "loaded and settling": (
        {"length": 0.4, "weight": 0.3, "bend": 0.002, "dissip": 3000},
        ["toggle_load", "toggle_settle"],
        ["--length", "0.4", "--weight", "0.3", "--bend", "0.002", "--dissip", "3000", "--load", "--settle"],
    ),
    "disforce": ({}, ["toggle_disforce"], ["--disforce"]),
    "80 nodes at 0.5 us": ({"nodes": 80, "dt": 5e-7}, [], ["--nodes", "80", "--dt", "5E-7"]),
}


@pytest.mark.parametrize("kwargs, toggles, options", TRACE_CASES.values(), ids=TRACE_CASES.keys())
def test_trace_prints_what_the_cli_trace_prints(kwargs, toggles, options):
    ring = ringjump.Ring(**kwargs)
    for toggle in toggles:
        getattr(ring, toggle)()
    rows = ring.trace(30000, 1000)
    assert rows.dtype.names == ("time", "height", "vel", "est")
    text = "time\theight\tvel\test\n" + "".join("\t".join(map(general, row)) + "\n" for row in rows.tolist())
    assert text == run_cli("trace", *options, "--steps", 30000, "--every", 1000)
    # The ring stays where the trace left it, and its observables are the last row's.
    assert (ring.sim_time, ring.height, ring.center_vel, ring.apex_estimate) == rows.tolist()[-1]


@pytest.mark.parametrize("nodes", [40, 80])
def test_positions_are_the_whole_ring_clockwise_from_the_top(nodes):
    length = 0.3
    ring = ringjump.Ring(length=length, nodes=nodes)
    radius = length / 2 / math.pi
    angle = 2 * math.pi * np.arange(nodes) / nodes
    # Standing on the floor: node i at angle i 2 pi / nodes clockwise from the top.
    np.testing.assert_allclose(ring.positions[:, 0], radius * np.sin(angle), rtol=0, atol=1e-15)
    np.testing.assert_allclose(ring.positions[:, 1], radius * np.cos(angle) + radius + 0.003025, rtol=0, atol=1e-15)

    ring.toggle_disforce()
    ring.step(3000)
    half = nodes // 2
    for array in (ring.positions, ring.velocities):
        assert array.shape == (nodes, 2)
        assert np.any(array[1:half, 0] != 0)
        # The left half mirrors the right one exactly.
        np.testing.assert_array_equal(array[nodes - np.arange(1, half)], array[1:half] * [-1, 1])


def test_arrays_are_copies():
    ring = ringjump.Ring()
    ring.positions[:] = 0
    ring.velocities[:] = 1
    assert ring.positions[0, 1] > 0.08
    assert not ring.velocities.any()


def test_reset_keeps_parameters_and_toggles_like_the_window():
    ring = ringjump.Ring(length=0.3, weight=0.05, nodes=60, dt=1.5e-6)
    fresh = ring.positions
    ring.toggle_load()
    ring.toggle_settle()
    ring.step(5000)
    assert ring.sim_time == pytest.approx(0.0075)
    ring.reset()
    assert ring.sim_time == 0
    np.testing.assert_array_equal(ring.positions, fresh)
    # The load stays attached across a reset; the settling damping goes off.
    assert (ring.load_on, ring.settle_on, ring.disforce_on) == (True, False, False)


def test_other_threads_run_during_a_step_and_cannot_touch_the_ring():
    ring = ringjump.Ring()
    worker = threading.Thread(target=ring.step, args=(3_000_000,))
    worker.start()
    refused = 0
    while worker.is_alive():
        try:
            ring.height
        except RuntimeError:
            refused += 1
        time.sleep(0.005)
    worker.join()
    assert refused > 0
    assert ring.sim_time == pytest.approx(3.0)


def test_toggles_are_settable():
    ring = ringjump.Ring()
    ring.load_on = True
    ring.settle_on = True
    ring.disforce_on = True
    assert (ring.load_on, ring.settle_on, ring.disforce_on) == (True, True, True)
    ring.load_on = True  # already on: stays on (no toggle)
    assert ring.load_on
    ring.disforce_on = False
    assert not ring.disforce_on and ring.load_on
    # The same ring as through the toggle methods.
    other = ringjump.Ring()
    other.toggle_load()
    other.toggle_settle()
    ring.step(2000)
    other.step(2000)
    np.testing.assert_array_equal(ring.positions, other.positions)
    with pytest.raises(TypeError, match="load_on"):
        ring.load_on = 1
    with pytest.raises(TypeError, match="settle_on"):
        ring.settle_on = None


def test_repr_shows_the_parameters_toggles_and_time():
    ring = ringjump.Ring(0.3, nodes=60)
    ring.load_on = True
    ring.step(10)
    text = repr(ring)
    assert text.startswith("ringjump.Ring(length=0.3, bend=0.00165, dissip=3900.0, weight=0.12, ")
    assert "bend_law='notch'" in text and "stretch_modulus=1718800.0" in text
    assert "nodes=60" in text and f"sim_time={ring.sim_time!r} s" in text
    assert "load_on=True" in text and "settle_on=False" in text and "disforce_on=False" in text


@pytest.mark.parametrize("duplicate", ["copy", "deepcopy", "pickle"])
def test_copy_and_pickle_keep_the_whole_state(duplicate):
    import copy
    import pickle

    ring = ringjump.Ring(0.3, weight=0.05, nodes=60, dt=5e-7)
    ring.disforce_on = True
    ring.settle_on = True
    ring.step(3000)
    twin = {"copy": copy.copy, "deepcopy": copy.deepcopy,
            "pickle": lambda r: pickle.loads(pickle.dumps(r))}[duplicate](ring)
    assert type(twin) is ringjump.Ring and twin is not ring
    assert repr(twin) == repr(ring)
    np.testing.assert_array_equal(twin.positions, ring.positions)
    np.testing.assert_array_equal(twin.velocities, ring.velocities)
    # Both step on bit for bit alike, and independently.
    ring.step(2000)
    twin.step(2000)
    assert twin.sim_time == ring.sim_time
    np.testing.assert_array_equal(twin.positions, ring.positions)
    np.testing.assert_array_equal(twin.velocities, ring.velocities)
    assert twin.energies() == ring.energies()
    twin.step(1)
    assert twin.sim_time != ring.sim_time


def test_energies_of_the_current_state():
    ring = ringjump.Ring()
    at_rest = ring.energies()
    assert set(at_rest) == {"ke_com", "ke_total", "stretch", "bending", "gravity"}
    assert at_rest["ke_com"] == 0 and at_rest["ke_total"] == 0
    assert at_rest["gravity"] == pytest.approx(0, abs=1e-15)
    ring.disforce_on = True
    ring.step(5000)
    pressed = ring.energies()
    assert pressed["ke_total"] >= pressed["ke_com"] >= 0
    assert pressed["stretch"] + pressed["bending"] > at_rest["stretch"] + at_rest["bending"]


def test_misspelled_attributes_raise():
    ring = ringjump.Ring()
    with pytest.raises(AttributeError):
        ring.lod_on = True
    with pytest.raises(AttributeError):
        ring.sim_time = 1.0
    assert not hasattr(ring, "__dict__")


def test_ring_takes_the_length_positionally_the_rest_by_keyword():
    assert ringjump.Ring(0.3).length == 0.3
    assert ringjump.Ring(length=0.3, nodes=60).nodes == 60
    with pytest.raises(TypeError):
        ringjump.Ring(0.3, 0.12)


def test_cpu_count_follows_the_affinity_mask():
    import os
    import subprocess
    import sys

    if not hasattr(os, "sched_setaffinity"):
        pytest.skip("no affinity masks here")
    script = ("import os, ringjump\n"
              "os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})\n"
              "print(ringjump.cpu_count())\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "1\n"
    assert 1 <= ringjump.cpu_count() <= len(os.sched_getaffinity(0))


# A ring whose step does not hold (or that folds) says so once, as the CLI's
# trace warns of it, at the same time; a ring that behaves says nothing.
RUNAWAY_CASES = {
    "at rest": ({}, [], None),
    "pressed by the DisForce": ({}, ["toggle_disforce", "toggle_settle"], None),
    "a step that does not hold": ({"bend": 100}, [], "energy grew beyond"),
    "the load through the ring": ({"weight": 500}, ["toggle_load", "toggle_disforce"], "folded over"),
}


@pytest.mark.parametrize("kwargs, toggles, found", RUNAWAY_CASES.values(), ids=RUNAWAY_CASES.keys())
def test_a_runaway_is_warned_of_once_with_its_time(kwargs, toggles, found, recwarn):
    ring = ringjump.Ring(**kwargs)
    for toggle in toggles:
        getattr(ring, toggle)()
    for _ in range(4):
        ring.step(5000)
    warned = [w for w in recwarn if issubclass(w.category, ringjump.RunawayWarning)]
    if found is None:
        assert ring.runaway is None
        assert not warned
        return
    assert found in ring.runaway
    assert [str(w.message) for w in warned] == [ring.runaway]
    options = [f"--{name}={value}" for name, value in kwargs.items()] + [
        {"toggle_load": "--load", "toggle_disforce": "--disforce", "toggle_settle": "--settle"}[t] for t in toggles]
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_NUMERIC")}
    cli = subprocess.run([cli_path(), "trace", *options, "--steps", "20000"], capture_output=True, text=True,
                         env=dict(env, LC_ALL="C"))
    assert cli.stderr == f"ringjump-cli: warning: {ring.runaway}\n"
    ring.reset()
    assert ring.runaway is None
