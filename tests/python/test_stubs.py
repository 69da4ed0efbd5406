"""The type stubs cover every public name of ringjump and every member of Ring."""

import ast
import pathlib

import pytest

ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")

PACKAGE = pathlib.Path(ringjump.__file__).parent


def stub_names(stub, cls=None):
    """The names a stub file defines at its top level, or in its class `cls`."""
    tree = ast.parse((PACKAGE / stub).read_text())
    body = tree.body
    if cls:
        body = next(node for node in body if isinstance(node, ast.ClassDef) and node.name == cls).body
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
        elif isinstance(node, ast.Assign):
            names.update(target.id for target in node.targets)
    return names


def test_the_package_is_typed():
    assert (PACKAGE / "py.typed").exists()


def test_every_public_name_has_a_stub():
    public = {name for name in dir(ringjump) if not name.startswith("_")} - {"collections", "contextlib",
                                                                              "itertools", "math", "numbers",
                                                                              "operator", "sys", "uuid"}
    assert set(ringjump.__all__) <= public
    assert public - stub_names("__init__.pyi") == set()


def test_every_ring_member_has_a_stub():
    members = {name for name in dir(ringjump.Ring) if not name.startswith("_")}
    assert members - stub_names("__init__.pyi", "Ring") - stub_names("_core.pyi", "Ring") == set()


def test_every_core_name_has_a_stub():
    core = {name for name in dir(ringjump._core) if not name.startswith("_")}
    assert core - stub_names("_core.pyi") == set()
