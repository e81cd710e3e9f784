#pragma once
// A plane description: five levels of detail, each a model description (see MT_Tool.h) with the
// plane's own lines mixed in. Plane lines:
//
//   sphere 0 0 0 6          # level 0's bounding sphere (centre, radius)
//   level 2                 # the lines after it describe level 2 (0 finest .. 4)
//   level 3 from 0          # level 3 made from level 0's nodes (renamed "L3_"); its lines are
//     batches 1             #   only these four: each node keeps its first mesh batch,
//     merge LAileron Rudder #   these nodes are drawn as part of their nearest kept ancestor,
//     drop Gear             #   these are left out with their subtrees (names without prefix),
//     tablea 0              #   and tablea / wingtip as above
//   wingtip                 # the level's wing-tip flag (paired levels)
//   tablea 1                # the level draws glass (table A's count)
//   node L0_Engine          # (a model line) the node the next plane lines belong to
//     swarmflags 8          # the node's flag word in the low chunk (bit 1 damaged-only, bit 2
//                           # hidden while intact, bit 3 spreads to blades, bit 9 highlight)
//     locator 100 x y z     # an attachment point of that kind at (x, y z) in the node (level 0)
//     blade | propeller | spinner | highlight
//     turret [pitch node]   # a turret pair (yaw node: this one)
//     hidden 0              # hidden while animated sub-model 0 (or 1) is deployed
//     group 3               # a member of node group 3
//
// Node names carry their level's prefix ("L0_Rudder").

#include <cstdint>

#include "MT_Tool.h"
#include "SW_LowChunk.h"

struct swPlane
{
    swLowChunk low;
    mtDescription levels[5];
};

// Reads a description; false with a message naming the line.
bool swPlane_Parse(const std::string& text, swPlane* out, std::string* error);
// The low chunk (collision: the collision mesh bytes, may be empty) and the high chunk (levels 0, 1).
bool swPlane_BuildLow(swPlane& plane, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                      std::string* error);
bool swPlane_BuildHigh(const swPlane& plane, std::vector<uint8_t>* out, std::string* error);
// "low <plane.txt> <out> [collision]", "high <plane.txt> <out>", and the same for a landmark
// after "landmark" (SW_Landmark.h); the process exit code.
int swTool_Main(int argc, char** argv);
