#!/usr/bin/env python3
"""Writes the demo level's water file (data/wads/waterbodies/demo_exportedwaterbodies.xml) from its
height grid (data/levels/demo/terrain.txt): each lake's outline is traced on the ground itself.

From a lake's centre, rays every 360 / RAYS degrees run out over the grid (bilinear between its
heights, as the ground is drawn) until the ground stands MARGIN above the lake's surface, or until
the lake's greatest reach. The outline lies just outside the shore, so the ground hides its edge and
the water meets the land along the height line of its surface, not along a polygon. The outline is
star-shaped about the centre by construction: one fan from the centre (index 0) covers it.
  make_demo_water.py data/levels/demo/terrain.txt > data/wads/waterbodies/demo_exportedwaterbodies.xml
"""
import math
import sys

RAYS = 48
STEP = 10.0
MARGIN = 4.0

# name, centre x, centre z, surface height, greatest reach, most visible depth, colour (r, g, b, a)
LAKES = [
    ("The basin around (620, 620)", 620.0, 620.0, 35.0, 900.0, 20.0, (31, 56, 74, 255)),
    # Its reach north ends where the river leaves the lake.
    ("The long lake on the demo's path near (-100, 9500)", -100.0, 9500.0, 30.0, 1800.0, 20.0, (31, 56, 74, 255)),
]

RIVER = """  <!-- The river north from the long lake, 90 wide, down the valley. -->
  <BasicRiver Height="28" FlowSpeed="40" MaxVisibleDepth="8">
    <Color r="40" g="70" b="80" a="230"/>
    <ControlPoints>
      <Vector4D X="-100" Y="10800" Z="0" W="90"/>
      <Vector4D X="150" Y="12500" Z="0" W="90"/>
      <Vector4D X="-50" Y="14000" Z="0" W="90"/>
      <Vector4D X="200" Y="15500" Z="0" W="90"/>
    </ControlPoints>
  </BasicRiver>"""


class Grid:
    def __init__(self, path):
        self.rows = []
        for line in open(path):
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "grid":
                self.cells_x, self.cells_z = int(fields[1]), int(fields[2])
                self.cell, self.origin_x, self.origin_z = float(fields[3]), float(fields[4]), float(fields[5])
            elif fields[0] == "row":
                self.rows.append([float(v) for v in fields[1:]])
        if len(self.rows) != self.cells_z + 1 or any(len(r) != self.cells_x + 1 for r in self.rows):
            raise SystemExit(f"{path}: the rows do not match the grid line")

    def height(self, x, z):
        u = (x - self.origin_x) / self.cell
        v = (z - self.origin_z) / self.cell
        i = min(max(int(math.floor(u)), 0), self.cells_x - 1)
        j = min(max(int(math.floor(v)), 0), self.cells_z - 1)
        fu, fv = min(max(u - i, 0.0), 1.0), min(max(v - j, 0.0), 1.0)
        r0, r1 = self.rows[j], self.rows[j + 1]
        near = r0[i] + (r0[i + 1] - r0[i]) * fu
        far = r1[i] + (r1[i + 1] - r1[i]) * fu
        return near + (far - near) * fv


def outline(grid, cx, cz, surface, reach):
    points = []
    for k in range(RAYS):
        angle = 2.0 * math.pi * k / RAYS
        dx, dz = math.sin(angle), math.cos(angle)
        r = STEP
        while r < reach and grid.height(cx + r * dx, cz + r * dz) < surface + MARGIN:
            r += STEP
        points.append((cx + r * dx, cz + r * dz))
    return points


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_demo_water.py <terrain.txt>")
    grid = Grid(sys.argv[1])
    print('<?xml version="1.0" encoding="utf-8"?>')
    print("<!-- The demo level's lakes and rivers (the sea is the environment's ocean record), written by")
    print("     tools/terrain/make_demo_water.py from the height grid: the lakes' outlines follow the shore. -->")
    print("<WaterBodies>")
    print(RIVER)
    for name, cx, cz, surface, reach, depth, colour in LAKES:
        points = [(cx, cz)] + outline(grid, cx, cz, surface, reach)
        print(f"  <!-- {name}. -->")
        print(f'  <WaterBody Height="{surface:g}" MaxVisibleDepth="{depth:g}">')
        print(f'    <Color r="{colour[0]}" g="{colour[1]}" b="{colour[2]}" a="{colour[3]}"/>')
        print("    <ControlPoints>")
        for x, z in points:
            print(f'      <Vector2D X="{x:.0f}" Y="{z:.0f}"/>')
        print("    </ControlPoints>")
        print("    <ControlPointIndexList>")
        fan = "".join(f"<Index>{i}</Index>" for i in list(range(len(points))) + [1])
        print(f"      <IndexList>{fan}</IndexList>")
        print("    </ControlPointIndexList>")
        print("  </WaterBody>")
    print("</WaterBodies>")


if __name__ == "__main__":
    main()
