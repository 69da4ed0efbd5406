"""The examples in examples/ run as their README says, and the notebook executes."""

import base64
import csv
import os
import pathlib
import subprocess
import sys

import pytest

ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")
pytest.importorskip("matplotlib")

EXAMPLES = pathlib.Path(__file__).parents[2] / "examples"
PNG = b"\x89PNG\r\n\x1a\n"


@pytest.fixture(autouse=True)
def module_on_the_path(monkeypatch):
    """The examples, the Dask programs and the notebook's kernel, each run in a folder of its own, import
    the module this test imports: its folder first on an absolute PYTHONPATH."""
    folder = str(pathlib.Path(ringjump.__file__).resolve().parents[1])
    monkeypatch.setenv("PYTHONPATH", os.pathsep.join([folder, *filter(None, [os.environ.get("PYTHONPATH")])]))
    # The kernel's debugger warns of frozen modules on every start: noise here.
    monkeypatch.setenv("PYDEVD_DISABLE_FILE_VALIDATION", "1")


def run_example(script, *args, cwd):
    """The example's completed process, run as a user runs it."""
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, args)], cwd=cwd, capture_output=True,
                          text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return done


# Each example's outputs, into the folder given or else the current folder.
OUTPUTS = {
    "sweep into a folder": ("sweep.py", "out/figures", ["sweep.png", "sweep.csv"]),
    "study map into the current folder": ("study_map.py", None, ["study_map.png"]),
}


@pytest.mark.parametrize("script, folder, files", OUTPUTS.values(), ids=OUTPUTS.keys())
def test_an_example_writes_its_files_where_it_is_told(tmp_path, script, folder, files):
    run_example(script, *([folder] if folder else []), cwd=tmp_path)
    out = tmp_path / folder if folder else tmp_path
    assert sorted(p.name for p in out.iterdir()) == sorted(files)
    for name in files:
        if name.endswith(".png"):
            assert (out / name).read_bytes().startswith(PNG)
    if script == "sweep.py":
        with open(out / "sweep.csv", newline="") as f:
            rows = list(csv.DictReader(f))
        # A row per length of the measurement, in order, each with its jump.
        assert [float(row["length_m"]) for row in rows] == pytest.approx(list(ringjump.default_lengths()), abs=1e-12)
        assert {row["status"] for row in rows} == {"ok"}
        assert all(float(row["apex_sim_m"]) > 0 for row in rows)


@pytest.fixture
def scheduler(tmp_path):
    """A Dask scheduler and two one-thread worker processes, as separate programs: the scheduler file."""
    pytest.importorskip("distributed")
    from distributed import Client

    file = tmp_path / "scheduler.json"
    started = []
    try:
        started.append(subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_scheduler", "--port", "0",
                                         "--no-dashboard", "--scheduler-file", str(file)], cwd=tmp_path,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        started.append(subprocess.Popen([sys.executable, "-m", "distributed.cli.dask_worker", "--scheduler-file",
                                         str(file), "--nworkers", "2", "--nthreads", "1", "--no-dashboard"],
                                        cwd=tmp_path, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # The client waits for the scheduler file; the example's runs then
        # go to both workers.
        with Client(scheduler_file=str(file), timeout=120) as client:
            client.wait_for_workers(2, timeout=120)
        yield file
    finally:
        for process in reversed(started):
            process.terminate()
            try:
                process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")
def test_the_dask_example_gives_the_local_rows_on_a_real_cluster(tmp_path, scheduler):
    done = run_example("dask_study.py", scheduler, tmp_path / "out", cwd=tmp_path)
    assert "2 workers, 2 threads" in done.stdout
    assert "rows as here: equal" in done.stdout
    assert (tmp_path / "out" / "dask_study.png").read_bytes().startswith(PNG)


def test_the_tour_notebook_runs_and_shows_its_pictures_and_video(tmp_path):
    nbformat = pytest.importorskip("nbformat")
    nbclient = pytest.importorskip("nbclient")
    pytest.importorskip("ipykernel")
    if not hasattr(ringjump._core, "run_video"):
        pytest.skip("the tour films a run: the module is built without videos")
    notebook = nbformat.read(EXAMPLES / "tour.ipynb", as_version=4)
    # Kept without outputs, so that the file stays small and its diffs readable.
    assert all(not cell.get("outputs") for cell in notebook.cells if cell.cell_type == "code")
    # The kernel inherits this environment: the module through PYTHONPATH. A
    # failing cell raises CellExecutionError with its traceback.
    nbclient.NotebookClient(notebook, timeout=600, kernel_name="python3",
                            resources={"metadata": {"path": str(tmp_path)}}).execute()
    outputs = [output for cell in notebook.cells if cell.cell_type == "code" for output in cell.outputs]
    pictures = [base64.b64decode(o.data["image/png"]) for o in outputs if "image/png" in o.get("data", {})]
    # The Ring shown by its own picture, the sweep's plot and the heat map.
    assert len(pictures) == 3 and all(p.startswith(PNG) for p in pictures)
    html = [o.data["text/html"] for o in outputs if "text/html" in o.get("data", {})]
    assert len(html) == 1 and "data:video/mp4;base64," in html[0]
    # Nothing left behind in the folder it ran in (the video went to a temporary one).
    assert list(tmp_path.iterdir()) == []
