#pragma once
// twui movie: UI movie files from their XML description, and their dump back to XML.

#include <cstdint>
#include <string>
#include <vector>

// Fonts with a face read it from fontFolder (null: the installed DejaVu faces).
bool twuiMovie_Build(const std::string& xml, std::vector<uint8_t>& movie, std::string& error,
                     const char* fontFolder = nullptr);
bool twuiMovie_Dump(const std::vector<uint8_t>& movie, std::string& xml, std::string& error);
// argv: "build" <xml> <movie> | "dump" <movie> [<xml>]
int twuiMovie_Main(int argc, char** argv);
