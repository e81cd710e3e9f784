#pragma once
// Screenshots of the back buffer: "screenshot%03d" with the first number for which
// neither a ".png" nor a ".tga" file exists in the folder, written as both.

#include <cstddef>
#include <cstdint>

// Writes the current control's back buffer (RGB, top row first); false, after a warning,
// when the device has nothing to read back or a file cannot be written. The path of the
// PNG file goes to pngPath when given.
bool pmScreenshot_Write(const char* directory, char* pngPath, size_t pngPathSize);
// Writes RGBA pixels (top row first) as a 24-bit PNG and TGA pair under the given stem.
bool pmScreenshot_WriteFiles(const char* stem, const uint8_t* rgba, uint32_t width, uint32_t height);
