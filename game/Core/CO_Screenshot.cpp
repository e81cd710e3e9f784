/*
 * Takes screenshots at chosen frames, at intervals of game time and on request, and gathers the
 * timed ones on a contact sheet. All state is static: coScreenshot_Configure resets the run's
 * options and reads them anew, then the calls after each presented frame compare frame count or
 * game time with what is due next. A tiled shot takes two steps: a request flag is raised, and the
 * code drawing the next frame collects it through coScreenshot_TakeTiledRequest. The sheet's list
 * grows until coScreenshot_Finish writes it and empties it.
 */
#include "Core/CO_Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_GameQuit.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
std::vector<uint32_t> s_frames;   // ascending
// Index into s_frames of the next frame to capture; equal to its size once none is left.
size_t s_nextFrame = 0;
bool s_exit = false;
std::string s_directory;
// Seconds of game time between timed shots; 0 turns them off, and the sheet then uses the layout
// for screens.
double s_every = 0.0;
// Game time from which the next timed shot is due. It starts at 0, so the first call takes one.
double s_next = 0.0;
// Set by the mission's end shot; no timed shot follows until the next coScreenshot_Configure.
bool s_endTaken = false;
std::vector<std::string> s_timedShots;
uint32_t s_tiledFrame = 0;      // "tiledscreenshotframe" (0 = none)
bool s_tiledTaken = false;      // the option's shot has been asked for
bool s_tiledRequested = false;  // the next drawn frame takes the tiled shot
int32_t s_tiledSlot = -1;       // the path slot of the screenshot folder (-1: the working folder)
std::string s_tiledSlotPath;

// The print-screen key's virtual key.
constexpr uint64_t kSnapshotKey = 0x2C;
pmWindowMessageHook s_previousHook = nullptr;
bool s_hookInstalled = false;

void OnWindowMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam)
{
    if (message == pmWindowMessage_KeyDown && wParam == kSnapshotKey)
        coScreenshot_RequestTiled();
    // The message is passed on even when the key was handled, so a hook set earlier still sees
    // every message.
    if (s_previousHook != nullptr)
        s_previousHook(window, message, wParam, lParam);
}

// Every shot the options asked for is taken.
bool AllTaken()
{
    // Also true when no shot was asked for; callers rule that case out themselves.
    return s_nextFrame == s_frames.size() && (s_tiledFrame == 0 || s_tiledTaken);
}

// Reads "tiledscreenshotframe": a whole number of at least 1; false after a warning.
bool ReadTiledFrame(const enEnvironment* environment)
{
    if (!environment->HasOption("tiledscreenshotframe"))
        return true;
    const char* text = environment->GetOptionValue("tiledscreenshotframe");
    char* end = nullptr;
    const unsigned long value = text != nullptr ? std::strtoul(text, &end, 10) : 0;
    // The first character must be a digit because strtoul also takes leading spaces and a sign,
    // and would turn "-1" into a huge number. The null test comes first, as end is only set when
    // there was a text to parse.
    if (text == nullptr || text[0] < '0' || text[0] > '9' || *end != '\0' || value == 0 || value > 0xFFFFFFFFul)
    {
        crLog_Warning("coScreenshot - -tiledscreenshotframe needs a whole number of at least 1, not \"%s\"\n",
                      text != nullptr ? text : "");
        return false;
    }
    s_tiledFrame = uint32_t(value);
    // The first frame has no frame before it to ask from.
    s_tiledRequested = s_tiledFrame == 1;
    return true;
}

constexpr uint32_t kSheetColumns = 6;
constexpr uint32_t kSheetThumbWidth = 160;
constexpr uint32_t kScreenSheetColumns = 4;
constexpr uint32_t kScreenSheetThumbWidth = 320;

