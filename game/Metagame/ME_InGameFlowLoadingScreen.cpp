/*
 * Keeps what a mission's loading screen shows (the step lines, three chosen picture indices and
 * the slot on show) and judges how long load steps took. Callers pass the clock in as "now", so
 * values given to Start, BeginStep and UpdatePicture must come from one clock. ChooseScreens has
 * to run before GetScreen can return anything but -1, while UpdatePicture only moves the slot. The
 * free functions at the end hold no state and report slow steps to the log and the test framework.
 */
#include "Metagame/ME_InGameFlowLoadingScreen.h"

#include "Core/CO_Display.h"
#include "Core/CO_TestFramework.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <ctime>

void gfxLoadingScreen::Start(double now)
{
    m_startTime = now;
    m_stepStart = now;
    m_pictureStart = now;
    m_stepNames.clear();
    m_stepNames.reserve(10);
}

void gfxLoadingScreen::BeginStep(const char* stepName, double now)
{
    // Only the newest entry lacks its time, and the next step closes it: "Terrain" begun at 2.0
    // and followed at 3.5 becomes "Terrain 1.5 secs". The final step therefore keeps its bare
    // name.
    if (!m_stepNames.empty())
    {
        char text[256];
        crCStr_Format(text, sizeof(text), "%s %.1f secs", m_stepNames.back().c_str(), now - m_stepStart);
        m_stepNames.back() = crString(text);
    }
    m_stepNames.push_back(crString(stepName != nullptr ? stepName : ""));
    m_stepStart = now;
}

void gfxLoadingScreen::UpdatePicture(double now)
{
    // The interval restarts at "now", not at the moment it fell due, so a call arriving after 40
    // seconds advances one picture, not two.
    if (now - m_pictureStart >= double(kPictureSeconds))
    {
        NextScreen();
        m_pictureStart = now;
    }
}

void gfxLoadingScreen::ChooseScreens(const std::vector<int32_t>& availability, uint32_t seed)
{
    m_availability = availability;
    utlRandom_Seed(&m_random, seed);
    // All slots are cleared before the first pick because PickScreen reads them; leftovers from an
    // earlier call would count as taken.
    for (int32_t& chosen : m_chosen)
        chosen = -1;
    for (int32_t& chosen : m_chosen)
        chosen = PickScreen();
    m_slot = 0;
}

bool gfxLoadingScreen::IsAvailable(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_availability.size())
        return false;
    const int32_t availability = m_availability[size_t(index)];
    const int32_t mode = m_network ? LoadScreenAvailability_MultiplayerOnly : LoadScreenAvailability_SinglePlayerOnly;
    return availability == mode || availability == LoadScreenAvailability_Always;
}

int32_t gfxLoadingScreen::PickScreen()
{
    const uint32_t count = uint32_t(m_availability.size());
    // Zero must leave here: count - 1 would wrap and the modulo below would divide by zero.
    if (count == 0)
        return -1;
    const uint32_t start = utlRandom_UIntUpTo(&m_random, count - 1);
    int32_t repeat = -1;
    // The walk wraps and visits each index once: with 4 screens and start 2 it tries 2, 3, 0, 1.
    for (uint32_t step = 0; step < count; ++step)
    {
        const int32_t i = int32_t((start + step) % count);
        if (!IsAvailable(i))
            continue;
        bool chosen = false;
        for (int32_t c : m_chosen)
            chosen = chosen || c == i;
        if (!chosen)
            return i;
        if (repeat < 0)
            repeat = i;
    }
    return repeat;
}

std::vector<crString> gfxLoadingScreen::GetTextLines(bool demo) const
{
    std::vector<crString> lines;
    if (demo)
    {
        char text[32] = "Loading game";
        // The dots cycle as steps arrive: 3 entries give three, 4 give none, 5 give one.
        const size_t dots = m_stepNames.size() % 4;
        for (size_t i = 0; i < dots; ++i)
            crCStr_Append(text, sizeof(text), ".");
        lines.push_back(crString(text));
        return lines;
    }
    const size_t first = m_stepNames.size() > 10 ? m_stepNames.size() - 10 : 0;
    lines.assign(m_stepNames.begin() + std::ptrdiff_t(first), m_stepNames.end());
    return lines;
}

uint32_t gfxLoadingScreen_Seed(double clockSeconds)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Zero, negative or NaN clocks give 0. With 125.7 seconds at local minute 10, second 20, the
    // seed is 125 % 31 = 1; the added 1 keeps the divisor above zero on the full hour.
    const uint32_t whole = clockSeconds > 0.0 ? uint32_t(uint64_t(clockSeconds)) : 0u;
    return whole % uint32_t(local.tm_sec + local.tm_min + 1);
}

void gfxLoadingScreen::Draw()
{
    if (coDisplay_GetDevice() == nullptr)
        return;
    coDisplay_BeginFrame();
    coDisplay_EndFrame();
}

bool meInGameFlow_ReportLoadStep(const char* stepName, float seconds, bool testRunning)
{
    const bool slow = seconds > 1.0f;
    if (slow)
        crLog_Warning("Load step [%s] took longer than a second ( %0.3f )\n", stepName, double(seconds));
    coTestFramework* framework = testRunning ? coTestFramework::GetInstance() : nullptr;
    if (framework != nullptr && slow)
    {
        char text[256];
        // Limits are tested from the largest down, as a 12 second step passes them all. They are
        // strict: exactly 10.0 is reported as over 2 seconds, and exactly 1.0 is not slow.
        if (seconds > 10.0f)
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 10 secs ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 1);
        }
        else if (seconds > 2.0f)
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 2 secs ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 2);
        }
        else
        {
            crCStr_Format(text, sizeof(text), "Load step [%s] took longer than 1 sec ( %0.3f )", stepName,
                          double(seconds));
            framework->WriteFailure(text, 3);
        }
    }
    return slow;
}

void meInGameFlow_ReportLoad(int32_t slowSteps)
{
    coTestFramework* framework = coTestFramework::GetInstance();
    if (framework == nullptr || !framework->IsReportOpen())
        return;
    if (slowSteps > 0)
    {
        char text[128];
        crCStr_Format(text, sizeof(text), "%i load steps took longer than 1 second", slowSteps);
        framework->WriteFailure(text, 2);
    }
    else
    {
        framework->WritePass("All load steps took less than 1 sec");
    }
}
