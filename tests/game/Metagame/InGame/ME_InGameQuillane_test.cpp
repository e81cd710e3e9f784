// The in-game screen base: the menu actions' keys and sounds, the stick latch, the binding on
// show and hide, and the pointer kept in the game state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameQuillane.h"

namespace
{
std::vector<int32_t> g_sounds;

void RecordSound(int32_t action)
{
    g_sounds.push_back(action);
}

// A screen whose movie takes every key except those the test refuses, and logs them.
class KeyScreen : public meInGameQuillane
{
public:
    KeyScreen() : meInGameQuillane(crString("")) {}
    bool SendKey(int32_t key) override
    {
        keys.push_back(key);
        return key != refused;
    }
    std::vector<int32_t> keys;
    int32_t refused = -1;
};

ctlInputData Press(float change = 1.0f)
{
    ctlInputData data;
    data.value = change > 0.0f ? 1.0f : 0.0f;
    data.change = change;
    return data;
}

ctlInputData Stick(float value, uint8_t controller = 0)
{
    ctlInputData data;
    data.value = value;
    data.controllerIndex = controller;
    return data;
}

const char* const kActions[] = {"Activate", "Cancel", "Up",   "Down",    "Left",      "Right", "LeftAnalogX",
                                "LeftAnalogY", "Alt1", "Alt2", "PageLeft", "PageRight", "Start", "Select"};

class InGameQuillaneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_sounds.clear();
        m_hooks = aiSound_GetHooks();
        aiSound_GetHooks().playFrontendActionSound = &RecordSound;
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance()->SetSoundEnabled(true);
    }
    void TearDown() override
    {
        twInputManager::DestroyInstance();
        ctlSignalName_Clear();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        aiSound_GetHooks() = m_hooks;
    }

    // The input manager with the menu actions and the pointer's signals on keys.
    static void StartInput()
    {
        ctlSignalName_Clear();
        ctlInputSignals signals;
        int32_t key = 0;
        const char* keys[] = {"key_a", "key_b", "key_c", "key_d", "key_e", "key_f", "key_g", "key_h", "key_i",
                              "key_j", "key_k", "key_l", "key_m", "key_n", "key_o", "key_p", "key_q"};
        std::vector<const char*> names(std::begin(kActions), std::end(kActions));
        for (const char* pointer : {"CursorXAxis", "CursorYAxis", "CursorClick"})
            names.push_back(pointer);
        for (const char* name : names)
        {
            ctlInputConfigSignal signal(name, InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
            signal.AddSource(crString(keys[key++]));
            signals.Append(signal);
        }
        twInputManager::CreateInstance()->ApplyInputSignals(signals);
    }

    static const ctlSignalHead* Head(const char* name)
    {
        return twInputManager::GetInstance()->GetSignalManager(0)->FindSignalHead(
            ctlSignalName_GetIndex(crString(name)));
    }

    aiSoundHooks m_hooks;
};
} // namespace

// Each digital action sends its key on a press only, and its sound when the movie took the key.
TEST_F(InGameQuillaneTest, DigitalActionsSendTheirKeyOnAPressAndTheirSoundWhenTheMovieTookIt)
{
    struct Case
    {
        bool (meInGameQuillane::*handler)(const ctlInputData&);
        int32_t key;
        int32_t sound;
    };
    const Case cases[] = {
        {&meInGameQuillane::HandleActivate, 7, 0},  {&meInGameQuillane::HandleCancel, 13, 2},
        {&meInGameQuillane::HandleUp, 8, 1},        {&meInGameQuillane::HandleDown, 9, 1},
        {&meInGameQuillane::HandleLeft, 0, 1},      {&meInGameQuillane::HandleRight, 1, 1},
        {&meInGameQuillane::HandleAlt1, 2, 1},      {&meInGameQuillane::HandleAlt2, 3, 1},
        {&meInGameQuillane::HandlePageLeft, 10, 1}, {&meInGameQuillane::HandlePageRight, 11, 1},
        {&meInGameQuillane::HandleStart, 12, 1},    {&meInGameQuillane::HandleSelect, 6, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        KeyScreen screen;
        g_sounds.clear();
        // Held or released: nothing, and the input is left to the others.
        EXPECT_FALSE((screen.*c.handler)(Press(0.0f)));
        EXPECT_FALSE((screen.*c.handler)(Press(-1.0f)));
        EXPECT_TRUE(screen.keys.empty());
        EXPECT_TRUE((screen.*c.handler)(Press()));
        EXPECT_EQ(screen.keys, std::vector<int32_t>{c.key});
        EXPECT_EQ(g_sounds, std::vector<int32_t>{c.sound});
        // A key the movie does not take plays no sound but still consumes the press.
        screen.refused = c.key;
        EXPECT_TRUE((screen.*c.handler)(Press()));
        EXPECT_EQ(g_sounds.size(), 1u);
    }
}

TEST_F(InGameQuillaneTest, IgnoreSoundSilencesTheNextHandledKeyOnlyAndReadsFalseAfterIt)
{
    KeyScreen screen;
    fwMetaValues& values = *fwMetaValues::GetInstance();
    values.SetMetaValue("feIgnoreSound", "true");
    // A key the movie refuses does not use up the silence.
    screen.refused = 8;
    screen.HandleUp(Press());
    EXPECT_STREQ(values.GetMetaValue("feIgnoreSound"), "true");
    screen.HandleDown(Press());
    EXPECT_TRUE(g_sounds.empty());
    EXPECT_STREQ(values.GetMetaValue("feIgnoreSound"), "false");
    screen.HandleDown(Press());
    EXPECT_EQ(g_sounds, std::vector<int32_t>{1});
    // With the game's sound off nothing plays, and the value is still consumed.
    meGameState::GetInstance()->SetSoundEnabled(false);
    values.SetMetaValue("feIgnoreSound", "true");
    screen.HandleActivate(Press());
    EXPECT_STREQ(values.GetMetaValue("feIgnoreSound"), "false");
    EXPECT_EQ(g_sounds.size(), 1u);
}

// Held past 0.9 the stick gives one key until it comes back to the centre band (0.9 included);
// each controller and axis latches on its own.
TEST_F(InGameQuillaneTest, TheStickGivesOneKeyPerDeflection)
{
    struct Step
    {
        bool vertical;
        float value;
        uint8_t controller;
        int32_t key; // -1: none
        bool consumed;
    };
    const Step steps[] = {
        {false, 0.95f, 0, 1, true},  {false, 0.95f, 0, -1, true}, {false, 1.0f, 0, -1, true},
        {false, 0.95f, 1, 1, true},  {false, 0.5f, 0, -1, false}, {false, 0.95f, 0, 1, true},
        {false, 0.9f, 0, -1, false}, {false, -0.95f, 0, 0, true}, {false, -0.9f, 0, -1, false},
        {true, 0.95f, 0, 8, true},   {true, 0.95f, 0, -1, true},  {false, -0.91f, 0, 0, true},
        {true, -0.5f, 0, -1, false}, {true, -0.95f, 0, 9, true},  {true, -0.99f, 0, -1, true},
        {true, 0.95f, 3, 8, true},
    };
    KeyScreen screen;
    uint32_t index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        screen.keys.clear();
        g_sounds.clear();
        const ctlInputData input = Stick(step.value, step.controller);
        EXPECT_EQ(step.vertical ? screen.HandleLeftAnalogY(input) : screen.HandleLeftAnalogX(input), step.consumed);
        EXPECT_EQ(screen.keys, step.key < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{step.key});
        EXPECT_EQ(g_sounds, step.key < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{1});
    }
}

