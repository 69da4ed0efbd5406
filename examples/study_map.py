#!/usr/bin/env python3
"""A small study as a heat map: the apex over ring length and bending coefficient.

    PYTHONPATH=build/python /usr/bin/python3 examples/study_map.py [OUT_FOLDER]

4 lengths x 5 bending coefficients, each a short run (a coarse ring of 20
nodes at 4 us, pressed 0.3 s by a 1 kg load): about a second. Writes
study_map.png into OUT_FOLDER, the current folder by default.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt
import numpy as np

import ringjump

# The first axis changes slowest: the rows come length by length.
VARY = {"length": [0.6, 0.8, 1.0, 1.2], "bend": [0.05, 0.1, 0.14, 0.2, 0.3]}
FIXED = dict(nodes=20, dt=4e-6, press_time=0.3, mode="load", weight=1.0)


def draw(table, path):
    """The study's apex as a heat map, a cell per run, into the file `path`."""
    apex = table["apex_sim_m"].reshape(len(VARY["length"]), len(VARY["bend"]))
    fig, ax = plt.subplots(figsize=(6, 4))
    image = ax.imshow(apex, origin="lower", cmap="viridis", aspect="auto")
    ax.set_xticks(range(len(VARY["bend"])), [f"{b:g}" for b in VARY["bend"]])
    ax.set_yticks(range(len(VARY["length"])), [f"{n:g}" for n in VARY["length"]])
    ax.set_xlabel("bending coefficient (N m)")
    ax.set_ylabel("ring length (m)")
    for (row, col), value in np.ndenumerate(apex):
        ax.text(col, row, f"{value:.2f}", ha="center", va="center", color="white", fontsize=8)
    fig.colorbar(image, label="apex (m)")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


if __name__ == "__main__":
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    out.mkdir(parents=True, exist_ok=True)
    table = ringjump.study(VARY, **FIXED)
    print("statuses:", ", ".join(sorted(set(table["status"]))))
    draw(table, out / "study_map.png")
    print(f"wrote {out / 'study_map.png'}")
