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
default_lengths the ring lengths of the measurement sweep
TABLE_COLUMNS   the jump-analysis table's column names, as ringjump-cli writes them

Long calls release the GIL and answer Ctrl-C (KeyboardInterrupt) within a
tenth of a second, leaving nothing running. An arithmetic fault of the model
raises ringjump.ArithmeticError; bad arguments raise ValueError or TypeError
naming the argument.
"""

import math
import numbers
import operator

from . import _core
from ._core import TABLE_COLUMNS, ArithmeticError, default_lengths

# The named parameter sets, defined once in the core: the window's, which a
# Ring starts from, and the measurement's, which runs and sweeps start from.
_WINDOW = _core.WINDOW_PARAMETERS
_MEASUREMENT = _core.MEASUREMENT_PARAMETERS

__version__ = _core.__version__
__revision__ = _core.__revision__  # the git commit the module was built from ("-dirty": with changes)
__all__ = ["ArithmeticError", "Ring", "TABLE_COLUMNS", "default_lengths", "run", "run_trace", "sweep"]


def _number(value, name):
    """value as a finite float; TypeError or ValueError naming `name`."""
    if not isinstance(value, numbers.Real):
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


def _count(value, name, least):
    """value as an int of at least `least`; TypeError or ValueError naming `name`."""
    try:
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    if value < least:
        raise ValueError(f"{name} must be at least {least}, not {value}")
    return value


def _resolution(nodes, dt):
    """nodes and dt (s) checked against the resolutions a ring may have."""
    nodes = _count(nodes, "nodes", _core.MIN_NODES)
    if nodes > _core.MAX_NODES or nodes % 2:
        raise ValueError(f"nodes must be an even number from {_core.MIN_NODES} to {_core.MAX_NODES}, not {nodes}")
    dt = _number(dt, "dt")
    if not _core.MIN_DT <= dt <= _core.MAX_DT:
        raise ValueError(f"dt must be from {_core.MIN_DT:g} to {_core.MAX_DT:g} s, not {dt:g}")
    return nodes, dt


def _mode(value):
    """The press as the core's mode number: "load" or 0 for the load, "disforce" or any other number for the DisForce."""
    if isinstance(value, str):
        if value not in ("load", "disforce"):
            raise ValueError(f"mode must be 'load', 'disforce' or a number, not {value!r}")
        return 0.0 if value == "load" else 1.0
    return _number(value, "mode")


def _run_params(bend, dissip, weight, mode, nodes, dt):
    """The arguments of a measurement run besides the length, checked, as keywords of the core."""
    nodes, dt = _resolution(nodes, dt)
    return dict(bend=_number(bend, "bend"), dissip=_number(dissip, "dissip"), weight=_number(weight, "weight"),
                mode=_mode(mode), nodes=nodes, dt=dt)


class Ring(_core.Ring):
    """One ring, standing upright and at rest on the floor, to step and observe.

    Ring(length={length!r}, weight={weight!r}, bend={bend!r}, dissip={dissip!r}, nodes={nodes!r}, dt={dt!r})

    length  ring length (circumference) in m, > 0
    weight  mass in kg of the load that toggle_load hangs on the top node
    bend    bending coefficient in N m
    dissip  dissipation (stretch and bending damping) coefficient in Pa s
    nodes   nodes of the whole ring: even, from 12 to 400
    dt      time step in s, from 5e-8 to 5e-6

    The defaults are the window's. A Ring is used by one thread at a time:
    while a call steps it (without the GIL), another thread's call raises
    RuntimeError.
    """

    def __init__(self, length=_WINDOW["length"], weight=_WINDOW["weight"], bend=_WINDOW["bend"],
                 dissip=_WINDOW["dissip"], nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT):
        """A ring of these parameters, reset: see the class."""
        nodes, dt = _resolution(nodes, dt)
        super().__init__(_length(length), _number(weight, "weight"), _number(bend, "bend"),
                         _number(dissip, "dissip"), nodes, dt)

    def __repr__(self):
        return (f"ringjump.Ring(length={self.length!r}, weight={self.weight!r}, bend={self.bend!r}, "
                f"dissip={self.dissip!r}, nodes={self.nodes!r}, dt={self.dt!r})")

    def step(self, n=1):
        """Advance the ring by n time steps (n * dt seconds of simulated time), n >= 0.

        Raises ringjump.ArithmeticError on a fault, leaving the ring as the
        faulting step found it (sim_time is its start). A KeyboardInterrupt
        leaves the ring after the steps done so far.
        """
        super().step(_count(n, "n", 0))

    def trace(self, steps, every):
        """Step the ring `steps` times and observe it after every `every`-th step.

        Returns a numpy structured array with one row per observation and the
        fields time (s, sim_time), height (m), vel (m/s, center_vel) and est
        (m, apex_estimate): the rows `ringjump-cli trace --steps STEPS --every
        EVERY` prints for a ring in this state, bit for bit. steps >= 0,
        every >= 1. Raises ringjump.ArithmeticError on a fault (the rows so
        far are lost; the ring stays as the fault left it); a
        KeyboardInterrupt leaves the ring after the steps done so far.
        """
        return super().trace(_count(steps, "steps", 0), _count(every, "every", 1))


