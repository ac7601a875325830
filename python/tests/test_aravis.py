"""The module over the Aravis library, against its GigE Vision fake with the
sequencer registers served on 127.0.0.1 by vexo-aravis-fake: frames as
views, a three-set ring whose frames follow the ring and carry each set's
exposure and gain, and Ctrl-C inside a run. (The fake's test pattern does
not change with exposure, so brightness tells the sets nothing here.)"""
import os
import select
import signal
import subprocess

import numpy as np
import pytest

import vexo
from conftest import end_with_parent, interrupt_child

SERIAL = "VXPY001"


@pytest.fixture(scope="module")
def fake():
    """vexo-aravis-fake with a sequencer; it waits for the machine's one
    GigE Vision port (a lock file) before it serves."""
    server = subprocess.Popen([os.environ["VEXO_ARAVIS_FAKE"], "--sequencer", "--serial", SERIAL],
                              stdout=subprocess.PIPE, text=True, preexec_fn=end_with_parent)
    try:
        # Another fake (another test program) may hold the port for a while.
        ready, _, _ = select.select([server.stdout], [], [], 300)
        assert ready, "vexo-aravis-fake did not get the GigE Vision port within 300 s"
        line = server.stdout.readline()
        assert "serving" in line, line
        yield server
    finally:
        server.send_signal(signal.SIGTERM)
        try:
            server.wait(timeout=30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def fake_camera():
    cameras = [c for c in vexo.cameras() if c.serial == SERIAL]
    assert len(cameras) == 1, vexo.cameras()
    return cameras[0]


def test_frames_of_the_fake_are_views_on_the_library_memory(fake):
    info = fake_camera()
    with vexo.open(info.device_id) as cam:
        assert cam.model == info.model and cam.has_sequencer
        memories = cam.image_memories
        for frame in cam.frames(count=3, timeout=10.0):
            pointer = frame.array.__array_interface__["data"][0]
            assert pointer == frame.memory_address
            assert any(start <= pointer < start + size for start, size in memories)
            assert not frame.array.flags.owndata
            kept = frame.copy()
            frame.release()
            assert kept.shape[:2] == (frame.height, frame.width)


def test_a_three_set_ring_on_the_sequencer_fake(fake):
    info = fake_camera()
    sets = [(2.0, 0), (4.0, 50), (8.0, 100)]  # exposure ms, gain
    sequence = vexo.Sequence()
    for number, (exposure, gain) in enumerate(sets):
        sequence.sets[number] = vexo.SequenceSet(exposure_ms=exposure, next=(number + 1) % 3,
                                                 gain=gain)
    with vexo.open(info.device_id) as cam:
        assert sequence.check(cam, period_ms=50) == []
        trigger_before = cam.trigger_mode
        seen = [(f.set, f.exposure_ms, f.gain, f.array.shape)
                for f in cam.run(sequence, period_ms=50, count=12, timeout=10.0)]
        assert [s for s, _, _, _ in seen] == [i % 3 for i in range(12)]
        for number, exposure, gain, _ in seen:
            assert exposure == pytest.approx(sets[number][0])
            assert gain == sets[number][1]
        assert not cam.sequencer_mode
        assert cam.trigger_mode == trigger_before
        assert len(list(cam.frames(count=2, timeout=10.0))) == 2


CHILD = """
import sys, vexo
seq = vexo.Sequence()
for n, ms in enumerate([2.0, 4.0, 8.0]):
    seq.sets[n] = vexo.SequenceSet(exposure_ms=ms, next=(n + 1) % 3)
cam = vexo.open({device_id})
try:
    for frame in cam.run(seq, period_ms=400, timeout=None):
        print("frame", frame.set, flush=True)
except KeyboardInterrupt:
    print("interrupted", cam.sequencer_mode, flush=True)
    cam.close()
    sys.exit(0)
sys.exit(3)
"""


def test_ctrl_c_in_a_run_on_the_fake_leaves_it_usable(fake):
    info = fake_camera()
    returncode, out, err = interrupt_child(CHILD.format(device_id=info.device_id))
    assert returncode == 0, out + err
    assert "interrupted False" in out
    with vexo.open(info.device_id) as cam:
        assert not cam.sequencer_mode
        frames = [f.copy() for f in cam.frames(count=2, timeout=10.0)]
        assert all(isinstance(f, np.ndarray) for f in frames)