// Reads "screenshotevery": seconds above 0; false after a warning.
bool ReadInterval(const enEnvironment* environment)
{
    if (!environment->HasOption("screenshotevery"))
        return true;
    const char* text = environment->GetOptionValue("screenshotevery");
    char* end = nullptr;
    const double value = text != nullptr ? std::strtod(text, &end) : 0.0;
    // Writing the test as !(value > 0.0) refuses "nan" as well, and the upper bound of 3600
    // refuses "inf".
    if (text == nullptr || end == text || *end != '\0' || !(value > 0.0) || value > 3600.0)
    {
        crLog_Warning("coScreenshot - -screenshotevery needs seconds above 0, not \"%s\"\n",
                      text != nullptr ? text : "");
        return false;
    }
    s_every = value;
    return true;
}

// The sheet's list outlives the mission whose frames add to it: its names live in the global pool.
void KeepForSheet(const char* png)
{
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    s_timedShots.emplace_back(png);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
}

void TakeTimed(const char* what, double seconds)
{
    char path[1100] = "";
    // A shot that could not be written is not put on the list, so the sheet holds only files that
    // were made.
    if (!pmScreenshot_Write(s_directory.c_str(), path, sizeof(path)))
        return;
    KeepForSheet(path);
    crLog_Info("coScreenshot - %s at %.2f s of game time written to \"%s\"\n", what, seconds, path);
}
}  // namespace

bool coScreenshot_Configure()
{
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    std::vector<uint32_t>().swap(s_frames);
    s_nextFrame = 0;
    s_exit = false;
    std::string().swap(s_directory);
    s_every = 0.0;
    s_next = 0.0;
    s_endTaken = false;
    std::vector<std::string>().swap(s_timedShots);
    s_tiledFrame = 0;
    s_tiledTaken = false;
    s_tiledRequested = false;
    // Installed once only: a second installation could return this very hook as the previous one,
    // and it would then call itself without end. It comes before the look at the environment, so
    // the print-screen key works without any option.
    if (!s_hookInstalled)
    {
        s_previousHook = pmRenderControl_SetWindowMessageHook(&OnWindowMessage);
        s_hookInstalled = true;
    }
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr)
        return true;
    const char* frame = environment->GetOptionValue("screenshotframe");
    const char* directory = environment->GetOptionValue("screenshotdir");
    s_exit = environment->HasOption("screenshotexit");
    if (directory != nullptr)
        s_directory = directory;
    if (!ReadInterval(environment) || !ReadTiledFrame(environment))
        return false;
    if (frame == nullptr)
    {
        if (!environment->HasOption("screenshotframe"))
            return true;
        crLog_Warning("coScreenshot - -screenshotframe needs a frame number\n");
        return false;
    }
    // One frame number, or several separated by commas.
    std::vector<uint32_t> frames;
    // Parsed into a local list, so a bad entry leaves s_frames empty. "60,600" gives two frames;
    // "60," is refused, because the text after the comma does not start with a digit.
    for (const char* at = frame;;)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(at, &end, 10);
        if (at[0] < '0' || at[0] > '9' || (*end != '\0' && *end != ',') || value == 0 || value > 0xFFFFFFFFul)
        {
            crLog_Warning("coScreenshot - -screenshotframe needs whole numbers of at least 1, not \"%s\"\n", frame);
            return false;
        }
        frames.push_back(uint32_t(value));
        if (*end == '\0')
            break;
        at = end + 1;
    }
    // coScreenshot_OnPresented compares only with the next entry, so the list must ascend without
    // duplicates. With 60 twice, the second would wait for a frame count that has passed, and
    // "screenshotexit" would never quit.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    s_frames.swap(frames);
    return true;
}

void coScreenshot_OnPresented(uint32_t presentedFrames)
{
    bool taken = false;
    if (s_tiledFrame != 0 && presentedFrames == s_tiledFrame)
    {
        s_tiledTaken = true;
        taken = true;
    }
    // The frame after this one draws the tiled shot.
    if (s_tiledFrame != 0 && presentedFrames + 1 == s_tiledFrame)
        s_tiledRequested = true;
    if (s_nextFrame < s_frames.size() && presentedFrames == s_frames[s_nextFrame])
    {
        // Moves on before writing, so a failed write is not tried again and does not hold up the
        // exit.
        ++s_nextFrame;
        taken = true;
        char path[1100] = "";
        if (pmScreenshot_Write(s_directory.c_str(), path, sizeof(path)))
            crLog_Info("coScreenshot - frame %u written to \"%s\"\n", presentedFrames, path);
    }
    // Testing "taken" asks for the quit only on the frame that completes the set. With frame 60
    // and tiled frame 100, nothing happens at 60, the request is raised at 99 and the quit follows
    // at 100.
    if (taken && s_exit && AllTaken())
    {
        crLog_Info("coScreenshot - quitting after the screenshot frame\n");
        coGame_RequestQuit(0);
    }
}