# The signature in the docstring shows the defaults as the core defines them.
Ring.__doc__ = Ring.__doc__.format(**_WINDOW, nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT)


def run(length, bend=_MEASUREMENT["bend"], dissip=_MEASUREMENT["dissip"], weight=_MEASUREMENT["weight"],
        mode=_MEASUREMENT["mode"], nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT):
    """One measurement experiment on a fresh ring, exactly as ringjump-cli run does it.

    The ring (length in m, bend in N m, dissip in Pa s) is pressed for 1.5 s
    of simulated time, by the load of `weight` kg when mode is "load" (or 0)
    and by the DisForce when it is "disforce" (or any other number), under
    the settling damping; released; run until it
    lifts off (at most 1 s), and followed in flight to its apex. nodes and dt
    set the resolution.

    Returns a dict with every column of the jump-analysis table, keyed as
    TABLE_COLUMNS: the parameters as used (length_m, bend_n_m, dissip_pa_s,
    weight_kg, mode, nodes, dt_s) and the metrics (load_attached_kg,
    pressed_height_m, min_height_m, liftoff_time_s, liftoff_vel_m_s,
    apex_estimate_m, apex_sim_m, apex_time_s, ke_com_liftoff_j,
    ke_total_liftoff_j, stored_energy_j, efficiency). Times after the press
    count from the release. A quantity that does not exist (no lift-off, no
    apex) is NaN. nodes is an int, every other value a float.

    Raises ringjump.ArithmeticError when the run faults.
    """
    params = _run_params(bend, dissip, weight, mode, nodes, dt)
    return _core.run(_length(length), **params)


def sweep(lengths=None, jobs=None, *, bend=_MEASUREMENT["bend"], dissip=_MEASUREMENT["dissip"],
          weight=_MEASUREMENT["weight"], mode=_MEASUREMENT["mode"], nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT):
    """Measurement experiments for many ring lengths, run in parallel on C++ threads.

    lengths  ring lengths in m (each > 0); default: default_lengths(), the 36
             lengths of the measurement sweep
    jobs     runs at a time (>= 1); default: every core of the machine
    bend, dissip, weight, mode, nodes, dt: as for run()

    Returns a numpy structured array of the jump-analysis table, one row per
    length in the given order, fields TABLE_COLUMNS (nodes int64, the rest
    float64, NaN where a quantity does not exist). Each row equals
    run(length, ...) bit for bit, whatever jobs is.

    Raises ringjump.ArithmeticError naming the run when one faults; the
    other runs are then abandoned.
    """
    params = _run_params(bend, dissip, weight, mode, nodes, dt)
    if lengths is None:
        lengths = default_lengths()
    try:
        lengths = list(lengths)
    except TypeError:
        raise TypeError(f"lengths must be an iterable of numbers, not {type(lengths).__name__}") from None
    lengths = [_length(length, "lengths") for length in lengths]
    jobs = _core.cpu_count() if jobs is None else _count(jobs, "jobs", 1)
    return _core.sweep(lengths, min(jobs, max(1, len(lengths))), **params)


def run_trace(length, every=100, *, bend=_MEASUREMENT["bend"], dissip=_MEASUREMENT["dissip"],
              weight=_MEASUREMENT["weight"], mode=_MEASUREMENT["mode"], nodes=_core.DEFAULT_NODES, dt=_core.DEFAULT_DT):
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

    length and the other parameters as for run(). Raises
    ringjump.ArithmeticError when the run faults.
    """
    params = _run_params(bend, dissip, weight, mode, nodes, dt)
    return _core.run_trace(_length(length), _count(every, "every", 1), **params)
