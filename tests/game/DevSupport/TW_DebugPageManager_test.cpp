#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Database/DB_TypeManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/ME_ControllerPort.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The overlay's signals, one key each: the letter of a sequence token is the key held.
struct tKey
{
    char letter;
    const char* signal;
};
const tKey kKeys[] = {
    {'t', "DebugScreenToggle"}, {'u', "Up"},     {'d', "Down"},
    {'l', "Left"},              {'r', "Right"},  {'a', "Activate"},
    {'c', "Cancel"},            {'f', "SlewCamera_FastMove"}, {'s', "SlewCamera_SlowMove"},
};
int32_t KeyCode(char letter) { return 4 + (letter - 'a'); }  // "key_a" is 4

ctlInputSignals OverlaySignals()
{
    ctlInputSignals signals;
    for (const tKey& key : kKeys)
    {
        ctlInputConfigSignal signal(key.signal, InputConfigSignal_Logical, "ctlSingleInput", 0.0f, false);
        signal.AddSource(crString((std::string("key_") + key.letter).c_str()));
        signals.Append(signal);
    }
    return signals;
}

// A sequence is one token a frame: the letters of the keys held in it ("." none). The recording
// starts at step 1 (step 0 goes to the controller's first poll when it is made).
std::string Recording(const std::string& sequence, int32_t* frames)
{
    std::vector<std::string> tokens;
    for (size_t start = 0; start < sequence.size();)
    {
        const size_t end = std::min(sequence.find(' ', start), sequence.size());
        if (end > start)
            tokens.push_back(sequence.substr(start, end - start));
        start = end + 1;
    }
    std::string text = "TarnwingInputRecording 1\n";
    std::string held;
    int32_t step = 1;
    for (const std::string& token : tokens)
    {
        for (char key : held)
            if (token.find(key) == std::string::npos)
                text += std::to_string(step) + " " + std::to_string(KeyCode(key)) + " 0\n";
        for (char key : token)
            if (key != '.' && held.find(key) == std::string::npos)
                text += std::to_string(step) + " " + std::to_string(KeyCode(key)) + " 1\n";
        held = token == "." ? "" : token;
        ++step;
    }
    text += "end " + std::to_string(step + 1) + "\n";
    *frames = step + 1;
    return text;
}

const ctlInputRecording* s_recording = nullptr;
ctlControllerImplementor* MakeReplay() { return new ctlControllerImplementor_Replay(*s_recording); }

// Glyphs 32 to 126, 8 pixels wide, on a 64 x 32 texture.
std::string TestFontMetrics()
{
    std::string text = "METRICS1 # magic\nfonts/test\n16 20 1\n";
    for (int code = 32; code < 127; ++code)
        text += std::to_string(code) + " 0 0 8 16 8 0 0\n";
    return text;
}

std::vector<bool> s_hiddenCalls;
void OnOverlayHidden(bool hidden) { s_hiddenCalls.push_back(hidden); }

void Count(void* counter) { ++*static_cast<int*>(counter); }
void CountFloat(twDebugControlFloat*, void* counter) { ++*static_cast<int*>(counter); }
void CountColour(twDebugControlColor*, void* counter) { ++*static_cast<int*>(counter); }

