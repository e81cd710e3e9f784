// The HUD manager and element base over definitions read into the database: colours, floats
// and their warnings, layout, creation by type name, groups and passes, the intro, letterbox
// mode and the paused messages.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "TW_TestSupport.h"

namespace
{
// An element that counts its renders and updates.
class CountingElement : public gfxHUDElement
{
public:
    // The default mask 1 makes the element take part in pass 1; mask 2 stands for pass 2.
    explicit CountingElement(const char* name, uint32_t mask = 1) : gfxHUDElement(name), m_mask(mask) {}
    // Replaces the base drawing completely, so counting works without any images or a renderer.
    void Render() override { ++renders; }
    uint32_t GetRenderPassMask() const override { return m_mask; }
    // Public so that a test can set it back to zero between passes.
    int32_t renders = 0;

private:
    uint32_t m_mask;
};

// Drawn in the scene's pass only.
class SceneElement : public CountingElement
{
public:
    // The mask is fixed here because AddElementOf is given just a name.
    explicit SceneElement(const char* name) : CountingElement(name, 2) {}
};

// Builds the XML of one HUD definition, with extra inserted as raw markup before the closing tag.
// Names are not escaped. The text is cut at 2047 characters, which would drop the closing tag and
// make the parse in Read fail, so longer definitions need a larger buffer.
std::string Definition(const char* name, const char* className, uint32_t type, const char* extra = "")
{
    char text[2048];
    std::snprintf(text, sizeof(text),
                  R"(<dbNamedObject name="%s" type="gfxHUDElementDef">
  <dbAttribute name="ClassName" value="%s" /><dbAttribute name="Type" value="%u" />%s
</dbNamedObject>)",
                  name, className, type, extra);
    return text;
}

// Fixture for tests that fill the database with definitions first and then build elements or a
// manager from them. Hooks, intro keys and the manager are global, so both ends of a test put them
// back.
class HUDDefinitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        // A default-constructed hook set replaces whatever was installed before; tests that need
        // answers install their own afterwards.
        gfxHUD_SetHooks(gfxHUDHooks());
        gfxHUD_SetIntroTextKeys("", "");
    }
    void TearDown() override
    {
        // The manager goes before the database is cleared, because its elements refer to
        // definitions stored there. This also runs after tests that never created a manager.
        gfxHUDManager::DestroyInstance();
        gfxHUD_SetHooks(gfxHUDHooks());
        gfxHUD_SetIntroTextKeys("", "");
        dbTypeManager::Instance()->SetChangeNotification(false);
        dbObjectManager::Instance()->Clear();
    }
    twScopedEnvironment m_environment{{"tests", "-serve"}};
    // The default folder is the one whose definitions the manager turns into elements, so a test
    // must read them before creating it. A failed parse ends this helper but not the calling test.
    void Read(const std::string& xml, const char* folder = "global/hud")
    {
        dbFolder* target = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(folder);
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), target, xml.c_str())) << xml;
    }
};

TEST(HUDColours, DefinitionTextsParseAsTheyStand)
{
    struct Case
    {
        const char* text;
        bool parsed;
        uint32_t colour;
    };
    // A text needs the 0x prefix and at least two characters after it: "0xFF" is accepted, "0x1"
    // is not. Digits are then read up to the first that is not hexadecimal, so "0x12zz" gives 0x12
    // and "0xGG" gives 0 while still counting as parsed. More than 32 bits saturate: "0x1FFFFFFFF"
    // gives 0xFFFFFFFF.
    const Case cases[] = {
        {"0x00FF00FF", true, 0x00FF00FFu}, {"0xFFFFFF80", true, 0xFFFFFF80u}, {"0xFF", true, 0x000000FFu},
        {"0xGG", true, 0u},                {"0x12zz", true, 0x12u},           {"0x1FFFFFFFF", true, 0xFFFFFFFFu},
        {"0xabcdef01", true, 0xABCDEF01u}, {"00FF00FF", false, 0},            {"0x1", false, 0},
        {"0x", false, 0},                  {"", false, 0},                    {"1x00FF", false, 0},
    };
    for (const Case& c : cases)
    {
        // Preset to a value that no case expects, so a parse that reports success without storing
        // a colour is noticed.
        uint32_t colour = 0xDEADBEEFu;
        EXPECT_EQ(gfxHUD_ParseColour(c.text, &colour), c.parsed) << c.text;
        if (c.parsed)
        {
            EXPECT_EQ(colour, c.colour) << c.text;
        }
    }
    // A null text is refused, and the null result pointer is not written through.
    EXPECT_FALSE(gfxHUD_ParseColour(nullptr, nullptr));
}

