# Type stubs of the package ringjump: every public name, for mypy and IDEs.
# The docstrings (help(ringjump)) give the units and ranges.
import builtins
import os
from collections.abc import Callable, Iterable, Mapping, Sequence
from typing import Any, Literal, Union

import numpy as np
import numpy.typing as npt

from . import _core

__version__: str
__revision__: str
__all__: list[str]

TABLE_COLUMNS: tuple[str, ...]
PARAMETERS: tuple[dict[str, Any], ...]
RESULTS: tuple[dict[str, Any], ...]
STUDY_COLUMNS: tuple[str, ...]
STUDY_STATUSES: tuple[str, ...]

_Real = Union[float, int, np.floating[Any], np.integer[Any]]
_Count = Union[int, np.integer[Any]]
_Mode = Union[Literal["load", "disforce"], _Real]
_StudyValue = Union[_Real, str, bool, np.bool_]
# A bar on a terminal (True), none (False), or a function called as f(rows_done, runs).
_Progress = Union[bool, Callable[[int, int], object]]

class ArithmeticFault(builtins.ArithmeticError):
    """An arithmetic fault of the model (see help(ringjump.ArithmeticFault))."""

    fault: str
    sim_time: float

# The earlier name of ArithmeticFault (not in __all__).
ArithmeticError = ArithmeticFault

class RunawayWarning(RuntimeWarning):
    """A Ring that does what no elastic ring can (see help(ringjump.RunawayWarning))."""

class Ring(_core.Ring):
    def __init__(
        self,
        length: _Real = 0.255,
        *,
        bend: _Real = 0.00165,
        dissip: _Real = 3900.0,
        weight: _Real = 0.12,
        nodes: _Count = 40,
        dt: _Real = 1e-06,
        bend_law: Literal["notch", "ramp"] = "notch",
        ramp_width: _Real = 1.0,
        stretch_modulus: _Real = 1718800.0,
        disforce_depth: _Real = 0.3333,
        disforce_scale: _Real = 5.0,
    ) -> None: ...
    def step(self, n: _Count = ...) -> None: ...
    def trace(self, steps: _Count, every: _Count) -> npt.NDArray[np.void]: ...
    def render(self, size: tuple[_Count, _Count] = ...) -> npt.NDArray[np.uint8]: ...
    def _repr_png_(self) -> bytes | None: ...
    @property
    def bend_law(self) -> Literal["notch", "ramp"]: ...
    @property
    def ramp_width(self) -> float: ...
    @property
    def stretch_modulus(self) -> float: ...
    @property
    def disforce_depth(self) -> float: ...
    @property
    def disforce_scale(self) -> float: ...

def cpu_count() -> int: ...
def default_lengths() -> npt.NDArray[np.float64]: ...
def run(
    length: _Real,
    *,
    bend: _Real = 0.14,
    dissip: _Real = 500.0,
    weight: _Real = 500.0,
    mode: _Mode = 1.0,
    nodes: _Count = 40,
    dt: _Real = 1e-06,
    load: bool = False,
    disforce: bool = False,
    bend_law: Literal["notch", "ramp"] = "notch",
    ramp_width: _Real = 1.0,
    stretch_modulus: _Real = 1718800.0,
    press_time: _Real = 1.5,
    press_end: Literal["time", "rest"] = "time",
    disforce_depth: _Real = 0.3333,
    disforce_scale: _Real = 5.0,
) -> dict[str, float | int | str]: ...
def sweep(
    lengths: Iterable[_Real] | None = ...,
    jobs: _Count | None = ...,
    *,
    progress: _Progress = ...,
    bend: _Real = 0.14,
    dissip: _Real = 500.0,
    weight: _Real = 500.0,
    mode: _Mode = 1.0,
    nodes: _Count = 40,
    dt: _Real = 1e-06,
    load: bool = False,
    disforce: bool = False,
    bend_law: Literal["notch", "ramp"] = "notch",
    ramp_width: _Real = 1.0,
    stretch_modulus: _Real = 1718800.0,
    press_time: _Real = 1.5,
    press_end: Literal["time", "rest"] = "time",
    disforce_depth: _Real = 0.3333,
    disforce_scale: _Real = 5.0,
) -> npt.NDArray[np.void]: ...
def run_video(
    length: _Real,
    path: str | os.PathLike[str],
    *,
    fps: _Count = ...,
    speed: _Real = ...,
    size: tuple[_Count, _Count] = ...,
    start: Literal["press", "release"] = ...,
    end: Literal["apex"] | _Real = ...,
    bend: _Real = 0.14,
    dissip: _Real = 500.0,
    weight: _Real = 500.0,
    mode: _Mode = 1.0,
    nodes: _Count = 40,
    dt: _Real = 1e-06,
    load: bool = False,
    disforce: bool = False,
    bend_law: Literal["notch", "ramp"] = "notch",
    ramp_width: _Real = 1.0,
    stretch_modulus: _Real = 1718800.0,
    press_time: _Real = 1.5,
    press_end: Literal["time", "rest"] = "time",
    disforce_depth: _Real = 0.3333,
    disforce_scale: _Real = 5.0,
) -> int: ...
def run_trace(
    length: _Real,
    every: _Count = ...,
    *,
    bend: _Real = 0.14,
    dissip: _Real = 500.0,
    weight: _Real = 500.0,
    mode: _Mode = 1.0,
    nodes: _Count = 40,
    dt: _Real = 1e-06,
    load: bool = False,
    disforce: bool = False,
    bend_law: Literal["notch", "ramp"] = "notch",
    ramp_width: _Real = 1.0,
    stretch_modulus: _Real = 1718800.0,
    press_time: _Real = 1.5,
    press_end: Literal["time", "rest"] = "time",
    disforce_depth: _Real = 0.3333,
    disforce_scale: _Real = 5.0,
) -> npt.NDArray[np.void]: ...
# A design's range: (low, high) or (low, high, "log").
_Range = Union[tuple[_Real, _Real], tuple[_Real, _Real, Literal["log", "linear"]]]
# Given points: a points file, a dict of columns or a numpy structured array.
_Points = Union[str, os.PathLike[str], Mapping[str, Iterable[_StudyValue]], npt.NDArray[np.void]]

