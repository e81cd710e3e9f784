#!/usr/bin/env python3
"""Writes the text height grid of a network map's level from its height function, and for the
levels with a city and water their lakes' and rivers' file and their city's placements.

  make_level_heights.py dover > data/levels/dover/terrain.txt
  make_level_heights.py alps > data/levels/alps/terrain.txt
  make_level_heights.py london > data/levels/london/terrain.txt
  make_level_heights.py london --water > data/wads/waterbodies/london_exportedwaterbodies.xml
  make_level_heights.py london --city > data/levels/london/cityscape/london.csp.txt
  make_level_heights.py dover --at X Z    prints the height at one place (for placements)

Dover and the Alps are 8 km by 16 km (16 x 32 cells of 500) around the origin, where the network
matches fight; London and Berlin 16 km west to east by 8 km (32 x 16 cells of 500):
- dover: the sea south of z = -1,000 (the level's environment puts the sea at 0), white cliffs
  rising from the beach to about 110, the downs rolling north of them, a harbour cove at x = 2,500.
- alps: a glacier valley along z (its floor about 700), ranges either side rising to 2,600-3,100
  with peaks and cols, a pass across the valley's north end.
- london: the Thames (water at 6) winding east through a wide flat valley (about 12-20), the city
  on both banks, docks off its north bank east of the city, low hills north and south (to ~130).
- berlin: flat ground (about 36-42), the Spree (water at 32) from the lake in the south-east
  through the city to the long lake in the west, woods on low rises west and south-east.
The cities stand on the level's ground, streets of the demo city's houses with a tower at each end
(its structure library), none where the ground under a building is below the city's water level.
"""
import math
import sys

from make_demo_heights import basin, distance_to_path, smoothstep, write_grid

CELL = 500.0
# The grids: cells across x and z, the origin.
TALL = (16, 32, -4000.0, -8000.0)
WIDE = (32, 16, -8000.0, -4000.0)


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


# The water a level's height function carves and its water file draws: rivers (a path of (x, z)
# points, the width, the water's height), lakes (an ellipse's centre, radii and water height) and
# docks (a box x0 z0 x1 z1 and the water height), each with the floor its bed falls to.
class Water:
    def __init__(self, rivers=(), lakes=(), docks=(), floor=0.0):
        self.rivers, self.lakes, self.docks, self.floor = rivers, lakes, docks, floor

    def carve(self, x, z, h):
        for path, width, _ in self.rivers:
            w = 1.0 - smoothstep(width * 0.65, width * 0.65 + 220.0, distance_to_path(path, x, z))
            h += (self.floor - h) * w
        for cx, cz, rx, rz, _ in self.lakes:
            h = basin(x, z, cx, cz, rx, rz, self.floor, h)
        for x0, z0, x1, z1, _ in self.docks:
            d = math.hypot(max(x0 - x, 0.0, x - x1), max(z0 - z, 0.0, z - z1))
            h += (self.floor - h) * (1.0 - smoothstep(150.0, 400.0, d))
        return h


LONDON_WATER = Water(
    rivers=[([(-8600.0, 1300.0), (-6400.0, 500.0), (-4300.0, 1200.0), (-2500.0, 400.0), (-900.0, -500.0),
              (700.0, 100.0), (2200.0, 900.0), (3700.0, 200.0), (5300.0, -700.0), (7000.0, 0.0),
              (8600.0, 700.0)], 300.0, 6.0)],
    docks=[(2700.0, 1350.0, 3700.0, 1700.0, 6.0), (4300.0, 650.0, 5300.0, 1050.0, 6.0)],
    floor=1.0)


def london_height(x, z):
    # The valley floor, flat but for gentle swells.
    h = 15.0 + 3.0 * math.sin(x / 1300.0 + z / 1700.0) + 2.0 * math.cos(z / 900.0)
    # Low hills north and south of the valley.
    h += 115.0 * smoothstep(1900.0, 3900.0, z) * (0.8 + 0.2 * math.sin(x / 1500.0))
    h += 90.0 * smoothstep(-2100.0, -3900.0, z) * (0.8 + 0.2 * math.cos(x / 1800.0))
    return LONDON_WATER.carve(x, z, h)