uint32_t coScreenshot_GetFrame()
{
    return s_frames.empty() ? 0 : s_frames.back();
}

bool coScreenshot_IsTaken()
{
    return (!s_frames.empty() || s_tiledFrame != 0) && AllTaken();
}

void coScreenshot_RequestTiled()
{
    s_tiledRequested = true;
}

bool coScreenshot_TakeTiledRequest()
{
    const bool requested = s_tiledRequested;
    // Cleared on reading, so several key presses before one drawn frame give one tiled shot.
    s_tiledRequested = false;
    return requested;
}

int32_t coScreenshot_GetDirectorySlot()
{
    if (s_directory.empty())
        return -1;
    // The slot is kept as long as the folder stays the same; a changed folder releases it first
    // and takes a new one.
    if (s_tiledSlot >= 0 && s_tiledSlotPath == s_directory)
        return s_tiledSlot;
    if (s_tiledSlot >= 0)
        sfFileManager_ReleasePath(s_tiledSlot);
    const std::string folder = s_directory.back() == '/' ? s_directory : s_directory + "/";
    const int32_t free = sfFileManager_FindFreePathSlot();
    s_tiledSlot = free >= 0 ? sfFileManager_AddPath(free, folder.c_str()) : -1;
    // After a failure the slot stays -1, so the next call tries again.
    s_tiledSlotPath = s_tiledSlot >= 0 ? s_directory : std::string();
    if (s_tiledSlot < 0)
        crLog_Warning("coScreenshot - no path slot for \"%s\": the tiled screenshot goes to the working folder\n",
                      folder.c_str());
    return s_tiledSlot;
}

void coScreenshot_OnGameTime(double seconds, bool missionEnded)
{
    if (s_every <= 0.0 || s_endTaken)
        return;
    if (missionEnded)
    {
        s_endTaken = true;
        TakeTimed("the mission's end", seconds);
        return;
    }
    // The small allowance must match the one in the loop below. Without it there, a time just
    // under 5.0 would take the shot but leave s_next at 5.0, and the next frame would take
    // another.
    if (seconds + 1e-6 < s_next)
        return;
    TakeTimed("timed screenshot", seconds);
    // The next multiple of the interval after this time (none skipped twice on a long frame).
    while (s_next <= seconds + 1e-6)
        s_next += s_every;
}

void coScreenshot_AddToSheet(const char* png)
{
    if (png == nullptr || png[0] == '\0')
        return;
    KeepForSheet(png);
}

void coScreenshot_Finish()
{
    if (s_timedShots.empty())
        return;
    // Without a folder the sheet goes to the working folder.
    const std::string stem = (s_directory.empty() ? std::string(".") : s_directory) + "/contactsheet";
    // A sheet of screens alone (no timed shots) has fewer, larger pictures, so that their words read.
    const bool screensOnly = s_every <= 0.0;
    if (pmScreenshot_WriteContactSheet(stem.c_str(), s_timedShots, screensOnly ? kScreenSheetColumns : kSheetColumns,
                                       screensOnly ? kScreenSheetThumbWidth : kSheetThumbWidth))
        crLog_Info("coScreenshot - contact sheet of %u screenshot(s) written to \"%s.png\"\n",
                   uint32_t(s_timedShots.size()), stem.c_str());
    // Emptied whether or not the sheet was written, so a second call does nothing.
    std::vector<std::string>().swap(s_timedShots);
}

double coScreenshot_GetInterval()
{
    return s_every;
}

const std::vector<std::string>& coScreenshot_GetTimedShots()
{
    // This is the live list: coScreenshot_Configure and coScreenshot_Finish empty it under any
    // reference still held.
    return s_timedShots;
}
