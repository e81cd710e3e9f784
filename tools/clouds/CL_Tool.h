// The cloud population image writer of twclouds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds the population a text source describes and writes it as an in-place image in the
// given byte order (crInPlaceData_LittleEndian or crInPlaceData_BigEndian). False with a
// message (line number first) when the source is malformed.
//
//   population <capacity> tiling|fixed
//   cloud <x> <y> <z> <size x> <size y> <size z> <metaball weight> <metaball radius squared>
//   point <x> <y> <z>       a metaball centre of the last cloud, in its space
//   particle <x> <y> <z>    a particle of the last cloud's group
//
// '#' starts a comment. The population line comes first, once.
bool clTool_BuildPopulationImage(const std::string& text, int32_t byteOrder, std::vector<uint8_t>* image,
                                 std::string* error);

class slCloudsPopulation;
// The population's in-place image in the byte order, checked by reading it back.
bool clTool_WritePopulationImage(slCloudsPopulation* population, int32_t byteOrder, std::vector<uint8_t>* image,
                                 std::string* error);

// twclouds command lines:
//   population [--big-endian] <source.txt> <image>
//   sky <generation properties.db.xml> <density source.txt> <map image> <population image>
//   cloudscape <scene.txt> <output folder>
int clTool_Main(int argc, char** argv);
