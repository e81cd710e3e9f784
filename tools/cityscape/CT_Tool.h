#pragma once
// twcity: the cityscape's model chunks and model libraries from text.
//
// A chunk description ("<name>.chunk.txt", '#' starts a comment; files relative to it):
//   detailed house_a.model.txt         the detailed model (a twmodel description)
//   simple house_a_simple.model.txt    the simple model
//   textures house_a.texpack.txt       the pack (a twtexpack description) holding the impostor
//                                      textures <name>_3_d, <name>min_3_d, <name>maj_3_d and the
//                                      normals <name>_3_ns ...
//   impostor <0-2> <x y z> <w h>       offset to the sprite centre and half sprite size
//   render house_a_3_d 0 32 32 1.0     an impostor picture added to the pack: the detailed model
//                                      drawn headless on impostor 0's sprite, 32 x 32, tinted
//                                      (every picture of a chunk has one size)
//   collision house_a.phys.txt         optional: the detailed collision (a twphys source)
// A library description ("<name>.cml.txt"):
//   id 12                              the library's ID
//   chunk house_a                      chunk names, in order

#include <cstdint>
#include <string>
#include <vector>

// The chunk's main block and VRAM block; false with a message naming the line. The impostor
// pictures are drawn on a headless GL context when drawImpostors is set, else filled flat with
// their tint (for callers that hold a device already).
bool ctTool_BuildChunk(const std::string& text, const std::string& folder, std::vector<uint8_t>* main,
                       std::vector<uint8_t>* vram, std::string* error, bool drawImpostors = false);
// The library file bytes; false with a message naming the line.
bool ctTool_BuildLibrary(const std::string& text, std::vector<uint8_t>* file, std::string* error);
// The placements file bytes; false with a message naming the line. A "ground" line's file is read
// relative to folder.
bool ctTool_BuildPlacements(const std::string& text, std::vector<uint8_t>* file, std::string* error,
                            const std::string& folder = ".");
// The city WAD of <name> from <folder>: "<name>.cml.w32" from "<name>.cml.txt", "<name>.mcsl" as it
// stands (or as structureLibrary, another city's file, stands) and "placements.csp" from
// "<name>.csp.txt"; false with a message naming the file.
bool ctTool_BuildCityWad(const std::string& folder, const std::string& name, std::vector<uint8_t>* wad,
                         std::string* error, const std::string& structureLibrary = "");
// A placements description ("<name>.csp.txt"), written as a version-4 placements file:
//   grid 8 8 0 0 1600 1600 60          cells across x and z, the city's box x0 z0 x1 z1 and height
//   structure 65536 -5 0 -5 5 20 5     a structure id and its box (before any building of it)
//   place 65536 100 0 120 45 [1 1]     a building: structure id, x y z, degrees about y, scales
//   row 65536 10 10 30 0 12 90         a run: structure id, x z, step dx dz, count, degrees
//   ground ../terrain.txt              optional, before any building: the level's height grid (a
//                                      twterrain source); each building after it stands on the
//                                      ground, its y above the lowest terrain under its box's
//                                      footprint (a row's buildings at 0 above it)
// "chunk <description> <output.chunk>" (writes <output.chunk> and <output.chunk>.vram),
// "library <description> <output.cml.w32>", "placements <description> <placements.csp>",
// "city <folder>/<name> <output.wad.w32>" (the level's "cityscape/cities/<name>.wad.w32"); the
// process exit code.
int ctTool_Main(int argc, char** argv);
