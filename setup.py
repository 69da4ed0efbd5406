"""Builds the Python module ringjump for `pip install .` (see pyproject.toml).

The C++ core is built by the project's CMake build, in build/pip below the
source folder (kept between installs, so a second one only relinks), for the
interpreter pip runs; setuptools then packs it with the package's Python
files, stubs and py.typed into a wheel.
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
# setuptools' own folders go below build/, beside the CMake build folders.
(SOURCE / "build").mkdir(exist_ok=True)


def version():
    """The project's version, from CMakeLists.txt's project()."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(ringjump VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """Builds ringjump._core with CMake instead of compiling sources itself."""

    def build_extension(self, ext):
        build = SOURCE / "build" / "pip"
        configure = ["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DRINGJUMP_GUI=OFF", "-DRINGJUMP_TESTS=OFF", "-DRINGJUMP_BENCH=OFF", "-DRINGJUMP_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        # A build folder left by another generator is made afresh.
        cache = build / "CMakeCache.txt"
        if cache.exists() and ("Ninja" in configure) != ("CMAKE_GENERATOR:INTERNAL=Ninja" in cache.read_text()):
            shutil.rmtree(build)
        subprocess.run(configure, check=True)
        jobs = str(len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "ringjump_python", "-j", jobs], check=True)
        built = next((build / "python" / "ringjump").glob("_core*"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=version(),
    packages=["ringjump"],
    package_dir={"": "python"},
    package_data={"ringjump": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("ringjump._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(SOURCE / "build" / "setuptools")},
             "egg_info": {"egg_base": str(SOURCE / "build")}},
    zip_safe=False,
)