// Shown twice, hidden twice, shown again: the actions are connected once each time, and a press
// reaches the screen once.
TEST_F(InGameQuillaneTest, ShowingTwiceConnectsTheActionsOnceAndHidingDisconnectsThem)
{
    StartInput();
    KeyScreen screen;
    for (int32_t round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        screen.SetActive(true);
        screen.SetActive(true);
        EXPECT_TRUE(screen.IsActive());
        EXPECT_EQ(screen.GetConnectedActionCount(), std::size(kActions));
        EXPECT_TRUE(screen.GetCursor().IsConnected());
        screen.keys.clear();
        const crString name("Activate");
        ctlInputData data = Press();
        data.name = &name;
        Head("Activate")->Send(data);
        EXPECT_EQ(screen.keys, std::vector<int32_t>{7});
        for (const char* action : kActions)
            EXPECT_FALSE(Head(action)->IsEmpty()) << action;

        screen.SetActive(false);
        screen.SetActive(false);
        EXPECT_FALSE(screen.IsActive());
        EXPECT_EQ(screen.GetConnectedActionCount(), 0u);
        EXPECT_FALSE(screen.GetCursor().IsConnected());
        for (const char* action : kActions)
            EXPECT_TRUE(Head(action)->IsEmpty()) << action;
    }
}

// The pointer starts where the game state kept it and is stored back when the screen hides, for
// the next screen.
TEST_F(InGameQuillaneTest, ThePointerStartsAtAndIsStoredBackToTheGameStatesPosition)
{
    StartInput();
    meGameState& state = *meGameState::GetInstance();
    state.cursorX = 320.0f;
    state.cursorY = 200.0f;
    {
        KeyScreen screen;
        EXPECT_EQ(screen.GetCursor().GetX(), 320.0f);
        EXPECT_EQ(screen.GetCursor().GetY(), 200.0f);
        screen.SetActive(true);
        // The window's mouse position, taken over at the pointer's next X update.
        sgCursor_SetPendingPosition(500, 100);
        const crString name("CursorXAxis");
        ctlInputData data;
        data.name = &name;
        Head("CursorXAxis")->Send(data);
        sgCursor_ClearPendingPosition();
        EXPECT_EQ(screen.GetCursor().GetX(), 500.0f);
        screen.SetActive(false);
    }
    EXPECT_EQ(state.cursorX, 500.0f);
    EXPECT_EQ(state.cursorY, 100.0f);
    KeyScreen next;
    EXPECT_EQ(next.GetCursor().GetX(), 500.0f);
    EXPECT_EQ(next.GetCursor().GetY(), 100.0f);
}

// A screen without a stage updates, draws and takes its pointer's events without effect.
TEST_F(InGameQuillaneTest, AScreenWithoutAStageSkipsItsUpdateAndRender)
{
    StartInput();
    meInGameQuillane screen{crString("")};
    EXPECT_EQ(screen.GetStage(), nullptr);
    screen.SetActive(true);
    screen.Update();
    screen.Render();
    screen.HandleCursorPress();
    screen.HandleCursorRelease();
    screen.HandleCursorMove();
    EXPECT_TRUE(screen.HandleActivate(Press()));
    EXPECT_TRUE(g_sounds.empty());
    screen.SetActive(false);
}
