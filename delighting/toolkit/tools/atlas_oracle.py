#!/usr/bin/env python3
"""Reference results for the tests of the atlas-aware toolkit on a seamless
atlas (every texel on a chart, no teleport links), where each filter equals
a plain-image filter. Arrays are (height, width, channels).

    atlas_oracle.py box IN.npy OUT.npy PASSES
        PASSES times the 3x3 mean over the texels inside the image
        (scipy.ndimage.uniform_filter of the image over that of ones, both
        with zeros outside), in float64.
    atlas_oracle.py max IN.npy OUT.npy PASSES
        PASSES times scipy.ndimage.maximum_filter over the 3x3 block without
        its centre, zeros outside the image, floored at 0.
    atlas_oracle.py nearest SOURCE.npy TARGET.npy OUT.npy
        For each target point (rows of x, y, z) the index of the nearest
        source point by scipy.spatial.cKDTree (int32).
    atlas_oracle.py half A.npy B.npy OUT.npy
        numpy float16 a + b, a - b, a * b, a / b stacked along a new last axis.
    atlas_oracle.py guided GUIDE.npy TARGET.npy OUT.npy PASSES EPS
        The guided filter (He, Sun and Tang) in float64 with the box mean of
        `box` above run PASSES times, channel k guided by guide channel k.

Exits with 77 when NumPy or SciPy is not installed.
"""
import sys

try:
    import numpy as np
    from scipy import ndimage
    from scipy.spatial import cKDTree
except ImportError:
    sys.exit(77)


def box(a, passes):
    a = a.astype(np.float64)
    ones = np.ones(a.shape[:2])
    count = ndimage.uniform_filter(ones, size=3, mode="constant", cval=0.0)
    for _ in range(passes):
        out = np.empty_like(a)
        for c in range(a.shape[2]):
            out[:, :, c] = ndimage.uniform_filter(a[:, :, c], size=3, mode="constant", cval=0.0) / count
        a = out
    return a


def maximum(a, passes):
    footprint = np.ones((3, 3), dtype=bool)
    footprint[1, 1] = False
    for _ in range(passes):
        out = np.empty_like(a)
        for c in range(a.shape[2]):
            m = ndimage.maximum_filter(a[:, :, c], footprint=footprint, mode="constant", cval=0)
            out[:, :, c] = np.maximum(m, 0)
        a = out
    return a


def guided(guide, target, passes, eps):
    guide = guide.astype(np.float64)
    target = target.astype(np.float64)
    mean_i = box(guide, passes)
    mean_p = box(target, passes)
    corr_i = box(guide * guide, passes)
    corr_ip = box(guide * target, passes)
    var_i = corr_i - mean_i * mean_i
    cov_ip = corr_ip - mean_i * mean_p
    a = cov_ip / (var_i + eps)
    b = mean_p - a * mean_i
    return box(a, passes) * guide + box(b, passes)


def main():
    op = sys.argv[1]
    if op == "box":
        np.save(sys.argv[3], box(np.load(sys.argv[2]), int(sys.argv[4])))
    elif op == "max":
        np.save(sys.argv[3], maximum(np.load(sys.argv[2]), int(sys.argv[4])))
    elif op == "nearest":
        source = np.load(sys.argv[2]).reshape(-1, 3).astype(np.float64)
        target = np.load(sys.argv[3]).reshape(-1, 3).astype(np.float64)
        _, index = cKDTree(source).query(target, k=1)
        np.save(sys.argv[4], index.astype(np.int32).reshape(-1, 1, 1))
    elif op == "half":
        a = np.load(sys.argv[2]).astype(np.float16)
        b = np.load(sys.argv[3]).astype(np.float16)
        with np.errstate(all="ignore"):
            out = np.stack([a + b, a - b, a * b, a / b], axis=-1)
        np.save(sys.argv[4], out.reshape(a.shape[0], a.shape[1], -1))
    elif op == "guided":
        out = guided(np.load(sys.argv[2]), np.load(sys.argv[3]), int(sys.argv[5]), float(sys.argv[6]))
        np.save(sys.argv[4], out)
    else:
        sys.exit("unknown operation " + op)


if __name__ == "__main__":
    main()
