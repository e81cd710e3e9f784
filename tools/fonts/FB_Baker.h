#pragma once
// The font baker: rasterises the printable ASCII glyphs and the seven accent marks of a
// TrueType face, packs them into one white texture whose alpha is the coverage and writes a
// "FNT1" font file with the metrics in the chosen encoding.

#include <cstdint>
#include <string>
#include <vector>

struct fbFontSource
{
    std::string face;            // TrueType file name, looked up in the font folder
    float pixels = 0.0f;         // pixel height of the em box
    std::string metrics = "bin"; // "bin", "xml" or "asc"
    std::string texture;         // texture name written into the metrics
};

// Reads a description: lines "face <file>", "pixels <n>", "metrics <kind>" and
// "texture <name>"; '#' starts a comment. False with a message on a bad line.
bool fbFontSource_Parse(const std::string& text, fbFontSource* source, std::string* error);

// Bakes the face's bytes into a font file. stb_truetype trusts the face: bake only the
// faces of the installed font packages, never downloaded or user files.
bool fbFont_Bake(const fbFontSource& source, const std::vector<uint8_t>& face, std::vector<uint8_t>* out,
                 std::string* error);

// Command line: "twfont bake <description> <output> [--fonts <folder>]".
int fbTool_Main(int argc, char** argv);
