#!/usr/bin/env python3
"""Reference computations for the de-lighting tests. Arrays are (height, width, channels).

    delighting_oracle.py hsv IN.npy OUT.npy
        colorsys.rgb_to_hsv of every pixel (float64).
    delighting_oracle.py rgb IN.npy OUT.npy
        colorsys.hsv_to_rgb of every pixel (float64).
    delighting_oracle.py gaussian IN.npy OUT.npy SIGMA RADIUS
        scipy.ndimage.gaussian_filter over rows and columns of every channel,
        edges repeated (mode 'nearest'), the kernel cut at RADIUS.

Exits with 77 when NumPy (or SciPy where needed) is not installed.
"""
import colorsys
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def main():
    op, src, dst = sys.argv[1:4]
    a = np.load(src).astype(np.float64)
    if op in ("hsv", "rgb"):
        f = colorsys.rgb_to_hsv if op == "hsv" else colorsys.hsv_to_rgb
        out = np.empty_like(a)
        for y in range(a.shape[0]):
            for x in range(a.shape[1]):
                out[y, x, :] = f(*a[y, x, :3])
    elif op == "gaussian":
        try:
            from scipy import ndimage
        except ImportError:
            sys.exit(77)
        sigma, radius = float(sys.argv[4]), int(sys.argv[5])
        out = np.empty_like(a)
        for c in range(a.shape[2]):
            # truncate chosen so that the kernel has exactly RADIUS taps on each side.
            out[:, :, c] = ndimage.gaussian_filter(a[:, :, c], sigma, mode="nearest",
                                                   truncate=(radius + 0.25) / sigma)
    else:
        sys.exit(2)
    np.save(dst, out.astype(np.float64))


if __name__ == "__main__":
    main()
