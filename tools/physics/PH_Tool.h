// twphys: collision prototype files from text sources.
//
// Source format, one statement a line ('#' starts a comment):
//   mesh <name> [resolution <n>]       starts a mesh; vertex and triangle lines follow
//   vertex <x> <y> <z>
//   triangle <a> <b> <c>               vertex indices of the mesh, from 0
//   end                                ends the mesh
//   node <name> <parent name | ->      starts a node; the first node is the root
//   position <x> <y> <z>               the node's translation from its parent
//   rotation <ax> <ay> <az> <degrees>  the node's rotation about an axis
//   usemesh <mesh name>
//   box <name> <key> <min x y z> <max x y z> [at <x> <y> <z>]
// Nodes list their children in the order the children appear.
#pragma once

#include <string>

class phyCollisionModelPrototype;

// A prepared prototype built from the source text, or null with the fault in error.
phyCollisionModelPrototype* phTool_BuildFromText(const std::string& text, std::string* error);
// The command line: "build <source> <output>" or "dump <file>". Returns the exit code.
int phTool_Main(int argc, char** argv);
