#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DS_ReplayTestSupport.h"
#include "DS_TestFont.h"
#include "DS_TestReplay.h"
#include "Database/DB_TypeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "PM_TextureTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
std::vector<bool> s_hiddenCalls;
void OnOverlayHidden(bool hidden) { s_hiddenCalls.push_back(hidden); }

void Count(void* counter) { ++*static_cast<int*>(counter); }
void CountFloat(twDebugControlFloat*, void* counter) { ++*static_cast<int*>(counter); }
void CountColour(twDebugControlColor*, void* counter) { ++*static_cast<int*>(counter); }

// Three pages: "Alpha" (a button, then a float at 0.3), "Beta" (one hidden button) and "Gamma"
// (a colour at 0x01FFFFFE).
class DebugPagesTest : public DebugReplayTest
{
public:
    void SetUp() override
    {
        DebugReplayTest::SetUp();
        s_hiddenCalls.clear();
        twDebugPageManager::SetOverlayHiddenHook(&OnOverlayHidden);
    }
    void TearDown() override
    {
        DebugReplayTest::TearDown();
        twDebugPageManager::SetOverlayHiddenHook(nullptr);
    }

    // The input on a replay of the sequence, then the overlay and its pages.
    void Start(const std::string& sequence)
    {
        int32_t frames = 0;
        StartReplay(Recording(sequence, &frames));
        twDebugPageManager* manager = twDebugPageManager::GetInstance();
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
    // The frames without the render (the keys' tests need no drawing).
    void Run() { m_replay.Run(false); }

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
        {"an activated float keeps its value and names it", "t . a . d . r . a .",
         [](DebugPagesTest& test) {
             EXPECT_NEAR(test.slider->GetValue(), 0.4f, 1e-5f);
             EXPECT_EQ(test.sliderCalls, 1);
             EXPECT_STREQ(test.slider->GetText(), "Value = 0.400");
         }},
        {"leaving an edited float calls back once more", "t . a . d . r . u .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.slider->IsEditing());
             EXPECT_EQ(test.sliderCalls, 2);
             EXPECT_EQ(test.slider->GetInputConnections().GetCount(), 0u);
         }},
        {"a pass through the float does not call back", "t . a . d . u . d . d .",
         [](DebugPagesTest& test) {
             EXPECT_FALSE(test.slider->IsEditing());
             EXPECT_EQ(test.sliderCalls, 0);
             EXPECT_NEAR(test.slider->GetValue(), 0.3f, 1e-5f);
             EXPECT_EQ(test.slider->GetInputConnections().GetCount(), 0u);
         }},
        {"an edit calls back on leaving only once", "t . a . d . r . u . d . u .",
         [](DebugPagesTest& test) { EXPECT_EQ(test.sliderCalls, 2); }},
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

// Mouse edges: a press and release between two updates leave pressed false and released true;
// while the overlay is hidden the edges are kept for the first update after it shows.
TEST_F(DebugPagesTest, MouseEdgesFollowTheWindowMessages)
{
    Start(".");
    twDebugInput& mouse = *twDebugInput::GetInstance();
    mouse.OnWindowMessage(pmWindowMessage_MouseButtonDown, 0, int64_t(uint16_t(-5)) | int64_t(40) << 16);
    EXPECT_EQ(mouse.GetX(), -5.0f);
    EXPECT_EQ(mouse.GetY(), 40.0f);
    mouse.OnWindowMessage(pmWindowMessage_MouseButtonUp, 0, 0);
    EXPECT_EQ(mouse.GetButton(0).pressed, 0);
    EXPECT_EQ(mouse.GetButton(0).released, 1);
    EXPECT_EQ(mouse.GetButton(0).down, 0);
    mouse.SetButton(2, true);
    Manager().Update(0.03f);  // hidden: the edges stay
    EXPECT_EQ(mouse.GetButton(2).pressed, 1);
    Manager().OpenPage();
    Manager().Update(0.03f);
    EXPECT_EQ(mouse.GetButton(2).pressed, 0);
    EXPECT_EQ(mouse.GetButton(2).down, 1);
    // Anything else the window sends leaves the state alone.
    mouse.OnWindowMessage(pmWindowMessage_KeyDown, 0x25, 0x00FF00FF);
    EXPECT_EQ(mouse.GetX(), 0.0f);
}

// The focus follows the cursor (the later of two overlapping controls wins) and a click on the
// focused button activates it once.
TEST_F(DebugPagesTest, TheMouseFocusesTheLastControlUnderItAndClicksAButton)
{
    Start(".");
    twDebugPage* page = new twDebugPage("Mouse", "Owner", 0);
    twDebugControlButton* first = new twDebugControlButton("Overlapping");
    twDebugControlButton* second = new twDebugControlButton("Overlapping");
    twDebugControlButton* apart = new twDebugControlButton("Apart");
    int clicks[3] = {0, 0, 0};
    first->SetCallback(&Count, &clicks[0]);
    second->SetCallback(&Count, &clicks[1]);
    apart->SetCallback(&Count, &clicks[2]);
    first->SetPosition({100.0f, 100.0f});
    second->SetPosition({110.0f, 100.0f});
    apart->SetPosition({300.0f, 300.0f});
    page->AddControl(apart);
    page->AddControl(first);
    page->AddControl(second);
    Manager().AddPage(page);  // owned by the manager, driven here
    EXPECT_TRUE(apart->IsFocused());
    float width = 0.0f;
    float height = 0.0f;
    twDebug_MeasureText("Overlapping", 1.0f, &width, &height);
    ASSERT_GT(width, 20.0f);
    ASSERT_GT(height, 0.0f);
    twDebugInput& mouse = *twDebugInput::GetInstance();
    page->Open();
    mouse.SetPosition(115.0f, 100.0f + height * 0.5f);
    page->UpdateOpenPage(0.03f);
    EXPECT_TRUE(second->IsFocused());
    EXPECT_FALSE(first->IsFocused());
    EXPECT_FALSE(apart->IsFocused());
    EXPECT_EQ(page->GetFocusedControl(), second);
    // On the border nothing is hit; the focus stays.
    mouse.SetPosition(110.0f, 100.0f + height * 0.5f);
    page->UpdateOpenPage(0.03f);
    EXPECT_EQ(page->GetFocusedControl(), first);
    mouse.SetPosition(100.0f, 100.0f);
    page->UpdateOpenPage(0.03f);
    EXPECT_EQ(page->GetFocusedControl(), first);
    // A click on the focused button activates it once; holding does not repeat.
    mouse.SetPosition(105.0f, 100.0f + height * 0.5f);
    mouse.SetButton(0, true);
    page->UpdateOpenPage(0.03f);
    mouse.ClearEdges();
    page->UpdateOpenPage(0.03f);
    EXPECT_EQ(clicks[0], 1);
    EXPECT_EQ(clicks[1], 0);
    EXPECT_EQ(clicks[2], 0);
}

// A control hidden after it took the focus (a page hides a button its state does not allow) is
// not activated by the key; a Down then moves on to the next control shown.
TEST_F(DebugPagesTest, AHiddenFocusedControlIsNotActivated)
{
    Start("t . a . a . d . r .");
    button->SetHidden(true);
    ASSERT_TRUE(button->IsFocused());
    Run();
    EXPECT_EQ(buttonCalls, 0);
    EXPECT_NEAR(slider->GetValue(), 0.4f, 1e-5f);
}

// Retail runs connect no keys: the overlay never shows whatever is pressed.
TEST_F(DebugPagesTest, RetailRunsConnectNoKeys)
{
    twScopedEnvironment retail({"tarnwing", "-serve", "127.0.0.1", "-forceretail"});
    Start("t . a . t . d .");
    Run();
    EXPECT_FALSE(Manager().HasInputConnections());
    EXPECT_FALSE(Manager().IsShown());
    EXPECT_EQ(Manager().GetMenuIndex(), 0);
}

// The overlay's keys are linked on the first port's receiver in their order, at priority 0; an
// empty page list finds no page for anything.
TEST_F(DebugPagesTest, KeysAreLinkedAndAnEmptyListFindsNoPage)
{
    Start(".");
    const twDebugInputConnections* keys = Manager().GetInputConnections();
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetCount(), 5u);
    EXPECT_EQ(keys->GetLinkedCount(), 5u);
    EXPECT_EQ(keys->GetCapacity(), 20u);
    twDebugPageManager::DestroyInstance();
    twDebugPageManager& empty = *twDebugPageManager::CreateInstance();
    EXPECT_EQ(empty.GetCurrentPage(), nullptr);
    EXPECT_EQ(empty.GetMenuIndex(), 0);
    empty.OpenPage();
    empty.Update(0.03f);
    empty.UpdateSimulation(true);
    empty.Render();
    EXPECT_EQ(empty.GetCurrentPage(), nullptr);
}