BERLIN_WATER = Water(
    rivers=[([(4900.0, -2300.0), (3600.0, -1500.0), (2000.0, -700.0), (700.0, 0.0), (-800.0, 250.0),
              (-2500.0, -100.0), (-4000.0, 500.0), (-5900.0, 350.0)], 200.0, 32.0)],
    lakes=[(-6300.0, -300.0, 650.0, 2600.0, 32.0), (5700.0, -2700.0, 1100.0, 650.0, 32.0)],
    floor=26.0)
# The woods' rises: centre, radii, height.
BERLIN_WOODS = [(-5600.0, -2200.0, 1600.0, 1500.0, 28.0), (-7300.0, 2400.0, 900.0, 1200.0, 20.0),
                (5800.0, -3700.0, 1700.0, 700.0, 30.0), (3600.0, -3200.0, 900.0, 700.0, 20.0)]


def berlin_height(x, z):
    h = 38.0 + 2.0 * math.sin(x / 1100.0) * math.cos(z / 1400.0)
    for cx, cz, rx, rz, top in BERLIN_WOODS:
        h += top * (1.0 - smoothstep(0.5, 1.0, math.hypot((x - cx) / rx, (z - cz) / rz)))
    return BERLIN_WATER.carve(x, z, h)


def water_file(title, water):
    """The level's lakes and rivers as its exported water bodies (the sea is the environment's)."""
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           f"<!-- {title} lakes and rivers, written by tools/terrain/make_level_heights.py. -->", "<WaterBodies>"]
    for path, width, height in water.rivers:
        out += [f'  <BasicRiver Height="{height:g}" FlowSpeed="30" MaxVisibleDepth="8">',
                '    <Color r="40" g="70" b="80" a="230"/>', "    <ControlPoints>"]
        out += [f'      <Vector4D X="{x:g}" Y="{z:g}" Z="0" W="{width:g}"/>' for x, z in path]
        out += ["    </ControlPoints>", "  </BasicRiver>"]
    polygons = [([(cx + rx * math.cos(a * math.pi / 8.0), cz + rz * math.sin(a * math.pi / 8.0)) for a in range(16)],
                 height) for cx, cz, rx, rz, height in water.lakes]
    polygons += [([(x0, z0), (x1, z0), (x1, z1), (x0, z1)], height) for x0, z0, x1, z1, height in water.docks]
    for points, height in polygons:
        out += [f'  <WaterBody Height="{height:g}" MaxVisibleDepth="20">', '    <Color r="31" g="56" b="74" a="255"/>',
                "    <ControlPoints>"]
        out += [f'      <Vector2D X="{x:.0f}" Y="{z:.0f}"/>' for x, z in points]
        out += ["    </ControlPoints>", "    <ControlPointIndexList>",
                "      <IndexList>" + "".join(f"<Index>{i}</Index>" for i in range(len(points))) + "</IndexList>",
                "    </ControlPointIndexList>", "  </WaterBody>"]
    out.append("</WaterBodies>")
    return "\n".join(out) + "\n"


# A city: its box (x0 z0 x1 z1), the streets' spacing along z and the houses' along x, the level
# below which no building stands (over the water's beds), and rows of warehouses (towers) a street
# apart along the docks' quays: x0 x1 z.
class City:
    def __init__(self, box, street, house, water, quays=()):
        self.box, self.street, self.house, self.water, self.quays = box, street, house, water, quays


LONDON_CITY = City((-2600.0, -2500.0, 2400.0, 1900.0), 120.0, 55.0, 11.0,
                   quays=[(2700.0, 3700.0, 1250.0), (2700.0, 3700.0, 1800.0), (4300.0, 5300.0, 550.0),
                          (4300.0, 5300.0, 1150.0)])
