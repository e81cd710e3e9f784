#pragma once
// A landmark description: its levels of detail, each a model description (see MT_Tool.h) after a
// line "level N" (0 the near model, in the high chunk; 1 and 2 the far ones, in the low chunk),
// and the damaged models likewise after "damaged N". A type with damaged models needs all three;
// one without is a plain landmark. A line "collapse SECONDS DEGREES" before the first level gives
// a destructible type its collapse: a skeleton of one joint per node of the damaged near model
// (the node's name, parent and local matrix) and an animation "collapse" of that many seconds
// that tips the root joint over by that many degrees about x. The models are written in the
// chunks in the file form a landmark resolves in place, each section 16-byte aligned.

#include <cstdint>
#include <string>
#include <vector>

#include "MT_Tool.h"

struct swLandmark
{
    mtDescription levels[3];
    mtDescription damaged[3];
    bool hasLevel[3] = {};
    bool hasDamaged[3] = {};
    bool hasCollapse = false;
    float collapseSeconds = 0.0f;
    float collapseDegrees = 0.0f;
    std::string collapseJoint;
};

// Reads a description; false with a message naming the line.
bool swLandmark_Parse(const std::string& text, swLandmark* out, std::string* error);
// The low chunk's main part: twelve words (levels 1 and 2, damaged 1 and 2, the collision shape,
// the texture pack's header part and its presence word) and the sections, the pack's header last;
// collision and packHeader may be empty. The pack's images are the chunk's video part.
bool swLandmark_BuildLow(const swLandmark& landmark, const std::vector<uint8_t>& collision,
                         const std::vector<uint8_t>& packHeader, std::vector<uint8_t>* out, std::string* error);
// The high chunk: eight words (level 0, damaged level 0, the skeleton's offset, a word left 0, the
// animation's offset and the damage word, set with a damaged level 0) and the sections; without a
// collapse the skeleton and animation offsets stay 0.
bool swLandmark_BuildHigh(const swLandmark& landmark, std::vector<uint8_t>* out, std::string* error);
// The collapse's skeleton and animation images of a landmark with a collapse and a damaged level 0.
bool swLandmark_BuildCollapse(const swLandmark& landmark, std::vector<uint8_t>* skeleton,
                              std::vector<uint8_t>* animation, std::string* error);
