#!/usr/bin/env python3
"""Reference resizing for the image tests.

    resize_oracle.py area IN.npy OUT.npy WIDTH HEIGHT

area: OpenCV's INTER_AREA resize of the (height, width, channels) array.
Exits with 77 when OpenCV or NumPy is not installed.
"""
import sys

try:
    import numpy as np
    import cv2
except ImportError:
    sys.exit(77)


def main():
    op, src, dst, width, height = sys.argv[1:6]
    a = np.load(src)
    if op == "area":
        out = cv2.resize(a, (int(width), int(height)), interpolation=cv2.INTER_AREA)
    else:
        sys.exit("unknown operation " + op)
    if out.ndim == 2:
        out = out[:, :, None]
    np.save(dst, np.ascontiguousarray(out))


if __name__ == "__main__":
    main()
