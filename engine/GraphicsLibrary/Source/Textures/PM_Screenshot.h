#pragma once
// Screenshots of the back buffer: "screenshot%03d" with the first number for which
// neither a ".png" nor a ".tga" file exists in the folder, written as both.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the current control's back buffer (RGB, top row first); false, after a warning,
// when the device has nothing to read back or a file cannot be written. The path of the
// PNG file goes to pngPath when given.
bool pmScreenshot_Write(const char* directory, char* pngPath, size_t pngPathSize);
// Writes the back buffer as "<directory>/<name>.png" and its .tga; a name already taken gets
// "_2", "_3" ... added. False, after a warning, as above.
bool pmScreenshot_WriteNamed(const char* directory, const char* name, char* pngPath, size_t pngPathSize);
// Writes RGBA pixels (top row first) as a 24-bit PNG and TGA pair under the given stem.
bool pmScreenshot_WriteFiles(const char* stem, const uint8_t* rgba, uint32_t width, uint32_t height);

// Reads the PNG files, scales each down to thumbWidth pixels wide (the area under each thumbnail
// pixel averaged) and writes them in a grid of the given columns, in order, left to right and top
// to bottom, as "<stem>.png" (and its .tga); pictures that cannot be read stay black. False, after
// a warning, when none can be read or the sheet cannot be written.
bool pmScreenshot_WriteContactSheet(const char* stem, const std::vector<std::string>& pngs, uint32_t columns,
                                    uint32_t thumbWidth);
// The box-filtered scale-down of RGBA pixels (top row first) into width x height RGBA pixels.
void pmScreenshot_ScaleDown(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out,
                            uint32_t outWidth, uint32_t outHeight);
