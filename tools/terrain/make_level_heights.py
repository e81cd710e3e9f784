#!/usr/bin/env python3
"""Writes the text height grid of a network map's level from its height function.

  make_level_heights.py dover > data/levels/dover/terrain.txt
  make_level_heights.py alps > data/levels/alps/terrain.txt
  make_level_heights.py dover --at X Z    prints the height at one place (for placements)

Both levels are 8 km by 16 km (16 x 32 cells of 500) around the origin, where the network matches
fight:
- dover: the sea south of z = -1,000 (the level's environment puts the sea at 0), white cliffs
  rising from the beach to about 110, the downs rolling north of them, a harbour cove at x = 2,500.
- alps: a glacier valley along z (its floor about 700), ranges either side rising to 2,600-3,100
  with peaks and cols, a pass across the valley's north end.
"""
import math
import sys

from make_demo_heights import smoothstep, write_grid

CELLS_X, CELLS_Z, CELL = 16, 32, 500.0
ORIGIN_X, ORIGIN_Z = -4000.0, -8000.0


def dover_height(x, z):
    # The cliff line wanders a little with x; the cove pushes it inland.
    cove = 900.0 * math.exp(-((x - 2500.0) / 700.0) ** 2)
    edge = -1000.0 + 160.0 * math.sin(x / 1300.0) + cove
    # The sea floor falling away from the beach.
    sea = -6.0 - 30.0 * smoothstep(0.0, 3000.0, edge - z)
    # The downs: chalk hills from the cliff top inland.
    downs = 95.0 + 45.0 * math.sin(x / 1700.0 + z / 2300.0) + 30.0 * math.cos(z / 1100.0) + \
        120.0 * smoothstep(2000.0, 7000.0, z)
    # The cliff: from the beach up to the downs within 250 of the edge (rock by its slope).
    rise = smoothstep(edge - 150.0, edge + 100.0, z)
    # The cove's floor stays low behind the beach.
    floor = 12.0 + 20.0 * smoothstep(edge, edge + 1200.0, z)
    land = downs + (floor - downs) * math.exp(-((x - 2500.0) / 500.0) ** 2)
    return sea + (land - sea) * rise


def alps_height(x, z):
    # The valley floor rising gently north; the ranges either side.
    floor = 700.0 + 60.0 * math.sin(z / 1800.0) + 0.01 * (z + 8000.0)
    side = smoothstep(600.0, 3200.0, abs(x + 250.0 * math.sin(z / 2100.0)))
    crest = 2600.0 + 350.0 * math.sin(z / 1500.0 + (0.7 if x > 0 else 2.1)) + 200.0 * math.cos(z / 650.0)
    h = floor + (crest - floor) * side
    # Peaks and cols along the ranges.
    for px, pz, top, radius in ((-3000.0, -4500.0, 800.0, 900.0), (3200.0, -500.0, 700.0, 800.0),
                                (-3300.0, 3500.0, 600.0, 1000.0), (2900.0, 5500.0, 500.0, 900.0)):
        h += top * math.exp(-((x - px) ** 2 + (z - pz) ** 2) / (radius * radius))
    # The pass across the north end.
    h += 1100.0 * smoothstep(5500.0, 7800.0, z) * (1.0 - side)
    return h


LEVELS = {
    "dover": (dover_height, ["The Dover level's terrain: a regular height grid (heights in world units), written by",
                             "tools/terrain/make_level_heights.py dover (the sea south, white cliffs, the downs",
                             "north of them, a harbour cove at x = 2,500)."]),
    "alps": (alps_height, ["The Alps level's terrain: a regular height grid (heights in world units), written by",
                           "tools/terrain/make_level_heights.py alps (a valley along z, ranges and peaks either",
                           "side, a pass at its north end)."]),
}


def main(arguments):
    if not arguments or arguments[0] not in LEVELS or (len(arguments) != 1 and
                                                       (len(arguments) != 4 or arguments[1] != "--at")):
        sys.exit("usage: make_level_heights.py {" + ",".join(LEVELS) + "} [--at X Z]")
    height, comment = LEVELS[arguments[0]]
    if len(arguments) == 4:
        print(f"{height(float(arguments[2]), float(arguments[3])):.1f}")
        return
    write_grid(comment, CELLS_X, CELLS_Z, CELL, ORIGIN_X, ORIGIN_Z, height)


if __name__ == "__main__":
    main(sys.argv[1:])
