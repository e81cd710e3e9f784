#pragma once
// The screenshot options of a run: "screenshotframe" N writes the N-th presented frame as
// "screenshot%03d" .png and .tga in "screenshotdir" (default: the working folder), or each of
// several frames ("60,600,1200"); "screenshotexit" then quits the game normally (exit code 0)
// after the last. "screenshotevery" S writes one
// every S seconds of game time while a mission runs (from its first frame) and one at the
// mission's end; at shut-down those pictures, and the screens' shots written meanwhile
// ("screenshotscreens"), are put on "contactsheet.png" in the same folder (160 pixels wide, six a
// row; a sheet of screens alone 320 wide, four a row).
// "tiledscreenshotframe" N, or the print-screen key, has the N-th (the next) drawn mission frame
// also taken as the tiled high-resolution screenshot (four times the window's size each way, a
// TGA file "screenshot%03d.tga" in "screenshotdir"); "screenshotexit" waits for it too.
// Screenshots only read the back buffer: the simulation is the same with or without them.

#include <cstdint>
#include <string>
#include <vector>

// Reads the options of the process environment; false (after a warning) for a frame
// number that is not a whole number of at least 1 (the frames are then ignored).
bool coScreenshot_Configure();
// Called after each presented frame with the count of presented frames.
void coScreenshot_OnPresented(uint32_t presentedFrames);
// The last frame to capture (0 = none) and whether every capture was made.
uint32_t coScreenshot_GetFrame();
bool coScreenshot_IsTaken();
// Asks the next drawn mission frame for the tiled screenshot (the print-screen key's handler).
void coScreenshot_RequestTiled();
// True once per request: the frame being drawn takes the tiled screenshot.
bool coScreenshot_TakeTiledRequest();
// The path slot of "screenshotdir" (made on first use), -1 for the working folder.
int32_t coScreenshot_GetDirectorySlot();
// Called after each presented frame of a running mission with its game time and whether the
// mission has ended (completed or failed).
void coScreenshot_OnGameTime(double seconds, bool missionEnded);
// Puts a picture written elsewhere (a screen's shot) on the contact sheet after the timed
// screenshots taken so far.
void coScreenshot_AddToSheet(const char* png);
// Writes the contact sheet of the timed screenshots and the pictures added (once; nothing without
// either).
void coScreenshot_Finish();
// The interval of the timed screenshots (0 = none) and the PNG files of the sheet, in order.
double coScreenshot_GetInterval();
const std::vector<std::string>& coScreenshot_GetTimedShots();
