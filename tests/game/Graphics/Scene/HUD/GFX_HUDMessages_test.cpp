// The message elements' queue, display cycle and typing; the letterbox bars; the optional-
// cutscene prompt; the intro caption of the HUD manager.

#include <gtest/gtest.h>

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Metagame/State/ME_GameState.h"
#include "TW_TestSupport.h"

namespace
{
constexpr float kStep = 1.0f / 64.0f; // exact in binary, so the timings land where they should

void StepFor(gfxHUDElement& element, float seconds)
{
    for (float t = 0.0f; t < seconds - 1e-6f; t += kStep)
        element.Update(kStep);
}

class HUDMessageDefinitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        gfxHUD_SetHooks(gfxHUDHooks());
    }
    void TearDown() override
    {
        gfxHUDManager::DestroyInstance();
        gfxHUD_SetHooks(gfxHUDHooks());
        gfxHUD_SetIntroTextKeys("", "");
        dbObjectManager::Instance()->Clear();
    }
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    void Read(const std::string& xml)
    {
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml.c_str())) << xml;
    }
};

TEST(HUDMessages, VisibleCharactersSkipEscapes)
{
    struct Case
    {
        const char* text;
        bool stop;
        uint32_t count;
    };
    const Case cases[] = {
        {"", false, 0},
        {"abc", false, 3},
        {"\\c1 ab\\n\\c2 cde", false, 7},
        {"\\c1 ab\\n\\c2 cde", true, 3},
        {"no break", true, 8},
        // Both backslashes are escapes and the letter follows one.
        {"\\\\x", false, 0},
        {"a\\", false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfxHUD_CountVisibleCharacters(c.text, c.stop), c.count) << c.text << " " << c.stop;
}

TEST(HUDMessages, NineWaitAndTheTenthIsRefused)
{
    gfxMessager messager("Messager");
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(messager.AddMessage(("m" + std::to_string(i)).c_str(), 1.0f, 0.5f, 0.5f, 0.6f)) << i;
    twLogCapture log;
    EXPECT_FALSE(messager.AddMessage("tenth", 1.0f, 0.5f, 0.5f, 0.6f));
    EXPECT_NE(log.Text().find("Attempted to add message to queue, but queue is full!\n  Message <tenth> ignored"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(messager.GetQueue().size(), 9u);
    // First in, first out.
    EXPECT_STREQ(messager.GetCurrentMessage()->text.c_str(), "m0");
    // Fade in 0.1 s, show 1 s, fade out 0.1 s: then the next one is accepted.
    StepFor(messager, 1.25f);
    EXPECT_EQ(messager.GetQueue().size(), 8u);
    EXPECT_STREQ(messager.GetCurrentMessage()->text.c_str(), "m1");
    EXPECT_TRUE(messager.AddMessage("tenth", 1.0f, 0.5f, 0.5f, 0.6f));
}

TEST(HUDMessages, TheDisplayCycleFadesShowsAndFades)
{
    gfxMessager messager("Messager");
    EXPECT_TRUE(messager.AddMessage("hello", 0.5f, 0.5f, 0.133f, 0.6f));
    struct Step
    {
        int32_t steps;
        int32_t state;
        int32_t alpha;
    };
    // Updates of 1/64 s each; the first only starts the cycle.
    const Step steps[] = {
        {1, 1, 0},    // state 0 → 1, no fade yet
        {3, 1, 119},  // 3/64 s of the 0.1 s fade in
        {4, 2, 255},  // in: the 0.5 s display starts
        {32, 2, 255}, // the display ends at 0, not yet below it
        {1, 3, 255},  // fading out
        {3, 3, 135},  // 3/64 s of the fade out gone
        {4, 0, 0},    // gone
    };
    int32_t total = 0;
    for (const Step& s : steps)
    {
        StepFor(messager, float(s.steps) * kStep);
        total += s.steps;
        EXPECT_EQ(messager.GetState(), s.state) << total;
        EXPECT_EQ(messager.GetAlpha(), s.alpha) << total;
    }
    EXPECT_TRUE(messager.GetQueue().empty());

    // Ending the current message: not immediately from states 1 and 2 only; immediately drops it.
    EXPECT_TRUE(messager.EndCurrentMessage(false));
    EXPECT_EQ(messager.GetState(), 0);
    messager.AddMessage("a", 5.0f, 0.5f, 0.5f, 0.6f);
    messager.AddMessage("b", 5.0f, 0.5f, 0.5f, 0.6f);
    StepFor(messager, 2 * kStep);
    ASSERT_EQ(messager.GetState(), 1);
    EXPECT_TRUE(messager.EndCurrentMessage(false));
    EXPECT_EQ(messager.GetState(), 3);
    EXPECT_FLOAT_EQ(messager.GetTimer(), 0.1f);
    EXPECT_TRUE(messager.EndCurrentMessage(true));
    EXPECT_STREQ(messager.GetCurrentMessage()->text.c_str(), "b");
    messager.ClearQueue();
    EXPECT_TRUE(messager.GetQueue().empty());
    EXPECT_EQ(messager.GetState(), 3);
    StepFor(messager, 0.25f);
    EXPECT_EQ(messager.GetState(), 0);
}

TEST(HUDMessages, PausedElementsNeitherAdvanceNorType)
{
    gfxMessager messager("Messager");
    messager.SetFloat(0, 0.05f);
    gfxHUDMessage message;
    message.text = "typed text";
    message.duration = 2.0f;
    ASSERT_TRUE(messager.QueueMessage(message, true, 0));
    StepFor(messager, 0.25f);
    const int32_t state = messager.GetState();
    const float typed = messager.GetCurrentMessage()->typeTime;
    const float timer = messager.GetTimer();
    messager.SetPaused(true);
    StepFor(messager, 1.0f);
    EXPECT_EQ(messager.GetState(), state);
    EXPECT_EQ(messager.GetCurrentMessage()->typeTime, typed);
    EXPECT_EQ(messager.GetTimer(), timer);
    messager.SetPaused(false);
    StepFor(messager, 0.25f);
    EXPECT_GT(messager.GetCurrentMessage()->typeTime, typed);
    // Reset drops the queue and the pause.
    messager.SetPaused(true);
    messager.Reset();
    EXPECT_FALSE(messager.IsPaused());
    EXPECT_TRUE(messager.GetQueue().empty());
    EXPECT_EQ(messager.GetState(), 0);
}

// A run without sound looks up no teletype properties, so a typed message reports nothing
// missing; with sound on and no properties it does.
TEST(HUDMessages, TheMissingTeletypeIsReportedOnlyWhenSoundIsOn)
{
    for (const bool sound : {false, true})
    {
        SCOPED_TRACE(sound);
        meGameState* state = meGameState::CreateInstance();
        state->SetSoundEnabled(sound);
        {
            gfxMessager messager("Typer");
            messager.SetFloat(2, 0.05f);
            gfxHUDMessage message;
            message.text = "abc";
            message.duration = 2.0f;
            twLogCapture log;
            ASSERT_TRUE(messager.QueueMessage(message, true, 2));
            EXPECT_EQ(log.Text().find("Couldn't create <Teletype> sound") != std::string::npos, sound) << log.Text();
            EXPECT_EQ(messager.GetCurrentMessage()->typed, 1);
        }
        meGameState::DestroyInstance();
    }
}

TEST(HUDMessages, TypingDelaysAndTheFirstLine)
{
    struct Case
    {
        const char* text;
        bool afterFirstLine;
        float duration, delayFloat;
        uint32_t firstLineChars, charsToType;
        float charDelay;
    };
    const Case cases[] = {
        {"\\c1 ab\\n\\c2 cde", true, 2.0f, 0.05f, 3, 4, 0.05f},
        {"\\c1 ab\\n\\c2 cde", false, 2.0f, 0.05f, 0, 7, 0.05f},
        {"abcdefghijklmnopqrst", false, 2.0f, 0.05f, 0, 20, 0.05f},
        {"abcdefghijklmnopqrst", false, 2.0f, 0.5f, 0, 20, 0.1f},
        {"abcdefghijklmnopqrst", false, 2.0f, 0.001f, 0, 20, 0.01f},
        {"", false, 2.0f, 0.3f, 0, 0, 0.3f},
    };
    for (const Case& c : cases)
    {
        gfxMessager messager("Typer");
        messager.SetFloat(2, c.delayFloat);
        gfxHUDMessage message;
        message.text = c.text;
        message.duration = c.duration;
        message.typeAfterFirstLine = c.afterFirstLine ? 1 : 0;
        twLogCapture log;
        ASSERT_TRUE(messager.QueueMessage(message, true, 2));
        // Without "Teletype" properties the message still shows, with the warning.
        EXPECT_NE(log.Text().find("Couldn't create <Teletype> sound. No valid sound properties available"),
                  std::string::npos);
        const gfxHUDMessage& queued = *messager.GetCurrentMessage();
        EXPECT_EQ(queued.typed, 1) << c.text;
        EXPECT_EQ(queued.firstLineChars, c.firstLineChars) << c.text;
        EXPECT_EQ(queued.charsToType, c.charsToType) << c.text;
        EXPECT_FLOAT_EQ(queued.charDelay, c.charDelay) << c.text << " " << c.delayFloat;
        // The first line shows at once; then one more character per delay.
        EXPECT_EQ(messager.GetVisibleCharacterLimit(), int32_t(c.firstLineChars)) << c.text;
        StepFor(messager, kStep);
        StepFor(messager, 0.25f);
        const uint32_t expected =
            c.firstLineChars + std::min(c.charsToType, uint32_t(messager.GetCurrentMessage()->typeTime / c.charDelay));
        EXPECT_EQ(messager.GetVisibleCharacterLimit(), int32_t(expected)) << c.text;
    }
    // Plain messages show everything.
    gfxMessager plain("Plain");
    plain.AddMessage("abc", 1.0f, 0.5f, 0.5f, 0.6f);
    EXPECT_EQ(plain.GetVisibleCharacterLimit(), -1);
    EXPECT_EQ(plain.GetCurrentMessage()->typed, 0);
}

TEST(HUDMessagesDeathTest, ATypedMessageNeedsItsDelayIndex)
{
    gfxMessager messager("Typer");
    gfxHUDMessage message;
    message.text = "x";
    EXPECT_DEATH(messager.QueueMessage(message, true, -1), "typewriterDelayEnum not defined");
}

TEST(HUDLetterbox, BarsSlideAndFadeWithTheirProgress)
{
    struct Case
    {
        const char* name;
        bool slide, fade, alwaysDraw;
        float elapsed;
        int32_t state;
        float height;
        uint32_t alpha;
    };
    const Case cases[] = {
        {"half way, slide and fade", true, true, false, 0.25f, 1, 0.05f, 0x80},
        {"half way, slide only", true, false, false, 0.25f, 1, 0.05f, 0xFF},
        {"half way, fade only", false, true, false, 0.25f, 1, 0.1f, 0x80},
        {"in", true, true, false, 0.5f, 2, 0.1f, 0xFF},
        {"always draw", true, true, true, 0.0f, 0, 0.1f, 0xFF},
    };
    for (const Case& c : cases)
    {
        gfxLetterbox bars("Letterbox");
        bars.SetHeight(0.1f);
        bars.SetTime(0.5f);
        bars.SetColor(0x000000FFu);
        bars.SetSlide(c.slide);
        bars.SetFade(c.fade);
        bars.SetAlwaysDraw(c.alwaysDraw);
        if (c.elapsed > 0.0f)
        {
            bars.ShowBars();
            StepFor(bars, c.elapsed);
        }
        EXPECT_EQ(bars.GetState(), c.state) << c.name;
        EXPECT_NEAR(bars.GetBarHeight(), c.height, 1e-5f) << c.name;
        EXPECT_NEAR(double(bars.GetBarColour() & 0xFFu), double(c.alpha), 1.0) << c.name;
        EXPECT_EQ(bars.GetBarColour() & 0xFFFFFF00u, 0u) << c.name;
    }
}

TEST(HUDLetterbox, HidingAndShowingAgain)
{
    gfxLetterbox bars("Letterbox");
    bars.SetTime(0.5f);
    bars.SetHeight(0.1f);
    bars.SetSlide(true);
    // Hidden: hiding does nothing.
    bars.HideBars();
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kHidden);
    bars.ShowBars();
    StepFor(bars, 0.5f);
    ASSERT_EQ(bars.GetState(), gfxLetterbox::kShown);
    // Hide disabled keeps the bars.
    bars.SetHideEnabled(false);
    bars.HideBars();
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kShown);
    bars.SetHideEnabled(true);
    // Shown again while shown: the slide starts from zero height.
    bars.ShowBars();
    StepFor(bars, kStep);
    EXPECT_NEAR(bars.GetProgress(), kStep / 0.5f, 1e-5f);
    StepFor(bars, 0.5f);
    bars.HideBars();
    StepFor(bars, 0.125f);
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kSlidingOut);
    EXPECT_NEAR(bars.GetProgress(), 0.75f, 1e-5f);
    // Showing during the slide out keeps the timer: the progress jumps to timer / time.
    bars.ShowBars();
    StepFor(bars, kStep);
    EXPECT_NEAR(bars.GetProgress(), 0.125f / 0.5f + kStep / 0.5f, 1e-5f);
    StepFor(bars, 0.5f);
    bars.HideBars();
    StepFor(bars, 0.5f);
    EXPECT_EQ(bars.GetState(), gfxLetterbox::kHidden);
    // Nothing moves while frame steps are pending.
    static bool s_pending = true;
    gfxHUDHooks hooks;
    hooks.frameStepPending = [] { return s_pending; };
    gfxHUD_SetHooks(hooks);
    bars.ShowBars();
    StepFor(bars, 0.25f);
    EXPECT_EQ(bars.GetProgress(), 0.0f);
    gfxHUD_SetHooks(gfxHUDHooks());
}

