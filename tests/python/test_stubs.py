"""The type stubs cover every public name of ringjump and every member of Ring."""

import ast
import inspect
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


# The stubs' parameters, as the parameter table has them: after the `*`, each
# function takes the table's parameters (a Ring those the time step reads) in
# the table's order, typed by their kind, with the named set's value as the
# default.
ANNOTATION = {"real": "_Real", "whole": "_Count", "toggle": "bool"}


def annotation(p):
    if p["type"] == "choice":
        return "_Mode" if p["numbers"] else "Literal[{}]".format(", ".join(f"'{c}'" for c in p["choices"]))
    return ANNOTATION[p["type"]]


def keyword_parameters(stub, name, cls=None):
    """(name, annotation, default) of the keyword-only parameters of a stub's function, table parameters only."""
    tree = ast.parse((PACKAGE / stub).read_text())
    body = tree.body
    if cls:
        body = next(node for node in body if isinstance(node, ast.ClassDef) and node.name == cls).body
    function = next(node for node in body if isinstance(node, ast.FunctionDef) and node.name == name)
    table = {p["name"] for p in ringjump.PARAMETERS}
    return [(arg.arg, ast.unparse(arg.annotation), ast.literal_eval(default))
            for arg, default in zip(function.args.kwonlyargs, function.args.kw_defaults) if arg.arg in table]


@pytest.mark.parametrize("name, cls, taken, defaults", [
    ("__init__", "Ring", "in_step", "window"),
    ("run", None, "all", "measurement"),
    ("sweep", None, "all", "measurement"),
    ("run_trace", None, "all", "measurement"),
    ("run_video", None, "all", "measurement"),
])
def test_stubs_take_the_parameter_table(name, cls, taken, defaults):
    expected = [(p["name"], annotation(p), p[defaults]) for p in ringjump.PARAMETERS
                if p["name"] != "length" and (taken == "all" or p[taken])]
    assert keyword_parameters("__init__.pyi", name, cls) == expected
    # The function itself shows the same signature.
    function = getattr(ringjump.Ring, "__init__") if cls else getattr(ringjump, name)
    shown = [(n, p.default) for n, p in inspect.signature(function).parameters.items() if p.kind == p.KEYWORD_ONLY
             and n in {q["name"] for q in ringjump.PARAMETERS}]
    assert shown == [(n, d) for n, _, d in expected]
