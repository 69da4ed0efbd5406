"""ringjump: a thin elastic ring pressed on a floor, released, jumping.

The same model as the ringjump window and ringjump-cli, the same numbers bit
for bit, at the C++ speed. Units are SI throughout: m, kg, s, N m for the
bending coefficient, Pa s for the dissipation coefficient, J for energies.

    import ringjump
    table = ringjump.sweep()                    # the 36 lengths, on every core
    print(table["length_m"], table["apex_estimate_m"])

Ring            one ring to step and observe, like the window
run             one measurement experiment: a dict of the jump-analysis table's columns
sweep           many experiments on C++ threads: a numpy structured array of that table
run_trace       one experiment's time series (press, release, flight to the apex)
ArithmeticFault the exception of an arithmetic fault of the model
RunawayWarning  the warning of a Ring whose step does not hold, or that folds over
fit             the free parameters that bring the model closest to measured jumps, with
                their uncertainties (a FitResult)
study           every combination of varied parameters (or given or sampled points),
                locally or on a Dask cluster: the study table of ringjump-cli study as a
                numpy structured array
sensitivity     which parameter a result depends on most: first-order and total indices
                from Saltelli's design (a SensitivityResult)
default_lengths the ring lengths of the measurement sweep
TABLE_COLUMNS   the jump-analysis table's column names, as ringjump-cli writes them
STUDY_COLUMNS   the study table's column names, as ringjump-cli study writes them

    table = ringjump.study({"length": "1.195:0.32:-0.025", "bend": [0.1, 0.14]}, dissip=400)
    print(table["status"], table["apex_sim_m"])

Long calls release the GIL and answer Ctrl-C (KeyboardInterrupt) within a
tenth of a second, leaving nothing running; a sweep's or a study's
KeyboardInterrupt carries the rows finished before it as `partial`. An
arithmetic fault of the model raises ringjump.ArithmeticFault (a subclass of
the builtin ArithmeticError; ringjump.ArithmeticError is the same class under
its earlier name), except in a sweep or a study, where it is the run's row
with its status; bad arguments raise ValueError or TypeError naming the
argument.
"""

import collections.abc
import contextlib
import inspect as _inspect
import itertools
import math
import numbers
import operator
import os as _os
import sys
import time as _time
import uuid

try:
    from . import _core
except ImportError as error:
    # A build folder's package without its C++ core (the target not built,
    # or a build for another Python) must not import as if it worked.
    raise ImportError(f"ringjump's C++ core (ringjump._core) cannot be loaded: {error}. Build it with "
                      "`cmake --build build --target ringjump_python` for /usr/bin/python3, or install "
                      "the package with `pip install .` (see the README)") from error
from ._core import STUDY_COLUMNS, TABLE_COLUMNS, ArithmeticFault, RunawayWarning, default_lengths

# The exception's earlier name, for code already written. It is left out of
# __all__: `from ringjump import *` would shadow the builtin ArithmeticError.
ArithmeticError = ArithmeticFault  # noqa: A001

# The parameter and result tables, defined once in the core: every
# parameter's name, unit, meaning, range and its values in the named sets
# (the window's, which a Ring starts from, and the measurement's, which runs,
# sweeps and studies start from); every result column's unit and meaning.
PARAMETERS = _core.PARAMETERS
RESULTS = _core.RESULTS
_PARAMS = {p["name"]: p for p in PARAMETERS}
_WINDOW = {p["name"]: p["window"] for p in PARAMETERS}
_MEASUREMENT = {p["name"]: p["measurement"] for p in PARAMETERS}
# The parameters a run takes besides its length, and those a Ring takes
# (the ones the time step reads).
_RUN_PARAMS = [p["name"] for p in PARAMETERS if p["name"] != "length"]
_RING_PARAMS = [p["name"] for p in PARAMETERS if p["name"] != "length" and p["in_step"]]

__version__ = _core.__version__
__revision__ = _core.__revision__  # the git commit the module was built from ("-dirty": with changes)
__all__ = ["ArithmeticFault", "FitResult", "PARAMETERS", "RESULTS", "Ring", "RunawayWarning", "STUDY_COLUMNS", "STUDY_STATUSES", "TABLE_COLUMNS",
           "SensitivityResult", "cpu_count", "default_lengths", "fit", "run", "run_trace", "run_video", "sensitivity",
           "study", "sweep"]

STUDY_STATUSES = _core.STUDY_STATUSES

# The largest count the core takes (a C++ int64).
_MOST = 2**63 - 1


def cpu_count():
    """The number of processors this process may keep busy at once (at least 1).

    The CPUs of its affinity mask (taskset, a batch scheduler's cpuset),
    fewer where a cgroup's CPU quota allows less (a container's --cpus),
    rounded up: the default `jobs` of sweep() and study(), as of
    ringjump-cli's --jobs.
    """
    return _core.cpu_count()


def _number(value, name):
    """value as a finite float; TypeError or ValueError naming `name`."""
    # True and False are no lengths or counts, though Python counts them as numbers.
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be a finite number, not {value}")
    return value


def _length(value, name="length"):
    """value as a float greater than 0 (a length in m)."""
    value = _number(value, name)
    if not value > 0:
        raise ValueError(f"{name} must be greater than 0 m, not {value}")
    return value


def _count(value, name, least, most=_MOST):
    """value as an int from `least` to `most`; TypeError or ValueError naming `name`."""
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    if value < least:
        raise ValueError(f"{name} must be at least {least}, not {value}")
    if value > most:
        raise ValueError(f"{name} must be at most {most}, not {value}")
    return value


def _parameter_doc(name, defaults):
    """One parameter's line for a docstring: its name, meaning, unit, range and default."""
    p = _PARAMS[name]
    unit = f", in {p['unit']}" if p["unit"] else ""
    text = f"{p['meaning']}{unit}; {p['range']} (default {defaults[name]!r})"
    lines, line = [], f"    {name:<16}"
    for word in text.split():
        if len(line) + 1 + len(word) > 78 and line.strip():
            lines.append(line)
            line = " " * 20
        line += ("" if line.endswith(" ") else " ") + word
    return "\n".join([*lines, line])


