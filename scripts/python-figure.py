#!/usr/bin/env python3
"""The figure of the guide's Python page: the apex against the ring length, from one sweep.

    PYTHONPATH=build/python /usr/bin/python3 scripts/python-figure.py [FILE]

FILE defaults to docs/python_sweep.png.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt

import ringjump

out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1] / "docs" / "python_sweep.png"

table = ringjump.sweep()  # the measurement's 36 lengths, on every core

fig, ax = plt.subplots(figsize=(7, 4.2), dpi=100)
ax.plot(table["length_m"], table["apex_sim_m"], "o-", label="apex reached in the simulation (no air drag)")
ax.plot(table["length_m"], table["apex_estimate_m"], "s--", label="apex estimated at lift-off (with air drag)")
ax.set_xlabel("ring length (m)")
ax.set_ylabel("rise of the ring's centre (m)")
ax.set_title("Measurement sweep: bend 0.14 N m, dissip 500 Pa s, pressed by the DisForce", fontsize=10)
ax.grid(True, alpha=0.3)
ax.legend()
fig.tight_layout()
fig.savefig(out, metadata={"Software": None})  # the same figure gives the same file
print(f"wrote {out}")
