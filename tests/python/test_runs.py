"""ringjump.run, sweep and run_trace: the measurement experiment from Python."""

import csv
import io
import math

import pytest

from support import general, run_cli, same_cell, same_float

np = pytest.importorskip("numpy")
ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

# run() arguments and the same run on ringjump-cli run's command line.
RUN_CASES = {
    "lifts off": ({"length": 0.67}, ["--length", "0.67"]),
    # A load press without a load: nothing presses the ring, it never lifts
    # off. The press by name here, by its number there.
    "never lifts off": ({"length": 0.5, "mode": "load", "weight": 0},
                        ["--length", "0.5", "--mode", "0", "--weight", "0"]),
    "60 nodes at 2 us, other material": (
        {"length": 0.4, "bend": 0.1, "dissip": 400, "nodes": 60, "dt": 2e-6},
        ["--length", "0.4", "--bend", "0.1", "--damp", "400", "--nodes", "60", "--dt", "2E-6"]),
}


@pytest.mark.parametrize("kwargs, options", RUN_CASES.values(), ids=RUN_CASES.keys())
def test_run_gives_the_cli_numbers_bit_for_bit(kwargs, options):
    got = ringjump.run(**kwargs)
    # The table's round-trip digits give the program's doubles exactly.
    header, row = list(csv.reader(io.StringIO(run_cli("run", *options, "--table", "-"))))
    assert tuple(header) == tuple(got) == ringjump.TABLE_COLUMNS + ("status",)
    for name, text in zip(header, row):
        assert same_cell(got[name], text), name
    assert isinstance(got["nodes"], int)


def test_run_trace_prints_what_the_cli_prints():
    series = ringjump.run_trace(0.67, every=1000, bend=0.1)
    text = "\t".join(series.dtype.names) + "\n"
    text += "".join("\t".join([row[0], *map(general, row[1:])]) + "\n" for row in series.tolist())
    assert text == run_cli("run", "--length", "0.67", "--bend", "0.1", "--trace", "-", "--every", "1000")


def test_sweep_rows_are_the_runs_in_sweep_order():
    lengths = [1.195, 0.32]
    table = ringjump.sweep(lengths, jobs=2)
    assert table.dtype.names == (*ringjump.TABLE_COLUMNS, "status")
    assert table["status"].tolist() == ["ok", "ok"]
    assert table["nodes"].dtype == np.int64
    assert len(table) == len(lengths)
    for row, length in zip(table, lengths):
        single = ringjump.run(length)
        for name in ringjump.TABLE_COLUMNS:
            assert same_float(row[name], single[name]), (length, name)


def test_default_lengths_are_the_measurement_sweep():
    lengths = ringjump.default_lengths()
    assert len(lengths) == 36
    assert lengths[0] == 1.195
    assert lengths[-1] == pytest.approx(0.32)
    np.testing.assert_allclose(np.diff(lengths), -0.025, rtol=1e-9)


def test_run_trace_follows_the_run():
    length = 0.67
    run = ringjump.run(length)
    series = ringjump.run_trace(length)  # a row every 100 steps: after every batch of the run
    phase = series["phase"]
    changes = [phase[0]] + [b for a, b in zip(phase, phase[1:]) if a != b]
    assert changes == ["press", "release", "flight"]

    press, release, flight = (series[phase == name] for name in ("press", "release", "flight"))
    assert press["height"].min() == run["min_height_m"]
    assert press["height"][-1] == run["pressed_height_m"]
    liftoff = release[-1]
    assert liftoff["since_release"] == run["liftoff_time_s"]
    assert liftoff["vel"] == run["liftoff_vel_m_s"]
    assert liftoff["est"] == run["apex_estimate_m"]
    assert liftoff["ke_com"] == run["ke_com_liftoff_j"]
    assert liftoff["ke_total"] == run["ke_total_liftoff_j"]
    assert run["apex_sim_m"] - 1e-6 < flight["height"].max() <= run["apex_sim_m"]
    assert abs(run["apex_time_s"] - flight["since_release"][-1]) <= 100e-6

    # One clock from the start of the press, and the release at its end.
    press_end = series["time"] - series["since_release"]
    np.testing.assert_allclose(press_end, press_end[0], rtol=0, atol=1e-12)
    assert 1.5 < press_end[0] < 1.5 + 1e-4
    ring_mass = 0.041063 * length + 0.000464
    np.testing.assert_allclose(series["gravity"], ring_mass * 9.81 * series["height"], rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(series["ke_com"], ring_mass / 2 * series["vel"] ** 2, rtol=1e-12, atol=1e-15)
    assert run["efficiency"] == ring_mass * 9.81 * run["apex_sim_m"] / run["stored_energy_j"]
    assert (run["load_attached_kg"], run["nodes"], run["dt_s"]) == (0.0, 40, 1e-6)


def test_run_takes_the_length_positionally_the_rest_by_keyword():
    with pytest.raises(TypeError):
        ringjump.run(0.5, 0.1)
    with pytest.raises(TypeError):
        ringjump.sweep([0.5], 1, 0.1)


def test_docstrings_give_units_ranges_and_every_column():
    for call in (ringjump.run, ringjump.sweep):
        for name in ringjump.TABLE_COLUMNS:
            assert f"\n    {name} " in call.__doc__, (call.__name__, name)
    for doc in (ringjump.run.__doc__, ringjump.sweep.__doc__, ringjump.Ring.trace.__doc__):
        words = " ".join(doc.split())  # the lines may break anywhere
        assert "from 12 to 400" in words and ("from 5e-8 to 5e-6" in words or "from 5E-8 to 5E-6" in words)
    for field in ("time", "height", "vel", "est"):
        assert f"\n        {field} " in ringjump.Ring.trace.__doc__
