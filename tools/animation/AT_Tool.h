// The skeleton and animation builder: text descriptions to images.
//
// Skeleton text ("<name>.rgs.txt"), one joint a line, parents first:
//   joint <name> <parent name or -> <x> <y> <z> [<rx> <ry> <rz> degrees] [excluded]
// Animation text ("<name>.rga.txt"):
//   animation <name> <duration in seconds>
//   skeleton <skeleton text, relative to this file>
//   euler <joint>      then lines "key <time> <rx> <ry> <rz>" (degrees)
//   position <joint>   then lines "key <time> <x> <y> <z>" (added to the bind offset)
//   tolerance <value>  reduce keys of every joint but the root
//   pack               write rotations packed in four 16-bit fields
// "#" starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rgJointDesc;

// Reads a skeleton text into joint descriptions (local and animation bind set; model bind,
// indices and mirrors are left for the prototype to compute). False with a message in *error.
bool atTool_ParseSkeleton(const std::string& text, std::vector<rgJointDesc>* joints, std::string* error);
// Builds the skeleton image of a text: joints, model bind matrices, indices and mirror pairs.
bool atTool_BuildSkeleton(const std::string& text, std::vector<uint8_t>* image, std::string* error);
// Builds the animation image of a text; skeletonText is the text its "skeleton" line names.
bool atTool_BuildAnimation(const std::string& text, const std::string& skeletonText, std::vector<uint8_t>* image,
                           std::string* error);

// twanim build <source> <output> | twanim dump <image>
int atTool_Main(int argc, char** argv);