def _parameters_doc(names, defaults):
    """The lines of these parameters, by the table's kinds."""
    return "\n".join(_parameter_doc(name, defaults) for name in names)


def _arg(name, *default):
    """A parameter of a signature taken positionally or by keyword, with its default if given."""
    return _inspect.Parameter(name, _inspect.Parameter.POSITIONAL_OR_KEYWORD, default=default[0] if default else
                              _inspect.Parameter.empty)


def _kwarg(name, default):
    """A keyword-only parameter of a signature."""
    return _inspect.Parameter(name, _inspect.Parameter.KEYWORD_ONLY, default=default)


def _with_signature(function, positional, keywords, defaults, after=()):
    """function with the signature (*positional, *after, *, keywords with their defaults) for help() and IDEs."""
    params = [*positional, *after, *(_kwarg(name, defaults[name]) for name in keywords)]
    function.__signature__ = _inspect.Signature(params)
    return function


class Ring(_core.Ring):
    """One ring, standing upright and at rest on the floor, to step and observe.

    Ring(length={length!r}, *, weight=..., bend=..., ...): the length
    positionally or by keyword, the other parameters (those the time step
    reads) by keyword only; the defaults are the window's:

    length          ring length (circumference), in m; above 0 m
{parameters}

    The state: the toggles load_on, settle_on and disforce_on (settable:
    ring.load_on = True attaches the load), sim_time, positions and
    velocities; height, center_vel, apex_estimate and energies() observe it;
    every parameter is a read-only attribute of the same name. runaway is
    None while the ring behaves as an elastic ring under its forces can, and
    says what it did and when once it does not (its energy grew beyond what
    its forces can put in, the step not holding, or it folded over);
    ringjump.RunawayWarning is warned then, once.
    copy.copy, copy.deepcopy and pickle give a ring of the whole state (the
    parameters, the nodes, the clock and the toggles) that steps on bit for
    bit as this one does. Attributes are only those listed (no others can be
    set). A notebook shows a Ring as the picture render() draws of it. A
    Ring is used by one thread at a time: while a call steps it
    (without the GIL), another thread's call raises RuntimeError.
    """

    __slots__ = ()

    def __init__(self, length=_WINDOW["length"], **params):
        """A ring of these parameters, reset: see the class."""
        super().__init__(_length(length), params)

    def __repr__(self):
        try:
            shown = ", ".join(f"{name}={getattr(self, name)!r}" for name in ["length", *_RING_PARAMS])
            return (f"ringjump.Ring({shown}) <sim_time={self.sim_time!r} s, load_on={self.load_on!r}, "
                    f"settle_on={self.settle_on!r}, disforce_on={self.disforce_on!r}>")
        except TypeError:
            return "<ringjump.Ring without state>"

    def step(self, n=1):
        """Advance the ring by n time steps (n * dt seconds of simulated time), n >= 0.

        Raises ringjump.ArithmeticFault on a fault, leaving the ring as the
        faulting step found it (sim_time is its start). A KeyboardInterrupt
        leaves the ring after the steps done so far. Warns
        ringjump.RunawayWarning when the ring is found to run away (runaway).
        """
        super().step(_count(n, "n", 0))

    def render(self, size=(640, 480)):
        """The ring as the window draws it, with the status texts as a caption.

        size is (width, height) in pixels, each from 16 to 8192. Returns a
        numpy array of shape (height, width, 3) and dtype uint8, RGB. The
        view keeps the ring in the picture: the floor near the bottom, scrolled
        up when the ring would rise past the top. Needs a module built with
        the window and FFmpeg (RuntimeError otherwise).
        """
        if not hasattr(_core.Ring, "_render"):
            raise RuntimeError("this ringjump was built without videos (the window's drawing and FFmpeg)")
        width, height = _size(size)
        return super()._render(width, height)

    def _repr_png_(self):
        """The ring as render() draws it, as PNG bytes: how a notebook shows a Ring (None without videos)."""
        if not hasattr(_core.Ring, "_render_png"):
            return None
        try:
            return super()._render_png(640, 480)
        except TypeError:
            # A Ring made without __init__ has no state to draw; its repr says so.
            return None

    def trace(self, steps, every):
        """Step the ring `steps` times and observe it after every `every`-th step.

        steps >= 0 and every >= 1 are counts of time steps of the ring's dt
        (in s, from 5e-8 to 5e-6; the ring has `nodes` nodes, an even number
        from 12 to 400): the call simulates steps * dt seconds.

        Returns a numpy structured array, one row per observation (steps //
        every rows), all fields float64:

        time    s, sim_time after the step (the clock since the last reset)
        height  m, rise of the whole ring's centre of mass above its height
                at rest (the height property)
        vel     m/s, vertical velocity of the centre of mass, upward positive
                (center_vel)
        est     m, apex estimate for this state: the height plus the rise of
                a point launched at vel under gravity and air drag
                (apex_estimate)

        These are the rows `ringjump-cli trace --steps STEPS --every EVERY`
        prints for a ring in this state, bit for bit. Raises
        ringjump.ArithmeticFault on a fault (the rows so far are lost; the
        ring stays as the fault left it); a KeyboardInterrupt leaves the ring
        after the steps done so far.
        """
        return super().trace(_count(steps, "steps", 0), _count(every, "every", 1))


# The signature and the docstring show the parameters and defaults as the core defines them.
Ring.__doc__ = Ring.__doc__.format(length=_WINDOW["length"], parameters=_parameters_doc(_RING_PARAMS, _WINDOW))
_with_signature(Ring.__init__, [_arg("self"), _arg("length", _WINDOW["length"])], _RING_PARAMS, _WINDOW)


