#pragma once
// The screenshot options of a run: "screenshotframe" N writes the N-th presented frame as
// "screenshot%03d" .png and .tga in "screenshotdir" (default: the working folder);
// "screenshotexit" then quits the game normally (exit code 0).

#include <cstdint>

// Reads the options of the process environment; false (after a warning) for a frame
// number that is not a whole number of at least 1, which is then ignored.
bool coScreenshot_Configure();
// Called after each presented frame with the count of presented frames.
void coScreenshot_OnPresented(uint32_t presentedFrames);
// The frame to capture (0 = none) and whether the capture was made.
uint32_t coScreenshot_GetFrame();
bool coScreenshot_IsTaken();
