"""Sequences: reading and writing the sequence file, the check that
`vexo-sequence check` makes, and runs whose frames follow the ring, with
the camera back in its editing state however the loop is left."""
import os
import subprocess

import pytest

import vexo
from conftest import ring

pytestmark = pytest.mark.usefixtures("simulator")

EXAMPLE = os.environ.get("VEXO_EXAMPLE_SEQUENCE", "")


def editing_state(cam):
    return cam.sequencer_mode, cam.trigger_mode, round(cam.frame_rate, 3)


def mean_by_set(frames):
    sums = {}
    for number, mean in frames:
        sums.setdefault(number, []).append(mean)
    return {number: sum(v) / len(v) for number, v in sums.items()}


@pytest.mark.parametrize("start_set", [0, 2])
def test_a_three_set_ring_runs_in_order_and_brightness_follows_exposure(start_set):
    exposures = [0.5, 3.0, 12.0]
    sequence = ring(exposures, start_set=start_set)
    with vexo.open(1) as cam:
        assert sequence.check(cam) == []
        before = editing_state(cam)
        seen = []
        with cam.run(sequence, period_ms=40, count=12) as run:
            for frame in run:
                seen.append((frame.set, frame.exposure_ms, float(frame.array.mean())))
        assert [s for s, _, _ in seen] == [(start_set + i) % 3 for i in range(12)]
        assert all(exposure == exposures[s] for s, exposure, _ in seen)
        brightness = mean_by_set((s, mean) for s, _, mean in seen)
        assert brightness[0] < brightness[1] < brightness[2]
        assert editing_state(cam) == before


@pytest.mark.parametrize("leave", ["break", "exception", "close"])
def test_leaving_the_loop_puts_the_camera_back_into_its_editing_state(leave):
    with vexo.open(1) as cam:
        cam.trigger_mode = vexo.TriggerMode.SOFTWARE
        cam.frame_rate = 20.0
        before = editing_state(cam)
        run = cam.run(ring([1.0, 2.0]), period_ms=30)
        assert cam.sequencer_mode
        if leave == "break":
            for frame in run:
                break
            del run, frame
        elif leave == "exception":
            with pytest.raises(ZeroDivisionError):
                for frame in run:
                    1 / 0
            del run
        else:
            next(run)
            run.close()
            assert not run.active
        assert editing_state(cam) == before
        cam.trigger_mode = vexo.TriggerMode.OFF
        assert len(list(cam.frames(count=2, timeout=5.0))) == 2


def test_save_and_load_keep_every_value(tmp_path):
    sequence = vexo.Sequence(model="VX-U13C", start_set=1, features={"exposure", "flash",
                                                                     "aoi_offset_x"})
    sequence.sets[1] = vexo.SequenceSet(2.25, 4, gain=7, red_gain=1, green_gain=2, blue_gain=3,
                                        aoi_offset=(8, 6), flash_mode=2, flash_duration_us=300,
                                        flash_delay_us=40, trigger_source=2)
    sequence.sets[4] = vexo.SequenceSet(0.1, 1)
    path = tmp_path / "s.xml"
    sequence.save(path)
    loaded = vexo.Sequence.load(path)
    assert (loaded.model, loaded.start_set, loaded.features) == \
        ("VX-U13C", 1, {"exposure", "flash", "aoi_offset_x"})
    assert sorted(loaded.sets) == [1, 4]
    one = loaded.sets[1]
    assert (one.exposure_ms, one.next, one.gain, one.red_gain, one.green_gain, one.blue_gain,
            one.aoi_offset, one.flash_mode, one.flash_duration_us, one.flash_delay_us,
            one.trigger_source) == (2.25, 4, 7, 1, 2, 3, (8, 6), 2, 300, 40, 2)
    with pytest.raises(ValueError):
        vexo.Sequence(model="")  .save(tmp_path / "no-model.xml")


def test_the_documented_example_loads_and_runs():
    sequence = vexo.Sequence.load(EXAMPLE)
    assert sequence.model == "VX-U13C" and sorted(sequence.sets) == [0, 1, 2]
    with vexo.open(1) as cam:
        assert sequence.check(cam) == []
        assert [f.set for f in cam.run(sequence, period_ms=40, count=4)] == [0, 1, 2, 0]


def broken(kind):
    sequence = ring([1.0, 2.0, 3.0], model="VX-U13C")
    if kind == "exposure":
        sequence.sets[1].exposure_ms = 900.0
    elif kind == "gain":
        sequence.sets[2].gain = 150
    elif kind == "open ring":
        sequence.sets[2].next = 7
    elif kind == "loop":
        sequence.sets[2].next = 1
    elif kind == "unreachable":
        sequence.sets[9] = vexo.SequenceSet(1.0, 0)
    elif kind == "model":
        sequence.model = "VX-U50M"
    return sequence


@pytest.mark.parametrize("kind", ["exposure", "gain", "open ring", "loop", "unreachable",
                                  "model"])
def test_check_finds_what_vexo_sequence_check_finds(kind, tmp_path):
    sequence = broken(kind)
    path = tmp_path / "s.xml"
    sequence.save(path)
    done = subprocess.run([os.environ["VEXO_SEQUENCE_PROGRAM"], "check", str(path), "--camera",
                           "1"], capture_output=True, text=True, timeout=120)
    assert done.returncode == 1, done.stdout + done.stderr
    expected = done.stderr.strip().splitlines()
    with vexo.open(1) as cam:
        problems = sequence.check(cam)
    assert problems == expected
    assert problems  # every kind is a problem
