#pragma once
// High-resolution screenshots: the frame is rendered sixteen times with the projection
// window moved by quarter pixels, and the tiles are interleaved into one picture of four
// times the viewport's size each way, written as an uncompressed 32-bit TGA file under the
// first free name "screenshot%03d.tga" of the directory.

#include <cstddef>
#include <cstdint>

struct pmViewport;

typedef void (*slScreenshotDrawCallback)(pmViewport* viewport, void* user);

// Takes the screenshot into the directory of the path slot (of the filename archive;
// -1 = the file system's root). 1 on success; 0 after an error (no free name, nothing to
// read back, a failed write), leaving no file behind.
int32_t slScreenshot_Take(int32_t directorySlot, pmViewport* viewport, slScreenshotDrawCallback draw, void* user);
// 1 while a screenshot is rendered and written.
int32_t slScreenshot_IsCapturing();
// The first name "screenshot%03d.tga" that names no file in the directory (0..9999); false
// (after an error) when every number is taken.
bool slScreenshot_MakeName(int32_t directorySlot, char* name, size_t nameSize);
// Writes pixels (32-bit words B, G, R, A in memory; rows bottom-up) as a TGA file with a
// trailing 32-bit zero; a failed write logs an error naming the file and removes it.
bool slScreenshot_WriteTGA(const uint32_t* pixels, const char* path, uint32_t width, uint32_t height);
// Puts tile (i, j) of a tile-sized picture (top row first) into the picture of four times
// the size (rows bottom-up): source (x, r) goes to column 4x + i, row 4r + 3 - j from the top.
void slScreenshot_Interleave(uint32_t* image, const uint32_t* tile, uint32_t width, uint32_t height, uint32_t i,
                             uint32_t j);