TEST_F(HUDMessageDefinitions, TheLetterboxReadsItsDefinitionAndFollowsTheMode)
{
    Read(R"(<dbNamedObject name="Letterbox" type="gfxHUDElementDef">
      <dbAttribute name="ClassName" value="Letterbox" /><dbAttribute name="Type" value="9" />
      <dbVector name="Floats" size="4"><dbVectorElement value="0.1" /><dbVectorElement value="1" />
        <dbVectorElement value="0" /><dbVectorElement value="0.5" /></dbVector>
      <dbVector name="Colors" size="1"><dbVectorElement value="0x102030FF" /></dbVector>
    </dbNamedObject>)");
    gfxHUDManager* hud = gfxHUDManager::Create(1);
    gfxLetterbox* bars = hud->FindElementOf<gfxLetterbox>("Letterbox");
    ASSERT_NE(bars, nullptr);
    EXPECT_FLOAT_EQ(bars->GetHeight(), 0.1f);
    EXPECT_TRUE(bars->IsSlide());
    EXPECT_FALSE(bars->IsFade());
    EXPECT_FLOAT_EQ(bars->GetTime(), 0.5f);
    EXPECT_EQ(bars->GetColour(), 0x102030FFu);
    hud->SetLetterboxMode(true, true);
    EXPECT_EQ(bars->GetState(), gfxLetterbox::kSlidingIn);
    hud->Update(0.5f);
    EXPECT_EQ(bars->GetState(), gfxLetterbox::kShown);
    // Group 9 stays through the letterbox mode.
    EXPECT_TRUE(hud->IsGroupVisible(9));
    hud->SetLetterboxMode(false, false);
    EXPECT_EQ(bars->GetState(), gfxLetterbox::kShown);
    hud->SetLetterboxMode(false, true);
    EXPECT_EQ(bars->GetState(), gfxLetterbox::kSlidingOut);
    bars->SetHideEnabled(false);
    hud->Reset(false);
    EXPECT_TRUE(bars->IsHideEnabled());
    EXPECT_EQ(bars->GetState(), gfxLetterbox::kHidden);
}

