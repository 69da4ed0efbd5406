"""Runs the commands of one page of the user guide as a reader would: in a
scratch folder holding `build` (the build's programs) and `examples`, with
`ringjump-cli` on the path, block after block in the page's order.

    python3 tests/docs/guide_commands.py SOURCE_DIR BUILD_DIR PAGE.md

A block is the page's indented text. It is run when its first line is a
command (shell) or an import (Python); a block right after a paragraph that
ends in "`NAME.toml`:" (or .csv) is that file, written for the commands
after it. Everything else is shown output or an equation and is left alone.
A few blocks are run by tests of their own; the table below says which.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

source, build, page = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve(), sys.argv[3]
text = (source / "docs" / page).read_text()

SHELL = ("ringjump-cli", "mkdir", "parallel", "cmake", "cpack", "sudo", "dask", "PYTHONPATH=",
         "/usr/bin/python3", "~/venvs", "#!/bin/bash")
# (page, the block's first command): the test that runs it instead, since
# here it would install into the reader's home or start servers.
ELSEWHERE = {
    ("install.md", "cmake --install"): "install_tree",
    ("install.md", "cpack -G DEB"): "deb_package",
    ("python.md", "/usr/bin/python3 -m venv"): "python_pip_install",
    ("studies.md", "dask scheduler"): "python_examples",
}
# What a Slurm array task has in its environment, for the array recipe.
SLURM = {"SLURM_ARRAY_TASK_ID": "1", "SLURM_CPUS_PER_TASK": "2"}

env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_NUMERIC")}
env.update(LC_ALL="C", PYTHONPATH=str(build / "python"),
           PATH=f"{build / 'cli'}{os.pathsep}{os.environ['PATH']}")

pattern = re.compile(r"((?:^    .*\n|^\n)+)", flags=re.M)
failures, ran, elsewhere = [], 0, []
with tempfile.TemporaryDirectory() as scratch:
    scratch = pathlib.Path(scratch)
    (scratch / "build").symlink_to(build)
    (scratch / "examples").symlink_to(source / "examples")
    # The worked example's measurements, which the fitting page calls measured.csv.
    shutil.copy(source / "examples" / "fit" / "measured.csv", scratch / "measured.csv")
    for match in pattern.finditer(text):
        lines = [line[4:] for line in match.group(1).splitlines() if line.strip()]
        if not lines:
            continue
        before = text[:match.start()].rstrip().splitlines()
        named = re.search(r"`([\w.-]+\.(?:toml|csv))`:$", before[-1] if before else "")
        first = next((line for line in lines if not line.startswith("# ")), lines[0])
        if named:
            (scratch / named.group(1)).write_text("\n".join(lines) + "\n")
            continue
        if first.startswith(("import ", "from ")):
            done = subprocess.run([sys.executable, "-c", "\n".join(lines)], cwd=scratch, env=env,
                                  capture_output=True, text=True)
            ran += 1
            if done.returncode != 0:
                failures.append(f"the Python block at {first!r} failed:\n{done.stderr}")
            continue
        if not first.startswith(SHELL):
            continue
        skip = next((test for (p, start), test in ELSEWHERE.items()
                     if p == page and first.startswith(start)), None)
        if skip:
            elsewhere.append(skip)
            continue
        script = "\n".join(lines)
        run_env = dict(env, **SLURM) if "$SLURM_" in script else env
        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=scratch,
                              env=run_env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        ran += 1
        if done.returncode != 0:
            failures.append(f"the block at {first!r}: exit {done.returncode}\n{done.stderr[-2000:]}")
if failures:
    sys.exit(f"{page}:\n" + "\n".join(failures))
print(f"{page}: {ran} block{'' if ran == 1 else 's'} ran" + (f"; run by {', '.join(elsewhere)}: the rest" if elsewhere else ""))
