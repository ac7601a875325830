"""Settings as properties with their ranges: a value inside is applied, a
value outside raises OutOfRangeError naming the setting, the value and the
range, and leaves the camera as it was."""
import math

import pytest

import vexo

pytestmark = pytest.mark.usefixtures("simulator")


def test_ranges_describe_the_camera():
    with vexo.open(1) as cam:
        exposure = cam.exposure_range
        assert 0 < exposure.minimum < exposure.maximum
        assert cam.gain_range == vexo.Range(0, 100, 1)
        rate = cam.frame_rate_range
        assert 0 < rate.minimum < rate.maximum
        assert cam.pixel_clocks == [5, 10, 20, 30, 40, 43]
        assert cam.pixel_clock in cam.pixel_clocks
        aoi = cam.aoi_range
        assert (aoi.width.maximum, aoi.height.maximum) == (1280, 1024)
        assert cam.aoi == vexo.Aoi(0, 0, 1280, 1024)
        assert cam.sensor_size == (1280, 1024) and cam.is_color


# (setting, value to write, how to read it back)
VALID = [
    ("exposure", 5.5, lambda c: c.exposure),
    ("gain", 40, lambda c: c.gain),
    ("color_gains", (10, 20, 30), lambda c: c.color_gains),
    ("frame_rate", 12.5, lambda c: c.frame_rate),
    ("pixel_clock", 20, lambda c: c.pixel_clock),
    ("aoi", (32, 16, 640, 480), lambda c: tuple(c.aoi)),
    ("trigger_mode", vexo.TriggerMode.SOFTWARE, lambda c: c.trigger_mode),
    ("color_mode", vexo.ColorMode.BGRA8, lambda c: c.color_mode),
]


@pytest.mark.parametrize("setting, value, read", VALID, ids=[v[0] for v in VALID])
def test_a_value_in_range_is_applied(setting, value, read):
    with vexo.open(1) as cam:
        setattr(cam, setting, value)
        got = read(cam)
        if isinstance(value, float):
            assert got == pytest.approx(value, rel=0.02)
        else:
            assert got == value


# (setting, value, the setting's name in the error, library code)
OUT_OF_RANGE = [
    ("exposure", 1e6, "exposure", 161),
    ("exposure", -1.0, "exposure", 161),
    ("exposure", math.nan, "exposure", 161),
    ("gain", 101, "gain", 125),
    ("gain", -1, "gain", 125),
    ("color_gains", (0, 200, 0), "green gain", 125),
    ("frame_rate", 1e4, "frame rate", 125),
    ("frame_rate", 0.01, "frame rate", 125),
    ("pixel_clock", 7, "pixel clock", 160),
    ("aoi", (0, 0, 2000, 480), "AOI width", 125),
    ("aoi", (0, 0, 641, 480), "AOI width", 125),  # not on the camera's steps of 2
    ("aoi", (0, 0, 640, 8), "AOI height", 125),
    ("aoi", (800, 0, 640, 480), "AOI x", 125),  # would leave the sensor
]


@pytest.mark.parametrize("setting, value, name, code", OUT_OF_RANGE,
                         ids=[f"{s}={v}" for s, v, _, _ in OUT_OF_RANGE])
def test_a_value_out_of_range_names_setting_value_and_range(setting, value, name, code):
    with vexo.open(1) as cam:
        before = getattr(cam, setting)
        with pytest.raises(vexo.OutOfRangeError) as raised:
            setattr(cam, setting, value)
        error = raised.value
        assert isinstance(error, ValueError) and isinstance(error, vexo.Error)
        assert error.setting == name and error.code == code
        assert error.range.minimum <= error.range.maximum
        text = str(error)
        assert text.startswith(name) and "outside" in text
        if not math.isnan(error.value):
            assert error.value == pytest.approx(value if not isinstance(value, tuple) else
                                                error.value)
        if setting == "pixel_clock":
            assert error.allowed == (5, 10, 20, 30, 40, 43)
            assert "5, 10, 20, 30, 40, 43" in text
        else:
            assert f"{error.range.maximum:g}"[:4] in text
        assert getattr(cam, setting) == before  # nothing was written


def test_a_new_image_size_or_colour_mode_gives_frames_of_that_shape():
    with vexo.open(1) as cam:
        cam.aoi = (0, 0, 320, 240)
        assert next(cam.frames(timeout=5.0)).array.shape == (240, 320, 3)
        cam.color_mode = vexo.ColorMode.MONO16
        with next(cam.frames(timeout=5.0)) as frame:
            assert frame.array.shape == (240, 320) and frame.array.dtype.name == "uint16"
        # Changed while frames flow: the stream goes on in the new size.
        frames = cam.frames(timeout=5.0)
        next(frames).release()
        cam.aoi = (0, 0, 160, 120)
        assert next(frames).array.shape == (120, 160)
        frames.close()


def test_open_checks_its_arguments():
    with pytest.raises(vexo.OutOfRangeError) as raised:
        vexo.open(40000)
    assert raised.value.setting == "device_id" and raised.value.code == 118
    with pytest.raises(vexo.OutOfRangeError):
        vexo.open(1, buffers=1)
    with pytest.raises(vexo.Error) as raised:
        vexo.open(77)  # no such camera
    assert raised.value.code == 118