BERLIN_CITY = City((-2800.0, -2200.0, 2800.0, 2000.0), 120.0, 55.0, 35.0)


def city_file(title, city):
    """The city's placements (twcity's text): streets of houses, alternately facing, a tower at
    each end, then the warehouses along the quays."""
    x0, z0, x1, z1 = city.box
    count = int((x1 - x0 - 2.0 * city.house) // city.house)
    out = [f"# {title} buildings, written by tools/terrain/make_level_heights.py: streets of houses with a",
           "# tower at each end (written as \"placements.csp\" of its city WAD by twcity).",
           f"grid {int((x1 - x0) // 200)} {int((z1 - z0) // 200)} {x0:g} {z0:g} {x1:g} {z1:g} 40",
           "# Every building on the level's ground, none over the rivers', lakes' and docks' beds.",
           "ground ../terrain.txt", f"water {city.water:g}",
           "structure 65536 -6 0 -5 6 5 5", "structure 65537 -3 0 -3 3 13 3"]
    z, street = z0 + city.street / 2.0, 0
    while z < z1:
        out += [f"row 65536 {x0 + city.house:g} {z:g} {city.house:g} 0 {count} {180 if street % 2 else 0}",
                f"place 65537 {x0 + 10.0:g} 0 {z:g} 0", f"place 65537 {x1 - 40.0:g} 0 {z:g} 45 1.05 0.95"]
        z += city.street
        street += 1
    for qx0, qx1, qz in city.quays:
        out.append(f"row 65537 {qx0:g} {qz:g} 40 0 {int((qx1 - qx0) // 40) + 1} 0")
    return "\n".join(out) + "\n"


LEVELS = {
    "dover": (dover_height, TALL, None, None, ["The Dover level's terrain: a regular height grid (heights in world units), written by",
                             "tools/terrain/make_level_heights.py dover (the sea south, white cliffs, the downs",
                             "north of them, a harbour cove at x = 2,500)."]),
    "alps": (alps_height, TALL, None, None, ["The Alps level's terrain: a regular height grid (heights in world units), written by",
                           "tools/terrain/make_level_heights.py alps (a valley along z, ranges and peaks either",
                           "side, a pass at its north end)."]),
    "london": (london_height, WIDE, LONDON_WATER, LONDON_CITY,
               ["The London level's terrain: a regular height grid (heights in world units), written by",
                "tools/terrain/make_level_heights.py london (the Thames winding east through a wide flat",
                "valley, docks off its north bank, low hills north and south)."]),
    "berlin": (berlin_height, WIDE, BERLIN_WATER, BERLIN_CITY,
               ["The Berlin level's terrain: a regular height grid (heights in world units), written by",
                "tools/terrain/make_level_heights.py berlin (flat ground, the Spree from the south-east",
                "lake to the long lake in the west, woods on low rises west and south-east)."]),
}


def main(arguments):
    level = LEVELS.get(arguments[0]) if arguments else None
    option = arguments[1] if len(arguments) > 1 else ""
    if level is None or not (len(arguments) == 1 or (len(arguments) == 4 and option == "--at") or
                             (len(arguments) == 2 and option in ("--water", "--city") and level[2] is not None)):
        sys.exit("usage: make_level_heights.py {" + ",".join(LEVELS) + "} [--at X Z | --water | --city]")
    height, (cells_x, cells_z, origin_x, origin_z), water, city, comment = level
    title = arguments[0].capitalize() + " level's"
    if option == "--at":
        print(f"{height(float(arguments[2]), float(arguments[3])):.1f}")
    elif option == "--water":
        sys.stdout.write(water_file("The " + title, water))
    elif option == "--city":
        sys.stdout.write(city_file("The " + title, city))
    else:
        write_grid(comment, cells_x, cells_z, CELL, origin_x, origin_z, height)


if __name__ == "__main__":
    main(sys.argv[1:])
