#include "Metagame/ME_InGameFlowLoadingScreen.h"

#include "Core/CO_Display.h"
#include "Core/CO_TestFramework.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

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
    if (now - m_pictureStart >= double(kPictureSeconds))
    {
        m_picture = (m_picture + 1) % kPictureCount;
        m_pictureStart = now;
    }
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
