"""Sampled designs, given points and sensitivity from Python: the CLI's tables and indices, bit for bit."""

import csv
import os
import tempfile

import pytest

from support import run_cli, same_cell

np = pytest.importorskip("numpy")
ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

RANGES = {"bend": (0.1, 0.18), "dissip": (300, 800)}
RANGE_ARGS = ["--range", "bend=0.1:0.18", "--range", "dissip=300:800"]


def cli_table(*options, name="t.csv"):
    """A table ringjump-cli writes, as (header, rows of texts)."""
    with tempfile.TemporaryDirectory() as folder:
        table = os.path.join(folder, name)
        run_cli(*options, "--table", table, "--quiet")
        with open(table, newline="") as f:
            header, *rows = csv.reader(f)
        indices = table.replace(".csv", "-indices.csv")
        if os.path.exists(indices):
            with open(indices, newline="") as f:
                header, *rows = csv.reader(f)
    return header, rows


def assert_same_table(got, header, rows):
    assert len(got) == len(rows)
    for row, texts in zip(got, rows):
        for name, text in zip(header, texts):
            if name in ("load", "disforce"):
                assert row[name] == (text == "1"), name
            else:
                assert same_cell(row[name], text), (texts[0], name)


# study() arguments and the same study on the command line.
STUDIES = {
    "a Latin hypercube": (dict(sample="lhs:5", seed=7, ranges=RANGES, length=0.32),
                          ["study", "--sample", "lhs:5", "--seed", "7", *RANGE_ARGS, "--set", "length=0.32"]),
    "Sobol' sequence, a log range": (
        dict(sample="sobol:4", ranges={"dissip": (300, 800, "log")}, length=0.32),
        ["study", "--sample", "sobol:4", "--range", "dissip=300:800:log", "--set", "length=0.32"]),
}


@pytest.mark.parametrize("kwargs, options", STUDIES.values(), ids=STUDIES.keys())
def test_a_sampled_design_is_the_cli_table(kwargs, options):
    got = ringjump.study(jobs=2, progress=False, **kwargs)
    header, rows = cli_table(*options)
    assert_same_table(got, header, rows)


def test_points_from_a_dict_an_array_or_a_file_run_in_order():
    points = {"bend": [0.12, 0.1], "mode": ["load", "disforce"]}
    by_dict = ringjump.study(points=points, length=0.32, progress=False)
    assert list(by_dict["bend_n_m"]) == [0.12, 0.1]
    assert list(by_dict["mode"]) == [0.0, 1.0]
    array = np.array([(0.12, 0), (0.1, 1)], dtype=[("bend_n_m", "f8"), ("mode", "i8")])
    assert ringjump.study(points=array, length=0.32, progress=False).tobytes() == by_dict.tobytes()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "p.csv")
        with open(path, "w") as f:
            f.write("# given\nbend,mode\n0.12,load\n0.1,disforce\n")
        assert ringjump.study(points=path, length=0.32, progress=False).tobytes() == by_dict.tobytes()
        header, rows = cli_table("study", "--points", path, "--set", "length=0.32")
    assert_same_table(by_dict, header, rows)


def test_sensitivity_gives_the_cli_indices():
    got = ringjump.sensitivity({"weight": (100, 900), "bend": (0.1, 0.18)}, 8, of=["apex_sim_m", "efficiency"],
                               mode="disforce", length=0.32, progress=False)
    header, rows = cli_table("sensitivity", "--range", "weight=100:900", "--range", "bend=0.1:0.18", "--n", "8",
                             "--of", "apex_sim_m,efficiency", "--set", "mode=disforce", "--set", "length=0.32")
    assert tuple(header) == got.table.dtype.names
    assert_same_table(got.table, header, rows)
    # The load's mass does not act under the DisForce.
    for output in got.outputs:
        assert got.first[output]["weight"] == 0 and got.total[output]["weight"] == 0
        assert got.status[output] == "ok" and got.left_out[output] == 0
    assert got.samples == 8 and len(got.runs) == 8 * 4


# A call, the exception it raises, and a word its message names.
BAD_CALLS = [
    ("study()", TypeError, "vary, points or sample"),
    ("study(sample='lhs:4', ranges={'bend': (0.1, 0.2)})", ValueError, "seed"),
    ("study(sample='sobol:4', seed=1, ranges={'bend': (0.1, 0.2)})", ValueError, "no seed"),
    ("study(sample='grid:4', seed=1, ranges={'bend': (0.1, 0.2)})", ValueError, "lhs:N"),
    ("study(sample='lhs:4', seed=1, ranges={'nodes': (12, 40)})", ValueError, "real parameter"),
    ("study(sample='lhs:4', seed=1, ranges={'bend': (0.2, 0.1)})", ValueError, "lower value"),
    ("study(sample='lhs:4', seed=-1, ranges={'bend': (0.1, 0.2)})", ValueError, "seed"),
    ("study(seed=1)", TypeError, "sampled design"),
    ("study({'bend': [0.1]}, points={'dissip': [1]})", ValueError, "either axes or points"),
    ("study(points={'bend': [0.1, 0.2], 'dissip': [1]})", ValueError, "different lengths"),
    ("study(points={'dissip': [100, -1]})", ValueError, "point 2"),
    ("study(points={'stiffness': [1]})", ValueError, "stiffness"),
    ("study(points='/nonexistent/p.csv')", ValueError, "p.csv"),
    ("sensitivity({'bend': (0.1, 0.2)}, 4, of='apex')", ValueError, "apex"),
    ("sensitivity({'bend': (0.1, 0.2)}, 0)", ValueError, "n"),
    ("sensitivity({'bend': (0.1, 0.2)}, 4, max_left_out=2)", ValueError, "max_left_out"),
    ("sensitivity({'bend': 0.1}, 4)", TypeError, "bend"),
]


@pytest.mark.parametrize("call, error, word", BAD_CALLS, ids=[c for c, _, _ in BAD_CALLS])
def test_bad_calls_are_refused_before_any_run(call, error, word):
    with pytest.raises(error, match=word):
        eval("ringjump." + call, {"ringjump": ringjump})


def test_a_design_travels_to_another_process_as_the_same_plan():
    import pickle

    plan = ringjump._core.StudyPlan([], {"length": 0.32}, design=("lhs", 8, 7, [("bend", 0.1, 0.18, False)]))
    again = pickle.loads(pickle.dumps(plan))
    assert again == plan and again.point_names == ["bend"]
    assert list(again.column("bend")) == list(plan.column("bend"))
    points = ringjump._core.StudyPlan([], {}, points=(["bend", "length"], [[0.1, 0.3], [0.2, 0.4]]))
    assert pickle.loads(pickle.dumps(points)) == points


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_a_design_on_a_dask_cluster_gives_the_local_rows():
    distributed = pytest.importorskip("distributed")
    kwargs = dict(sample="lhs:4", seed=3, ranges={"bend": (0.1, 0.18)}, length=0.32, progress=False)
    local = ringjump.study(jobs=2, **kwargs)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        remote = ringjump.study(client=client, **kwargs)
        indices = ringjump.sensitivity({"bend": (0.1, 0.18)}, 2, length=0.32, client=client, progress=False)
    assert remote.tobytes() == local.tobytes()
    again = ringjump.sensitivity({"bend": (0.1, 0.18)}, 2, length=0.32, jobs=2, progress=False)
    assert indices.table.tobytes() == again.table.tobytes()
