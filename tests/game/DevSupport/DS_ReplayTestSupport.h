#pragma once
// Overlay tests on the replay device: the overlay's signals on keys "key_a" onwards, recordings
// made from sequences of held keys, and a fixture that makes the input over a replay of a
// recording (keys and pointer: the pointer reaches the debug input as the game's window mouse
// messages), then the overlay, and runs its frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DS_TestFont.h"
#include "DS_TestReplay.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"

// The overlay's keys, sequences made recordings and the replay factory are the key runs' own.
using namespace dsTestReplay;


// "t" shows the overlay and "a" opens the first page; then each click is the pointer moved to a
// point, the left (0) or right (2) button down one step later and up the step after.
struct tClick
{
    float x, y;
    int32_t button;
};

inline std::string PageClicksRecording(const std::vector<tClick>& clicks)
{
    std::string text = "TarnwingInputRecording 1\n";
    const auto add = [&text](int32_t step, int32_t code, float value) {
        text += std::to_string(step) + " " + std::to_string(code) + " " + std::to_string(value) + "\n";
    };
    add(1, KeyCode('t'), 1);
    add(2, KeyCode('t'), 0);
    add(3, KeyCode('a'), 1);
    add(4, KeyCode('a'), 0);
    int32_t step = 6;
    for (const tClick& click : clicks)
    {
        add(step, ctlRecordingCode_PointerX, click.x);
        add(step, ctlRecordingCode_PointerY, click.y);
        add(step + 1, ctlRecordingCode_PointerButton0 + click.button, 1);
        add(step + 2, ctlRecordingCode_PointerButton0 + click.button, 0);
        step += 4;
    }
    text += "end " + std::to_string(step + 1) + "\n";
    return text;
}

// The input over a replay of a recording (keys and the pointer), the debug input and the page
// manager (made when missing; pages to add), and its frames.
class DebugReplay
{
public:
    bool Start(const std::string& text)
    {
        crString error;
        if (!m_recording.Parse(text.data(), text.size(), &error))
        {
            ADD_FAILURE() << error.c_str();
            return false;
        }
        frames = m_recording.GetEndStep();
        s_recording = &m_recording;
        ctl_SetImplementorFactory(&MakeReplay);
        m_previousPointerHook = ctlReplay_SetPointerHook(&twDebug_ReplayPointer);
        input = twInputManager::CreateInstance();
        input->ApplyInputSignals(OverlaySignals());
        if (twDebugInput::GetInstance() == nullptr)
            twDebugInput::CreateInstance();
        if (twDebugPageManager::GetInstance() == nullptr)
            twDebugPageManager::CreateInstance();
        return true;
    }
    // Every frame: the input, the overlay and (when asked) its render, which lays a page out.
    void Run(bool render)
    {
        for (int32_t frame = 0; frame < frames; ++frame)
        {
            input->Update();
            twDebugPageManager::GetInstance()->Update(1.0f / 30.0f);
            if (render)
                twDebugPageManager::GetInstance()->Render();
        }
    }
    // The overlay, its pages and the input gone (another replay may start).
    void Stop()
    {
        ctlReplay_SetPointerHook(m_previousPointerHook);
        m_previousPointerHook = nullptr;
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        twInputManager::DestroyInstance();
        ctl_SetImplementorFactory(nullptr);
        input = nullptr;
    }

    int32_t frames = 0;
    twInputManager* input = nullptr;

private:
    ctlInputRecording m_recording;
    ctlReplayPointerHook m_previousPointerHook = nullptr;
};

// A fixture of replays with the test font.
class DebugReplayTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
        m_font = dsTest_ManageFont(m_files);
        ASSERT_NE(m_font, nullptr);
    }
    void TearDown() override
    {
        m_replay.Stop();
        pmFont_ShutdownManagedFonts();
        ctlSignalName_Clear();
    }

    void StartReplay(const std::string& text) { ASSERT_TRUE(m_replay.Start(text)); }
    void Run() { m_replay.Run(true); }
    void StopReplay() { m_replay.Stop(); }

    static twDebugPageManager& Manager() { return *twDebugPageManager::GetInstance(); }
    static twDebugPage* Page(int32_t index) { return Manager().GetPages()[size_t(index)]; }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    pmFont* m_font = nullptr;
    DebugReplay m_replay;
};
