#include "Core/CO_Screenshot.h"

#include <cstdlib>
#include <string>

#include "Core/CO_GameQuit.h"
#include "PM_Screenshot.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
uint32_t s_frame = 0;
bool s_exit = false;
bool s_taken = false;
std::string s_directory;
}  // namespace

bool coScreenshot_Configure()
{
    s_frame = 0;
    s_exit = false;
    s_taken = false;
    std::string().swap(s_directory);
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr)
        return true;
    const char* frame = environment->GetOptionValue("screenshotframe");
    const char* directory = environment->GetOptionValue("screenshotdir");
    s_exit = environment->HasOption("screenshotexit");
    if (directory != nullptr)
        s_directory = directory;
    if (frame == nullptr)
    {
        if (!environment->HasOption("screenshotframe"))
            return true;
        crLog_Warning("coScreenshot - -screenshotframe needs a frame number\n");
        return false;
    }
    char* end = nullptr;
    const unsigned long value = std::strtoul(frame, &end, 10);
    if (frame[0] < '0' || frame[0] > '9' || *end != '\0' || value == 0 || value > 0xFFFFFFFFul)
    {
        crLog_Warning("coScreenshot - -screenshotframe needs a whole number of at least 1, not \"%s\"\n", frame);
        return false;
    }
    s_frame = uint32_t(value);
    return true;
}

void coScreenshot_OnPresented(uint32_t presentedFrames)
{
    if (s_frame == 0 || s_taken || presentedFrames != s_frame)
        return;
    s_taken = true;
    char path[1100] = "";
    if (pmScreenshot_Write(s_directory.c_str(), path, sizeof(path)))
        crLog_Info("coScreenshot - frame %u written to \"%s\"\n", presentedFrames, path);
    if (s_exit)
    {
        crLog_Info("coScreenshot - quitting after the screenshot frame\n");
        coGame_RequestQuit(0);
    }
}

uint32_t coScreenshot_GetFrame()
{
    return s_frame;
}

bool coScreenshot_IsTaken()
{
    return s_taken;
}
