"""Frames as numpy arrays without a copy, and their lifetime: a view on the
library's image memory while the frame is held, an error after release."""
import ctypes
import gc
import time
import warnings

import numpy as np
import pytest

import vexo
from conftest import python_child

pytestmark = pytest.mark.usefixtures("simulator")

# cl_inquire_image_mem, ordinal 66: (camera, memory, id, &width, &height,
# &bits per pixel, &pitch) -> result.
_INQUIRE = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32,
                            *[ctypes.POINTER(ctypes.c_int32)] * 4)


def inquire_image_mem(camera, address, memory_id):
    """The library's own answer for (address, id): result, width, height, bits, pitch."""
    library = ctypes.CDLL(vexo.library_path())
    library.vexo_api_proc_by_ordinal.restype = ctypes.c_void_p
    library.vexo_api_proc_by_ordinal.argtypes = [ctypes.c_int]
    call = _INQUIRE(library.vexo_api_proc_by_ordinal(66))
    values = [ctypes.c_int32() for _ in range(4)]
    result = call(camera.handle, address, memory_id, *[ctypes.byref(v) for v in values])
    return (result, *[v.value for v in values])


@pytest.mark.parametrize("mode, channels, dtype", [
    (vexo.ColorMode.RGB8, 3, np.uint8),
    (vexo.ColorMode.BGR8, 3, np.uint8),
    (vexo.ColorMode.BGRA8, 4, np.uint8),
    (vexo.ColorMode.MONO8, 1, np.uint8),
    (vexo.ColorMode.RAW8, 1, np.uint8),
    (vexo.ColorMode.MONO16, 1, np.uint16),
    (vexo.ColorMode.UYVY, 2, np.uint8),
    (vexo.ColorMode.BGR565, 1, np.uint16),
])
def test_the_array_is_the_library_image_memory(mode, channels, dtype):
    with vexo.open(1) as cam:
        cam.aoi = (0, 0, 642, 480)  # a row that needs padding in some modes
        cam.color_mode = mode
        memories = cam.image_memories
        for frame in cam.frames(count=3, timeout=5.0):
            array = frame.array
            pointer = array.__array_interface__["data"][0]
            # The library itself takes the array's start as one of its memories.
            result, width, height, bits, pitch = inquire_image_mem(cam, pointer, frame.memory_id)
            assert result == 0
            assert pointer == frame.memory_address
            assert any(start <= pointer < start + size for start, size in memories)
            shape = (height, width) if channels == 1 else (height, width, channels)
            assert array.shape == shape == (480, 642) + (() if channels == 1 else (channels,))
            assert array.dtype == dtype
            assert array.strides[0] == pitch
            assert not array.flags.owndata and not array.flags.writeable
            assert frame.color_mode == mode
            # Two looks are one view, not two copies.
            assert frame.array is array


def test_a_held_frame_keeps_its_pixels_while_later_frames_arrive():
    with vexo.open(1, buffers=3) as cam:
        cam.frame_rate = cam.frame_rate_range.maximum
        frames = cam.frames(timeout=5.0)
        held = next(frames)
        before = held.array.copy()
        later = []
        for _ in range(12):
            frame = next(frames)
            later.append((frame.memory_address, frame.number, frame.array.copy()))
            frame.release()
        frames.close()
        assert np.array_equal(held.array, before)
        assert [number for _, number, _ in later] == sorted(n for _, n, _ in later)
        # Later frames go to the other memories, and their pictures move on.
        assert all(address != held.memory_address for address, _, _ in later)
        assert any(not np.array_equal(pixels, before) for _, _, pixels in later)