bool s_running = false;
bool s_optional = false;
int32_t s_plays = 0;
int32_t s_stops = 0;
int32_t s_connects = 0;

TEST_F(HUDMessageDefinitions, ThePromptFadesWithItsCutsceneAndPlaysWhileHeld)
{
    Read(R"(<dbNamedObject name="Letterbox" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="Letterbox" />
      <dbVector name="Floats" size="4"><dbVectorElement value="0.1" /><dbVectorElement value="1" />
        <dbVectorElement value="0" /><dbVectorElement value="0.5" /></dbVector></dbNamedObject>)");
    Read(R"(<dbNamedObject name="OptionalCutscene" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="OptionalCutscene" /></dbNamedObject>)");
    gfxHUDHooks hooks;
    hooks.cutsceneRunning = [] { return s_running; };
    hooks.optionalCutsceneRunning = [] { return s_optional; };
    hooks.playCutscene = [](const char*) { ++s_plays; };
    hooks.stopCutscene = [] { ++s_stops; };
    hooks.connectFocusCamera = [](bool on) { s_connects += on ? 1 : -1; };
    gfxHUD_SetHooks(hooks);
    s_running = s_optional = true;
    s_plays = s_stops = s_connects = 0;
    gfxHUDManager* hud = gfxHUDManager::Create(1);
    gfxOptionalCutscene* prompt = hud->FindElementOf<gfxOptionalCutscene>("OptionalCutscene");
    gfxLetterbox* bars = hud->FindElementOf<gfxLetterbox>("Letterbox");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(bars, nullptr);
    EXPECT_STREQ(prompt->GetFloatLabel(0).c_str(), "Image Offset X");
    EXPECT_STREQ(prompt->GetFloatLabel(1).c_str(), "Image Offset Y");
    EXPECT_STREQ(prompt->GetFloatLabel(2).c_str(), "Error");
    EXPECT_EQ(prompt->GetFloatMin(0), -1.0f);

    prompt->ShowPrompt("flyby", true);
    EXPECT_FALSE(bars->IsSlide());
    EXPECT_EQ(prompt->GetPicture(), 1u);
    EXPECT_EQ(s_connects, 1);
    StepFor(*prompt, 0.0625f);
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kFadingIn);
    StepFor(*prompt, 0.0625f);
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kShown);
    EXPECT_EQ(prompt->GetAlpha(), 255u);
    // Held: plays once; released: stops.
    prompt->OnFocusCamera(1.0f);
    prompt->OnFocusCamera(1.0f);
    EXPECT_TRUE(prompt->IsWatching());
    EXPECT_EQ(s_plays, 1);
    prompt->OnFocusCamera(0.0f);
    EXPECT_FALSE(prompt->IsWatching());
    EXPECT_EQ(s_stops, 1);
    // The cutscene ends: the prompt starts fading and is gone 0.1 s later.
    s_running = false;
    StepFor(*prompt, kStep);
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kFadingOut);
    EXPECT_EQ(s_connects, 0);
    StepFor(*prompt, 0.0625f);
    EXPECT_NE(prompt->GetState(), gfxOptionalCutscene::kHidden);
    StepFor(*prompt, 0.0625f);
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kHidden);
    EXPECT_EQ(prompt->GetAlpha(), 0u);
    // Hiding a hidden prompt changes nothing.
    prompt->HidePrompt();
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kHidden);
}

