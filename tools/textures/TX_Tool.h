#pragma once
// The texture tool: a text description ("size", "format", "mips", "cube", "pattern" lines;
// '#' starts a comment) becomes RGBA pixels, then a DDS file (with its mip chain, block
// compressed for DXT formats) or a PNG file.
//
//   size 256 128
//   format dxt5             # argb, xrgb, dxt1, dxt3, dxt5, l8
//   mips full               # or a count (1 = no chain)
//   cube no                 # yes: six faces, each the pattern tinted by its face
//   pattern gradient vertical 0x3060C0FF 0xC0E0FFFF
//   pattern checker 8 0xFFFFFFFF 0x202020FF
//   pattern noise 1234 8 0x404040FF 0xC0C0C0FF
//   pattern stops vertical 0 0x707888FF 0.4 0xC8CCD4FF 1 0xFFFFFFFF   # colour stops at 0..1
//   pattern blobs 4 77 1.5 0xFFFFFF00 0xFFFFFFFF   # CELLS SEED SOFTNESS EDGE CENTRE
//   pattern glow 2 0x00000000 0xFFFFFFFF           # SOFTNESS EDGE CENTRE: one round glow
//   pattern arrow right 0xFFFFFF00 0xFFFFFFFF      # left, right, up or down; BACKGROUND ARROW
//   pattern digits 16 0xFFFFFF00 0xFFFFFFFF        # CELL BACKGROUND DIGIT: 0..9, then the unlimited mark
//   pattern disc 3 2 0xFFFFFF00 0x303030A0         # BLADES SOFTNESS EDGE BLADE: a blurred propeller
//   size 32 32 32                                  # a third number: a volume of that depth
//   pattern tilenoise 4 8 0x000000FF 0xFFFFFFFF    # COARSE FINE A B: volumes only
//
// Tiling noise fills a volume with two octaves of value noise (0.65 on COARSE lattice cells a side,
// 0.35 on FINE), wrapping at the volume's edges in every direction; volumes take argb, xrgb or l8
// and one mip level.
// Colour stops run along the rows (vertical) or the columns (horizontal), at positions rising
// from 0 to 1; before the first and after the last the end colours hold. Blobs fill a CELLS x
// CELLS page, one soft round blob a cell (its centre and radius jittered from the seed, ruffled
// by noise), fading from the centre colour to the edge colour as (1 - r)^SOFTNESS; every cell's
// border is the edge colour, so the cells stay apart down the mip chain. An arrow is a triangle
// pointing to one side: its base across 0.15 .. 0.85 of the other axis at 0.15 of the way, its
// tip in the middle at 0.85, in the arrow colour on the background colour. Digits fill cells CELL
// pixels wide across the image: cell n holds the seven-segment digit n (0 to 9) over the cell's
// height, cell 10 the unlimited mark (two joined loops), the cells after it nothing.

#include <cstdint>
#include <string>
#include <vector>

struct txDescription
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 1;  // more than 1: a volume
    uint32_t format = 0;  // pmD3DFormat_*
    uint32_t levels = 1;  // 0 = full chain
    bool cube = false;
    std::string pattern;  // gradient, checker, noise, stops, blobs, glow, arrow, disc, rings, digits
    std::string direction;  // arrow: left, right, up or down
    bool vertical = true;
    uint32_t cell = 8;  // disc: the blade count; tilenoise: the coarse lattice; rings, digits: the cell size
    uint32_t fineCell = 16;  // tilenoise: the fine lattice
    uint32_t seed = 0;
    uint32_t colours[2] = {0xFFFFFFFFu, 0x000000FFu};  // RGBA, red in the top byte
    std::vector<float> stopPositions;                   // stops: rising positions in 0..1
    std::vector<uint32_t> stopColours;                  // stops: one colour each
    float softness = 1.0f;                              // blobs, glow, disc: the fall-off exponent; rings: the band's width
};

// Reads a description; false with a message naming the line.
bool txTool_Parse(const std::string& text, txDescription* out, std::string* error);
// RGBA bytes of one face (face 0 for plain textures).
std::vector<uint8_t> txTool_Render(const txDescription& d, uint32_t face);
// RGBA bytes of a volume's slices, nearest first.
std::vector<uint8_t> txTool_RenderVolume(const txDescription& d);
// The DDS file of RGBA faces (each width x height, top row first; six for a cube) in a format,
// with levels mip levels (0 = the full chain).
bool txTool_EncodeDds(std::vector<std::vector<uint8_t>> faces, uint32_t width, uint32_t height, uint32_t format,
                      uint32_t levels, bool cube, std::vector<uint8_t>* file, std::string* error);
// The DDS file of a description.
bool txTool_BuildDds(const txDescription& d, std::vector<uint8_t>* file, std::string* error);
// The PNG file of a description (level 0, face 0, RGBA).
bool txTool_BuildPng(const txDescription& d, std::vector<uint8_t>* file, std::string* error);
// "build <source> <output.dds|output.png>", "info <file.dds>"; the process exit code.
int txTool_Main(int argc, char** argv);
