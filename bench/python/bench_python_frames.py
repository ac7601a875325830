"""The Python side of bench_python_frames: a Python loop over cam.frames()
that touches each frame's array, on one camera at its top frame rate.

Usage: bench_python_frames.py DEVICE_ID SECONDS
Prints one line: "python fps F cpu_us_per_frame C frames N".
"""
import sys
import time

import vexo


def main():
    device_id, seconds = int(sys.argv[1]), float(sys.argv[2])
    with vexo.open(device_id) as cam:
        cam.color_mode = vexo.ColorMode.RGB8
        cam.frame_rate = cam.frame_rate_range.maximum
        checksum = 0
        frames = 0
        stream = cam.frames(timeout=10.0)
        warm_until = time.monotonic() + 1.0
        for frame in stream:  # warm-up: the first frames are not counted
            checksum += int(frame.array[0, 0, 0])
            if time.monotonic() >= warm_until:
                break
        start, cpu_start = time.monotonic(), time.thread_time()
        for frame in stream:
            array = frame.array  # the view, no copy
            checksum += int(array[array.shape[0] // 2, array.shape[1] // 2, 1])
            frames += 1
            if time.monotonic() - start >= seconds:
                break
        elapsed, cpu = time.monotonic() - start, time.thread_time() - cpu_start
        stream.close()
    print(f"python fps {frames / elapsed:.2f} cpu_us_per_frame {cpu / frames * 1e6:.1f} "
          f"frames {frames} checksum {checksum}")


if __name__ == "__main__":
    main()