TEST_F(HUDMessageDefinitions, ARefusedOptionalTriggerShowsNoPrompt)
{
    Read(R"(<dbNamedObject name="OptionalCutscene" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="OptionalCutscene" /></dbNamedObject>)");
    static std::string s_triggered;
    static bool s_accept = false;
    gfxHUDHooks hooks;
    hooks.triggerOptionalCutscene = [](const char* name) {
        s_triggered = name;
        return s_accept;
    };
    hooks.connectFocusCamera = [](bool on) { s_connects += on ? 1 : -1; };
    gfxHUD_SetHooks(hooks);
    s_connects = 0;
    s_accept = false;
    gfxHUDManager* hud = gfxHUDManager::Create(1);
    gfxOptionalCutscene* prompt = hud->FindElementOf<gfxOptionalCutscene>("OptionalCutscene");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->ShowPrompt("flyby", false));
    EXPECT_EQ(s_triggered, "flyby");
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kHidden);
    EXPECT_EQ(s_connects, 0);
    s_accept = true;
    EXPECT_TRUE(prompt->ShowPrompt("flyby", false));
    EXPECT_EQ(prompt->GetState(), gfxOptionalCutscene::kFadingIn);
    EXPECT_EQ(s_connects, 1);
}

TEST_F(HUDMessageDefinitions, TheIntroCaptionFollowsOneSecondOfGameTime)
{
    Read(R"(<dbNamedObject name="Messager" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="TapeTextMessager" /></dbNamedObject>)");
    Read(R"(<dbNamedObject name="IntroMessager" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="TapeTextMessager" /></dbNamedObject>)");
    struct Case
    {
        const char* first;
        const char* second;
        size_t messages;
    };
    const Case cases[] = {{"INTRO_A", "INTRO_B", 1}, {"", "", 0}, {"", "INTRO_B", 1}};
    for (const Case& c : cases)
    {
        gfxHUD_SetIntroTextKeys(c.first, c.second);
        gfxHUDManager* hud = gfxHUDManager::Create(1);
        gfxMessager* intro = hud->FindElementOf<gfxMessager>("IntroMessager");
        gfxMessager* messager = hud->FindElementOf<gfxMessager>("Messager");
        ASSERT_NE(intro, nullptr);
        messager->AddMessage("busy", 3.0f, 0.5f, 0.5f, 0.6f);
        hud->Update(kStep);
        EXPECT_EQ(hud->GetIntroState(), 1);
        // The game step (1/30 s without a time manager) counts, not the frame time handed in.
        for (int32_t i = 0; i < 29; ++i)
            hud->Update(0.0f);
        EXPECT_EQ(hud->GetIntroState(), 1) << c.first;
        EXPECT_TRUE(intro->GetQueue().empty());
        // The timer ends at 0 give or take the float steps: below it within two more.
        hud->Update(0.0f);
        if (hud->GetIntroState() == 1)
            hud->Update(0.0f);
        EXPECT_EQ(hud->GetIntroState(), 2) << c.first;
        ASSERT_EQ(intro->GetQueue().size(), c.messages) << c.first;
        if (c.messages != 0)
        {
            const gfxHUDMessage& m = intro->GetQueue()[0];
            EXPECT_EQ(std::string(m.text.c_str()).rfind("\\c1", 0), 0u) << m.text.c_str();
            EXPECT_FLOAT_EQ(m.duration, 4.0f);
            EXPECT_FLOAT_EQ(m.y, 0.5f);
            EXPECT_FLOAT_EQ(m.maxWidth, 0.6f);
        }
        // Waits for the messager to be idle, then one more update.
        hud->Update(1.0f);
        EXPECT_EQ(hud->GetIntroState(), 2);
        messager->Reset();
        hud->Update(kStep);
        EXPECT_EQ(hud->GetIntroState(), 3);
        hud->Update(kStep);
        EXPECT_EQ(hud->GetIntroState(), 4);
        hud->Reset(true);
        EXPECT_EQ(hud->GetIntroState(), 0);
        gfxHUDManager::DestroyInstance();
    }
}