def test_a_released_frame_raises_and_its_copy_stays():
    with vexo.open(1) as cam:
        frame = next(cam.frames(timeout=5.0))
        kept = frame.copy()
        assert kept.flags.owndata and kept.flags.writeable
        frame.release()
        assert frame.released
        with pytest.raises(vexo.FrameReleasedError) as raised:
            frame.array
        assert isinstance(raised.value, ValueError)
        with pytest.raises(vexo.FrameReleasedError):
            frame.copy()
        assert kept.shape == (1024, 1280, 3)
        frame.release()  # a second release does nothing

    with vexo.open(1) as cam, next(cam.frames(timeout=5.0)) as frame:
        assert frame.array.shape[:2] == (1024, 1280)
    assert frame.released


def test_an_array_kept_past_release_keeps_its_memory_until_it_goes():
    with vexo.open(1, buffers=2) as cam:
        cam.frame_rate = cam.frame_rate_range.maximum
        frames = cam.frames(timeout=5.0)
        first = next(frames)
        array, address = first.array, first.memory_address
        snapshot = array.copy()
        first.release()
        # The memory stays out of the ring while the array lives...
        for _ in range(6):
            with next(frames) as frame:
                assert frame.memory_address != address
        assert np.array_equal(array, snapshot)
        # ...and comes back once it is gone.
        del array
        gc.collect()
        addresses = set()
        for _ in range(6):
            with next(frames) as frame:
                addresses.add(frame.memory_address)
        assert address in addresses


def test_close_while_an_array_is_alive_keeps_the_camera_until_it_goes():
    cam = vexo.open(1)
    frame = next(cam.frames(timeout=5.0))
    array = frame.array
    snapshot = array.copy()
    del frame
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        cam.close()
    assert any(issubclass(w.category, ResourceWarning) for w in caught)
    assert cam.closed
    with pytest.raises(vexo.ClosedError):
        cam.frames()
    assert np.array_equal(array, snapshot)  # readable, not freed
    available = {c.device_id: c.available for c in vexo.cameras()}
    assert available[1] is False
    del array
    gc.collect()
    available = {c.device_id: c.available for c in vexo.cameras()}
    assert available[1] is True


def test_metadata_follows_the_settings():
    with vexo.open(2) as cam:  # monochrome
        assert cam.color_mode == vexo.ColorMode.MONO8
        cam.exposure = 4.0
        cam.gain = 30
        start = time.time()
        previous = None
        for frame in cam.frames(count=4, timeout=5.0):
            assert frame.array.shape == (1920, 2560)
            assert frame.exposure_ms == pytest.approx(4.0, abs=0.1)
            assert frame.gain == 30 and frame.gains[0] == 30
            assert frame.set is None
            assert start - 1 <= frame.host_time <= time.time() + 1
            if previous:
                assert frame.number > previous.number
                assert frame.timestamp_us > previous.timestamp_us
            previous = frame


def test_software_trigger_gives_one_frame_per_trigger_and_times_out_without():
    with vexo.open(1) as cam:
        cam.trigger_mode = vexo.TriggerMode.SOFTWARE
        frames = cam.frames(timeout=0.3)
        with pytest.raises(vexo.TimeoutError) as raised:
            next(frames)
        assert raised.value.code == 122 and isinstance(raised.value, TimeoutError)
        assert not frames.active  # a failed wait ends the stream
        frames = cam.frames(timeout=5.0)
        numbers = []
        for _ in range(3):
            cam.trigger()
            numbers.append(next(frames).number)
        assert numbers == sorted(numbers) and len(set(numbers)) == 3


def test_a_second_stream_waits_for_the_first_to_end():
    with vexo.open(1) as cam:
        frames = cam.frames()
        with pytest.raises(vexo.Error) as raised:
            cam.frames()
        assert raised.value.code == 32
        frames.close()
        assert len(list(cam.frames(count=2, timeout=5.0))) == 2


def test_the_module_tells_its_help():
    child = python_child("import vexo; help(vexo.Camera); help(vexo.Frame)")
    out, err = child.communicate(timeout=60)
    assert child.returncode == 0, err
    for text in ("exposure_range", "frames(", "run(", "OutOfRangeError", "copy()"):
        assert text in out
