// The in-game focus object through a lost graphics device: in a network game the simulation goes
// on without drawing on the thread "SoMuchEvilInTheWorld" until the device is reset.
#include "Metagame/InGame/ME_InGameFocusObject.h"

#include "AI/Mission/AI_NetworkGame.h"
#include "Metagame/InGame/ME_PauseScreen.h"
#include "Metagame/InGame/ME_ResultsScreen.h"
#include "PM_RenderControl.h"
#include "SY_Atomic.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

namespace
{
// The thread's first sleep: a reset within it stops the thread before it simulates.
constexpr uint32_t kFirstSleepMilliseconds = 1000;
// Set on the device-lost thread alone.
thread_local bool t_onDeviceLostThread = false;
} // namespace

void meInGameFocusObject::HoldOffDeviceLostThread()
{
    // Only the main thread reads the thread's handle.
    if (!t_onDeviceLostThread && m_deviceLostThread != nullptr)
    {
        crLog_Info("meInGameFocusObject - the simulation is wanted while the device-lost thread runs: it stops first\n");
        StopDeviceLostThread();
    }
}

void meInGameFocusObject::OnDeviceLost(void* user)
{
    meInGameFocusObject* game = static_cast<meInGameFocusObject*>(user);
    if (game == nullptr || !aiNetwork_IsNetworkGame() || game->m_deviceLostThread != nullptr)
        return;
    crLog_Info("Callback says: Hey, the device was lost, and I found out about it...\n");
    game->WaitForSimulation();
    game->FinishShadowJobs();
    game->MarkScreensDeviceLost(true);
    game->m_deviceLostStop = 0;
    game->m_deviceLostFrames = 0;
    // Made and started at once, on the system's default stack (8 MiB on Linux, above the engine
    // threads' 256 KiB least).
    game->m_deviceLostThread = syThread_NewDefault(&meInGameFocusObject::DeviceLostThreadEntry,
                                                   uint32_t(reinterpret_cast<uintptr_t>(game)),
                                                   uint32_t(uint64_t(reinterpret_cast<uintptr_t>(game)) >> 32), -1,
                                                   "SoMuchEvilInTheWorld");
}

void meInGameFocusObject::OnDeviceReset(pmRenderControl*, uint32_t, uint32_t, void* user)
{
    meInGameFocusObject* game = static_cast<meInGameFocusObject*>(user);
    if (game == nullptr || !aiNetwork_IsNetworkGame())
        return;
    crLog_Info("Callback says: Hey, the device was reset, and I found out about it...\n");
    game->StopDeviceLostThread();
    game->MarkScreensDeviceLost(false);
}

uint32_t meInGameFocusObject::GetDeviceLostFrameCount() const
{
    return syAtomic_Read(&m_deviceLostFrames);
}

uint64_t meInGameFocusObject::DeviceLostThreadEntry(uint64_t user)
{
    t_onDeviceLostThread = true;
    reinterpret_cast<meInGameFocusObject*>(uintptr_t(user))->SoMuchEvilInTheWorld();
    return 0;
}

void meInGameFocusObject::SoMuchEvilInTheWorld()
{
    crLog_Info("SoMuchEvilInTheWorld: I am running\n");
    syThread_Sleep(kFirstSleepMilliseconds);
    // The stop count is the only control the threads share; it is read once a frame.
    while (syAtomic_Read(&m_deviceLostStop) == 0)
    {
        const float step = SimulationTimeStep();
        const double elapsed = Now() - m_frameMark;
        if (step > 0.0f)
            m_lag += float((elapsed - m_previousElapsed) / double(step));
        m_previousElapsed = elapsed;
        KickSimulation(step);
        // The world step in the background: no input is polled and nothing is drawn.
        m_simulationEnabled = !m_halted;
        WorldStep(m_simulationEnabled, false);
        m_lag -= 1.0f;
        syAtomic_Increment(&m_deviceLostFrames);
        WaitForFrameEnd(step, 1.0f, true);
    }
    WaitForSimulation();
    FinishShadowJobs();
    crLog_Info("SoMuchEvilInTheWorld: This Is The Last Time\n");
}

void meInGameFocusObject::StopDeviceLostThread()
{
    if (m_deviceLostThread == nullptr)
        return;
    syAtomic_Increment(&m_deviceLostStop);
    syThread_Join(m_deviceLostThread);
    syThread_Destroy(m_deviceLostThread);
    m_deviceLostThread = nullptr;
    m_deviceLostStop = 0;
}

void meInGameFocusObject::MarkScreensDeviceLost(bool lost)
{
    if (m_pauseScreen != nullptr)
        m_pauseScreen->SetDeviceLost(lost);
    if (m_resultsScreen != nullptr)
        m_resultsScreen->SetDeviceLost(lost);
}