def _table_doc():
    """The jump-analysis table's columns with their units and meanings, for the docstrings of run and sweep."""
    lines = []
    for name in TABLE_COLUMNS:
        entry = _PARAMS.get(next((p["name"] for p in PARAMETERS if p["column"] == name), None)) or \
            next(r for r in RESULTS if r["column"] == name)
        unit = f", {entry['unit']}" if entry["unit"] else ""
        text = f"{entry['meaning']}{unit}"
        line, out = f"    {name:<20}", []
        for word in text.split():
            if len(line) + 1 + len(word) > 78 and line.strip():
                out.append(line)
                line = " " * 24
            line += ("" if line.endswith(" ") else " ") + word
        lines.append("\n".join([*out, line]))
    lines.append("")
    lines.append("    A quantity that does not exist (no lift-off within 1 s, no apex within")
    lines.append("    3 s of flight) is NaN, and so is a parameter that means nothing in the run")
    lines.append("    (ramp_width without the ramp law).")
    return "\n".join(lines)


_TABLE_DOC = _table_doc()
_RUN_DOC = _parameters_doc(_RUN_PARAMS, _MEASUREMENT)


def run(length, **params):
    """One measurement experiment on a fresh ring, exactly as ringjump-cli run does it.

    run(length, *, bend=..., dissip=..., ...): the length positionally or by
    keyword, the other parameters by keyword only; the defaults are the
    measurement's:

    length          ring length (circumference), in m; above 0 m
{parameters}

    The ring is pressed (for press_time, under the settling damping) by the
    load of `weight` kg in mode "load" and by the DisForce in mode
    "disforce"; released; run until it lifts off (at most 1 s), and followed
    in flight to its apex. A time step too long for the ring's stiffness at
    its resolution is refused with a ValueError naming the largest stable
    one.

    Returns a dict with every column of the jump-analysis table, keyed as
    TABLE_COLUMNS (whole numbers ints, choices their names, every other
    value a float), and "status", as ringjump-cli run --table has it: "ok",
    "no_liftoff", "no_apex", or "folded" or "unstable" for a run that made
    no jump of an elastic ring (its measured values NaN, as they mean
    nothing):

{table}

    Raises ringjump.ArithmeticFault when the run faults.
    """
    return _core.run(_length(length), params)


run.__doc__ = run.__doc__.format(parameters=_RUN_DOC, table=_TABLE_DOC)
_with_signature(run, [_arg("length")], _RUN_PARAMS, _MEASUREMENT)


def sweep(lengths=None, jobs=None, *, progress=True, **params):
    """Measurement experiments for many ring lengths, run in parallel on C++ threads.

    lengths  ring lengths in m (each > 0); default: default_lengths(), the 36
             lengths of the measurement sweep
    jobs     runs at a time (>= 1); default: cpu_count(), the processors
             this process may use
    progress a tqdm progress bar on stderr when stderr is a terminal, or in
             a Jupyter notebook (True), none (False), or a function called as
             progress(rows_done, runs) after each row

    The other parameters by keyword, as for run(); the defaults are the
    measurement's:

{parameters}

    Returns a numpy structured array, one row per length in the given order:
    the jump-analysis table's columns (TABLE_COLUMNS; whole numbers int64,
    choices written by name str, the rest float64) and a last field `status`
    (str), the run's status as in study(): "ok", "no_liftoff", "no_apex",
    "folded", "unstable", or "fault:overflow", "fault:div0", "fault:invalid"
    for a run that stopped at an arithmetic fault, whose measured values are
    NaN while the other runs go on. The columns:

{table}

    Each row's columns equal run(length, ...) bit for bit, whatever jobs
    is. On Ctrl-C the KeyboardInterrupt carries the rows finished before it
    (the first lengths, in order) as its attribute `partial`.
    """
    if lengths is None:
        lengths = default_lengths()
    try:
        lengths = list(lengths)
    except TypeError:
        raise TypeError(f"lengths must be an iterable of numbers, not {type(lengths).__name__}") from None
    lengths = [_length(length, "lengths") for length in lengths]
    jobs = _core.cpu_count() if jobs is None else _count(jobs, "jobs", 1)
    with _progress(len(lengths), progress, "sweep") as update:
        return _core.sweep(lengths, min(jobs, max(1, len(lengths))), params, progress=update)


sweep.__doc__ = sweep.__doc__.format(parameters=_RUN_DOC, table=_TABLE_DOC)
_with_signature(sweep, [_arg("lengths", None), _arg("jobs", None)], _RUN_PARAMS, _MEASUREMENT,
                [_kwarg("progress", True)])


def _size(size):
    """size as (width, height), two ints from 16 to 8192."""
    try:
        width, height = size
    except (TypeError, ValueError):
        raise TypeError(f"size must be (width, height), not {size!r}") from None
    return _count(width, "width", 16, 8192), _count(height, "height", 16, 8192)


def run_video(length, path, *, fps=30, speed=0.05, size=(1280, 720), start="press", end="apex", **params):
    """A video of one measurement experiment (the run of run()), as ringjump-cli run --video makes it.

    path   the video's file: .mp4 (H.264), .webm (VP9) or .gif; written
           whole or not at all (an interrupt or an error leaves no file)
    fps    frames per second, an int from 1 to 120
    speed  simulated seconds per second of video after the release, from
           0.0001 to 100 (0.05: slow motion); the press plays at 1 or faster
    size   (width, height) in pixels; H.264 and VP9 take even sizes
    start  "press" (the whole experiment) or "release"
    end    "apex", or a time in s after the release (at most 60): past the
           apex the ring falls back and bounces

    length and the other parameters as for run(), by keyword. Each frame is drawn as the
    window draws the ring, with the phase, time, height and velocity as a
    caption, and encoded at once. Returns the number of frames. Raises
    OSError when the file cannot be written and ringjump.ArithmeticFault
    when the run faults.
    """
    if not hasattr(_core, "run_video"):
        raise RuntimeError("this ringjump was built without videos (the window's drawing and FFmpeg)")
    path = _os.fspath(path)
    if not isinstance(path, str):
        raise TypeError(f"path must be a str or os.PathLike of str, not {type(path).__name__}")
    if _os.path.splitext(path)[1].lower() not in (".mp4", ".webm", ".gif"):
        raise ValueError(f"path {path!r}: a video's extension is .mp4, .webm or .gif")
    width, height = _size(size)
    if not path.lower().endswith(".gif") and (width % 2 or height % 2):
        raise ValueError(f"size {size!r}: H.264 and VP9 take an even width and height")
    speed = _number(speed, "speed")
    if not 1e-4 <= speed <= 100:
        raise ValueError(f"speed must be from 0.0001 to 100, not {speed!r}")
    if start not in ("press", "release"):
        raise ValueError(f"start must be 'press' or 'release', not {start!r}")
    if isinstance(end, str):
        if end != "apex":
            raise ValueError(f"end must be 'apex' or a time in s, not {end!r}")
        to = math.nan
    else:
        to = _number(end, "end")
        if not 0 <= to <= 60:
            raise ValueError(f"end must be from 0 to 60 s after the release, not {to!r}")
    return _core.run_video(_length(length), path, _count(fps, "fps", 1, 120), speed, width, height,
                           start == "release", to, params)


