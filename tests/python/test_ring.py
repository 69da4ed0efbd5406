"""ringjump.Ring: the window's ring, stepped and observed from Python."""

import math
import threading
import time

import pytest

from support import general, run_cli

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
