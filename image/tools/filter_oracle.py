#!/usr/bin/env python3
"""Reference filters for the image tests. Arrays are (height, width, channels).

    filter_oracle.py correlate IN.npy OUT.npy ROW_KERNEL COLUMN_KERNEL
        scipy.ndimage.correlate1d along the rows, then down the columns,
        edges replicated (mode 'nearest'); kernels as comma-separated floats.
    filter_oracle.py sobel IN.npy OUT.npy DIRECTION
        3x3 derivative with replicated borders: cv2.Sobel for directions 0
        (x) and 1 (y), cv2.filter2D with the diagonal kernels for 2 and 3.
    filter_oracle.py dilate IN.npy OUT.npy
        scipy.ndimage.binary_dilation of the non-zero samples with a 3x3
        square; 255 where dilated, else 0.

Exits with 77 when NumPy, SciPy or OpenCV is not installed.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def need(module):
    """Imports a module on first use; 77 when it is not installed."""
    try:
        return __import__(module, fromlist=["_"])
    except ImportError:
        sys.exit(77)


def kernel(text):
    return np.array([float(v) for v in text.split(",")], dtype=np.float64)


def main():
    op, src, dst = sys.argv[1:4]
    a = np.load(src)
    if op == "correlate":
        ndimage = need("scipy.ndimage")
        rows, columns = kernel(sys.argv[4]), kernel(sys.argv[5])
        x = a.astype(np.float64)
        x = ndimage.correlate1d(x, rows, axis=1, mode="nearest")
        x = x.astype(np.float32).astype(np.float64)
        x = ndimage.correlate1d(x, columns, axis=0, mode="nearest")
        out = x.astype(np.float32)
    elif op == "sobel":
        cv2 = need("cv2")
        direction = int(sys.argv[4])
        x = a.astype(np.float64)
        if direction in (0, 1):
            dx, dy = (1, 0) if direction == 0 else (0, 1)
            channels = [cv2.Sobel(x[:, :, c], cv2.CV_64F, dx, dy, ksize=3, borderType=cv2.BORDER_REPLICATE)
                        for c in range(x.shape[2])]
        else:
            k = (np.array([[0, 1, 2], [-1, 0, 1], [-2, -1, 0]]) if direction == 2
                 else np.array([[-2, -1, 0], [-1, 0, 1], [0, 1, 2]])).astype(np.float64)
            channels = [cv2.filter2D(x[:, :, c], cv2.CV_64F, k, borderType=cv2.BORDER_REPLICATE)
                        for c in range(x.shape[2])]
        out = np.stack(channels, axis=2)
    elif op == "dilate":
        ndimage = need("scipy.ndimage")
        m = a[:, :, 0] != 0
        d = ndimage.binary_dilation(m, structure=np.ones((3, 3), dtype=bool))
        out = np.where(d, 255, 0).astype(np.uint8)[:, :, None]
    else:
        sys.exit("unknown operation " + op)
    np.save(dst, np.ascontiguousarray(out))


if __name__ == "__main__":
    main()
