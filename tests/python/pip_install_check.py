"""`pip install .` as a user does it, offline: into a fresh venv that sees
Debian's packages (numpy), then an import from the venv, the version from
the installed metadata, and `pip uninstall`.

    python3 pip_install_check.py SOURCE_DIR SCRATCH_DIR
"""

import pathlib
import shutil
import subprocess
import sys

source, scratch = map(pathlib.Path, sys.argv[1:3])
shutil.rmtree(scratch, ignore_errors=True)
subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(scratch)], check=True)
python = str(scratch / "bin" / "python")


def run(*args, **kwargs):
    print("$", " ".join(args), flush=True)
    return subprocess.run(args, check=True, text=True, cwd=scratch, **kwargs)


# --no-index: nothing from the network; --no-build-isolation: Debian's setuptools and wheel.
run(python, "-m", "pip", "install", "--no-index", "--no-build-isolation", str(source))
shown = run(python, "-c", "import importlib.metadata as m, ringjump; "
                          "print(m.version('ringjump')); print(ringjump.__version__); print(ringjump.__file__); "
                          "print(m.requires('ringjump')); r = ringjump.Ring(); r.step(100); print(r.sim_time)",
            capture_output=True).stdout.split("\n")
print(shown)
assert shown[0] == shown[1], f"metadata version {shown[0]} is not the module's {shown[1]}"
assert pathlib.Path(shown[2]).is_relative_to(scratch), f"ringjump imported from {shown[2]}, not the venv"
assert "numpy" in shown[3], f"numpy is not a declared dependency: {shown[3]}"
typed = pathlib.Path(shown[2]).parent
for name in ("py.typed", "__init__.pyi", "_core.pyi"):
    assert (typed / name).exists(), f"{name} is not installed"
run(python, "-m", "pip", "uninstall", "-y", "ringjump")
# A ringjump installed for the whole machine may still import, from outside the venv.
gone = subprocess.run([python, "-c", "import ringjump; print(ringjump.__file__)"], cwd=scratch, capture_output=True,
                      text=True)
assert gone.returncode != 0 or not pathlib.Path(gone.stdout.strip()).is_relative_to(scratch), \
    "ringjump still imports from the venv after pip uninstall"
shutil.rmtree(scratch)
print("pip install, import, version and uninstall: ok")
