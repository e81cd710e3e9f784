#pragma once
// The texture-pack tool. A description lists the pack's textures, one a line ('#' starts a
// comment); an image source is a file relative to the description: a texture description
// ("<x>.dds.txt" or "<x>.png.txt", built as twtex builds it) or a ready image file.
//
//   texture legalscreen_english legalscreen.dds.txt
//   texture hud/compass compass.dds info1 3
//
// Information word 0 is the image's width; word 1 is 0 unless "info1" gives it.

#include <string>
#include <vector>

#include "PM_TexturePackBuild.h"

// Reads a description and builds its images; false with a message naming the line.
bool tpTool_Parse(const std::string& text, const std::string& folder, std::vector<pmTexturePackSource>* out,
                  std::string* error);
// "build <description> <output.chunk>" (writes <output.chunk> and <output.chunk>.vram),
// "file <description> <output>" (the plain-file form),
// "model <model.msf> <description or -> <output.chunk>" (an asynchronous-model image),
// "info <output.chunk>"; the process exit code.
int tpTool_Main(int argc, char** argv);