def study(
    vary: Mapping[str, str | Iterable[_StudyValue]] | None = ...,
    jobs: _Count | None = ...,
    client: Any = ...,
    progress: _Progress = ...,
    *,
    points: _Points | None = ...,
    sample: str | None = ...,
    seed: _Count | None = ...,
    ranges: Mapping[str, _Range] | None = ...,
    **fixed: _StudyValue,
) -> npt.NDArray[np.void]: ...

class SensitivityResult:
    outputs: tuple[str, ...]
    parameters: tuple[str, ...]
    first: dict[str, dict[str, float]]
    total: dict[str, dict[str, float]]
    first_interval: dict[str, dict[str, tuple[float, float]]]
    total_interval: dict[str, dict[str, tuple[float, float]]]
    samples: int
    left_out: dict[str, int]
    runs_without_value: dict[str, int]
    status: dict[str, Literal["ok", "unreliable", "no_variance", "too_few_samples"]]
    table: npt.NDArray[np.void]
    runs: npt.NDArray[np.void]

def sensitivity(
    ranges: Mapping[str, _Range],
    n: _Count,
    of: str | Sequence[str] = ...,
    *,
    jobs: _Count | None = ...,
    client: Any = ...,
    progress: _Progress = ...,
    bootstrap: _Count = ...,
    seed: _Count = ...,
    max_left_out: _Real = ...,
    **fixed: _StudyValue,
) -> SensitivityResult: ...

class FitResult:
    names: tuple[str, ...]
    start: dict[str, float]
    best: dict[str, float]
    std_error: dict[str, float]
    interval_95: dict[str, tuple[float, float]]
    interval_factor: float
    covariance: npt.NDArray[np.float64]
    correlation: npt.NDArray[np.float64]
    sigma_given: bool
    chi2: float
    dof: int
    reduced_chi2: float
    p_value: float
    status: Literal["converged", "at bound", "not identifiable", "interrupted", "failed"]
    why: str
    iterations: int
    model_runs: int
    table: npt.NDArray[np.void]
    failed: list[dict[str, Any]]
    result: str
    record: str
    def __init__(self, d: Mapping[str, Any]) -> None: ...

# The measurements: a CSV file, a dict of columns or a numpy structured array.
_Measured = Union[str, os.PathLike[str], Mapping[str, Iterable[Any]], npt.NDArray[np.void]]

def fit(
    data: _Measured,
    *,
    measured: str,
    free: Mapping[str, tuple[_Real, _Real]],
    sigma: str | None = ...,
    result: str | None = ...,
    start: Mapping[str, _Real] | None = ...,
    jobs: _Count | None = ...,
    progress: Union[bool, Callable[[int, float, int], object]] = ...,
    max_iterations: _Count = ...,
    **fixed: _StudyValue,
) -> FitResult: ...
