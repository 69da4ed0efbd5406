#!/usr/bin/env python3
"""The study of study_map.py on a Dask cluster: the runs go to its workers.

    dask scheduler --scheduler-file sched.json &
    PYTHONPATH=$PWD/build/python dask worker --scheduler-file sched.json &
    PYTHONPATH=build/python /usr/bin/python3 examples/dask_study.py SCHEDULER [OUT_FOLDER]

SCHEDULER is the scheduler's address (tcp://host:8786) or its scheduler
file. The workers must import the same ringjump (PYTHONPATH above). Writes
dask_study.png, the same heat map as study_map.py's, into OUT_FOLDER (the
current folder by default), and says whether the rows equal those of the
same study run here.
"""

import pathlib
import sys

import numpy as np
from distributed import Client

import ringjump
from study_map import FIXED, VARY, draw

# Client() of a local cluster spawns worker processes that import this
# file again: the work only runs in the script itself.
if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    scheduler = sys.argv[1]
    out = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ".")
    out.mkdir(parents=True, exist_ok=True)
    target = {"scheduler_file": scheduler} if pathlib.Path(scheduler).is_file() else {"address": scheduler}
    with Client(**target, timeout=60) as client:
        # Without a worker the study would wait for one for ever.
        client.wait_for_workers(1, timeout=120)
        workers = client.scheduler_info()["workers"]
        print(f"{len(workers)} workers, {sum(w['nthreads'] for w in workers.values())} threads")
        table = ringjump.study(VARY, client=client, **FIXED)
    local = ringjump.study(VARY, **FIXED)
    # The same runs, bit for bit (NaN where a run has no value).
    same = all(np.array_equal(table[name], local[name], equal_nan=table[name].dtype.kind == "f")
               for name in table.dtype.names)
    print("rows as here:", "equal" if same else "DIFFERENT")
    draw(table, out / "dask_study.png")
    print(f"wrote {out / 'dask_study.png'}")
    sys.exit(0 if same else 1)
