// Training messages: key names filled in, the modal hint's pause, input and resume cycle, the
// glow of modal hints only, the box at the top right corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_HUDTestDefinition.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "TW_TestSupport.h"

namespace
{
// What the hooks were asked, in order.
std::vector<std::string> s_trainingCalls;

// Knows a single symbol and leaves the key list untouched for others. The key it adds, "Space", is
// the name that the test's KeyList entry replaces.
bool TrainingSignals(const char* symbol, std::vector<crString>* keys)
{
    if (std::string(symbol) != "PlayerControl_Fire")
        return false;
    keys->push_back(crString("Space"));
    return true;
}

class TrainingMessagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_trainingCalls.clear();
        gfxHUDHooks hooks;
        // The three hooks write to one list, so a single comparison checks both which were called
        // and in what order across them.
        hooks.flowSignal = [](const char* signal) { s_trainingCalls.push_back(signal); };
        hooks.connectFlightInput = [](bool on) { s_trainingCalls.push_back(on ? "flight on" : "flight off"); };
        hooks.connectTrainingResume = [](bool on) { s_trainingCalls.push_back(on ? "activate on" : "activate off"); };
        gfxHUD_SetHooks(hooks);
        // Margin 8, glow speed 2 rad/s, glow strength 30.
        ASSERT_TRUE(gfxTest_DefineHUDElement("TrainingMessager", "TrainingMessager", 10.0f, 10.0f, {8.0f, 2.0f, 30.0f}));
        // The constructor gets just a name, so the definition of that name is put in place first.
        m_training = std::make_unique<gfxTrainingMessager>("TrainingMessager");
    }
    void TearDown() override
    {
        // The element goes before the hooks and the database objects it was set up with are taken
        // away.
        m_training.reset();
        gfxHUD_SetHooks(gfxHUDHooks());
        gfxHUD_ClearKeyList();
        gfxHUD_SetInputSymbolHooks(nullptr, nullptr);
        dbObjectManager::Instance()->Clear();
    }
    std::unique_ptr<gfxTrainingMessager> m_training;
};
} // namespace

TEST_F(TrainingMessagerTest, KeyNamesAreFilledIn)
{
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/training");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder,
                                                 R"(<dbNamedObject name="Win32Mapping" type="gfxTrainingButtonData">
      <dbVector name="KeyList" size="1"><dbVectorElement><dbAttribute name="name" value="Space" />
        <dbAttribute name="win32Replacement" value="SPACE BAR" /></dbVectorElement></dbVector></dbNamedObject>)"));
    // The fetch reads the object loaded just above, so it has to come after the XML. The text is
    // then resolved in two steps: PlayerControl_Fire gives the key "Space" through the hook, and
    // "Space" gives "SPACE BAR" through the key list.
    gfxHUD_FetchKeyList();
    gfxHUD_SetInputSymbolHooks(&TrainingSignals, [] { return false; });
    ASSERT_TRUE(m_training->AddMessage("Press <PlayerControl_Fire> to fire.", false, 5.0f));
    const gfxHUDMessage& queued = m_training->GetQueue().front();
    EXPECT_STREQ(queued.text.c_str(), "Press SPACE BAR to fire.");
    EXPECT_STREQ(queued.action.c_str(), "Activate");
    EXPECT_FLOAT_EQ(queued.duration, 5.0f);
    EXPECT_EQ(queued.typed, 0u);
}

// Pause, flight input off, "Activate" on; shown however long; pressed: fade out within 0.1 s,
// resume, flight input on, "Activate" off.
TEST_F(TrainingMessagerTest, AModalHintWaitsForActivate)
{
    ASSERT_TRUE(m_training->AddMessage("Modal", true, -1.0f));
    // The first update starts the fade in, the next one sees the modal message.
    m_training->Update(0.016f);
    EXPECT_TRUE(s_trainingCalls.empty());
    m_training->Update(0.016f);
    EXPECT_EQ(s_trainingCalls, (std::vector<std::string>{"HUDModalPause", "flight off", "activate on"}));
    EXPECT_TRUE(m_training->IsModal());
    // 2000 steps of 0.05 s are 100 s, and the hint is still in state 2 at full alpha: time alone
    // does not end a modal message.
    for (int32_t i = 0; i < 2000; ++i)
        m_training->Update(0.05f);
    EXPECT_EQ(m_training->GetState(), 2);
    EXPECT_EQ(m_training->GetAlpha(), 255);

    // Wrong signal, a release, the pause screen open: nothing.
    m_training->OnResumeSignal("Fire", true, false);
    m_training->OnResumeSignal("Activate", false, false);
    m_training->OnResumeSignal("Activate", true, true);
    EXPECT_FALSE(m_training->IsResumeRequested());
    // The signal just records the request. The resume hooks run in the next Update, which is why
    // the call list is cleared in between.
    m_training->OnResumeSignal("Activate", true, false);
    EXPECT_TRUE(m_training->IsResumeRequested());
    s_trainingCalls.clear();
    m_training->Update(0.016f);
    EXPECT_EQ(s_trainingCalls, (std::vector<std::string>{"HUDModalResume", "flight on", "activate off"}));
    EXPECT_EQ(m_training->GetState(), 3);
    // Seven steps of 0.016 s make 0.112 s, just over the 0.1 s fade out.
    for (int32_t i = 0; i < 7; ++i)
        m_training->Update(0.016f);
    EXPECT_EQ(m_training->GetState(), 0);
    EXPECT_TRUE(m_training->GetQueue().empty());
    // The modal flag is checked after one more Update, run with the queue already empty.
    m_training->Update(0.016f);
    EXPECT_FALSE(m_training->IsModal());
}