_with_signature(run_video, [_arg("length"), _arg("path")], _RUN_PARAMS, _MEASUREMENT,
                [_kwarg("fps", 30), _kwarg("speed", 0.05), _kwarg("size", (1280, 720)), _kwarg("start", "press"),
                 _kwarg("end", "apex")])


def run_trace(length, every=100, **params):
    """The time series of one measurement experiment (the run of run()).

    A row every `every` time steps (>= 1) through the press, the release and
    the flight to the apex, as a numpy structured array with the fields of
    ringjump-cli run --trace:

    phase          "press", "release" or "flight"
    time           s since the start of the press
    since_release  s since the release (negative during the press)
    height         m, rise of the centre of mass
    vel            m/s, vertical velocity of the centre of mass
    est            m, apex estimate for this state
    ke_com         J, kinetic energy of the centre-of-mass motion
    ke_total       J, kinetic energy of all nodes
    stretch        J, stretch energy
    bending        J, bending energy
    gravity        J, gravitational energy relative to the ring as reset

    length and the other parameters as for run(), by keyword. Raises
    ringjump.ArithmeticFault when the run faults.
    """
    return _core.run_trace(_length(length), _count(every, "every", 1), params)


_with_signature(run_trace, [_arg("length"), _arg("every", 100)], _RUN_PARAMS, _MEASUREMENT)


def study(vary=None, jobs=None, client=None, progress=True, *, points=None, sample=None, seed=None, ranges=None,
          **fixed):
    """Every combination of the varied parameters, one measurement experiment each: ringjump-cli study.

    vary      {{name: values}}, the parameters varied, the first slowest and
              the last fastest; values a list, or a text as ringjump-cli
              study --vary takes it (a point decimal): "0.05,0.1,0.2",
              "1.195:0.32:-0.025" (from + i step, the end included when
              reached), "100:5000:log10" (ten values a decade),
              "100:5000:log:8" (eight values evenly spaced in the
              logarithm), "sweep" (the measurement's 36 lengths, the
              running differences of default_lengths(), which a range's
              from + i step misses in the last bits)
    **fixed   name=value, the parameters every run has; the rest have the
              measurement's values, as in ringjump-cli study
    jobs      runs at a time (>= 1); default: cpu_count(). With a client:
              the threads each chunk of runs takes on its worker (default:
              the worker's share of its machine's cores)
    points    instead of vary, runs at given points in their order, as
              ringjump-cli study --points: a points file (CSV, a column per
              parameter), a dict {{name: values}} of equal lengths, or a numpy
              structured array (named as the parameter or as its table column)
    sample    instead of vary, a sampled design as ringjump-cli study
              --sample: "lhs:N" (a Latin hypercube, one point in each of N
              strata of each range; needs seed) or "sobol:N" (Sobol'
              sequence after its origin), over
    ranges    {{name: (low, high)}} or (low, high, "log"), real parameters
    seed      the Latin hypercube's seed (0 to 2**53); the same seed gives the
              same points as ringjump-cli's, on every platform
    client    a dask.distributed.Client: the runs go to its workers in
              chunks of consecutive runs, as tasks (the workers must import
              the same ringjump, e.g. through PYTHONPATH)
    progress  a tqdm progress bar on stderr when stderr is a terminal, or
              in a Jupyter notebook (True), none (False), or a function
              called as progress(rows_done, runs) after each row

    The parameters, with their units, ranges and defaults:

{parameters}

    A value is a number, a text in the syntax above that gives one value, a
    choice's name, or True/False for a toggle ("on"/"off" too).

    Returns a numpy structured array, one row per run in plan order, with
    the columns of ringjump-cli study's table (STUDY_COLUMNS): run (the
    run's index in the plan, int64), the jump-analysis table's columns as
    sweep() gives them (NaN where the table's field is empty), load and
    disforce (bool: the toggles the run started with), and status (str): "ok", "no_liftoff" (still on the floor 1 s
    after the release), "no_apex" (lifted off, found no apex), or
    "fault:overflow", "fault:div0", "fault:invalid" for a run that stopped
    at an arithmetic fault, whose metrics are NaN. The values are those of
    ringjump-cli study's table bit for bit, whatever jobs is and with or
    without a client.

    Raises ValueError or TypeError naming the parameter for a plan that
    cannot run (an unknown name, a value out of its range, a parameter both
    varied and fixed, more than a million runs), before any run. On Ctrl-C
    the KeyboardInterrupt carries the rows finished before it (the first
    runs of the plan, in order) as its attribute `partial`, an array of the
    same fields; with a client, the chunks still running stop within about a
    tenth of a second, leaving their runs under way. With a client whose
    scheduler is lost during the study, raises ConnectionError, with the
    rows finished before it (in plan order) as its attribute `partial`.
    """
    if sample is None and (seed is not None or ranges is not None):
        raise TypeError(f"{'seed' if seed is not None else 'ranges'} belongs to a sampled design (sample=...)")
    if vary is None:
        if points is None and sample is None:
            raise TypeError("study() needs vary, points or sample")
        vary = {}
    if not isinstance(vary, collections.abc.Mapping):
        raise TypeError(f"vary must be a dict of name: values, not {type(vary).__name__}")
    for name, values in vary.items():
        # An axis is in order: a mapping's keys or a set's members are not.
        if isinstance(values, (collections.abc.Mapping, collections.abc.Set)):
            raise TypeError(f"{name}: the values of an axis are a list or a text, not {type(values).__name__}")
    if client is not None:
        try:
            from distributed import Client
        except ImportError:
            Client = None
        if Client is None or not isinstance(client, Client):
            raise TypeError(f"client must be a dask.distributed.Client, not {type(client).__name__}")
    _check_names([*vary, *fixed])
    if points is not None and sample is not None:
        raise TypeError("points or sample, not both")
    design = None
    if sample is not None:
        if not isinstance(sample, str) or sample.partition(":")[0] not in ("lhs", "sobol"):
            raise ValueError(f"sample must be 'lhs:N' or 'sobol:N', not {sample!r}")
        kind, _, count = sample.partition(":")
        if not count.isdigit():
            raise ValueError(f"{sample!r}: the count of points is a whole number from 1")
        design = (kind, int(count), None if seed is None else _count(seed, "seed", 0, 2**53), _ranges(ranges))
    plan = _core.StudyPlan(list(vary.items()), fixed, points=None if points is None else _points(points),
                           design=design)
    return _run_plan(plan, jobs, client, progress, "study")