// Float targets: the pointer gets the unrounded value, the control shows it on the step grid;
// a null target still shows and rounds.
TEST_F(DebugPagesTest, FloatViaPointerWritesTheTargetAndRoundsItsOwnValue)
{
    Start(".");
    float target = 0.57f;
    twDebugControlFloatViaPointer pointed("Pointed", &target);
    EXPECT_NEAR(pointed.GetValue(), 0.5f, 1e-5f);
    pointed.SetValue(0.83f);
    EXPECT_EQ(target, 0.83f);
    EXPECT_NEAR(pointed.GetValue(), 0.8f, 1e-5f);
    twDebugControlFloatViaPointer none("None", nullptr);
    none.SetValue(0.26f);
    EXPECT_NEAR(none.GetValue(), 0.2f, 1e-5f);
    twDebugControlRadioButton radio("Off", "On", false);
    int toggles = 0;
    radio.SetCallback(&Count, &toggles);
    radio.Activate();
    EXPECT_TRUE(radio.GetState());
    EXPECT_STREQ(radio.GetText(), "On");
    radio.Activate();
    EXPECT_STREQ(radio.GetText(), "Off");
    EXPECT_EQ(toggles, 2);
}

// A key step writes the value on the step into the slider's target, so a saved field reads as the
// slider shows it (a field of view stepped by 0.1 from 38 once saved "38.101").
TEST_F(DebugPagesTest, KeyStepsWriteTheValueShownIntoTheTarget)
{
    const struct
    {
        const char* sequence;
        float start;
        const char* written;
    } cases[] = {
        {"t . a . r .", 38.0f, "38.1"},
        {"t . a . r r r .", 38.0f, "38.3"},
        {"t . a . r r r r r r r r r r .", 38.0f, "39"},
        {"t . a . l l l .", 38.0f, "37.7"},
        {"t . a . f fr fr f .", 38.0f, "38.4"},
        {"t . a . s sr s sr s .", 38.0f, "38.2"},
        {"t . a . r .", 38.05f, "38.1"},
        {"t . a . r r r r r r r r r r r r r r r r r r r r .", 0.1f, "2.1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sequence);
        TearDown();
        SetUp();
        int32_t frames = 0;
        StartReplay(Recording(c.sequence, &frames));
        float target = c.start;
        twDebugPage* page = new twDebugPage("Camera", "Owner", twDebugPage::kInputFlag);
        twDebugControlFloatViaPointer* slider = new twDebugControlFloatViaPointer("Field of View", &target);
        slider->SetRange(0.1f, 100.0f, 0.1f);
        slider->SetTarget(&target);
        page->AddControl(slider);
        Manager().AddPage(page);
        m_replay.Run(false);
        EXPECT_EQ(target, slider->GetValue());
        char text[32] = {};
        const std::to_chars_result result = std::to_chars(text, text + sizeof(text) - 1, target);
        ASSERT_EQ(result.ec, std::errc());
        EXPECT_STREQ(text, c.written);
    }
}

// A slider's value goes down to its step; a value on a step keeps it, however many steps it is
// from 0 (a HUD element's 1500 on a 0.1 grid once showed 1499.9, and a step up wrote 200 into it).
TEST_F(DebugPagesTest, SliderValuesGoDownToTheirStepAndValuesOnAStepKeepIt)
{
    Start(".");
    const struct
    {
        float step, value, shown;
    } cases[] = {
        {0.1f, 0.3f, 0.3f},       {0.1f, 0.36f, 0.3f},    {0.001f, 0.25f, 0.25f}, {0.1f, 1500.0f, 1500.0f},
        {0.1f, 1499.95f, 1499.9f}, {0.05f, 2.95f, 2.95f}, {1.0f, 4999.0f, 4999.0f}, {0.1f, -0.35f, -0.4f},
        {0.5f, 19.5f, 19.5f},
    };
    for (const auto& c : cases)
    {
        twDebugControlFloat slider("Slider");
        slider.SetRange(-5000.0f, 5000.0f, c.step);
        slider.SetValue(c.value);
        EXPECT_NEAR(slider.GetValue(), c.shown, 1e-4f) << c.value << " on a grid of " << c.step;
    }
}

// The drawn messages: nothing drawn or removed while the overlay shows (the timer still runs);
// the list empties at the first render after the display is hidden.
TEST_F(DebugPagesTest, MessagesWaitForTheOverlayAndEmptyOnceHidden)
{
    Start(".");
    dsDebugMessage& messages = *dsDebugMessage::CreateInstance();
    dsReportError("script", "100%% broken %s", "here");
    messages.Update(0.2f);
    ASSERT_EQ(messages.GetState(), dsDebugMessageState_Showing);
    Manager().OpenPage();
    messages.Update(5.0f);  // past the display time and the fade
    messages.Update(0.2f);
    EXPECT_EQ(messages.GetState(), dsDebugMessageState_Hidden);
    messages.Render();
    ASSERT_EQ(messages.GetMessages().size(), 1u);
    EXPECT_STREQ(messages.GetMessages()[0].c_str(), "<script> 100% broken here\n");
    Manager().HideOverlay();
    messages.Render();
    EXPECT_TRUE(messages.GetMessages().empty());
    // A shown line is drawn and kept.
    dsReportError("ai", "again");
    messages.Update(0.05f);
    messages.Render();
    EXPECT_EQ(messages.GetMessages().size(), 1u);
    dsDebugMessage::DestroyInstance();
}

namespace
{
struct tDeathPage : twDebugPage
{
    explicit tDeathPage(std::vector<int32_t>* seen) : twDebugPage("Deaths", "Owner", 0), m_seen(seen) {}
    void OnEntityDied(int32_t entityId) override { m_seen->push_back(entityId); }
    std::vector<int32_t>* m_seen;
};
}  // namespace

// A finished death reaches the page at the menu index only, shown or not.
TEST_F(DebugPagesTest, AnEntityDeathReachesTheCurrentPageOnly)
{
    Start("u .");  // hidden: the selection moves to the last page
    std::vector<int32_t> current;
    std::vector<int32_t> other;
    Manager().AddPage(new tDeathPage(&other));
    Manager().AddPage(new tDeathPage(&current));
    Run();
    ASSERT_EQ(Manager().GetMenuIndex(), 4);
    Manager().OnEntityDied(7);
    EXPECT_EQ(current, std::vector<int32_t>{7});
    EXPECT_TRUE(other.empty());
}