// Three pages: "Alpha" (a button, then a float at 0.3), "Beta" (one hidden button) and "Gamma"
// (a colour at 0x01FFFFFE).
class DebugPagesTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
        s_hiddenCalls.clear();
        twDebugPageManager::SetOverlayHiddenHook(&OnOverlayHidden);
        pmFont_StartupManagedFonts();
        m_files.Write("fonts/test.dds", pmTestDds(pmD3DFormat_A8R8G8B8, 64, 32, 1));
        const std::string metrics = TestFontMetrics();
        m_font = pmFont_LoadText(metrics.data(), metrics.size(), "test", nullptr, 0);
        ASSERT_NE(m_font, nullptr);
        pmFont_ManageFont(m_font, "TNR22");
    }
    void TearDown() override
    {
        twDebugPageManager::DestroyInstance();
        twDebugInput::DestroyInstance();
        twInputManager::DestroyInstance();
        twDebugPageManager::SetOverlayHiddenHook(nullptr);
        ctl_SetImplementorFactory(nullptr);
        pmFont_ShutdownManagedFonts();
        ctlSignalName_Clear();
    }

    // The input on a replay of the sequence, then the overlay and its pages.
    void Start(const std::string& sequence)
    {
        crString error;
        const std::string text = Recording(sequence, &m_frames);
        ASSERT_TRUE(m_recording.Parse(text.data(), text.size(), &error)) << error.c_str();
        s_recording = &m_recording;
        ctl_SetImplementorFactory(&MakeReplay);
        m_input = twInputManager::CreateInstance();
        m_input->ApplyInputSignals(OverlaySignals());
        twDebugInput::CreateInstance();
        twDebugPageManager* manager = twDebugPageManager::CreateInstance();
        twDebugPage* alpha = new twDebugPage("Alpha", "Owner", twDebugPage::kInputFlag);
        button = new twDebugControlButton("Press");
        button->SetCallback(&Count, &buttonCalls);
        alpha->AddControl(button);
        slider = new twDebugControlFloat("Value");
        slider->SetPosition({0.0f, 40.0f});
        slider->SetValue(0.3f);
        slider->SetCallback(&CountFloat, &sliderCalls);
        alpha->AddControl(slider);
        twDebugPage* beta = new twDebugPage("Beta", "Owner", twDebugPage::kInputFlag);
        twDebugControlButton* hidden = new twDebugControlButton("Hidden");
        hidden->SetHidden(true);
        beta->AddControl(hidden);
        twDebugPage* gamma = new twDebugPage("Gamma", "Owner", twDebugPage::kInputFlag);
        colour = new twDebugControlColor("Tint");
        colour->SetColor(0x01FFFFFEu);
        colour->SetCallback(&CountColour, &colourCalls);
        gamma->AddControl(colour);
        manager->AddPage(alpha);
        manager->AddPage(beta);
        manager->AddPage(gamma);
    }
    void Run()
    {
        for (int32_t frame = 0; frame < m_frames; ++frame)
        {
            m_input->Update();
            Manager().Update(1.0f / 30.0f);
        }
    }

    static twDebugPageManager& Manager() { return *twDebugPageManager::GetInstance(); }
    static twDebugPage* Page(int32_t index) { return Manager().GetPages()[size_t(index)]; }

    twScopedEnvironment m_development{{"tarnwing", "-serve", "127.0.0.1"}};
    pmTestControl m_control{pmBackEnd_Null, 640, 360};
    pmTestFiles m_files;
    pmFont* m_font = nullptr;
    ctlInputRecording m_recording;
    int32_t m_frames = 0;
    twInputManager* m_input = nullptr;
    twDebugControlButton* button = nullptr;
    twDebugControlFloat* slider = nullptr;
    twDebugControlColor* colour = nullptr;
    int buttonCalls = 0;
    int sliderCalls = 0;
    int colourCalls = 0;
};

struct tSequenceCase
{
    const char* name;
    const char* sequence;
    std::function<void(DebugPagesTest&)> check;
};
}  // namespace

