"""ringjump.run_video and Ring.render: the scene view's drawing from Python."""

import pytest

from support import run_cli

np = pytest.importorskip("numpy")
ringjump = pytest.importorskip("ringjump", reason="the module is not built (PYTHONPATH=build/python)")
if not hasattr(ringjump._core, "run_video"):
    pytest.skip("the module is built without videos", allow_module_level=True)

PIXELS_PER_METER = 1500.0


def test_render_shows_the_ring_where_its_positions_are():
    ring = ringjump.Ring(0.32)
    ring.step(20000)
    picture = ring.render(size=(320, 240))
    assert picture.shape == (240, 320, 3) and picture.dtype == np.uint8
    # The floor: the lower half's row that is silver all across; the ring:
    # the yellow pixels (no compression here, the colours are exact).
    silver = (picture == 192).all(axis=2).sum(axis=1)
    floor = 120 + int(np.argmax(silver[120:] > 300))
    rows = np.nonzero(((picture[..., 0] == 255) & (picture[..., 1] == 255) & (picture[..., 2] == 0)).any(axis=1))[0]
    heights = ring.positions[:, 1]
    assert abs((floor - rows.max()) - PIXELS_PER_METER * heights.min()) <= 1
    assert abs((floor - rows.min()) - PIXELS_PER_METER * heights.max()) <= 1


@pytest.mark.parametrize("size, error", [((10, 240), ValueError), ((320,), TypeError), ("320x240", TypeError),
                                         ((320.0, 240), TypeError)])
def test_render_refuses_a_size_it_cannot_draw(size, error):
    with pytest.raises(error):
        ringjump.Ring().render(size=size)


def test_run_video_makes_the_programs_video(tmp_path):
    options = dict(fps=25, speed=0.02, size=(160, 120), start="release", end=0.02)
    frames = ringjump.run_video(0.32, tmp_path / "py.gif", **options)
    assert frames == 26  # 0 to 20 ms, one every 0.8 ms
    run_cli("run", "--length", "0.32", "--quiet", "--video", tmp_path / "cli.gif", "--fps", "25", "--speed", "0.02",
            "--size", "160x120", "--from", "release", "--to", "0.02")
    assert (tmp_path / "py.gif").read_bytes() == (tmp_path / "cli.gif").read_bytes()


@pytest.mark.parametrize("path, kwargs, error", [
    ("v.avi", {}, ValueError),
    ("v.mp4", {"size": (321, 240)}, ValueError),
    ("v.mp4", {"speed": 0}, ValueError),
    ("v.mp4", {"start": "middle"}, ValueError),
    ("v.mp4", {"end": "top"}, ValueError),
    ("v.mp4", {"end": 61}, ValueError),
    ("v.mp4", {"fps": 0}, ValueError),
    ("missing/v.mp4", {}, OSError),
])
def test_run_video_refuses_what_it_cannot_write(tmp_path, path, kwargs, error):
    with pytest.raises(error):
        ringjump.run_video(0.32, tmp_path / path, **kwargs)
    assert list(tmp_path.iterdir()) == []