def _check_names(names):
    unknown = [name for name in names if name not in _core.STUDY_DEFAULTS]
    if unknown:
        raise ValueError(f"{', '.join(map(str, unknown))}: no parameter of a study "
                         f"({', '.join(_core.STUDY_DEFAULTS)})")


def _ranges(ranges):
    """{name: (low, high[, "log"])} as the core's [(name, low, high, log), ...]."""
    if not isinstance(ranges, collections.abc.Mapping) or not ranges:
        raise TypeError("ranges must be a dict {name: (low, high)} or {name: (low, high, 'log')} of one or more "
                        "parameters")
    _check_names(ranges)
    out = []
    for name, spec in ranges.items():
        if isinstance(spec, (str, bytes)) or not isinstance(spec, collections.abc.Sequence) or len(spec) not in (2, 3):
            raise TypeError(f"ranges[{name!r}] must be (low, high) or (low, high, 'log'), not {spec!r}")
        if len(spec) == 3 and spec[2] not in ("log", "linear"):
            raise ValueError(f"ranges[{name!r}]: the scale is 'log' or 'linear', not {spec[2]!r}")
        out.append((name, _number(spec[0], f"ranges[{name!r}]"), _number(spec[1], f"ranges[{name!r}]"),
                    len(spec) == 3 and spec[2] == "log"))
    return out


def _points(points):
    """A points file, a dict of columns or a structured array as the core's (names, rows)."""
    if isinstance(points, (str, _os.PathLike)):
        return _core.read_points(_os.fspath(points))
    columns = _columns(points, "points")
    # A column may be named as the parameter (bend) or as its table column (bend_n_m), as in a points file.
    by_column = {p["column"]: p["name"] for p in PARAMETERS}
    columns = {by_column.get(name, name): values for name, values in columns.items()}
    _check_names(columns)
    lengths = {len(values) for values in columns.values()}
    if len(lengths) > 1:
        raise ValueError(f"points: the columns have different lengths {sorted(lengths)}")

    def value(v):
        # numpy's scalars as Python's, which the core reads
        return v.item() if hasattr(v, "item") else v

    return list(columns), [[value(v) for v in row] for row in zip(*columns.values())]


def _run_plan(plan, jobs, client, progress, what):
    """The plan's runs, locally or on the client's workers, as the study table's rows."""
    if jobs is not None:
        jobs = _count(jobs, "jobs", 1)
    try:
        with _progress(plan.runs, progress, what) as update:
            if client is None:
                jobs = _core.cpu_count() if jobs is None else jobs
                return plan.run(range(plan.runs), min(jobs, plan.runs), update)
            return _study_on(client, plan, jobs, update)
    except KeyboardInterrupt as interrupt:
        # Interrupted before the first row: none.
        if not hasattr(interrupt, "partial"):
            interrupt.partial = plan.run([], 1)
        raise


study.__doc__ = study.__doc__.format(parameters=_parameters_doc([p["name"] for p in PARAMETERS], _MEASUREMENT))


class SensitivityResult:
    """What ringjump.sensitivity found: see help(ringjump.sensitivity).

    outputs      the result columns analysed, in order
    parameters   the parameters of the ranges, in order
    first        {output: {parameter: first-order index}}, NaN where not meaningful
    total        {output: {parameter: total index}}
    first_interval, total_interval
                 {output: {parameter: (low, high)}}, the bootstrap 95 % intervals
    samples      the design's base samples N (it ran N (k + 2) rings)
    left_out     {output: base samples left out for a run that made no jump}
    status       {output: "ok", "unreliable" (more than max_left_out left out),
                 "no_variance" (the output did not vary: no indices) or "too_few_samples"
                 (fewer than two samples with a value in every run: no indices)}
    runs_without_value
                 {output: the runs that gave no value}
    table        numpy structured array of the indices table ringjump-cli sensitivity writes
    runs         the design's runs: the study table's rows (as ringjump.study gives them)
    """

    __slots__ = ("outputs", "parameters", "first", "total", "first_interval", "total_interval", "samples",
                 "left_out", "runs_without_value", "status", "table", "runs")

    def __repr__(self):
        shown = "; ".join(f"{o}: " + ", ".join(f"{p} S1={self.first[o][p]:.3g} ST={self.total[o][p]:.3g}"
                                               for p in self.parameters) for o in self.outputs)
        return f"<ringjump.SensitivityResult of {self.samples} samples: {shown}>"


