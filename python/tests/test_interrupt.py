"""Ctrl-C inside cam.run leaves the camera usable by the next program: SIGINT
goes to a child Python running a sequence (while it waits for a frame, and
while its loop body runs); the child's camera is back in its editing state
when KeyboardInterrupt reaches it, and a fresh process opens the camera and
takes frames."""
import pytest

from conftest import interrupt_child, python_child

pytestmark = pytest.mark.usefixtures("simulator")

CHILD = """
import sys, time, vexo
period, body_sleep = {period}, {body_sleep}
seq = vexo.Sequence()
for n, ms in enumerate([1.0, 2.0, 4.0]):
    seq.sets[n] = vexo.SequenceSet(exposure_ms=ms, next=(n + 1) % 3)
cam = vexo.open(1)
cam.trigger_mode = vexo.TriggerMode.SOFTWARE
try:
    for frame in cam.run(seq, period_ms=period, timeout=None):
        print("frame", frame.set, flush=True)
        time.sleep(body_sleep)
except KeyboardInterrupt:
    print("interrupted", cam.sequencer_mode, cam.trigger_mode.name, flush=True)
    sys.exit(0)
print("loop ended without the signal", flush=True)
sys.exit(3)
"""

NEXT = """
import vexo
with vexo.open(1) as cam:
    print(cam.sequencer_mode, len(list(cam.frames(count=3, timeout=5.0))))
"""


@pytest.mark.parametrize("period, body_sleep", [(700, 0.0), (30, 0.5)],
                         ids=["waiting for a frame", "in the loop body"])
def test_ctrl_c_in_a_run_leaves_the_camera_usable(period, body_sleep):
    returncode, out, err = interrupt_child(CHILD.format(period=period, body_sleep=body_sleep))
    assert returncode == 0, out + err
    assert "interrupted False SOFTWARE" in out
    following = python_child(NEXT)
    out, err = following.communicate(timeout=60)
    assert following.returncode == 0, err
    assert out.split() == ["False", "3"]


def test_an_uncaught_ctrl_c_ends_the_program_and_frees_the_camera():
    returncode, out, err = interrupt_child(
        CHILD.replace("except KeyboardInterrupt", "except ZeroDivisionError")
        .format(period=500, body_sleep=0.0))
    assert returncode != 0 and "KeyboardInterrupt" in err
    following = python_child(NEXT)
    out, err = following.communicate(timeout=60)
    assert following.returncode == 0, err
    assert out.split() == ["False", "3"]
