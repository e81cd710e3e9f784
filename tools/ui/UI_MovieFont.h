#pragma once
// Glyph outlines of a TrueType face for the movie tool's fonts: contours flattened into polygons,
// in em units with y down and the baseline at 0, and each glyph's advance.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct twuiGlyphOutline
{
    uint32_t code = 0;
    float advance = 0.0f;
    std::vector<std::vector<std::pair<float, float>>> contours;  // closed: last point = first
};

// The outlines of the codes. The face is trusted (an installed font package's file): stb_truetype
// does not check it. False with a message when the face does not load or lacks a code.
bool twuiFont_Outlines(const std::vector<uint8_t>& face, const std::vector<uint32_t>& codes,
                       std::vector<twuiGlyphOutline>& glyphs, std::string& error);

// Where the movie tool looks for faces named by fonts.
const char* twuiFont_DefaultFolder();
