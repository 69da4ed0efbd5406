"""ringjump.fit: the same numbers as ringjump-cli fit, and problems refused as ValueError before any run."""

import json
import os
import pathlib
import subprocess

import pytest

from support import cli_path

np = pytest.importorskip("numpy")

ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# Rings that run in a tenth of a second and jump smoothly in their constants.
QUICK = dict(mode="load", weight=1.0, nodes=20, dt=4e-6, press_time=0.3)
ROWS = {"length": [0.30, 0.34, 0.36], "apex": [0.41, 0.58, 0.70], "s": [0.005, 0.006, 0.005]}


def write_measured(path):
    path.write_text("length,apex,s\n" + "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in zip(*ROWS.values())))


def test_python_gives_the_numbers_and_table_of_the_program(tmp_path):
    write_measured(tmp_path / "m.csv")
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_NUMERIC")}
    env["LC_ALL"] = "C"
    sets = [arg for name, value in QUICK.items() for arg in ("--set", f"{name}={value}")]
    done = subprocess.run([cli_path(), "fit", "m.csv", "--measured", "apex:s", "--as", "apex_sim_m",
                           "--free", "bend=0.05:0.3", "--free", "dissip=100:2000", "--quiet", "--table", "out.csv",
                           *sets], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    record = json.loads((tmp_path / "out.json").read_text())["fit"]

    # The file, its rows as a dict, and as a structured array: one fit, bit for bit.
    array = np.array(list(zip(*ROWS.values())), dtype=[("length", "f8"), ("apex", "f8"), ("s", "f8")])
    for data in (tmp_path / "m.csv", ROWS, array):
        fit = ringjump.fit(data, measured="apex", sigma="s", result="apex_sim_m",
                           free={"bend": (0.05, 0.3), "dissip": (100, 2000)}, jobs=2, progress=False, **QUICK)
        assert fit.status == record["status"]
        assert [fit.best[n] for n in fit.names] == [p["best"] for p in record["free"]]
        assert [fit.std_error[n] for n in fit.names] == [p["std_error"] for p in record["free"]]
        assert fit.chi2 == record["chi2"] and fit.dof == 1 and fit.iterations == record["iterations"]
        header, *lines = (tmp_path / "out.csv").read_text().splitlines()
        model = header.split(",").index("apex_sim_m_model")
        assert list(fit.table["apex_sim_m_model"]) == [float(line.split(",")[model]) for line in lines]
        assert list(fit.table["line"]) == [2, 3, 4]
        low, high = fit.interval_95["bend"]
        assert low < fit.best["bend"] < high
        assert fit.correlation.shape == (2, 2) and fit.correlation[0, 1] == fit.correlation[1, 0]


# A call, with the rows above, and what its ValueError says.
REFUSED = [
    (dict(measured="height"), "no column 'height'"),
    (dict(measured="apex", sigma=None), "'s' is neither a parameter"),
    (dict(measured="apex", sigma="sig"), "no column 'sig'"),
    (dict(measured="apex", free={"bend": (0.3, 0.05)}), "bend: the bounds"),
    (dict(measured="apex", start={"bend": 0.5}), "bend: the start 0.5"),
    (dict(measured="apex", free={"bend_law": (0, 1)}), "bend_law"),
    (dict(measured="apex", free={"length": (0.1, 0.5)}), "length is a column of the measurements"),
    (dict(measured="apex", free={"bend": (0.05, 0.3), "dissip": (1, 9), "ramp_width": (0.1, 2),
                                 "stretch_modulus": (1e5, 1e7)}), "3 measured rows cannot pin down 4"),
    (dict(measured="apex", result="liftoff_time_s"), "no slope"),
    (dict(measured="apex", result="nothing"), "'nothing' is no result column"),
    (dict(measured="apex", bend=0.2), "bend is both free and fixed"),
]


@pytest.mark.parametrize("call, message", REFUSED, ids=[m for _, m in REFUSED])
def test_a_problem_that_cannot_be_fitted_is_a_value_error(call, message):
    call = {"free": {"bend": (0.05, 0.3)}, "sigma": "s", "result": "apex_sim_m", "progress": False, **QUICK, **call}
    with pytest.raises(ValueError, match=message):
        ringjump.fit(ROWS, **call)


def test_sigma_must_be_above_zero():
    rows = dict(ROWS, s=[0.005, 0.0, 0.005])
    with pytest.raises(ValueError, match="in column 's' is not above 0"):
        ringjump.fit(rows, measured="apex", sigma="s", result="apex_sim_m", free={"bend": (0.05, 0.3)},
                     progress=False, **QUICK)


def test_columns_of_different_lengths_are_refused():
    with pytest.raises(ValueError, match="different lengths"):
        ringjump.fit({"length": [0.3, 0.34], "apex": [0.4]}, measured="apex", free={"bend": (0.05, 0.3)})