TEST_F(DebugPagesTest, ScriptedKeySequences)
{
    const tSequenceCase cases[] = {
        {"up from the first page wraps to the last", "t . u .",
         [](DebugPagesTest&) {
             EXPECT_TRUE(Manager().IsShown());
             EXPECT_EQ(Manager().GetMenuIndex(), 2);
         }},
        {"down from the last page wraps to the first", "t . u . d .",
         [](DebugPagesTest&) { EXPECT_EQ(Manager().GetMenuIndex(), 0); }},
        {"up and down while hidden move the selection", "d . d . u . d . d .",
         [](DebugPagesTest&) {
             EXPECT_FALSE(Manager().IsShown());
             EXPECT_EQ(Manager().GetMenuIndex(), 0);
         }},
        {"toggle closes an open page and hides; the next shows the menu", "t . a . t .",
         [](DebugPagesTest&) {
             EXPECT_FALSE(Manager().IsShown());
             EXPECT_FALSE(Manager().IsPageOpen());
             EXPECT_FALSE(Page(0)->IsOpen());
             EXPECT_EQ(Page(0)->GetInputConnections().GetCount(), 0u);
         }},
        {"toggle twice from a page shows the menu", "t . a . t . t .",
         [](DebugPagesTest&) {
             EXPECT_TRUE(Manager().IsShown());
             EXPECT_FALSE(Manager().IsPageOpen());
         }},
        {"activate opening a page does not activate its control", "t . a .",
         [](DebugPagesTest& test) {
             EXPECT_TRUE(Page(0)->IsOpen());
             EXPECT_EQ(test.buttonCalls, 0);
         }},
        {"the next activate does", "t . a . a .", [](DebugPagesTest& test) { EXPECT_EQ(test.buttonCalls, 1); }},
        {"cancel goes back to the menu, then hides", "t . a . c .",
         [](DebugPagesTest&) {
             EXPECT_TRUE(Manager().IsShown());
             EXPECT_FALSE(Manager().IsPageOpen());
             EXPECT_FALSE(Page(0)->IsOpen());
         }},
        {"cancel from the menu hides", "t . a . c . c .", [](DebugPagesTest&) { EXPECT_FALSE(Manager().IsShown()); }},
        {"a page of hidden controls never loops", "t . d . a . d . u . d .",
         [](DebugPagesTest&) {
             EXPECT_TRUE(Page(1)->IsOpen());
             EXPECT_EQ(Page(1)->GetFocusedControl(), nullptr);
         }},
        {"a float step up from 0.3 gives 0.4", "t . a . d . r .",
         [](DebugPagesTest& test) {
             EXPECT_TRUE(test.slider->IsEditing());
             EXPECT_NEAR(test.slider->GetValue(), 0.4f, 1e-5f);
             EXPECT_EQ(test.sliderCalls, 1);
         }},
        {"a float step down from 0.3 gives 0.2", "t . a . d . l .",
         [](DebugPagesTest& test) { EXPECT_NEAR(test.slider->GetValue(), 0.2f, 1e-5f); }},
        {"holding right moves one step an update", "t . a . d . r r r .",
         [](DebugPagesTest& test) { EXPECT_NEAR(test.slider->GetValue(), 0.6f, 1e-5f); }},
        {"the fast modifier moves two steps", "t . a . d . f fr fr f .",
         [](DebugPagesTest& test) { EXPECT_NEAR(test.slider->GetValue(), 0.7f, 1e-5f); }},
        {"the slow modifier moves once a press", "t . a . d . s sr sr sr s sr s .",
         [](DebugPagesTest& test) { EXPECT_NEAR(test.slider->GetValue(), 0.5f, 1e-5f); }},
        {"leaving the float calls back once", "t . a . d . u .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.slider->IsEditing());
             EXPECT_EQ(test.sliderCalls, 1);
             EXPECT_EQ(test.slider->GetInputConnections().GetCount(), 0u);
         }},
        {"closing the page while the float edits does not call back", "t . a . d . c .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.slider->IsEditing());
             EXPECT_EQ(test.sliderCalls, 0);
         }},
        {"colour cancel restores and still calls back", "t . u . a . a . r . r . c . .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.colour->IsEditing());
             EXPECT_EQ(test.colour->GetColor(), 0x01FFFFFEu);
             EXPECT_EQ(test.colourCalls, 3);
             // Back on the page with the overlay's keys.
             EXPECT_TRUE(Page(2)->IsOpen());
             EXPECT_TRUE(Manager().GetInputConnections()->IsConnected());
             EXPECT_EQ(test.colour->GetInputConnections().GetCount(), 0u);
         }},
        {"colour red 1 fast gives 0, alpha 254 fast gives 255", "t . u . a . a . f fl f . u . f fr f . a . .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.colour->IsEditing());
             EXPECT_EQ(test.colour->GetColor(), 0x00FFFFFFu);
             EXPECT_EQ(test.colour->GetChannel(), 3);
         }},
        {"the overlay's keys wait while a colour edits", "t . u . a . a . d d c .",
         [](DebugPagesTest&) {
             EXPECT_TRUE(Manager().IsShown());
             EXPECT_EQ(Manager().GetMenuIndex(), 2);
         }},
        {"the mouse stays on while the overlay is shown", "t . a . c . c .",
         [](DebugPagesTest&) { EXPECT_EQ(s_hiddenCalls, (std::vector<bool>{false, true})); }},
    };
    for (const tSequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        buttonCalls = sliderCalls = colourCalls = 0;
        Start(c.sequence);
        Run();
        c.check(*this);
    }
}
