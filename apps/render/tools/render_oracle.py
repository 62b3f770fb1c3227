#!/usr/bin/env python3
"""Reference computations for the renderer's tests, independent of its code.

    render_oracle.py <command> <input.json> <output.json>

project   camera record and points -> window x, y, depth of each point
shade     normal (eye space) and colour bytes -> the lit colour bytes
depth     depth values -> the 24-bit depth split into red, green, blue bytes
area      polygon points -> its area under the odd winding rule (shapely)
euler     angle triples and conventions (1 yaw-pitch-roll, 2 omega-phi-kappa,
          3 phi-omega-kappa, 4 alpha-nu-kappa) -> rotation matrices (scipy)
select    values and rank -> the rank-th smallest (numpy.partition) and the
          median of the first odd count of values
"""
import json
import sys

import numpy as np


def projection(c):
    l, r, b, t, n, f = (c[k] for k in ("left", "right", "bottom", "top", "near", "far"))
    if c["perspective"]:
        return np.array([[2 * n / (r - l), 0, -(r + l) / (r - l), 0],
                         [0, 2 * n / (t - b), -(t + b) / (t - b), 0],
                         [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)],
                         [0, 0, -1, 0]])
    return np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)],
                     [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                     [0, 0, -2 / (f - n), -(f + n) / (f - n)],
                     [0, 0, 0, 1]])


def project(data):
    c = data["camera"]
    view = np.linalg.inv(np.array(c["transform"], dtype=float).reshape(4, 4))
    m = projection(c) @ view
    out = []
    for p in data["points"]:
        h = m @ np.array([p[0], p[1], p[2], 1.0])
        ndc = h[:3] / h[3]
        out.append([(ndc[0] + 1) * c["width"] / 2, (ndc[1] + 1) * c["height"] / 2, (ndc[2] + 1) / 2])
    return {"window": out}


def shade(data):
    n = np.array(data["normal"], dtype=float)
    n = n / np.linalg.norm(n)
    lights = np.array([[0, -1, 1], [-1, 1, 1], [1, 1, 1]], dtype=float)
    level = 0.2 + 0.3 * np.maximum(lights @ n, 0).sum()
    colour = np.array(data["color"], dtype=float) / 255 * level
    return {"level": level, "color": np.clip(np.rint(colour * 255), 0, 255).astype(int).tolist()}


def depth(data):
    z = np.floor(np.array(data["depth"], dtype=np.float64) * 16777215.0).astype(np.int64)
    return {"bytes": np.stack([z % 256, (z // 256) % 256, (z // 65536) % 256], axis=-1).tolist(), "value": z.tolist()}


def area(data):
    from shapely.geometry import LineString
    from shapely.ops import unary_union, polygonize
    ring = [tuple(p) for p in data["polygon"]]
    edges = list(zip(ring, ring[1:] + ring[:1]))

    def odd(point):
        # Crossings of a ray towards +x: odd winding is crossing parity.
        x, y = point.x, point.y
        inside = False
        for (x0, y0), (x1, y1) in edges:
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                inside = not inside
        return inside

    faces = polygonize(unary_union([LineString(e) for e in edges if e[0] != e[1]]))
    return {"area": sum(f.area for f in faces if odd(f.representative_point()))}


def select(data):
    v = np.array(data["values"], dtype=np.float32)
    rank = data["rank"]
    m = len(v) if len(v) % 2 else len(v) - 1
    return {"rank_value": float(np.partition(v, rank)[rank]),
            "median": float(np.median(v[:m])) if m > 0 else 0.0}


def euler(data):
    from scipy.spatial.transform import Rotation
    out = []
    for (a, b, c), code in zip(data["angles"], data["codes"]):
        if code == 1:
            m = Rotation.from_euler("ZXY", [-a, b, c], degrees=True).as_matrix()
        else:
            m = Rotation.from_euler({2: "XYZ", 3: "YXZ", 4: "ZXZ"}[code], [a, b, c], degrees=True).as_matrix()
        out.append(m.reshape(-1).tolist())
    return {"matrices": out}


def main():
    command, source, target = sys.argv[1:4]
    with open(source) as f:
        data = json.load(f)
    result = {"project": project, "shade": shade, "depth": depth, "area": area, "select": select,
              "euler": euler}[command](data)
    with open(target, "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()
