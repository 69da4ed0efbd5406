"""What the Python module's tests share: the headless program and its number format."""

import math
import os
import pathlib
import subprocess

import pytest


def cli_path():
    """ringjump-cli of this build (RINGJUMP_CLI, set by CTest), or skip the test."""
    path = os.environ.get("RINGJUMP_CLI") or pathlib.Path(__file__).parents[2] / "build" / "cli" / "ringjump-cli"
    if not pathlib.Path(path).is_file():
        pytest.skip("ringjump-cli is not built")
    return str(path)


def run_cli(*args):
    """stdout of ringjump-cli with a point as decimal separator; fails the test on a non-zero exit."""
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_NUMERIC")}
    env["LC_ALL"] = "C"
    done = subprocess.run([cli_path(), *map(str, args)], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def general(v):
    """v in the program's general number format: at most 15 significant digits,
    fixed notation for magnitudes from 1e-4 to below 1e15, else 1.5E-5."""
    if math.isnan(v):
        return "NaN"
    if math.isinf(v):
        return "Inf" if v > 0 else "-Inf"
    if v == 0:
        return "0"
    # %g switches to an exponent at the same rounded magnitudes.
    text = f"{v:.15g}"
    if "e" in text:
        mantissa, exponent = text.split("e")
        text = f"{mantissa}E{int(exponent)}"
    return text


def same_cell(value, text):
    """A table's value from Python is its field's text: a name as written, a number to the bit."""
    if isinstance(value, str):
        return value == text
    return same_float(float(value), float(text) if text else math.nan)


def same_float(a, b):
    """Equal bit for bit, NaN equal to NaN; names (a choice's) equal as text."""
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))
