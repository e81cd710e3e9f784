/*
 * Runs snippets of script against a small mission and a real HUD, then checks the HUD elements'
 * own state, the values the scripts get back and the text of the reports. The fixture puts the
 * world together in a fixed order and the tests drive it through one script runner: Run executes
 * statements, Eval returns the result as text, so numbers and booleans are compared as strings.
 * Failures are seen through the debug message log, which is cleared before a call whose report
 * matters. Many tests are tables of calls with expected outcomes, and rows may build on the state
 * that earlier lines left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_ScriptFamilyTestSupport.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Graphics/Scene/HUD/GFX_ResourceMeter.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_RenderControl.h"
#include "StandardGame/CS_SequenceData.h"
#include "TW_TestSupport.h"

// A mission of four entities (0 and 1 Allied aircraft, 2 an Axis aircraft, 3 a building; placement
// ids 100 + index), entity lists 400 (0, 1) and 401 (0, 2), the level's HUD with a resource meter
// "FuelMeter", and the function table bound.
class aiScriptHudFunctions : public EntityManagerTest
{
protected:
    // The order matters: entities and lists are described before Build, the HUD manager exists
    // before elements are added to it, and the script runner comes last, when what its functions
    // reach is in place.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        dsDebugMessage::CreateInstance();
        // The second value is the health. With maxHealth set to 100 below, list 400 holds 100 + 50
        // of a possible 200, which is the 0.75 that AttachedBarsNeedOneTeamList expects.
        Add({aiEntityType_ComplexAIAircraft, 100.0f})->team = aiTeam_Allies;
        Add({aiEntityType_ComplexAIAircraft, 50.0f})->team = aiTeam_Allies;
        Add({aiEntityType_ComplexAIAircraft})->team = aiTeam_Axis;
        Add({aiEntityType_Building});
        // The ids run from 100 to 103, so scripts can name 101 and 102 as existing placements and
        // 999 as one that does not exist.
        for (size_t i = 0; i < m_entities.size(); ++i)
        {
            m_entities[i]->m_placementID = int32_t(100 + i);
            m_entities[i]->maxHealth = 100.0f;
        }
        AddList(400, "0,1");
        AddList(401, "0,2");
        Build();
        gfxHUDManager::CreateInstance();
        AddScriptedElements();
        m_meter = gfxHUDManager::GetInstance()->AddElementOf<gfxResourceMeter>("FuelMeter");
        m_script = std::make_unique<twScriptRunner>();
    }
    // The runner goes first, while the HUD its functions work on still exists. The message log
    // goes last, so it is still there while the base fixture takes the mission down.
    void TearDown() override
    {
        m_script.reset();
        gfxHUDManager::DestroyInstance();
        EntityManagerTest::TearDown();
        dsDebugMessage::DestroyInstance();
    }

    // The elements the scripts name, of the kinds the level's definitions give them.
    static void AddScriptedElements()
    {
        gfxHUDManager& hud = *gfxHUDManager::GetInstance();
        hud.AddElementOf<gfxMessager>("Messager");
        hud.AddElementOf<gfxMessager>("PermaMessage");
        hud.AddElementOf<gfxTrainingMessager>("TrainingMessager");
        hud.AddElementOf<gfxOptionalCutscene>("OptionalCutscene");
        hud.AddElementOf<gfxObjectiveMarkers>("ObjectiveMarkers");
        hud.AddElementOf<gfxObjectiveHealthBars>("ObjectiveHealthBars");
        hud.AddElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
        hud.AddElementOf<gfxHUDMultiplayerTimer>("MultiplayerTimer");
        hud.AddElement("DPadMenu");
        hud.AddElementOf<gfxLetterbox>("Letterbox");
    }
    // Gives null when the name is unknown or the element is of an unrelated type. The tests
    // dereference the result without a check, so the Element asked for must be the class used in
    // AddScriptedElements or one of its bases.
    template <class Element> static Element* Get(const char* name)
    {
        return dynamic_cast<Element*>(gfxHUDManager_FindElement(name));
    }
    static gfxObjectiveHealthBars& Bars() { return *Get<gfxObjectiveHealthBars>("ObjectiveHealthBars"); }
    static gfxMessager& Messager() { return *Get<gfxMessager>("Messager"); }
    // Empties the log so that a following check of the last report, or of there being none, cannot
    // be met by a message from an earlier call.
    static void ClearReports() { dsDebugMessage::GetInstance()->Clear(); }

    // Being a member, it is constructed before SetUp runs and destroyed after TearDown, so it
    // spans the whole life of the mission and the HUD.
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    std::unique_ptr<twScriptRunner> m_script;
    // Borrowed from the HUD manager and not freed here. It belongs to the manager made in SetUp,
    // so a test that replaces that manager must not use it afterwards.
    gfxResourceMeter* m_meter = nullptr;
};

// The 63 functions with the kinds of their arguments and their result counts.
TEST_F(aiScriptHudFunctions, EveryRowTakesItsKindsAndReturnsItsResults)
{
    // One letter stands for one argument, in call order: s a string, n a number, i an integer, b a
    // boolean. For example "isssb" is HealthBar_SetLabels(0, 'a', 'bb', 'c', true). The last
    // column is the number of results, so a function that always answers with a value has 1. A
    // function added to or taken from the family needs the same change here.
    const twScriptRow rows[] = {
        {"SetHudActive", "b", 0},
        {"PrintFullScreen", "sn", 1},
        {"PrintToScreen", "sn", 1},
        {"PrintToScreenPosition", "snnn", 1},
        {"PrintToScreenImmediate", "sn", 1},
        {"FlushMessages", "", 0},
        {"RemoveMessage", "", 1},
        {"HACK_ObjectiveMessage", "s", 1},
        {"ShowTrainingMessageModal", "s", 1},
        {"ShowTrainingMessage", "sn", 1},
        {"_ShowOptionalCutscene", "sb", 0},
        {"HideOptionalCutscene", "", 0},
        {"HUD_MarkAllEntities", "b", 0},
        {"HUD_AddAnchorMarker", "i", 0},
        {"HUD_AddAnchorMarkerSpecific", "ii", 0},
        {"HUD_RemoveAnchorMarker", "i", 0},
        {"HUD_EnableDPadMenu", "b", 0},
        {"HUD_EnableMultiplayerTimer", "b", 0},
        {"HUD_GetMultiplayerTimer", "", 1},
        {"HUD_EnableObjectiveTimer", "b", 0},
        {"HUD_GetObjectiveTimer", "", 1},
        {"HUD_SetObjectiveTimer", "i", 0},
        {"HealthBar_Init", "nb", 1},
        {"HealthBar_Timer", "nnb", 1},
        {"HealthBar_Attach", "ib", 1},
        {"HealthBar_Activate", "i", 0},
        {"HealthBar_ResetPosition", "i", 0},
        {"HealthBar_Hide", "i", 0},
        {"HealthBar_Show", "i", 0},
        {"HealthBar_SetLabels", "isssb", 0},
        {"HealthBar_SetWarning", "in", 0},
        {"HealthBar_SetHealthStepForFlash", "in", 0},
        {"HealthBar_SetTarget", "in", 0},
        {"HealthBar_SetPosition", "inn", 0},
        {"HealthBar_SetSize", "inn", 0},
        {"HealthBar_SetScale", "in", 0},
        {"HealthBar_Damage", "in", 0},
        {"HealthBar_GetPercent", "i", 1},
        {"HealthBar_SetPercent", "in", 0},
        {"HealthBar_SetBarColor", "iiiii", 0},
        {"HealthBar_SetBackColor", "iiiii", 0},
        {"HealthBar_SetTextColor", "iiiii", 0},
        {"HealthBar_SetTargetColor", "iiiii", 0},
        {"HealthBar_SetFlashColor", "iiiii", 0},
        {"HealthBar_Recycle", "i", 0},
        {"HealthBarContainer_Init", "", 1},
        {"HealthBarContainer_SetPosition", "inn", 0},
        {"HealthBarContainer_AddHealthBar", "ii", 0},
        {"ResourceMeter_SetActive", "sb", 0},
        {"ResourceMeter_SetValue", "sn", 0},
        {"ResourceMeter_SetValueSnap", "sn", 0},
        {"ResourceMeter_SetNumberOfSegments", "si", 0},
        {"ResourceMeter_BindToLocalPlayerResourcePoints", "sb", 0},
        {"ResourceMeter_SetCaption", "ss", 0},
        {"ResourceMeter_SetSegmentCaption", "sis", 0},
        {"Letterbox_Show", "", 0},
        {"Letterbox_Hide", "", 0},
        {"Letterbox_SetSlide", "b", 0},
        {"Letterbox_SetFade", "b", 0},
        {"Letterbox_SetHeight", "n", 0},
        {"Letterbox_SetColor", "i", 0},
        {"Letterbox_SetTime", "n", 0},
        {"Letterbox_SetHideEnabled", "b", 0},
    };
    twCheckFamilyRows(*m_script, aiScriptFunctions_GetHudFamily(), rows, aiScriptFamily_Hud);
}

// The four print functions share one queue, prefix and width, and differ in where the text stands
// and in whether they clear the queue first.
TEST_F(aiScriptHudFunctions, MessagesShowTheirTextAsDebugAtTheirPlace)
{
    // Position and time are the values expected in the queued message. PrintToScreenPosition takes
    // the time before the place: ('hello', 5, 0.1, 0.9) gives a duration of 5, x 0.1 and y 0.9.
    // The others take only the time and have a fixed place.
    const struct
    {
        const char* call;
        float x, y, time;
    } cases[] = {
        {"PrintFullScreen('hello', 3)", 0.5f, 0.22f, 3.0f},
        {"PrintToScreen('hello', 4)", 0.5f, 0.133f, 4.0f},
        {"PrintToScreenPosition('hello', 5, 0.1, 0.9)", 0.1f, 0.9f, 5.0f},
        {"PrintToScreenImmediate('hello', 6)", 0.5f, 0.133f, 6.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // Starts each row from an empty queue, so the message read at index 0 is the one this row
        // added.
        Messager().Reset();
        EXPECT_EQ(m_script->Eval(c.call), "true");
        ASSERT_EQ(Messager().GetQueue().size(), 1u);
        const gfxHUDMessage& message = Messager().GetQueue()[0];
        EXPECT_STREQ(message.text.c_str(), "DEBUG: hello");
        EXPECT_FLOAT_EQ(message.x, c.x);
        EXPECT_FLOAT_EQ(message.y, c.y);
        EXPECT_FLOAT_EQ(message.duration, c.time);
        EXPECT_FLOAT_EQ(message.maxWidth, 0.6f);
    }
    // Immediate clears what was queued first; the others queue behind.
    m_script->Run("PrintToScreen('a', 1) PrintToScreen('b', 1)");
    // Three and not two, because the 'hello' of the last table row is still queued: no Reset
    // follows the loop.
    EXPECT_EQ(Messager().GetQueue().size(), 3u);
    m_script->Run("PrintToScreenImmediate('c', 1)");
    ASSERT_EQ(Messager().GetQueue().size(), 1u);
    EXPECT_STREQ(Messager().GetQueue()[0].text.c_str(), "DEBUG: c");
    // Removing while idle changes nothing and still answers true; while fading in it fades out.
    EXPECT_EQ(m_script->Eval("RemoveMessage()"), "true");
    // The states are compared as plain numbers: 0 is idle, 1 fading in and 3 fading out. The
    // messager is still idle here although 'c' is queued, since only Update takes a message up.
    EXPECT_EQ(Messager().GetState(), 0);
    Messager().Update(0.01f);
    Messager().Update(0.01f);
    ASSERT_EQ(Messager().GetState(), 1);
    EXPECT_EQ(m_script->Eval("RemoveMessage()"), "true");
    EXPECT_EQ(Messager().GetState(), 3);
    m_script->Run("PrintToScreen('d', 1) FlushMessages()");
    // Flushing drops more than the waiting messages: the one that was fading out in state 3 is cut
    // off as well, and the messager is idle at once. The empty queue is also what lets the loop
    // below fill it with exactly kMaxWaiting entries.
    EXPECT_TRUE(Messager().GetQueue().empty());
    EXPECT_EQ(Messager().GetState(), 0);
    // A full queue refuses.
    for (size_t i = 0; i < gfxMessageBase::kMaxWaiting; ++i)
        m_script->Run("PrintToScreen('x', 1)");
    // The refusal reaches the script as false, so a script can tell that its message was not
    // taken.
    EXPECT_EQ(m_script->Eval("PrintToScreen('y', 1)"), "false");
}

// The function works in two steps, and the first does not depend on the second: it empties
// PermaMessage, then adds the new text if there is a key and the designer setting is on.
TEST_F(aiScriptHudFunctions, ObjectiveMessageClearsFirstAndNeedsTheDesignerSetting)
{
    gfxMessager& perma = *Get<gfxMessager>("PermaMessage");
    // Something has to be queued beforehand, or the clearing could not be told from doing nothing.
    perma.AddMessage("old", 1.0f, 0.0f, 0.0f, 1.0f);
    // An empty key only clears.
    EXPECT_EQ(m_script->Eval("HACK_ObjectiveMessage('')"), "true");
    EXPECT_TRUE(perma.GetQueue().empty());
    // Setting off: cleared, nothing shown, false.
    perma.AddMessage("old", 1.0f, 0.0f, 0.0f, 1.0f);
    // Relies on the setting being off until the test turns it on further down. False here means
    // that nothing was shown, not that nothing changed: the old message is gone.
    EXPECT_EQ(m_script->Eval("HACK_ObjectiveMessage('OBJ_key')"), "false");
    EXPECT_TRUE(perma.GetQueue().empty());
    // Setting on: the localised text for a day at (0.5, 0.94).
    meGameState::GetInstance()->SetDesignerObjectiveMessagesEnabled(true);
    EXPECT_EQ(m_script->Eval("HACK_ObjectiveMessage('OBJ_key')"), "true");
    ASSERT_EQ(perma.GetQueue().size(), 1u);
    // A day is 24 * 60 * 60 = 86400 seconds, which in practice keeps the objective on screen until
    // the next call clears it.
    EXPECT_FLOAT_EQ(perma.GetQueue()[0].duration, 86400.0f);
    EXPECT_FLOAT_EQ(perma.GetQueue()[0].x, 0.5f);
    EXPECT_FLOAT_EQ(perma.GetQueue()[0].y, 0.94f);
    EXPECT_FLOAT_EQ(perma.GetQueue()[0].maxWidth, 0.6f);
}

// Covers both kinds of training message, then the prompt in the two cases that need no cutscene
// manager: a cutscene that cannot be found, and hiding.
TEST_F(aiScriptHudFunctions, TrainingMessagesAndTheCutscenePrompt)
{
    gfxTrainingMessager& training = *Get<gfxTrainingMessager>("TrainingMessager");
    EXPECT_EQ(m_script->Eval("ShowTrainingMessageModal('TUT_1')"), "true");
    EXPECT_EQ(m_script->Eval("ShowTrainingMessage('TUT_2', 7)"), "true");
    // The current message is the last entry.
    ASSERT_EQ(training.GetQueue().size(), 2u);
    // Index 1 is the modal message that was sent first; the later one went in before it, at index
    // 0. The modal function takes no time, so its entry carries -1 as the duration, and it names
    // the action "Activate".
    EXPECT_TRUE(training.GetQueue()[1].modal);
    EXPECT_FLOAT_EQ(training.GetQueue()[1].duration, -1.0f);
    EXPECT_STREQ(training.GetQueue()[1].action.c_str(), "Activate");
    EXPECT_FALSE(training.GetQueue()[0].modal);
    EXPECT_FLOAT_EQ(training.GetQueue()[0].duration, 7.0f);

    // Without a cutscene manager no cutscene exists.
    ClearReports();
    m_script->Run("_ShowOptionalCutscene('intro', true)");
    // The boolean is printed as 1 in this report, while those of the health bar functions print
    // true or false. The texts are compared character by character, so the difference counts.
    EXPECT_EQ(twScriptLastReport(), "<script> _ShowOptionalCutscene(intro, 1) - Cutscene doesn't exist\n");
    gfxOptionalCutscene& prompt = *Get<gfxOptionalCutscene>("OptionalCutscene");
    EXPECT_FALSE(prompt.IsShowing());
    // Hiding a prompt that is not showing does nothing; a shown one starts its hide.
    m_script->Run("HideOptionalCutscene()");
    EXPECT_EQ(prompt.GetState(), gfxOptionalCutscene::kHidden);
    // Shows the prompt directly on the element. The script function would refuse, because there is
    // no cutscene manager to know 'intro'.
    prompt.ShowPrompt("intro", true);
    m_script->Run("HideOptionalCutscene()");
    EXPECT_EQ(prompt.GetState(), gfxOptionalCutscene::kFadingOut);
    // The handler is disconnected as soon as the hide starts, not when the fade has ended, so the
    // prompt no longer listens while it is still fading out.
    EXPECT_FALSE(prompt.IsHandlerConnected());
}

// The prompt shows a cutscene the manager knows, and only while none is playing.
TEST_F(aiScriptHudFunctions, TheCutscenePromptNeedsAKnownCutsceneAndNoneRunning)
{
    aiCutsceneManager* cutscenes = aiCutsceneManager::CreateInstance();
    // A local whose address is handed to the manager, so it has to outlive the manager's use of
    // it. The manager is destroyed at the end of the test, before this goes out of scope.
    sequenceData intro;
    cutscenes->AddSequence(&intro, "intro");
    gfxOptionalCutscene& prompt = *Get<gfxOptionalCutscene>("OptionalCutscene");
    ClearReports();
    // While a cutscene runs the call is dropped without a word: the log was cleared just before,
    // and it is still empty after both this call and the successful one below.
    cutscenes->running = true;
    m_script->Run("_ShowOptionalCutscene('intro', true)");
    EXPECT_FALSE(prompt.IsShowing());
    cutscenes->running = false;
    m_script->Run("_ShowOptionalCutscene('intro', true)");
    EXPECT_TRUE(prompt.IsShowing());
    EXPECT_STREQ(prompt.GetCutscene().c_str(), "intro");
    EXPECT_EQ(prompt.GetPicture(), 1u);
    EXPECT_TRUE(twScriptReports().empty());
    m_script->Run("_ShowOptionalCutscene('outro', false)");
    EXPECT_EQ(twScriptLastReport(), "<script> _ShowOptionalCutscene(outro, 0) - Cutscene doesn't exist\n");
    // An unknown name is rejected before the prompt is touched, so it stays on the cutscene it
    // already shows.
    EXPECT_STREQ(prompt.GetCutscene().c_str(), "intro");
    // TrainingMessagesAndTheCutscenePrompt counts on there being no manager, so this one must not
    // stay behind. The checks above are EXPECTs, which do not leave the test on failure, so this
    // line is reached even when one of them fails.
    aiCutsceneManager::DestroyInstance();
}

// Goes through the smaller HUD functions in one mission: markers, the two timers, the menu and the
// switch for the whole HUD.
TEST_F(aiScriptHudFunctions, MarkersTimersMenuAndHudSwitch)
{
    gfxObjectiveMarkers& markers = *Get<gfxObjectiveMarkers>("ObjectiveMarkers");
    m_script->Run("HUD_MarkAllEntities(true)");
    EXPECT_TRUE(markers.IsMarkAll());
    // Markers on existing placements only, icon 21 unless given; a second add is refused.
    m_script->Run("HUD_AddAnchorMarker(101) HUD_AddAnchorMarkerSpecific(102, 2) HUD_AddAnchorMarker(999) "
                  "HUD_AddAnchorMarkerSpecific(101, 5)");
    // Four adds leave two markers: 999 is no placement of the mission, and 101 already has a
    // marker, which keeps icon 21 and does not take the 5.
    EXPECT_EQ(markers.GetAnchorMarkerCount(), 2u);
    int32_t icon = 0;
    ASSERT_TRUE(markers.GetAnchorMarker(101, icon));
    EXPECT_EQ(icon, 21);
    ASSERT_TRUE(markers.GetAnchorMarker(102, icon));
    EXPECT_EQ(icon, 2);
    EXPECT_FALSE(markers.GetAnchorMarker(999, icon));
    m_script->Run("HUD_RemoveAnchorMarker(101) HUD_RemoveAnchorMarker(555)");
    // Only 101 had a marker. Removing 555, which has none, leaves the rest as they are.
    EXPECT_EQ(markers.GetAnchorMarkerCount(), 1u);

    m_script->Run("HUD_EnableDPadMenu(true) HUD_EnableObjectiveTimer(true) HUD_EnableMultiplayerTimer(true)");
    EXPECT_TRUE(gfxHUDManager_FindElement("DPadMenu")->IsEnabled());
    gfxHUDObjectiveTimer& timer = *Get<gfxHUDObjectiveTimer>("ObjectiveTimer");
    EXPECT_TRUE(timer.IsTimerEnabled());
    // The multiplayer timer is read through the objective timer's class, which works because its
    // own class derives from that one; Get would give null otherwise.
    EXPECT_TRUE(Get<gfxHUDObjectiveTimer>("MultiplayerTimer")->IsTimerEnabled());
    // Moves the timer on before it is set, so that the zero checked below shows that setting a
    // time also restarts the blinking.
    timer.Step(0.5f);
    m_script->Run("HUD_SetObjectiveTimer(90)");
    EXPECT_FLOAT_EQ(timer.GetBlinkTimer(), 0.0f);
    EXPECT_EQ(m_script->Eval("HUD_GetObjectiveTimer()"), "90");
    // One second of game time later: 89 (truncated).
    timer.Step(0.4f);
    // 90 - 0.4 leaves 89.6, which is cut to 89 and not rounded to 90.
    EXPECT_EQ(m_script->Eval("HUD_GetObjectiveTimer()"), "89");
    timer.Step(0.6f);
    // Another 0.6 brings the time to 89.0, so the script still reads 89: the number changed early
    // in the second, not at its end.
    EXPECT_EQ(m_script->Eval("HUD_GetObjectiveTimer()"), "89");
    // The time is truncated.
    timer.SetRemaining(12.9f);
    EXPECT_EQ(m_script->Eval("HUD_GetObjectiveTimer()"), "12");
    Get<gfxHUDObjectiveTimer>("MultiplayerTimer")->SetRemaining(59.99f);
    // The same cut applies to the other timer, 59.99 giving 59. The two are separate elements, so
    // the objective timer's 12.9 has no part in it.
    EXPECT_EQ(m_script->Eval("HUD_GetMultiplayerTimer()"), "59");

    m_script->Run("SetHudActive(false)");
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsActive());
    m_script->Run("SetHudActive(true)");
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsActive());
}

// Ten bars and two containers; then -1 with the element's report.
TEST_F(aiScriptHudFunctions, TenBarsAndTwoContainers)
{
    // Value bars and timer bars are taken in turn to show that both kinds draw on one pool, with
    // ids handed out upwards from 0 whatever the kind.
    for (int32_t i = 0; i < gfxObjectiveHealthBars::kBarCount; ++i)
        EXPECT_EQ(m_script->Eval(i % 2 == 0 ? "HealthBar_Init(100, true)" : "HealthBar_Timer(60, 30, false)"),
                  std::to_string(i));
    ClearReports();
    EXPECT_EQ(m_script->Eval("HealthBar_Init(100, true)"), "-1");
    EXPECT_EQ(twScriptLastReport(), "<script> Too many Health bars in use\n");
    // List 400 is one that can be attached, as AttachedBarsNeedOneTeamList shows, so the -1 comes
    // from the full pool alone.
    EXPECT_EQ(m_script->Eval("HealthBar_Attach(400, true)"), "-1");
    EXPECT_EQ(Bars().GetBarsInUse(), 10);
    // A recycled bar is the next one taken.
    m_script->Run("HealthBar_Recycle(4)");
    EXPECT_EQ(Bars().GetBarsInUse(), 9);
    EXPECT_EQ(m_script->Eval("HealthBar_Init(10, false)"), "4");

    // Containers have ids of their own, counted from 0 and not following on from the bars.
    for (int32_t i = 0; i < gfxObjectiveHealthBars::kContainerCount; ++i)
        EXPECT_EQ(m_script->Eval("HealthBarContainer_Init()"), std::to_string(i));
    ClearReports();
    EXPECT_EQ(m_script->Eval("HealthBarContainer_Init()"), "-1");
    EXPECT_EQ(twScriptLastReport(), "<script> Too many health bars containers in use\n");
}

// Follows one value bar and one timer bar through the same calls, since the two differ in what
// they show, in damage and in the warning level.
TEST_F(aiScriptHudFunctions, BarValuesWarningsAndPercent)
{
    EXPECT_EQ(m_script->Eval("HealthBar_Init(200, true)"), "0");
    // 60 is the maximum and 15 the current time. The last argument says whether the bar fills up;
    // with false the shown share is reversed, 1 - 15 / 60 = 0.75, which is what
    // HealthBar_GetPercent answers below.
    EXPECT_EQ(m_script->Eval("HealthBar_Timer(60, 15, false)"), "1");
    const gfxObjectiveHealthBar& plain = *Bars().GetBar(0);
    const gfxObjectiveHealthBar& timer = *Bars().GetBar(1);
    EXPECT_EQ(plain.kind, gfxObjectiveHealthBar::kValue);
    // Taking a bar does not activate it. That needs HealthBar_Activate, so a script can set
    // labels, colours and size first.
    EXPECT_FALSE(plain.active);
    EXPECT_FLOAT_EQ(plain.current, 200.0f);
    EXPECT_FLOAT_EQ(plain.maximum, 200.0f);
    EXPECT_EQ(timer.kind, gfxObjectiveHealthBar::kTimer);
    // As shown: a bar that does not fill up shows the time gone.
    EXPECT_EQ(m_script->Eval("HealthBar_GetPercent(1)"), "0.75");

    m_script->Run("HealthBar_SetPercent(0, 0.4)");
    // Despite its name the percent is a share from 0 to 1: 0.4 of the maximum 200 is 80.
    EXPECT_FLOAT_EQ(plain.current, 80.0f);
    // Damage is in health points, not in shares: 80 - 30 = 50, and 50 / 200 is the 0.25 read back.
    // The hit also sets off the flash.
    m_script->Run("HealthBar_Damage(0, 30)");
    EXPECT_EQ(m_script->Eval("HealthBar_GetPercent(0)"), "0.25");
    EXPECT_TRUE(plain.flashing);
    // The value is held between 0 and the maximum at both ends: 50 - 500 stops at 0, and the
    // negative damage that follows heals but stops at 200.
    m_script->Run("HealthBar_Damage(0, 500)");
    EXPECT_FLOAT_EQ(plain.current, 0.0f);
    m_script->Run("HealthBar_Damage(0, -500)");
    EXPECT_FLOAT_EQ(plain.current, 200.0f);
    // A timer bar takes no damage.
    m_script->Run("HealthBar_Damage(1, 5)");
    EXPECT_FLOAT_EQ(timer.current, 15.0f);

    // The warning level is reversed for a bar that does not fill up.
    m_script->Run("HealthBar_SetWarning(0, 0.3) HealthBar_SetWarning(1, 0.3)");
    EXPECT_FLOAT_EQ(plain.warning, 0.3f);
    // 1 - 0.3 = 0.7. The script gives the same level for both bars, and the turn matches the
    // reversed share that this bar shows.
    EXPECT_FLOAT_EQ(timer.warning, 0.7f);
    m_script->Run("HealthBar_SetTarget(0, 0.5) HealthBar_SetHealthStepForFlash(0, 25) HealthBar_SetSize(0, 0.3, 0.04)");
    // The target is a share of the bar, like the percent, while the step for the flash below is
    // kept as given, here 25.
    EXPECT_FLOAT_EQ(plain.targetValue, 0.5f);
    EXPECT_FLOAT_EQ(plain.healthStep, 25.0f);
    EXPECT_FLOAT_EQ(plain.width, 0.3f);
    EXPECT_FLOAT_EQ(plain.height, 0.04f);
    m_script->Run("HealthBar_Hide(0)");
    EXPECT_TRUE(plain.hidden);
    m_script->Run("HealthBar_Show(0)");
    EXPECT_FALSE(plain.hidden);

    // Activation without a label still activates, after its report.
    ClearReports();
    m_script->Run("HealthBar_Activate(0)");
    EXPECT_TRUE(plain.active);
    EXPECT_EQ(twScriptLastReport(),
              "<script> HealthBar_Activate being called no label. You may have called HealthBar_Activate before "
              "calling HealthBar_SetLabels. Healthbar wont display correctly.\n");
}

// One label of three: the second, or a longer first, else a longer third (single player); the
// second in a network game. Keys are localised; a key without a text shows as itself in a
// network game.
TEST_F(aiScriptHudFunctions, TheLabelIsTheSecondUnlessAnotherIsLonger)
{
    m_script->Run("HealthBar_Timer(60, 30, true)");
    const gfxObjectiveHealthBar& bar = *Bars().GetBar(0);
    const struct
    {
        // Whether the game is networked; it is set before the call because it decides both how the
        // label is chosen and what a key without a text turns into.
        bool network;
        const char* call;
        const char* label;
        bool showTime;
    } cases[] = {
        {true, "HealthBar_SetLabels(0, 'a', 'bb', 'c', true)", "bb", true},
        {true, "HealthBar_SetLabels(0, 'longest', 'bb', 'ccc', false)", "bb", false},
        {false, "HealthBar_SetLabels(0, 'NO_KEY', 'NO_KEY_LONGER', 'X', true)", "", true},
    };
    for (const auto& c : cases)
    {
        // Each row sets the mode for itself, as the last one needs the opposite of the first two.
        meGameState::GetInstance()->SetNetworkGame(c.network);
        m_script->Run(c.call);
        EXPECT_STREQ(bar.label.c_str(), c.label) << c.call;
        EXPECT_EQ(bar.showTime != 0, c.showTime) << c.call;
    }
    meGameState::GetInstance()->SetNetworkGame(false);
    // Length decides, and only a strictly longer text replaces the second. Here "cc" is longer
    // than "b" too, but the first label wins over it. In the next line "a" merely ties with "b",
    // so "third" is taken; after that "cc" ties with "bb" and the second stays.
    EXPECT_STREQ(gfxObjectiveHealthBars::ChooseLabel("long one", "b", "cc", false), "long one");
    EXPECT_STREQ(gfxObjectiveHealthBars::ChooseLabel("a", "b", "third", false), "third");
    EXPECT_STREQ(gfxObjectiveHealthBars::ChooseLabel("a", "bb", "cc", false), "bb");
    // The network flag overrides the lengths: both other labels are longer, yet the second is
    // taken.
    EXPECT_STREQ(gfxObjectiveHealthBars::ChooseLabel("long one", "b", "third", true), "b");
}

// The four components fill the colour from its highest byte (0xRRGGBBAA), each cut to a byte.
TEST_F(aiScriptHudFunctions, ColoursAreRedGreenBlueAlphaFromTheLowBytes)
{
    m_script->Run("HealthBar_Init(1, true)");
    const gfxObjectiveHealthBar& bar = *Bars().GetBar(0);
    // A new bar starts with these colours: opaque red for the bar itself and opaque green for the
    // target.
    EXPECT_EQ(bar.barColor, 0xFF0000FFu);
    EXPECT_EQ(bar.targetColor, 0x00FF00FFu);
    // The pointers lead into the live bar, so reading one after the call gives the new colour.
    // Cutting to a byte keeps the low eight bits: 256, 257, 511 and -1 become 00, 01, FF and FF,
    // hence 0x0001FFFF, and 0x1AB becomes AB. Without the cut, an oversized component would spill
    // into its neighbour.
    const struct
    {
        const char* call;
        const uint32_t* colour;
        uint32_t value;
    } cases[] = {
        {"HealthBar_SetBarColor(0, 255, 16, 32, 48)", &bar.barColor, 0xFF102030u},
        {"HealthBar_SetBackColor(0, 128, 0, 0, 255)", &bar.backColor, 0x800000FFu},
        {"HealthBar_SetTextColor(0, 256, 257, 511, -1)", &bar.textColor, 0x0001FFFFu},
        {"HealthBar_SetTargetColor(0, 1, 2, 3, 4)", &bar.targetColor, 0x01020304u},
        {"HealthBar_SetFlashColor(0, 0x1AB, 0xCD, 0xEF, 0x10)", &bar.flashColor, 0xABCDEF10u},
    };
    for (const auto& c : cases)
    {
        m_script->Run(c.call);
        EXPECT_EQ(*c.colour, c.value) << c.call;
    }
}

// Ids outside 0..9, negative ones included, and bars not in use: the invalid-id report and no
// change.
TEST_F(aiScriptHudFunctions, InvalidBarIdsReportAndChangeNothing)
{
    m_script->Run("HealthBar_Init(100, true)");
    // A copy and not a reference, so it keeps the values from before the calls. The reference
    // taken after the loop sees the live bar.
    const gfxObjectiveHealthBar before = *Bars().GetBar(0);
    // Most rows use an id outside the range; 3 is inside it but was never taken, and it is
    // reported the same way. The reports repeat the arguments, numbers with six decimals, so 0.5
    // must appear as 0.500000.
    const struct
    {
        const char* call;
        const char* report;
    } cases[] = {
        {"HealthBar_Activate(10)", "HealthBar_Activate(10) - Invalid HealthBar ID\n"},
        {"HealthBar_Activate(-1)", "HealthBar_Activate(-1) - Invalid HealthBar ID\n"},
        {"HealthBar_ResetPosition(3)", "HealthBar_ResetPosition(3) - Invalid HealthBar ID\n"},
        {"HealthBar_Hide(-5)", "HealthBar_Hide(-5) - Invalid HealthBar ID\n"},
        {"HealthBar_Show(10)", "HealthBar_Show(10) - Invalid HealthBar ID\n"},
        {"HealthBar_SetLabels(10, 'a', 'b', 'c', true)",
         "HealthBar_SetLabels(10, a, b, c, true) - Invalid HealthBar ID\n"},
        {"HealthBar_SetWarning(10, 0.5)", "HealthBar_SetWarning(10, 0.500000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetHealthStepForFlash(-2, 0.5)",
         "HealthBar_SetHealthStepForFlash(-2, 0.500000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetTarget(10, 1)", "HealthBar_SetTarget(10, 1.000000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetSize(10, 1, 2)", "HealthBar_SetSize(10, 1.000000, 2.000000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetScale(10, 2)", "HealthBar_SetScale(10, 2.000000) - Invalid HealthBar ID\n"},
        {"HealthBar_Damage(10, 5)", "HealthBar_Damage(10, 5.000000) - Invalid HealthBar ID\n"},
        {"HealthBar_GetPercent(10)", "HealthBar_GetPercent(10) - Invalid HealthBar ID\n"},
        {"HealthBar_SetPercent(10, 0.5)", "HealthBar_SetPercent(10, 0.500000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetPercent(12, 0.5)", "HealthBar_SetPercent(12, 0.500000) - Invalid HealthBar ID\n"},
        {"HealthBar_SetBarColor(10, 1, 2, 3, 4)", "HealthBar_SetBarColor(10, 1, 2, 3, 4) - Invalid HealthBar ID\n"},
        {"HealthBar_SetBackColor(-1, 1, 2, 3, 4)", "HealthBar_SetBackColor(-1, 1, 2, 3, 4) - Invalid HealthBar ID\n"},
        {"HealthBar_SetTextColor(10, 1, 2, 3, 4)", "HealthBar_SetTextColor(10, 1, 2, 3, 4) - Invalid HealthBar ID\n"},
        {"HealthBar_SetTargetColor(10, 1, 2, 3, 4)",
         "HealthBar_SetTargetColor(10, 1, 2, 3, 4) - Invalid HealthBar ID\n"},
        {"HealthBar_SetFlashColor(10, 1, 2, 3, 4)",
         "HealthBar_SetFlashColor(10, 1, 2, 3, 4) - Invalid HealthBar ID\n"},
        {"HealthBar_Recycle(10)", "HealthBar_Recycle(10,) - Invalid HealthBar ID\n"},
        {"HealthBarContainer_SetPosition(0, 0.5, 0.5)",
         "HealthBarContainer_SetPosition(0, 0.500000, 0.500000) - Invalid HealthBarContainer id\n"},
        {"HealthBarContainer_SetPosition(-1, 0.5, 0.5)",
         "HealthBarContainer_SetPosition(-1, 0.500000, 0.500000) - Invalid HealthBarContainer id\n"},
        // The container is checked first (none is in use here).
        {"HealthBarContainer_AddHealthBar(0, 7)",
         "HealthBarContainer_AddHealthBar(0, 7) - Invalid HealthBarContainer ID\n"},
        {"HealthBarContainer_AddHealthBar(3, 0)",
         "HealthBarContainer_AddHealthBar(3, 0) - Invalid HealthBarContainer ID\n"},
        {"HealthBarContainer_AddHealthBar(-1, 0)",
         "HealthBarContainer_AddHealthBar(-1, 0) - Invalid HealthBarContainer ID\n"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        m_script->Run(c.call);
        // The log puts the channel in front and a line break behind. Texts that bring their own
        // line break therefore end in two.
        EXPECT_EQ(twScriptLastReport(), std::string("<script> ") + c.report + "\n") << c.call;
    }
    // The one function in the table that returns a value answers -1 for a bad id, which no valid
    // share from 0 to 1 can be mistaken for.
    EXPECT_EQ(m_script->Eval("HealthBar_GetPercent(10)"), "-1");
    const gfxObjectiveHealthBar& after = *Bars().GetBar(0);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(after.hidden, before.hidden);
    EXPECT_FLOAT_EQ(after.current, before.current);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    // The rejected adds, one of which named the valid bar 0, must not have left anything in a
    // container's list.
    EXPECT_TRUE(Bars().GetContainerSlot(0)->bars.empty());
    EXPECT_EQ(Bars().GetBarsInUse(), 1);
    // HealthBar_SetPosition only reads its arguments.
    ClearReports();
    m_script->Run("HealthBar_SetPosition(10, 1, 1)");
    EXPECT_TRUE(twScriptReports().empty());
}

// A container lays its bars out below each other from its own position, in the order they were
// added, and does so again when one leaves.
TEST_F(aiScriptHudFunctions, ContainersStackTheirBars)
{
    // c is a global of the script and keeps its value between Run calls, so the later snippets can
    // use it. It holds 0, the first container.
    m_script->Run("c = HealthBarContainer_Init() HealthBarContainer_SetPosition(c, 0.1, 0.2)");
    // Any bar goes into a container, not only bars 0 to 2.
    for (int32_t i = 0; i < 6; ++i)
        m_script->Run("HealthBar_Init(1, true)");
    ClearReports();
    m_script->Run("HealthBarContainer_AddHealthBar(c, 5) HealthBarContainer_AddHealthBar(c, 1) "
                  "HealthBarContainer_AddHealthBar(c, 3)");
    EXPECT_TRUE(twScriptReports().empty());
    // A bar not in use, into a container in use.
    m_script->Run("HealthBarContainer_AddHealthBar(c, 7)");
    // The container is accepted first, so this time the report is about the bar: 7 is inside the
    // range, but only bars 0 to 5 were taken.
    EXPECT_EQ(twScriptLastReport(), "<script> HealthBarContainer_AddHealthBar(0, 7) - Invalid HealthBar ID\n\n");
    const gfxObjectiveHealthBar& first = *Bars().GetBar(5);
    const gfxObjectiveHealthBar& second = *Bars().GetBar(1);
    const gfxObjectiveHealthBar& third = *Bars().GetBar(3);
    // Positions are shares of the screen, so a gap of 5 pixels has to be divided by the screen
    // height: at a height of 1000 it would be 0.005.
    const float gap = 5.0f / float(pmRenderControl_GetRequestedHeight());
    // The order of adding decides, not the bar ids: 5 is on top, then 1, then 3.
    EXPECT_EQ(Bars().GetContainerSlot(0)->bars, (std::vector<int32_t>{5, 1, 3}));
    EXPECT_FLOAT_EQ(first.x, 0.1f);
    EXPECT_FLOAT_EQ(first.y, 0.2f);
    EXPECT_FLOAT_EQ(second.x, 0.1f);
    // A bar's y is that of the one above plus that bar's box height and the gap, so the layout
    // also holds for boxes of different heights.
    EXPECT_FLOAT_EQ(second.y, 0.2f + first.boxHeight + gap);
    EXPECT_FLOAT_EQ(third.y, second.y + second.boxHeight + gap);
    // A recycled bar leaves the list and the gap closes.
    m_script->Run("HealthBar_Recycle(1)");
    EXPECT_EQ(Bars().GetContainerSlot(0)->bars, (std::vector<int32_t>{5, 3}));
    EXPECT_FALSE(Bars().GetBarSlot(1)->active);
    // Bar 3 has moved up to where bar 1 stood, directly below bar 5. Recycling has to lay the
    // container out again for this, not just drop the id from the list.
    EXPECT_FLOAT_EQ(third.y, 0.2f + first.boxHeight + gap);
    // Back at the top right corner.
    m_script->Run("HealthBar_ResetPosition(5)");
    // x is the left edge, so the box width is subtracted to bring the right edge to 0.925. That
    // leaves a margin of 0.075 on the right, the same as at the top.
    EXPECT_FLOAT_EQ(first.x, 0.925f - first.boxWidth);
    EXPECT_FLOAT_EQ(first.y, 0.075f);
}

// An attached bar shows the joint health of a list's members, and the list is refused unless it
// exists and all its members are on one team.
TEST_F(aiScriptHudFunctions, AttachedBarsNeedOneTeamList)
{
    EXPECT_EQ(m_script->Eval("HealthBar_Attach(400, true)"), "0");
    const gfxObjectiveHealthBar& bar = *Bars().GetBar(0);
    EXPECT_EQ(bar.kind, gfxObjectiveHealthBar::kEntityList);
    EXPECT_EQ(bar.entityList, 400);
    // The members' health: 100 + 50 of 200.
    EXPECT_FLOAT_EQ(gfxObjectiveHealthBars::ValueFraction(bar), 0.75f);
    EXPECT_EQ(m_script->Eval("HealthBar_GetPercent(0)"), "0.75");
    // List 401 holds entity 0, which is Allied, and entity 2, which is Axis. Id 999 was never
    // added as a list. The two cases have reports of their own, but both answer -1.
    const struct
    {
        const char* call;
        const char* report;
    } cases[] = {
        {"HealthBar_Attach(401, false)", "HealthBar_Attach(401, false) - EntityList has mixed teams"},
        {"HealthBar_Attach(999, true)",
         "HealthBar_Attach(999, true) - EntityList 999 DOES NOT EXIST, OR IS NOT AN ENTITYLIST"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        EXPECT_EQ(m_script->Eval(c.call), "-1") << c.call;
        EXPECT_EQ(twScriptLastReport(), std::string("<script> ") + c.report + "\n") << c.call;
    }
    // A refused attach must not use up a bar, so only the one from the first call is taken.
    EXPECT_EQ(Bars().GetBarsInUse(), 1);
}

// Scripts give values from 0 to 100, which the meter keeps as shares from 0 to 1: 40 becomes 0.4,
// 150 is held at 1 and -5 at 0.
TEST_F(aiScriptHudFunctions, ResourceMetersClampTheirValues)
{
    const struct
    {
        // SetValue moves only the target and leaves the shown value where it was; SetValueSnap
        // sets both at once. That is why the first three rows expect 0 as shown.
        const char* call;
        float target;
        float shown;
    } cases[] = {
        {"ResourceMeter_SetValue('FuelMeter', 150)", 1.0f, 0.0f},
        {"ResourceMeter_SetValue('FuelMeter', -5)", 0.0f, 0.0f},
        {"ResourceMeter_SetValue('FuelMeter', 40)", 0.4f, 0.0f},
        {"ResourceMeter_SetValueSnap('FuelMeter', 75)", 0.75f, 0.75f},
        {"ResourceMeter_SetValueSnap('FuelMeter', 1000)", 1.0f, 1.0f},
        {"ResourceMeter_SetValueSnap('FuelMeter', -1)", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Puts the shown value back, as a snap of an earlier row would otherwise carry over into
        // the next.
        m_meter->shown = 0.0f;
        m_script->Run(c.call);
        EXPECT_FLOAT_EQ(m_meter->target, c.target) << c.call;
        EXPECT_FLOAT_EQ(m_meter->shown, c.shown) << c.call;
    }
    m_script->Run("ResourceMeter_SetActive('FuelMeter', true) ResourceMeter_SetNumberOfSegments('FuelMeter', 4)"
                  " ResourceMeter_BindToLocalPlayerResourcePoints('FuelMeter', true)");
    EXPECT_TRUE(m_meter->IsActive());
    EXPECT_EQ(m_meter->segments, 4);
    EXPECT_TRUE(m_meter->boundToPlayerResources);
    // A network game shows a key without a text as itself.
    meGameState::GetInstance()->SetNetworkGame(true);
    m_script->Run("ResourceMeter_SetCaption('FuelMeter', 'NO_SUCH_KEY') "
                  "ResourceMeter_SetSegmentCaption('FuelMeter', 2, 'SEG_KEY')");
    EXPECT_EQ(m_meter->caption, "NO_SUCH_KEY");
    // The segment number is used as the index as it stands, so 2 is the third caption when
    // counting from 0.
    EXPECT_EQ(m_meter->segmentCaptions[2], "SEG_KEY");
}

// The settings are made before the bars are shown, and the test reads them back from the element.
TEST_F(aiScriptHudFunctions, LetterboxKeepsWhatItIsTold)
{
    gfxLetterbox& bars = *Get<gfxLetterbox>("Letterbox");
    m_script->Run("Letterbox_SetSlide(true) Letterbox_SetFade(true) Letterbox_SetHeight(0.2) "
                  "Letterbox_SetColor(0x7F102030) Letterbox_SetTime(1.5) Letterbox_Show()");
    // Showing starts a slide and does not put the bars in place at once; without an update the
    // state stays here for the checks that follow.
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kSlidingIn);
    EXPECT_TRUE(bars.IsSlide());
    EXPECT_TRUE(bars.IsFade());
    EXPECT_FLOAT_EQ(bars.GetHeight(), 0.2f);
    // The colour is one 32-bit number kept unchanged, unlike the health bar colours, which are put
    // together from four arguments.
    EXPECT_EQ(bars.GetColour(), 0x7F102030u);
    EXPECT_FLOAT_EQ(bars.GetTime(), 1.5f);
    // Hiding disabled keeps the bars.
    m_script->Run("Letterbox_SetHideEnabled(false) Letterbox_Hide()");
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kSlidingIn);
    m_script->Run("Letterbox_SetHideEnabled(true) Letterbox_Hide()");
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kSlidingOut);
}

// A HUD without the elements: nothing happens, each call says so on channel "script" and
// returns its default.
TEST_F(aiScriptHudFunctions, MissingElementsAreReported)
{
    // The new manager has no elements, since AddScriptedElements is not called again. The runner
    // from SetUp is kept, which works because the functions look up the HUD at the time of the
    // call. m_meter belongs to the old manager and is not used here.
    gfxHUDManager::DestroyInstance();
    gfxHUDManager::CreateInstance();
    // A function without a result evaluates to "nil". The defaults are not the same for all:
    // RemoveMessage still answers true, while HACK_ObjectiveMessage with an empty key answers
    // false here and true when its element exists.
    const struct
    {
        const char* call;
        const char* result;
        const char* report;
    } cases[] = {
        {"PrintToScreen('x', 1)", "false", "PrintToScreen - HUD element [Messager] not found\n"},
        {"RemoveMessage()", "true", "RemoveMessage - HUD element [Messager] not found\n"},
        {"HACK_ObjectiveMessage('')", "false", "HACK_ObjectiveMessage - HUD element [PermaMessage] not found\n"},
        {"ShowTrainingMessage('k', 1)", "false", "ShowTrainingMessage - HUD element [TrainingMessager] not found\n"},
        {"HUD_GetObjectiveTimer()", "0", "HUD_GetObjectiveTimer - HUD element [ObjectiveTimer] not found\n"},
        {"HealthBar_Init(1, true)", "-1", "HealthBar_Init - HUD element [ObjectiveHealthBars] not found\n"},
        {"HealthBar_GetPercent(0)", "-1", "HealthBar_GetPercent - HUD element [ObjectiveHealthBars] not found\n"},
        {"HealthBarContainer_Init()", "-1",
         "HealthBarContainer_Init - HUD element [ObjectiveHealthBars] not found\n"},
        {"ResourceMeter_SetValue('FuelMeter', 5)", "nil", "ResourceMeter_SetValue - HUD element [FuelMeter] not found\n"},
        {"Letterbox_Show()", "nil", "Letterbox_Show - HUD element [Letterbox] not found\n"},
        {"HUD_MarkAllEntities(true)", "nil", "HUD_MarkAllEntities - HUD element [ObjectiveMarkers] not found\n"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        EXPECT_EQ(m_script->Eval(c.call), c.result) << c.call;
        EXPECT_EQ(twScriptLastReport(), std::string("<script> ") + c.report + "\n") << c.call;
    }
    // No manager at all.
    gfxHUDManager::DestroyInstance();
    ClearReports();
    EXPECT_EQ(m_script->Eval("PrintFullScreen('x', 1)"), "false");
    // With no manager the lookup ends in the same report as a missing element. SetHudActive needs
    // the manager itself and not an element, so it has a text of its own.
    EXPECT_EQ(twScriptLastReport(), "<script> PrintFullScreen - HUD element [Messager] not found\n\n");
    m_script->Run("SetHudActive(true)");
    EXPECT_EQ(twScriptLastReport(), "<script> SetHudActive(true) - no HUD\n\n");
    // Puts a manager back, so that the one TearDown destroys exists as it does after the other
    // tests.
    gfxHUDManager::CreateInstance();
}
