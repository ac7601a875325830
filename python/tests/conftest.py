"""What the tests of the vexo module share: a simulated world of their own,
the simulator's control tool, a second process that holds a camera, and
sequences.

The camera library is the one in VEXO_API_LIBRARY (CTest sets it: the
simulator, or the Aravis library for test_aravis.py). Each test process gets
its own simulator state folder, made before the library is loaded.
"""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import pytest

if not os.environ.get("VEXO_SIM_STATE"):
    _state = tempfile.mkdtemp(prefix="vexo-python-tests-")
    os.environ["VEXO_SIM_STATE"] = _state
    import atexit

    atexit.register(shutil.rmtree, _state, True)

import vexo  # noqa: E402  (after the state folder is chosen)

SIM_TOOL = os.environ.get("VEXO_SIM_TOOL", "vexo-sim")
HOLDER = os.environ.get("VEXO_TEST_HOLDER", "")
DEFAULT_CAMERAS = (1, 2, 1001)


def sim(*arguments):
    """Runs vexo-sim in this test process's world; its output."""
    done = subprocess.run([SIM_TOOL, *map(str, arguments)], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


@pytest.fixture
def simulator():
    """The default simulated cameras, all plugged in again after the test."""
    yield
    for device_id in DEFAULT_CAMERAS:
        sim("plug", device_id)


def ring(exposures, model="", start_set=0):
    """A sequence whose sets 0..n-1 take the exposures and lead one to the next."""
    sequence = vexo.Sequence(model=model, start_set=start_set)
    for number, exposure in enumerate(exposures):
        sequence.sets[number] = vexo.SequenceSet(exposure_ms=exposure,
                                                 next=(number + 1) % len(exposures))
    return sequence


def end_with_parent():
    """Runs in a child before it starts: SIGTERM when this test process ends,
    however it ends (a crash included), so that no child outlives it holding
    a camera or the machine's one GigE Vision port."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def python_child(code, **kwargs):
    """Starts Debian's Python (the one the module is built for) on `code`,
    in this process's environment and world."""
    return subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=end_with_parent,
                            **kwargs)


def interrupt_child(code):
    """Starts `code` in a child Python, waits for its first line (which must
    start with "frame"), sends it SIGINT and waits for its end; returns its
    exit code, standard output and standard error."""
    child = python_child(code)
    try:
        line = child.stdout.readline()
        assert line.startswith("frame"), line + child.stderr.read()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    return child.returncode, out, err


class Holder:
    """A second process (not this module) that opens a camera and holds it
    until its standard input closes."""

    def __init__(self, device_id):
        self.process = subprocess.Popen([HOLDER, vexo.library_path() or
                                         os.environ["VEXO_API_LIBRARY"], str(device_id)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.first_line = self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)