def sensitivity(ranges, n, of="apex_sim_m", *, jobs=None, client=None, progress=True, bootstrap=1000, seed=1,
                max_left_out=0.05, **fixed):
    """Which parameter a result depends on most: ringjump-cli sensitivity.

    ranges       {name: (low, high)} or (low, high, "log"): the real parameters and their ranges
    n            the base samples N of Saltelli's design, which runs N (k + 2) rings for k
                 ranges (a power of two suits Sobol' sequence)
    of           a result column or a list of them (default "apex_sim_m")
    jobs, client, progress
                 as for ringjump.study: the design's runs are a study, on C++ threads or
                 on a Dask cluster
    bootstrap    resamples of the base samples for the 95 % intervals (0: none)
    seed         the bootstrap's seed
    max_left_out the share of base samples whose runs made no jump (a fault, a fold, no
                 take-off: any status but ok) beyond which the indices are unreliable
    **fixed      name=value, the parameters every run has (the rest the measurement's)

    First-order indices by Saltelli's (2010) estimator with f(B) about the mean, total
    indices by Jansen's; a base sample with a run that made no jump is left out whole.
    Returns a SensitivityResult with the numbers of ringjump-cli sensitivity of the same
    ranges, n and values, bit for bit.
    """
    import numpy as np

    outputs = [of] if isinstance(of, str) else list(of)
    wanted = [r["column"] for r in RESULTS if not r["flag"]]
    for output in outputs:
        if output not in wanted:
            raise ValueError(f"of: {output!r} is not a result column ({', '.join(wanted)})")
    if len(set(outputs)) != len(outputs):
        raise ValueError("of names a result column twice")
    share = _number(max_left_out, "max_left_out")
    if not 0 <= share <= 1:
        raise ValueError("max_left_out is a share from 0 to 1")
    _check_names(fixed)
    design_ranges = _ranges(ranges)
    plan = _core.StudyPlan([], fixed, design=("saltelli", _count(n, "n", 1), None, design_ranges))
    runs = _run_plan(plan, jobs, client, progress, "sensitivity")
    result = SensitivityResult()
    result.outputs = tuple(outputs)
    result.parameters = tuple(r[0] for r in design_ranges)
    result.runs = runs
    result.first, result.total, result.first_interval, result.total_interval = {}, {}, {}, {}
    result.left_out, result.runs_without_value, result.status = {}, {}, {}
    rows = []
    ok = runs["status"] == "ok"
    for output in outputs:
        values = np.where(ok, runs[output], np.nan).tolist()
        s = _core.saltelli_indices(values, len(design_ranges), _count(bootstrap, "bootstrap", 0, 100000),
                                   _count(seed, "seed", 0, 2**53), share)
        result.samples = s["samples"]
        result.left_out[output] = s["left_out"]
        result.runs_without_value[output] = s["runs_without_value"]
        result.status[output] = s["status"]
        names = result.parameters
        result.first[output] = {p: x[0] for p, x in zip(names, s["indices"])}
        result.total[output] = {p: x[3] for p, x in zip(names, s["indices"])}
        result.first_interval[output] = {p: (x[1], x[2]) for p, x in zip(names, s["indices"])}
        result.total_interval[output] = {p: (x[4], x[5]) for p, x in zip(names, s["indices"])}
        rows += [(output, p, *x, s["samples"], s["left_out"], s["runs_without_value"], s["status"])
                 for p, x in zip(names, s["indices"])]
    result.table = np.array(rows, dtype=[("output", "U32"), ("parameter", "U32"), ("first_order", "f8"),
                                         ("first_order_lo", "f8"), ("first_order_hi", "f8"), ("total_order", "f8"),
                                         ("total_order_lo", "f8"), ("total_order_hi", "f8"), ("samples", "i8"),
                                         ("samples_left_out", "i8"), ("runs_without_value", "i8"),
                                         ("status", "U16")])
    return result


class FitResult:
    """What ringjump.fit found: see help(ringjump.fit).

    names          the free parameters, in the order given
    best           {name: value} at the best point
    std_error      {name: standard error}, NaN where not known
    interval_95    {name: (low, high)}, best -+ interval_factor * std_error
    covariance     numpy array (k, k) of the free parameters, in their units
    correlation    numpy array (k, k)
    chi2, dof, reduced_chi2
    p_value        with sigma: the chance of a chi2 this large if the model were right (NaN
                   without); below 0.001 the model misses the data by more than their sigma
                   and the intervals hold only as far as the model is right
    status         "converged", "at bound", "not identifiable", "interrupted" or "failed"
    why            what a failed, non-identifiable or bounded fit ran into ("" otherwise)
    iterations, model_runs
    table          numpy structured array: per measured row its line, the varied and the
                   free parameters, the measurement, its sigma, the model, the residual,
                   the normalised residual and the run's status, as ringjump-cli fit's table
    failed         the runs the search met that gave no value: [{row, free, status}, ...]
    result         the result column fitted
    record         the record ringjump-cli fit writes beside its table (JSON text)
    """

    __slots__ = ("names", "best", "std_error", "interval_95", "covariance", "correlation", "interval_factor",
                 "sigma_given", "chi2", "dof", "reduced_chi2", "p_value", "status", "why", "iterations", "model_runs", "table",
                 "failed", "result", "start", "record")

    def __init__(self, d):
        import numpy as np

        self.names = tuple(d["names"])
        self.start = dict(zip(self.names, d["start"]))
        self.best = dict(zip(self.names, d["best"]))
        self.std_error = dict(zip(self.names, d["std_error"]))
        self.interval_factor = d["interval_factor"]
        self.interval_95 = {n: (b - self.interval_factor * e, b + self.interval_factor * e)
                            for n, b, e in zip(self.names, d["best"], d["std_error"])}
        self.covariance = np.array(d["covariance"], dtype=float)
        self.correlation = np.array(d["correlation"], dtype=float)
        self.sigma_given = d["sigma_given"]
        for key in ("chi2", "dof", "reduced_chi2", "p_value", "status", "why", "iterations", "model_runs", "failed", "result",
                    "record"):
            setattr(self, key, d[key])
        columns, rows = d["columns"], d["rows"]
        kinds = [object if isinstance(rows[0][i], str) else type(rows[0][i]) for i in range(len(columns))] \
            if rows else [float] * len(columns)
        dtype = [(name, "U32" if kind is object else ("i8" if kind is int else "f8"))
                 for name, kind in zip(columns, kinds)]
        self.table = np.array([tuple(row) for row in rows], dtype=dtype)

    def __repr__(self):
        shown = ", ".join(f"{n}={self.best[n]:.6g}+-{self.std_error[n]:.3g}" for n in self.names)
        return f"<ringjump.FitResult {self.status}: {shown}, chi2={self.chi2:.4g} ({self.dof} dof)>"