TEST_F(HUDDefinitions, ElementsReadColoursFloatsTextsAndTheirLayout)
{
    // The normal and widescreen values all differ, so a mix-up of the two layouts or of x and y
    // shows in the checks.
    Read(Definition("Box", "ImageBox", 3,
                    R"(<dbAttribute name="Position_Normal"><dbAttribute name="x" value="10" /><dbAttribute name="y" value="20" /></dbAttribute><dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="30" /><dbAttribute name="y" value="40" /></dbAttribute>
                       <dbAttribute name="Size_Normal"><dbAttribute name="x" value="5" /><dbAttribute name="y" value="6" /></dbAttribute><dbAttribute name="Size_Widescreen"><dbAttribute name="x" value="7" /><dbAttribute name="y" value="8" /></dbAttribute>
                       <dbVector name="Colors" size="4"><dbVectorElement value="0x00FF00FF" /><dbVectorElement value="00FF00FF" />
                         <dbVectorElement value="0xGG" /><dbVectorElement value="" /></dbVector>
                       <dbVector name="Floats" size="2"><dbVectorElement value="0.5" /><dbVectorElement value="7" /></dbVector>
                       <dbVector name="Strings" size="1"><dbVectorElement value="hello" /></dbVector>
                       <dbVector name="Images" size="1"><dbVectorElement value="NoSuchImage" /></dbVector>)"));
    // Must exist before the element, whose constructor parses the colours and logs the failure.
    twLogCapture log;
    gfxHUDElement element("Box");
    ASSERT_NE(element.GetDefinition(), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to parse color string [00FF00FF] for hud element [Box]"), std::string::npos) << text;
    // A text that does not parse, such as 00FF00FF without its prefix, falls back to opaque white.
    // 0xGG does parse, to zero, and so stays 0.
    const uint32_t colours[] = {0x00FF00FFu, 0xFFFFFFFFu, 0u, 0xFFFFFFFFu};
    ASSERT_EQ(element.GetColorCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(element.GetColor(i), colours[i]) << i;
    EXPECT_EQ(element.GetFloat(1), 7.0f);
    EXPECT_EQ(element.GetGroup(), 3u);
    EXPECT_STREQ(element.GetString(0).c_str(), "hello");
    // Index 1 is past the single string and reads as empty text.
    EXPECT_STREQ(element.GetString(1).c_str(), "");
    // Index 0 names an image that is not to be found and index 1 is past the list; callers get
    // null for both and have to check for it.
    EXPECT_EQ(element.GetImage(0), nullptr);
    EXPECT_EQ(element.GetImage(1), nullptr);

    struct Layout
    {
        int32_t mode;
        float px, py, sx, sy;
    };
    // Definitions hold percentages and elements return fractions: widescreen x 30 becomes 0.3.
    // Mode 1 selects the widescreen pair; 0 and also 2 give the normal pair. Mode 1 comes first,
    // so the next row proves that the values change back.
    for (const Layout& l : {Layout{1, 0.3f, 0.4f, 0.07f, 0.08f}, Layout{0, 0.1f, 0.2f, 0.05f, 0.06f},
                            Layout{2, 0.1f, 0.2f, 0.05f, 0.06f}})
    {
        element.SetLayoutMode(l.mode);
        EXPECT_FLOAT_EQ(element.GetPosition().x, l.px) << l.mode;
        EXPECT_FLOAT_EQ(element.GetPosition().y, l.py) << l.mode;
        EXPECT_FLOAT_EQ(element.GetSize().x, l.sx) << l.mode;
        EXPECT_FLOAT_EQ(element.GetSize().y, l.sy) << l.mode;
    }
    // Setters write percentages into the definition of the layout in force.
    element.SetLayoutMode(1);
    element.SetPosition(maVector2D(0.25f, 0.5f));
    // 0.25 is stored as 25, while the normal layout keeps its 10: a setter touches just the layout
    // in force.
    EXPECT_FLOAT_EQ(element.GetDefinition()->Position_Widescreen.x, 25.0f);
    EXPECT_FLOAT_EQ(element.GetDefinition()->Position_Normal.x, 10.0f);

    // Setters in range only: a defined element never grows its lists.
    element.SetFloat(2, 9.0f);
    element.SetColor(4, 1u);
    element.SetColor(0, 0x11223344u);
    EXPECT_EQ(element.GetFloatCount(), 2);
    EXPECT_EQ(element.GetColorCount(), 4);
    EXPECT_EQ(element.GetColor(0), 0x11223344u);
    // Reading the definition again restores the parsed values.
    element.ReadSettings();
    // SetColor changed the parsed colour in the element but not the text in the definition, so
    // parsing that text again brings back 0x00FF00FF.
    EXPECT_EQ(element.GetColor(0), 0x00FF00FFu);
}

TEST_F(HUDDefinitions, OutOfRangeReadsGiveDefaultsAndWarnOnTheRepeatRule)
{
    Read(Definition("Five", "ImageBox", 0,
                    R"(<dbVector name="Floats" size="5"><dbVectorElement value="1" /><dbVectorElement value="2" />
                       <dbVectorElement value="3" /><dbVectorElement value="4" /><dbVectorElement value="5" /></dbVector>)"));
    // Built before the counts are reset and the log is captured, so anything logged during
    // construction stays out of the tally.
    gfxHUDElement element("Five");
    // The counts outlive a single element, so without this reset earlier warnings could shift
    // which of the reads below get logged.
    gfxHUDElement_ResetWarningCounts();
    twLogCapture log;
    // Index 5 is the first one past five floats. Every read gives 0, whether or not its warning is
    // logged.
    for (int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(element.GetFloat(5), 0.0f);
    EXPECT_EQ(element.GetColor(-1), 0xFFFFFFFFu);
    int32_t floatWarnings = 0;
    int32_t colourWarnings = 0;
    for (const std::string& line : log.Take())
    {
        // Each comparison adds 0 or 1, so the sums are the numbers of matching lines.
        floatWarnings += line.find("gfxHUDElement::GetFloat index [5] out of range for element [Five]") !=
                         std::string::npos;
        colourWarnings += line.find("gfxHUDElement::GetColor index [-1] out of range for element [Five]") !=
                          std::string::npos;
    }
    // Occurrences 1 to 5, 10 and 25; the colour counter is its own.
    EXPECT_EQ(floatWarnings, 7);
    EXPECT_EQ(colourWarnings, 1);
    // An element without a definition keeps the floats it is given (records of the simulation).
    gfxHUDElement bare("NotDefined");
    // Setting index 3 on an empty list grows it to four entries. The negative index that follows
    // is ignored, so the count stays at 4.
    bare.SetFloat(3, 2.5f);
    bare.SetFloat(-1, 1.0f);
    EXPECT_EQ(bare.GetFloatCount(), 4);
    EXPECT_EQ(bare.GetFloat(3), 2.5f);
    EXPECT_EQ(bare.GetPosition().x, 0.0f);
}

TEST_F(HUDDefinitions, TheManagerMakesAnElementPerDefinitionInFolderOrder)
{
    // Seven objects go in and four elements come out: two definitions have no class that can be
    // created, and one object is not a HUD definition at all. The order of these reads is the
    // order the elements are expected in.
    Read(Definition("Messager", "TapeTextMessager", 9));
    Read(Definition("Broken", "NoSuchClass", 1));
    Read(Definition("Nameless", "", 1));
    // An object of another type in the same folder is passed over and takes no place among the
    // elements.
    Read(R"(<dbNamedObject name="ImageRegistryLike" type="gfxTrainingButtonData" />)");
    Read(Definition("Letterbox", "Letterbox", 19));
    Read(Definition("OptionalCutscene", "OptionalCutscene", 9));
    Read(Definition("Timer", "ObjectiveTimer", 2));
    // Capturing starts before Create, since the creation failures are logged while it runs.
    twLogCapture log;
    gfxHUDManager* hud = gfxHUDManager::Create(1);
    ASSERT_NE(hud, nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Failed to create HUD element Broken of type NoSuchClass"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to create HUD element Nameless of type \n"), std::string::npos) << text;
    // Failed definitions leave no gap: Letterbox follows Messager directly at index 1.
    const char* const names[] = {"Messager", "Letterbox", "OptionalCutscene", "Timer"};
    ASSERT_EQ(hud->GetElementCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(hud->GetElementByIndex(i)->GetName(), names[i]);
        // The argument of Create reaches the elements as their layout mode.
        EXPECT_EQ(hud->GetElementByIndex(i)->GetLayoutMode(), 1);
    }
    // The typed lookups show that the class name, not the object name, chose the class that was
    // made.
    EXPECT_NE(hud->FindElementOf<gfxMessager>("Messager"), nullptr);
    EXPECT_NE(hud->FindElementOf<gfxLetterbox>("Letterbox"), nullptr);
    EXPECT_NE(hud->FindElementOf<gfxHUDObjectiveTimer>("Timer"), nullptr);
    // A definition whose class could not be created is not findable either. Names match exactly,
    // including case and trailing spaces.
    EXPECT_EQ(hud->FindElement("Broken"), nullptr);
    EXPECT_EQ(hud->FindElement("messager"), nullptr);
    EXPECT_EQ(hud->FindElement("Messager "), nullptr);
    // Groups 0 and 30 outside retail runs, and group 9 once the elements are made.
    EXPECT_EQ(hud->GetGroupMask(), 0x40000201u);
    // 3 is the value outside of rendering; Render returns to it when it finishes.
    EXPECT_EQ(hud->GetCurrentPass(), 3);
    // The old pointer is dead from here on, so the checks below go through GetInstance.
    gfxHUDManager::DestroyInstance();
    // The types are unregistered with the manager: a new one registers them again.
    gfxHUDManager::Create(0);
    EXPECT_EQ(gfxHUDManager::GetInstance()->GetElementCount(), 4u);
    EXPECT_EQ(gfxHUDManager::GetInstance()->GetElementByIndex(0)->GetLayoutMode(), 0);
}

TEST_F(HUDDefinitions, GroupsSwitchExceptTheFixedOnesAndTheRulesKeepTheirs)
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    hud->SetGroupMask(0x40000001u);
    // 0 and 30 are fixed groups; -1, 32 and 1000 have no bit in the 32-bit mask. None of them may
    // change it, and shifting by such numbers would be undefined.
    for (const int32_t group : {0, 30, -1, 32, 1000})
    {
        const uint32_t before = hud->GetGroupMask();
        hud->SetGroupVisible(group, false);
        hud->SetGroupVisible(group, true);
        EXPECT_EQ(hud->GetGroupMask(), before) << group;
    }
    hud->SetGroupVisible(gfxHUDGroup_Bombing, true);
    EXPECT_TRUE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    hud->SetGroupVisible(gfxHUDGroup_Bombing, false);
    EXPECT_FALSE(hud->IsGroupVisible(gfxHUDGroup_Bombing));

    struct Rule
    {
        const char* name;
        uint32_t before;
        void (*apply)(gfxHUDManager&);
        uint32_t after;
    };
    // Starting from all bits shows what a rule clears, and from 0x1 what it sets. Pausing keeps
    // bits 0, 5, 9 and 19 to 31, giving 0xFFF80221. Letterbox on also clears bit 5, giving
    // 0xFFF80201. Letterbox off sets bits 1 to 18 except 5 and 9, so 0x1 becomes 0x7FDDF.
    const Rule rules[] = {
        {"paused", 0xFFFFFFFFu, [](gfxHUDManager& h) { h.ApplyPausedGroups(); }, 0xFFF80221u},
        {"paused sets 9", 0x1u, [](gfxHUDManager& h) { h.ApplyPausedGroups(); }, 0x201u},
        {"gameplay before the intro", 0xFFFFFFFFu, [](gfxHUDManager& h) { h.ApplyGameplayGroups(); }, 0xFFF81231u},
        {"letterbox on", 0xFFFFFFFFu, [](gfxHUDManager& h) { h.SetLetterboxMode(true, false); }, 0xFFF80201u},
        {"letterbox off", 0x1u, [](gfxHUDManager& h) { h.SetLetterboxMode(false, false); }, 0x7FDDFu},
    };
    for (const Rule& r : rules)
    {
        // The rules share one manager, so each row starts by putting its own mask in place.
        hud->SetGroupMask(r.before);
        r.apply(*hud);
        EXPECT_EQ(hud->GetGroupMask(), r.after) << r.name;
    }
    // Letterbox on then off leaves the bombing view hidden.
    hud->SetGroupMask(0x40000261u);
    // Traced: 0x40000261 loses bits 5 and 6 and becomes 0x40000201; switching off adds 0x7FDDE and
    // gives 0x4007FFDF. Bit 6 is back, bit 5 is not.
    hud->SetLetterboxMode(true, false);
    EXPECT_TRUE(hud->IsLetterboxMode());
    hud->SetLetterboxMode(false, false);
    EXPECT_FALSE(hud->IsGroupVisible(gfxHUDGroup_Bombing));
    EXPECT_TRUE(hud->IsGroupVisible(gfxHUDGroup_Flight));
}

TEST_F(HUDDefinitions, GameplayGroupsFollowTheIntroTheViewAndTheFlightHud)
{
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    struct Case
    {
        bool cutscene, view, flightHidden;
        uint32_t after;
    };
    // Each row starts from mask 0x1. In the third the groups come on and give 0x7FDDF; in the
    // fourth the hidden flight HUD leaves out 0x40, giving 0x7FD9F. The first two rows both end at
    // 0x1, one because nothing is touched, the other because bit 0 survives the clearing.
    const Case cases[] = {
        {true, true, false, 0xFFFFFFFFu & 0x1u},   // a cutscene: nothing changes
        {false, false, false, 0x1u & 0xFFF81231u}, // not the game's view: cleared
        {false, true, false, 0x1u | 0x4u | 0x40u | 0x7FD9Au},
        {false, true, true, (0x1u | 0x4u | 0x7FD9Au)},
    };
    // Static, so the hook lambdas can read them without a capture.
    static bool s_cutscene, s_view, s_flightHidden;
    gfxHUDHooks hooks;
    hooks.cutsceneRunning = [] { return s_cutscene; };
    hooks.gameplayView = [] { return s_view; };
    hooks.flightHudHidden = [] { return s_flightHidden; };
    gfxHUD_SetHooks(hooks);
    // The intro reaches state 4 (no messager: it does not wait).
    for (int32_t i = 0; i < 40 && hud->GetIntroState() != 4; ++i)
        hud->Update(1.0f / 30.0f);
    // Before this state ApplyGameplayGroups only clears groups, so the rows that expect groups to
    // come on would fail for the wrong reason.
    ASSERT_EQ(hud->GetIntroState(), 4);
    for (const Case& c : cases)
    {
        s_cutscene = c.cutscene;
        s_view = c.view;
        s_flightHidden = c.flightHidden;
        hud->SetGroupMask(0x1u);
        hud->ApplyGameplayGroups();
        EXPECT_EQ(hud->GetGroupMask(), c.after) << c.cutscene << c.view << c.flightHidden;
    }
}

TEST_F(HUDDefinitions, PassesDrawByMaskGroupAndAlwaysDraw)
{
    Read(Definition("Shown", "ImageBox", 0));
    // 37 is beyond the 32 groups and wraps to 37 - 32 = 5, whose bit is not in the mask 0x1 set
    // below.
    Read(Definition("Hidden", "ImageBox", 37));
    Read(Definition("InScene", "ImageBox", 0));
    gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
    hud->SetGroupMask(0x1u);
    CountingElement* shown = hud->AddElementOf<CountingElement>("Shown");
    CountingElement* hidden = hud->AddElementOf<CountingElement>("Hidden");
    SceneElement* inScene = hud->AddElementOf<SceneElement>("InScene");
    // "Type" 37 is group 5.
    EXPECT_EQ(hidden->GetGroup(), 5u);
    struct Case
    {
        const char* name;
        bool active, alwaysDraw;
        int32_t pass;
        int32_t shown, hidden, inScene;
    };
    // An element is drawn when its pass mask fits and its group is visible. Always-draw overrides
    // the group but not the pass: Hidden has mask 1 and stays out of pass 2. An inactive manager
    // draws nothing, not even an always-draw element.
    const Case cases[] = {
        {"pass 1", true, false, 1, 1, 0, 0},
        {"pass 1, always draw", true, true, 1, 1, 1, 0},
        {"pass 2 never forces", true, true, 2, 0, 0, 1},
        {"inactive", false, true, 1, 0, 0, 0},
        {"inactive scene pass", false, true, 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        shown->renders = 0;
        hidden->renders = 0;
        inScene->renders = 0;
        hud->SetActive(c.active);
        hidden->SetAlwaysDraw(c.alwaysDraw);
        hud->Render(c.pass);
        EXPECT_EQ(shown->renders, c.shown) << c.name;
        EXPECT_EQ(hidden->renders, c.hidden) << c.name;
        EXPECT_EQ(inScene->renders, c.inScene) << c.name;
        // The pass goes back to 3 after every call, even when the manager is inactive and nothing
        // was drawn.
        EXPECT_EQ(hud->GetCurrentPass(), 3) << c.name;
    }
    hud->SetGroupVisible(gfxHUDGroup_Bombing, true);
    // The last row left the manager inactive, and Render would draw nothing in that state.
    hud->SetActive(true);
    hidden->renders = 0;
    hud->Render(1);
    EXPECT_EQ(hidden->renders, 1);
}
} // namespace
