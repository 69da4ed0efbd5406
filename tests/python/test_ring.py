"""ringjump.Ring: the window's ring, stepped and observed from Python."""

import io
import math
import os
import subprocess
import sys
import threading
import time
import types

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


# A notebook shows a Ring by its _repr_png_: the picture render() draws of
# its current state, as a PNG file's bytes; a build without the drawing has
# none to show (None, and the notebook falls back to the repr).
def test_a_notebook_shows_the_ring_as_render_draws_it():
    ring = ringjump.Ring(0.32)
    ring.toggle_load()
    ring.step(3000)
    png = ring._repr_png_()
    if not hasattr(ringjump._core, "run_video"):
        assert png is None
        return
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    image = pytest.importorskip("PIL.Image")
    decoded = np.asarray(image.open(io.BytesIO(png)).convert("RGB"))
    assert (decoded == ring.render(size=(640, 480))).all()
    # IPython's display finds it (the same bytes).
    shell = pytest.importorskip("IPython.core.interactiveshell").InteractiveShell.instance()
    data, _ = shell.display_formatter.format(ring)
    assert data["image/png"] == png and data["text/plain"] == repr(ring)


class FakeBar:
    """tqdm's interface as sweep() and study() use it, recording what they did."""

    def __init__(self, total, **kwargs):
        self.total, self.kwargs, self.done = total, kwargs, 0
        type(self).made.append(self)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False

    def update(self, n):
        self.done += n


class AutoBar(FakeBar):
    made = []


class PlainBar(FakeBar):
    made = []


class FakeStderr:
    def __init__(self, tty):
        self.tty = tty

    def isatty(self):
        return self.tty

    def write(self, text):
        return len(text)

    def flush(self):
        pass


class KernelShell:
    config = {"IPKernelApp": {}}


class TerminalShell:
    config = {"TerminalIPythonApp": {}}


# Where the bar goes: tqdm.auto's on a terminal and in a Jupyter kernel (whose
# stderr is no terminal), plain tqdm where tqdm.auto is missing, and none
# where nobody sees it (IPython in a terminal with stderr redirected, too).
BAR_CASES = {
    "terminal": (True, None, True, AutoBar),
    "terminal without tqdm.auto": (True, None, False, PlainBar),
    "notebook": (False, KernelShell, True, AutoBar),
    "notebook without tqdm.auto": (False, KernelShell, False, PlainBar),
    "redirected": (False, None, True, None),
    "IPython redirected": (False, TerminalShell, True, None),
}
QUICK_RUN = dict(nodes=20, dt=4e-6, press_time=0.3, mode="load", weight=1.0, jobs=2)
CALLS = {
    "sweep": lambda: ringjump.sweep([0.3, 0.4], **QUICK_RUN),
    "study": lambda: ringjump.study({"length": [0.3, 0.4]}, **QUICK_RUN),
}


@pytest.mark.parametrize("name", CALLS)
@pytest.mark.parametrize("tty, shell, auto, bar", BAR_CASES.values(), ids=BAR_CASES.keys())
def test_sweep_and_study_show_the_same_bar_where_it_is_seen(monkeypatch, name, tty, shell, auto, bar):
    plain = types.ModuleType("tqdm")
    plain.tqdm = PlainBar
    monkeypatch.setitem(sys.modules, "tqdm", plain)
    if auto:
        auto_module = types.ModuleType("tqdm.auto")
        auto_module.tqdm = AutoBar
        monkeypatch.setitem(sys.modules, "tqdm.auto", auto_module)
    else:
        monkeypatch.setitem(sys.modules, "tqdm.auto", None)  # import fails
    ipython = types.ModuleType("IPython")
    ipython.get_ipython = (lambda: shell()) if shell else (lambda: None)
    monkeypatch.setitem(sys.modules, "IPython", ipython)
    monkeypatch.setattr(sys, "stderr", FakeStderr(tty))
    for kind in (AutoBar, PlainBar):
        monkeypatch.setattr(kind, "made", [])
    rows = CALLS[name]()
    assert len(rows) == 2
    made = AutoBar.made + PlainBar.made
    if bar is None:
        assert made == []
        return
    assert [type(b) for b in made] == [bar]
    assert (made[0].total, made[0].done, made[0].kwargs["desc"], made[0].kwargs["unit"]) == (2, 2, name, "run")