def _columns(data, what):
    """A numpy structured array or a mapping as a dict of columns; TypeError naming `what` otherwise."""
    names = getattr(getattr(data, "dtype", None), "names", None)
    if names:
        return {name: data[name] for name in names}
    if isinstance(data, collections.abc.Mapping):
        return dict(data)
    raise TypeError(f"{what} must be a file, a dict of columns or a numpy structured array, not "
                    f"{type(data).__name__}")


def _measured_text(data):
    """The measured rows as the text of a CSV file, and a name for them in messages."""
    if isinstance(data, (str, _os.PathLike)):
        with open(data, "rb") as f:
            return f.read(), _os.fspath(data)
    columns = _columns(data, "data")
    lengths = {len(values) for values in columns.values()}
    if len(lengths) > 1:
        raise ValueError(f"data: the columns have different lengths {sorted(lengths)}")

    def cell(value):
        if isinstance(value, str):
            return value
        if isinstance(value, (bool,)) or type(value).__name__ == "bool_":
            return "on" if value else "off"
        if isinstance(value, numbers.Integral):
            return str(int(value))
        if isinstance(value, numbers.Real):
            return repr(float(value))  # the shortest text that reads back to the same double
        raise TypeError(f"data: {value!r} is neither a number nor a name")

    for name in columns:
        if not isinstance(name, str) or any(c in name for c in ",\"\r\n"):
            raise ValueError(f"data: {name!r} is not a column name")
    lines = [",".join(columns)]
    for row in zip(*columns.values()):
        lines.append(",".join(cell(value) for value in row))
    return ("\n".join(lines) + "\n").encode(), "data"


def fit(data, *, measured, free, sigma=None, result=None, start=None, jobs=None, progress=True, max_iterations=100,
        **fixed):
    """The free parameters that bring a result of the model's runs closest to measured jumps: ringjump-cli fit.

    data      the measurements: a CSV file (as ringjump-cli fit reads it: comma,
              semicolon or tab, a point or a comma, comments), a dict of columns
              or a numpy structured array; a column per parameter the rows vary
              (named as the parameter, "length", or its table column, "length_m"),
              the measured column and, if given, its sigma column
    measured  the measured column's name
    free      {name: (low, high)}: the free parameters and their bounds, in their units
    sigma     the column of each row's uncertainty; None: the data give none, and the
              standard errors are scaled by the scatter about the fit
    result    the result column compared (default: the measured column's name), as
              "apex_sim_m" or "liftoff_vel_m_s"
    start     {name: value}: where free parameters start (default: the measurement's
              value, or the middle of the bounds when that is outside them)
    jobs      runs at a time (>= 1); default: cpu_count()
    progress  a line per iteration on stderr when stderr is a terminal (True), none
              (False), or a function called as progress(iteration, chi2, runs)
    max_iterations  the most iterations of the search
    **fixed   name=value, the parameters every run has (the rest the measurement's)

    Returns a FitResult (see help(ringjump.FitResult)), the same numbers as ringjump-cli
    fit of the same rows bit for bit, whatever jobs is. Bounded least squares by Ceres
    Solver of (model - measured) / sigma, the Jacobian by forward differences, every run
    of one evaluation at once on C++ threads. Raises ValueError for a problem that cannot
    be fitted (a missing column, a non-number, sigma <= 0, fewer rows than free
    parameters, reversed bounds, a start outside its bounds, a free parameter that is
    also a column) before any run. On Ctrl-C the KeyboardInterrupt carries the best point
    so far as its attribute `partial`, a FitResult of status "interrupted".
    """
    if not isinstance(free, collections.abc.Mapping) or not free:
        raise TypeError("free must be a dict {name: (low, high)} of one or more parameters")
    bounds = []
    for name, pair in free.items():
        try:
            low, high = pair
        except (TypeError, ValueError):
            raise TypeError(f"free[{name!r}] must be a pair (low, high), not {pair!r}") from None
        bounds.append((name, _number(low, f"free[{name!r}]"), _number(high, f"free[{name!r}]")))
    starts = {}
    for name, value in (start or {}).items():
        starts[name] = _number(value, f"start[{name!r}]")
    jobs = _core.cpu_count() if jobs is None else _count(jobs, "jobs", 1)
    if callable(progress):
        report = progress
    elif progress is True and getattr(sys.stderr, "isatty", lambda: False)():
        def report(iteration, chi2, runs):
            print(f"fit: iteration {iteration}, chi^2 {chi2:.6g}, {runs} runs", file=sys.stderr)
    elif isinstance(progress, bool):
        report = None
    else:
        raise TypeError(f"progress must be True, False or a function, not {type(progress).__name__}")
    text, name = _measured_text(data)
    try:
        return FitResult(_core.fit(text, name, measured, sigma or "", result or "", bounds, starts, fixed, jobs,
                                   report, _count(max_iterations, "max_iterations", 1, 100000), "ringjump.fit"))
    except KeyboardInterrupt as interrupt:
        if hasattr(interrupt, "partial") and isinstance(interrupt.partial, dict):
            interrupt.partial = FitResult(interrupt.partial)
        raise


def _in_notebook():
    """Whether this runs in a Jupyter kernel, whose stderr is no terminal but shows a progress bar."""
    ipython = sys.modules.get("IPython")
    shell = getattr(ipython, "get_ipython", lambda: None)()
    return shell is not None and "IPKernelApp" in getattr(shell, "config", {})