TEST_F(HUDMessageDefinitions, PausingReachesTheNamedMessagersAndThePausedUpdateTheTrainingOne)
{
    for (const char* name : {"Messager", "ObjectiveMessage", "IntroMessager", "Other"})
        Read(std::string("<dbNamedObject name=\"") + name +
             R"(" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="TapeTextMessager" /></dbNamedObject>)");
    Read(R"(<dbNamedObject name="TrainingMessager" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="TrainingMessager" /></dbNamedObject>)");
    gfxHUDManager* hud = gfxHUDManager::Create(1);
    hud->SetMessagesPaused(true);
    for (const char* name : {"Messager", "ObjectiveMessage", "IntroMessager", "TrainingMessager"})
        EXPECT_TRUE(hud->FindElementOf<gfxMessageBase>(name)->IsPaused()) << name;
    EXPECT_FALSE(hud->FindElementOf<gfxMessageBase>("Other")->IsPaused());
    hud->SetMessagesPaused(false);
    gfxMessageBase* training = hud->FindElementOf<gfxMessageBase>("TrainingMessager");
    gfxMessager* messager = hud->FindElementOf<gfxMessager>("Messager");
    messager->AddMessage("m", 1.0f, 0.5f, 0.5f, 0.6f);
    gfxHUDMessage message;
    message.text = "t";
    message.duration = 1.0f;
    training->QueueMessage(message, false, -1);
    // Idle: the paused update leaves the training messager alone.
    hud->UpdatePaused(kStep);
    EXPECT_EQ(training->GetState(), 0);
    training->Update(kStep);
    ASSERT_EQ(training->GetState(), 1);
    hud->UpdatePaused(0.25f);
    EXPECT_EQ(training->GetState(), 2);
    EXPECT_EQ(messager->GetState(), 0);
}
} // namespace
