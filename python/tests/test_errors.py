"""Each exception type through a failure that really happens: a camera
pulled out (vexo-sim unplug), a second process holding the camera, a wait
without a frame, a model without the function, files that cannot be read or
written, a sequence the camera refuses, a closed camera, a library that
cannot be loaded."""
import os
import stat
import time

import pytest

import vexo
from conftest import Holder, ring, sim

pytestmark = pytest.mark.usefixtures("simulator")


def test_a_camera_pulled_out_raises_camera_removed_and_works_again_once_back():
    with vexo.open(1) as cam:
        cam.exposure = 3.0
        frames = cam.frames(timeout=5.0)
        next(frames).release()
        sim("unplug", 1)
        with pytest.raises(vexo.CameraRemovedError) as raised:
            for frame in frames:
                frame.release()
        assert raised.value.code == 3
        with pytest.raises(vexo.CameraRemovedError):
            cam.exposure
        with pytest.raises(vexo.CameraRemovedError):
            cam.gain = 10
        sim("plug", 1)
        # The return reaches the library a moment later (at once on a quiet
        # machine, seconds on a busy one); until then every call is refused.
        deadline = time.monotonic() + 30.0
        while True:
            try:
                exposure = cam.exposure
                break
            except vexo.CameraRemovedError:
                assert time.monotonic() < deadline, "the camera did not come back"
                time.sleep(0.05)
        # Back power-cycled: the library wrote the handle's settings back.
        assert exposure == pytest.approx(3.0, abs=0.1)
        assert len(list(cam.frames(count=3, timeout=5.0))) == 3


def test_opening_a_camera_that_is_not_connected():
    sim("unplug", 2)
    with pytest.raises(vexo.CameraRemovedError) as raised:
        vexo.open(2)
    assert raised.value.code == 3 and "camera 2" in str(raised.value)


def test_a_camera_held_by_another_program_is_busy():
    holder = Holder(1)
    try:
        assert holder.first_line.startswith("opened")
        assert {c.device_id: c.available for c in vexo.cameras()}[1] is False
        with pytest.raises(vexo.CameraBusyError) as raised:
            vexo.open(1)
        assert raised.value.code == 120
        # The first free camera is another one.
        with vexo.open() as cam:
            assert cam.device_id == 2
    finally:
        holder.close()
    with vexo.open(1) as cam:
        assert cam.device_id == 1


def test_a_model_without_a_sequencer_does_not_run_one():
    with vexo.open(1001) as cam:
        assert not cam.has_sequencer
        with pytest.raises(vexo.NotSupportedError) as raised:
            cam.run(ring([1.0, 2.0]))
        assert raised.value.code == 155
        assert "has no sequencer" in ring([1.0, 2.0]).check(cam)[0]


def test_a_damaged_or_missing_sequence_file(tmp_path):
    damaged = tmp_path / "damaged.xml"
    damaged.write_text('<?xml version="1.0"?>\n<vexo_sequence format="1" model="VX-U13C">\n'
                       '  <start_set>0</start_set>\n  <set number="0">\n    <exposure ms="5"')
    for path in (damaged, tmp_path / "missing.xml"):
        with pytest.raises(vexo.FileError) as raised:
            vexo.Sequence.load(path)
        assert raised.value.code == 51
        assert raised.value.path == str(path) and isinstance(raised.value, OSError)


def test_a_sequence_file_that_cannot_be_written(tmp_path):
    sequence = ring([1.0, 2.0], model="VX-U13C")
    folder = tmp_path / "read-only"
    folder.mkdir()
    folder.chmod(stat.S_IRUSR | stat.S_IXUSR)
    targets = [tmp_path / "no-such-folder" / "s.xml"]
    if os.geteuid() != 0:  # root writes anyway
        targets.append(folder / "s.xml")
    for path in targets:
        with pytest.raises(vexo.FileError) as raised:
            sequence.save(path)
        assert raised.value.code == 50 and raised.value.path == str(path)
        assert not path.exists()


def test_sequences_the_camera_cannot_run():
    with vexo.open(1) as cam:
        open_ring = ring([1.0, 2.0, 3.0])
        open_ring.sets[2].next = 5
        with pytest.raises(vexo.SequenceError) as raised:
            cam.run(open_ring)
        assert raised.value.code is None
        assert raised.value.problems == ["set 2: next set 5 is not in the file (the ring is open)"]
        with pytest.raises(vexo.SequenceError) as raised:
            cam.run(ring([1.0, 2.0], model="VX-U50M"))  # another model's
        assert raised.value.code == 180
        assert not cam.sequencer_mode
        assert cam.trigger_mode == vexo.TriggerMode.OFF
        assert len(list(cam.frames(count=2, timeout=5.0))) == 2


def test_a_closed_camera_refuses_everything():
    cam = vexo.open(1)
    frames = cam.frames()
    cam.close()
    assert not frames.active
    with pytest.raises(vexo.ClosedError):
        next(frames)
    for action in (lambda: cam.exposure, lambda: cam.trigger(), lambda: cam.frames(),
                   lambda: setattr(cam, "gain", 1)):
        with pytest.raises(vexo.ClosedError):
            action()
    cam.close()  # a second close does nothing


def test_a_camera_library_that_cannot_be_loaded(tmp_path):
    not_a_library = tmp_path / "libvexo_api_64.so"
    not_a_library.write_text("not a library")
    with vexo.open(1):
        # Another library while a camera is open is refused.
        with pytest.raises(vexo.LibraryError) as raised:
            vexo.cameras(library=str(not_a_library))
        assert "close them first" in str(raised.value)
    with pytest.raises(vexo.LibraryError) as raised:
        vexo.cameras(library=str(not_a_library))
    assert str(not_a_library) in str(raised.value)
    # The default library binds again.
    assert len(vexo.cameras(library=os.environ["VEXO_API_LIBRARY"])) == 3
