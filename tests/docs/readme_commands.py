"""Runs the commands of the README's tour as a newcomer would, from a scratch
folder with the build's programs, and holds what they print to what the
README shows.

    python3 tests/docs/readme_commands.py SOURCE_DIR BUILD_DIR
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

source, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
readme = (source / "README.md").read_text()
tour = readme[readme.index("## A five-minute tour"):readme.index("## Where to read next")]

# The indented blocks: shell lines (a "$ " prompt, its output below it) and Python.
blocks = [block for block in re.findall(r"((?:^    .*\n|^\n)+)", tour, flags=re.M) if block.strip()]
env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_NUMERIC")}
env.update(LC_ALL="C", PYTHONPATH=str(build / "python"))
failures = []
with tempfile.TemporaryDirectory() as scratch:
    (pathlib.Path(scratch) / "build").symlink_to(build)
    for block in blocks:
        lines = [line[4:] for line in block.splitlines() if line.strip()]
        if lines[0].startswith("import "):
            done = subprocess.run([sys.executable, "-c", "\n".join(lines)], cwd=scratch, env=env,
                                  capture_output=True, text=True)
            if done.returncode != 0:
                failures.append(f"the Python lines failed:\n{done.stderr}")
            continue
        command, shown = None, []
        for line in lines + ["$ "]:
            if line.startswith("$ ") or line.startswith("build/"):
                if command:
                    done = subprocess.run(command, shell=True, cwd=scratch, env=env, capture_output=True, text=True)
                    if done.returncode != 0:
                        failures.append(f"{command}: exit {done.returncode}\n{done.stderr}")
                    elif shown and done.stdout.splitlines() != shown:
                        failures.append(f"{command}: printed {done.stdout!r}, the README shows {shown!r}")
                command, shown = line.removeprefix("$ ").strip() or None, []
            else:
                shown.append(line)
    for output in ("jumps.csv", "jumps.json", "jumps.png"):
        if not (pathlib.Path(scratch) / output).exists():
            failures.append(f"the tour made no {output}")
if failures:
    sys.exit("\n".join(failures))
print(f"{len(blocks)} blocks of the README's tour ran as shown")
