#!/usr/bin/env python3
"""Writes the demo level's text height grid (data/levels/demo/terrain.txt) from its height function.

The demo flies north (+z) from the origin for about 25 km at 600 up. The grid covers that path:
a valley along it (below 100, where the planes dive), ridges either side rising to about 1,100
(above the flight level, away from the path), mountains across its far end, the low west shore,
the basin of the old lake around (600, 600) and a long lake on the path near z = 9,500 with its
river north (the level's water file gives their surfaces).
  make_demo_heights.py > data/levels/demo/terrain.txt
"""
import math

CELLS_X, CELLS_Z, CELL = 16, 64, 500.0
ORIGIN_X, ORIGIN_Z = -4000.0, -3000.0


def smoothstep(edge0, edge1, value):
    t = min(1.0, max(0.0, (value - edge0) / (edge1 - edge0)))
    return t * t * (3.0 - 2.0 * t)


def basin(x, z, cx, cz, rx, rz, floor, height):
    """Blends a height towards a basin floor inside an ellipse (1 at its centre, 0 past 1.6 radii)."""
    d = math.hypot((x - cx) / rx, (z - cz) / rz)
    w = 1.0 - smoothstep(0.9, 1.6, d)
    return height + (floor - height) * w


RIVER = [(-100.0, 10800.0), (150.0, 12500.0), (-50.0, 14000.0), (200.0, 15500.0)]


def distance_to_path(path, x, z):
    """The distance from (x, z) to a polyline of (x, z) points."""
    best = float("inf")
    for (ax, az), (bx, bz) in zip(path, path[1:]):
        dx, dz = bx - ax, bz - az
        t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz)))
        best = min(best, math.hypot(x - (ax + t * dx), z - (az + t * dz)))
    return best


def distance_to_river(x, z):
    return distance_to_path(RIVER, x, z)


def height_at(x, z):
    # The valley floor along the path: gentle swells below 100.
    valley = 48.0 + 22.0 * math.sin(z / 1900.0) + 12.0 * math.cos(z / 870.0 + x / 640.0)
    # Ridges either side, their crests wandering with z; the west side lower, falling to the shore.
    side = smoothstep(900.0, 4000.0, abs(x))
    crest = 0.62 + 0.38 * math.sin(z / 2600.0 + (1.3 if x > 0 else -0.4))
    ridge = (1150.0 if x > 0 else 900.0) * side * crest
    knolls = 60.0 * side * math.sin(x / 410.0) * math.cos(z / 530.0)
    # Mountains across the valley's far end, past where the demo ends.
    north = 1100.0 * smoothstep(25500.0, 28500.0, z) * (0.8 + 0.2 * math.cos(x / 900.0))
    h = valley + ridge + knolls + north
    # The low west shore near the start, down to the sea.
    shore = smoothstep(-2600.0, -3800.0, x) * smoothstep(6000.0, 2000.0, z)
    h = h * (1.0 - shore) + (-12.0) * shore
    # The old lake's basin (water at 35) and the long lake on the path (water at 30).
    h = basin(x, z, 620.0, 620.0, 380.0, 380.0, 22.0, h)
    h = basin(x, z, -100.0, 9500.0, 900.0, 1500.0, 12.0, h)
    # The river's trough from the lake's north shore (water at 28).
    w = 1.0 - smoothstep(150.0, 650.0, distance_to_river(x, z))
    return h + (14.0 - h) * w


def write_grid(comment, cells_x, cells_z, cell, origin_x, origin_z, height):
    """Prints a level's text height grid: its comment lines, the grid line, the rows of heights."""
    for line in comment:
        print("# " + line)
    print("# grid <cellsX> <cellsZ> <cellSize> <originX> <originZ>, then cellsZ + 1 rows of cellsX + 1 heights,")
    print("# z growing row by row, x growing within a row.")
    print(f"grid {cells_x} {cells_z} {cell:g} {origin_x:g} {origin_z:g}")
    for row in range(cells_z + 1):
        z = origin_z + row * cell
        heights = [height(origin_x + col * cell, z) for col in range(cells_x + 1)]
        print("row " + " ".join(f"{h:.1f}" for h in heights))


def main():
    write_grid(["The demo level's terrain: a regular height grid (heights in world units), written by",
                "tools/terrain/make_demo_heights.py from its height function (the valley of the demo's",
                "path north from the origin, ridges either side, the west shore, two lake basins, a river)."],
               CELLS_X, CELLS_Z, CELL, ORIGIN_X, ORIGIN_Z, height_at)


if __name__ == "__main__":
    main()