@contextlib.contextmanager
def _progress(total, wanted, what):
    """What to call with the number of rows each time some finish (0 at a slice without one), or None.

    wanted: True for a tqdm bar of `total` runs on stderr when stderr is a
    terminal, or in a notebook; False for none; or a function called as
    wanted(rows_done, total) after each row.
    """
    if callable(wanted):
        done = [0]

        def update(rows):
            if rows:
                done[0] += rows
                wanted(done[0], total)

        yield update
        return
    if wanted is None:
        wanted = False
    if not isinstance(wanted, bool):
        raise TypeError(f"progress must be True, False or a function, not {type(wanted).__name__}")
    isatty = getattr(sys.stderr, "isatty", None)
    if not (wanted and ((isatty and isatty()) or _in_notebook())):
        yield None
        return
    try:
        # tqdm.auto draws a notebook's widget in Jupyter (with ipywidgets) and
        # the terminal's bar elsewhere; older tqdm has only the terminal's.
        from tqdm.auto import tqdm
    except ImportError:
        try:
            from tqdm import tqdm
        except ImportError:
            yield None
            return
    with tqdm(total=total, unit="run", desc=what, file=sys.stderr) as bar:
        yield bar.update


# Chunks per worker thread: enough that a thread that drew short runs takes
# more, few enough that each chunk's scheduling costs little against its runs.
_CHUNKS_PER_THREAD = 4


def _chunks(weights, count):
    """Up to `count` ranges of consecutive indices of about equal total weight, each non-empty, in order."""
    import numpy as np

    cumulative = np.cumsum(weights)
    ends = np.searchsorted(cumulative, cumulative[-1] * np.arange(1, count) / count) + 1
    edges = [0, *sorted({int(end) for end in ends if 0 < end < len(weights)}), len(weights)]
    return [range(start, end) for start, end in zip(edges, edges[1:])]


def _host_cores():
    """The number of processors a process may use on this machine (a Dask worker's, through Client.run)."""
    return _core.cpu_count()


class _Stopped(Exception):
    """The client has given up on the study: a chunk ends with the rows it has."""


def _study_chunk(plan, indices, jobs, shares, stop, version):
    """A Dask task: the plan's runs `indices` on this worker, as the study table's rows.

    jobs threads, or this worker's share of its machine's cores; ends early
    with the rows so far when the event `stop` is set (asked every tenth of a
    second).
    """
    from distributed import Event, get_client, get_worker

    if version != (__version__, __revision__):
        raise RuntimeError(f"this Dask worker runs ringjump {__version__} ({__revision__}), the client "
                           f"{version[0]} ({version[1]}): its rows would not be the client's")
    if jobs is None:
        jobs = shares.get(get_worker().address, 1)
    event = Event(stop, client=get_client())
    # (Asking the scheduler takes a round trip: at most every tenth of a second.)
    asked = [_time.monotonic()]

    def check(_rows):
        now = _time.monotonic()
        if now - asked[0] < 0.1:
            return
        asked[0] = now
        if event.is_set():
            raise _Stopped

    try:
        return plan.run(indices, min(jobs, len(indices)), check)
    except _Stopped as stopped:
        return stopped.partial


def _study_on(client, plan, jobs, update):
    """The plan's runs on the client's workers, in chunks of consecutive runs: the rows in plan order."""
    import numpy as np
    from distributed import Event, as_completed

    workers = client.scheduler_info()["workers"]
    shares = {}
    if jobs is None and workers:
        # Each worker thread takes its part of its machine's cores, so that
        # workers sharing a machine do not run more threads than it has.
        cores = client.run(_host_cores)
        threads = collections.Counter()
        for info in workers.values():
            threads[info["host"]] += info["nthreads"]
        shares = {address: max(1, cores.get(address, 1) // threads[info["host"]])
                  for address, info in workers.items()}
    slots = sum(info["nthreads"] for info in workers.values()) or 1
    per_chunk = jobs or max(shares.values(), default=1)
    # A run costs about its nodes times its steps per simulated second.
    chunks = _chunks(plan.column("nodes") / plan.column("dt"),
                     max(1, min(plan.runs // per_chunk, _CHUNKS_PER_THREAD * slots)))
    stop = f"ringjump-study-{uuid.uuid4().hex}"
    futures = [client.submit(_study_chunk, plan, chunk, jobs, shares, stop, (__version__, __revision__),
                             key=f"{stop}-{number}", pure=False)
               for number, chunk in enumerate(chunks)]
    number_of = {future.key: number for number, future in enumerate(futures)}
    rows = {}
    try:
        for future in as_completed(futures):
            number = number_of[future.key]
            rows[number] = future.result()
            if update is not None:
                update(len(rows[number]))
    except BaseException as error:
        # A client that has lost its scheduler cancels every future itself
        # and can neither fetch nor cancel any more: asking would only hide
        # the loss behind a time-out of its own.
        lost = client.status != "running"
        if isinstance(error, KeyboardInterrupt) and not lost:
            # Chunks that finished while the loop above had not yet taken
            # them are finished rows too.
            for number, future in enumerate(futures):
                if number not in rows and future.status == "finished":
                    try:
                        rows[number] = future.result(timeout=10)
                    except Exception:  # noqa: BLE001 - a chunk that cannot be fetched is not kept
                        pass
        if not lost:
            # The chunks not started are dropped; those running stop at their next check.
            client.cancel(futures)
            Event(stop, client=client).set()
        done = list(itertools.takewhile(lambda n: n in rows, range(len(chunks))))
        partial = np.concatenate([rows[n] for n in done]) if done else plan.run([], 1)
        if lost:
            loss = ConnectionError(f"the Dask scheduler was lost (the client is {client.status}) after "
                                   f"{len(partial)} of {plan.runs} runs in plan order; they are on .partial")
            loss.partial = partial
            raise loss from error
        if isinstance(error, KeyboardInterrupt):
            error.partial = partial
        raise
    return np.concatenate([rows[number] for number in range(len(chunks))])