TEST_F(TrainingMessagerTest, OnlyModalHintsGlowAndTheBoxNeverGoesNegative)
{
    ASSERT_TRUE(m_training->AddMessage("Plain", false, 10.0f));
    // One second in total: enough to finish the fade in, and far from the 10 s duration.
    for (int32_t i = 0; i < 20; ++i)
        m_training->Update(0.05f);
    ASSERT_EQ(m_training->GetState(), 2);
    EXPECT_FALSE(m_training->IsModal());
    EXPECT_FLOAT_EQ(m_training->GetGlowPhase(), 0.0f);
    // The resting box alpha is a fifth of the text alpha, 255 / 5 = 51, with no glow added.
    EXPECT_EQ(m_training->BoxAlpha(255), 51);
    m_training->EndCurrentMessage(false);
    for (int32_t i = 0; i < 5; ++i)
        m_training->Update(0.05f);
    ASSERT_EQ(m_training->GetState(), 0);

    ASSERT_TRUE(m_training->AddMessage("Modal", true, -1.0f));
    std::vector<int32_t> alphas;
    // At 2 rad/s a step of 0.05 s advances the phase by 0.1 rad, so 100 steps cover about 10 rad,
    // more than a full turn. The phase therefore has to wrap to stay below two pi.
    for (int32_t i = 0; i < 100; ++i)
    {
        m_training->Update(0.05f);
        alphas.push_back(m_training->BoxAlpha(m_training->GetAlpha()));
        EXPECT_LT(m_training->GetGlowPhase(), 6.2831855f);
    }
    // The first ten samples are left out because the fade in lowers them too. The 90 that remain
    // span about 9 rad, so both the peak and the trough of the glow are among them.
    const auto [low, high] = std::minmax_element(alphas.begin() + 10, alphas.end());
    // Sampled every 0.05 s: within a unit or two of 51 ± 30.
    EXPECT_GE(*high, 51 + 28);
    EXPECT_LE(*high, 51 + 30);
    EXPECT_LE(*low, 51 - 28);
    EXPECT_GE(*low, 51 - 30);
    // A strength above the faded alpha is held at 0, never below.
    m_training->SetFloat(2, 100.0f);
    int32_t lowest = 255;
    for (int32_t i = 0; i < 100; ++i)
    {
        m_training->Update(0.05f);
        lowest = std::min(lowest, m_training->BoxAlpha(255));
    }
    EXPECT_EQ(lowest, 0);
}

// A long hint wraps inside a box at most 512 units wide, its right edge at 0.925, top at 0.075.
TEST_F(TrainingMessagerTest, TheBoxSitsAtTheTopRight)
{
    gfxTestGLDevice null(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(null.Ready());
    // 600 characters without a space give the wrapping no word break to use, which is the hardest
    // case for the width limit.
    ASSERT_TRUE(m_training->AddMessage(std::string(600, 'x').c_str(), false, 10.0f));
    m_training->Update(0.05f);
    null.Device()->BeginScene();
    m_training->Render();
    null.Device()->EndScene(1);
    // The box fields are read after Render. The message is still the current one, as just 0.05 s
    // of its 10 s have passed.
    const gfxHUDMessage& current = *m_training->GetCurrentMessage();
    EXPECT_NEAR(current.boxX + current.boxWidth, 0.925f, 1e-5f);
    EXPECT_FLOAT_EQ(current.boxY, 0.075f);
    // The 16 is the margin of 8 on both sides of the 512 units of text; the small addition allows
    // for rounding.
    EXPECT_LE(current.boxWidth, gfxHUD_VirtualToScreenFraction(maVector2D(512.0f + 16.0f, 0.0f)).x + 1e-5f);
    EXPECT_GT(current.boxWidth, 0.0f);
}
