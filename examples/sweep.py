#!/usr/bin/env python3
"""The measurement sweep: the apex of the jump against the ring length.

    PYTHONPATH=build/python /usr/bin/python3 examples/sweep.py [OUT_FOLDER]

Runs the measurement's 36 lengths on every core (about 15 s on two) and
writes sweep.png (the figure) and sweep.csv (the table) into OUT_FOLDER,
the current folder by default.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt
import numpy as np

import ringjump

out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
out.mkdir(parents=True, exist_ok=True)

table = ringjump.sweep()  # a numpy structured array, a row per length

fig, ax = plt.subplots(figsize=(7, 4.2))
ax.plot(table["length_m"], table["apex_sim_m"], "o-", label="apex in the simulation")
ax.plot(table["length_m"], table["apex_estimate_m"], "s--", label="apex estimated at lift-off")
ax.set_xlabel("ring length (m)")
ax.set_ylabel("rise of the ring's centre (m)")
ax.grid(True, alpha=0.3)
ax.legend()
fig.tight_layout()
fig.savefig(out / "sweep.png")

columns = ["length_m", "apex_estimate_m", "apex_sim_m", "status"]
np.savetxt(out / "sweep.csv", table[columns], fmt="%s", delimiter=",", header=",".join(columns), comments="")
best = table[np.nanargmax(table["apex_sim_m"])]
print(f"highest jump: {best['apex_sim_m']:.3f} m at {best['length_m']:.3f} m; wrote {out / 'sweep.png'}")
