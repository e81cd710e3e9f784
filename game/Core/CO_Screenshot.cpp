#include "Core/CO_Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_GameQuit.h"
#include "PM_Screenshot.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
std::vector<uint32_t> s_frames;   // ascending
size_t s_nextFrame = 0;
bool s_exit = false;
std::string s_directory;
double s_every = 0.0;
double s_next = 0.0;
bool s_endTaken = false;
std::vector<std::string> s_timedShots;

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
    if (!pmScreenshot_Write(s_directory.c_str(), path, sizeof(path)))
        return;
    KeepForSheet(path);
    crLog_Info("coScreenshot - %s at %.2f s of game time written to \"%s\"\n", what, seconds, path);
}
}  // namespace

bool coScreenshot_Configure()
{
    std::vector<uint32_t>().swap(s_frames);
    s_nextFrame = 0;
    s_exit = false;
    std::string().swap(s_directory);
    s_every = 0.0;
    s_next = 0.0;
    s_endTaken = false;
    std::vector<std::string>().swap(s_timedShots);
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr)
        return true;
    const char* frame = environment->GetOptionValue("screenshotframe");
    const char* directory = environment->GetOptionValue("screenshotdir");
    s_exit = environment->HasOption("screenshotexit");
    if (directory != nullptr)
        s_directory = directory;
    if (!ReadInterval(environment))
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
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    s_frames.swap(frames);
    return true;
}

void coScreenshot_OnPresented(uint32_t presentedFrames)
{
    if (s_nextFrame >= s_frames.size() || presentedFrames != s_frames[s_nextFrame])
        return;
    ++s_nextFrame;
    char path[1100] = "";
    if (pmScreenshot_Write(s_directory.c_str(), path, sizeof(path)))
        crLog_Info("coScreenshot - frame %u written to \"%s\"\n", presentedFrames, path);
    if (s_exit && s_nextFrame == s_frames.size())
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
    return !s_frames.empty() && s_nextFrame == s_frames.size();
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
    const std::string stem = (s_directory.empty() ? std::string(".") : s_directory) + "/contactsheet";
    // A sheet of screens alone (no timed shots) has fewer, larger pictures, so that their words read.
    const bool screensOnly = s_every <= 0.0;
    if (pmScreenshot_WriteContactSheet(stem.c_str(), s_timedShots, screensOnly ? kScreenSheetColumns : kSheetColumns,
                                       screensOnly ? kScreenSheetThumbWidth : kSheetThumbWidth))
        crLog_Info("coScreenshot - contact sheet of %u screenshot(s) written to \"%s.png\"\n",
                   uint32_t(s_timedShots.size()), stem.c_str());
    std::vector<std::string>().swap(s_timedShots);
}

double coScreenshot_GetInterval()
{
    return s_every;
}

const std::vector<std::string>& coScreenshot_GetTimedShots()
{
    return s_timedShots;
}
