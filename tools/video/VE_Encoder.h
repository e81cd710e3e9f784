#pragma once
// The video encoder of the data build: frames made by a pixel function, encoded as WMV2 video in
// an ASF file (the ".wmv" files the game plays), with an optional sound track of a tone.

#include <cstdint>
#include <string>

struct veVideoSpec
{
    int32_t width = 64;
    int32_t height = 48;
    int32_t frames = 10;
    int32_t framesPerSecond = 25;
    // The FFmpeg encoder: WMV2, as the game's videos are; WMV2 takes even widths only, so frames of
    // an odd width need another (such as "ffv1").
    const char* codec = "wmv2";
    // A sound track (WMA version 2, stereo) of a sine tone lasting as long as the frames; 0 for none.
    int32_t audioRate = 0;
    float toneHz = 440.0f;
};

// The tone's sample (-1 .. 1) at a time in seconds: the left channel; the right is its half.
float veTone(const veVideoSpec& spec, double seconds);

// Writes the colour (red, green, blue) of one pixel of one frame.
typedef void (*vePixelFunction)(int32_t frame, int32_t x, int32_t y, const veVideoSpec& spec, uint8_t* rgb);

// The test pattern: the top half one grey of the frame's number (veTestPattern_FrameGrey), the
// bottom half red on the left half and blue on the right.
void veTestPattern(int32_t frame, int32_t x, int32_t y, const veVideoSpec& spec, uint8_t* rgb);
int32_t veTestPattern_FrameGrey(int32_t frame);

// False (with the reason in error) when the file cannot be written.
bool veEncoder_WriteVideo(const char* path, const veVideoSpec& spec, vePixelFunction pixels, std::string* error);
