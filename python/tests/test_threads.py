"""Threads: the GIL is released while a call waits for the camera, so other
Python threads run; two cameras deliver in two threads at once; a trigger
from one thread reaches the wait of another."""
import threading
import time

import pytest

import vexo

pytestmark = pytest.mark.usefixtures("simulator")


def test_other_threads_run_while_a_frame_is_waited_for():
    counted = [0]
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted[0] += 1

    with vexo.open(1) as cam:
        cam.trigger_mode = vexo.TriggerMode.SOFTWARE
        frames = cam.frames(timeout=1.0)
        counter = threading.Thread(target=count)
        counter.start()
        time.sleep(0.05)
        before = counted[0]
        with pytest.raises(vexo.TimeoutError):
            next(frames)  # a second without a trigger
        during = counted[0] - before
        stop.set()
        counter.join()
    # Held through the wait, the GIL would have stopped the counter.
    assert during > 1000


def test_a_trigger_from_another_thread_reaches_the_wait():
    with vexo.open(1) as cam:
        cam.trigger_mode = vexo.TriggerMode.SOFTWARE
        frames = cam.frames(timeout=10.0)

        def fire():
            for _ in range(4):
                time.sleep(0.05)
                cam.trigger()

        firing = threading.Thread(target=fire)
        firing.start()
        numbers = [next(frames).number for _ in range(4)]
        firing.join()
        assert len(set(numbers)) == 4


def test_two_cameras_in_two_threads_at_once():
    results, failures = {}, []
    barrier = threading.Barrier(2)

    def capture(device_id):
        try:
            with vexo.open(device_id) as cam:
                cam.frame_rate = 10.0
                barrier.wait(timeout=30)
                frames = []
                for frame in cam.frames(count=12, timeout=5.0):
                    frames.append((frame.number, frame.host_time, frame.array.shape))
                results[device_id] = frames
        except Exception as error:  # reported by the main thread
            failures.append((device_id, error))

    threads = [threading.Thread(target=capture, args=(d,)) for d in (1, 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=120)
    assert not failures, failures
    one, two = results[1], results[2]
    assert [f[2] for f in one] == [(1024, 1280, 3)] * 12
    assert [f[2] for f in two] == [(1920, 2560)] * 12
    for frames in (one, two):
        numbers = [f[0] for f in frames]
        assert numbers == sorted(numbers) and len(set(numbers)) == 12
    # The two cameras' frames came at the same time, not one camera after
    # the other.
    assert one[0][1] < two[-1][1] and two[0][1] < one[-1][1]
