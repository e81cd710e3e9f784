// The HUD elements scripts drive: the level's set made from its definitions, the health bars' free list and containers,
// the timers and the anchor markers.

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveHealthBars.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "UTL_Serializer.h"

namespace
{
// Tests scripted HUD elements at two levels. The fixture's test writes one XML definition per
// element into global/hud and lets gfxHUDManager::Create build the level's set from them. The
// timer and marker tests mostly construct an element directly, set its floats and state, advance
// it with Step and read the result, which needs neither manager nor database. The colour test of
// the timer is the exception: it takes its settings from a definition, so it prepares and clears
// the shared database itself. The type and object managers are singletons, which is why objects
// are cleared both before and after use.
class HUDLevelElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
    }
    void TearDown() override
    {
        // The elements go before the definitions they were made from, so no element outlives its
        // definition.
        gfxHUDManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
    }
};

TEST_F(HUDLevelElements, TheScriptedElementsComeFromTheirDefinitions)
{
    // The name is what FindElement looks up; the class name picks the C++ type. Two names,
    // Messager and PermaMessage, share one class.
    struct Definition
    {
        const char* name;
        const char* className;
    };
    const Definition definitions[] = {
        {"Messager", "TapeTextMessager"},   {"PermaMessage", "TapeTextMessager"}, {"TrainingMessager", "TrainingMessager"},
        {"OptionalCutscene", "OptionalCutscene"}, {"ObjectiveMarkers", "ObjectiveMarkers"},
        {"ObjectiveHealthBars", "ObjectiveHealthBars"}, {"ObjectiveTimer", "ObjectiveTimer"},
        {"MultiplayerTimer", "MultiplayerTimer"}, {"DPadMenu", "DPadMenu"}, {"Letterbox", "Letterbox"},
    };
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    for (const Definition& d : definitions)
    {
        const std::string xml = std::string("<dbNamedObject name=\"") + d.name +
                                "\" type=\"gfxHUDElementDef\"><dbAttribute name=\"ClassName\" value=\"" +
                                d.className + "\" /></dbNamedObject>";
        // The XML is printed on failure, since the loop would not otherwise tell which definition
        // was refused.
        ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder, xml.c_str())) << xml;
    }
    // Unlike CreateInstance followed by AddElementOf, as used in the colour test below, Create
    // fills the manager from the definitions in the folder, so they must all be read by now.
    gfxHUDManager& hud = *gfxHUDManager::Create(1);
    EXPECT_EQ(hud.GetElementCount(), std::size(definitions));
    // A dynamic_cast of null is null, so each of these checks fails both when the element is
    // missing and when it is of another type.
    EXPECT_NE(dynamic_cast<gfxMessager*>(hud.FindElement("Messager")), nullptr);
    EXPECT_NE(dynamic_cast<gfxMessager*>(hud.FindElement("PermaMessage")), nullptr);
    EXPECT_NE(dynamic_cast<gfxTrainingMessager*>(hud.FindElement("TrainingMessager")), nullptr);
    EXPECT_NE(dynamic_cast<gfxOptionalCutscene*>(hud.FindElement("OptionalCutscene")), nullptr);
    EXPECT_NE(dynamic_cast<gfxObjectiveMarkers*>(hud.FindElement("ObjectiveMarkers")), nullptr);
    EXPECT_NE(dynamic_cast<gfxObjectiveHealthBars*>(hud.FindElement("ObjectiveHealthBars")), nullptr);
    EXPECT_NE(dynamic_cast<gfxHUDObjectiveTimer*>(hud.FindElement("ObjectiveTimer")), nullptr);
    EXPECT_NE(dynamic_cast<gfxHUDMultiplayerTimer*>(hud.FindElement("MultiplayerTimer")), nullptr);
    EXPECT_NE(hud.FindElement("DPadMenu"), nullptr);
    EXPECT_NE(dynamic_cast<gfxLetterbox*>(hud.FindElement("Letterbox")), nullptr);
    EXPECT_TRUE(hud.IsActive());
}

TEST(HUDTimers, CountsDownWhileEnabledAndStopsAtZero)
{
    gfxHUDObjectiveTimer timer("ObjectiveTimer");
    timer.SetRemaining(3.0f);
    // The timer starts disabled, so this step takes nothing off the remaining time.
    timer.Step(5.0f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 3.0f);
    timer.SetTimerEnabled(true);
    timer.Step(0.6f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 2.4f);
    // Whole seconds are cut, not rounded: 3.0 - 0.6 leaves 2.4, which reads as 2.
    EXPECT_EQ(timer.GetRemainingSeconds(), 2);
    // A step longer than the time left stops at 0 and does not go negative.
    timer.Step(10.0f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 0.0f);
    // A reset (checkpoint restart) disables it.
    timer.Reset();
    EXPECT_FALSE(timer.IsTimerEnabled());
}

TEST(HUDTimers, TextOfTheRemainingTime)
{
    // Minutes are padded to two places with a space and seconds with a zero: 125 s is 2 * 60 + 5,
    // so " 2:05". Minutes are not folded into hours, so 6000 s is 100:00. Fractions are cut, as
    // 59.9 shows, and negative times read as zero. A huge time is limited to 2000000000 s before
    // the split, which is 33333333 minutes and 20 seconds, so the conversion to a whole number
    // cannot overflow.
    const struct
    {
        float seconds;
        const char* text;
    } cases[] = {{125.0f, " 2:05"}, {605.0f, "10:05"}, {6000.0f, "100:00"}, {59.9f, " 0:59"},
                 {0.0f, " 0:00"},   {-3.0f, " 0:00"},  {599.0f, " 9:59"},    {1e30f, "33333333:20"}};
    for (const auto& c : cases)
        EXPECT_EQ(gfxHUDObjectiveTimer::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(HUDTimers, BlinksEachSecondBelowTheSecondWarning)
{
    gfxHUDObjectiveTimer timer("ObjectiveTimer");
    // Floats 3 and 4: warnings at 30 and 10 s; 5 and 6: half a second shown, half hidden.
    const float floats[] = {0.0f, 1.0f, 0.0f, 30.0f, 10.0f, 0.5f, 0.5f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        timer.SetFloat(i, floats[i]);
    timer.SetTimerEnabled(true);
    // Eight steps of 0.0625 take 10.5 down to exactly 10.0, so the last steady step lies on the
    // limit itself: blinking needs a time strictly below the warning.
    timer.SetRemaining(10.5f);
    // Sixteen exact steps a second.
    const float step = 0.0625f;
    for (int32_t i = 0; i < 8; ++i)
    {
        timer.Step(step);
        EXPECT_FALSE(timer.IsBlinkOff()) << "above 10 s: steady";
    }
    // Below 10 s: 0.5 s shown, 0.5 s hidden, a period of one second.
    std::string pattern;
    // Thirty-two steps make 2 s, two full blink periods: eight steps shown, then eight hidden,
    // twice over.
    for (int32_t i = 0; i < 32; ++i)
    {
        timer.Step(step);
        pattern += timer.IsBlinkOff() ? '.' : '#';
    }
    EXPECT_EQ(pattern, "########........########........");
    EXPECT_TRUE(timer.Draws() == !timer.IsBlinkOff());
    // It goes on blinking at 0 while enabled.
    timer.Step(20.0f);
    EXPECT_FLOAT_EQ(timer.GetRemaining(), 0.0f);
    bool off = false;
    bool on = false;
    // Twenty steps are 1.25 s, longer than one period, so both states must turn up wherever in the
    // blink the loop starts.
    for (int32_t i = 0; i < 20; ++i)
    {
        timer.Step(step);
        (timer.IsBlinkOff() ? off : on) = true;
    }
    EXPECT_TRUE(off && on);
    // A blink period of 0 never loops forever and never blinks off.
    timer.SetFloat(5, 0.0f);
    timer.SetFloat(6, 0.0f);
    timer.Step(step);
    EXPECT_FALSE(timer.IsBlinkOff());
}

TEST(HUDTimers, ColourByWarningAndFade)
{
    // There is no fixture here, so the test readies the database itself.
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), folder,
                                                 R"(<dbNamedObject name="ObjectiveTimer" type="gfxHUDElementDef">
      <dbAttribute name="ClassName" value="ObjectiveTimer" />
      <dbVector name="Colors" size="3"><dbVectorElement value="0xFFFFFFFF" /><dbVectorElement value="0xFFFF00FF" />
        <dbVectorElement value="0xFF0000FF" /></dbVector>
      <dbVector name="Floats" size="7"><dbVectorElement value="0" /><dbVectorElement value="1" />
        <dbVectorElement value="0" /><dbVectorElement value="30" /><dbVectorElement value="10" />
        <dbVectorElement value="0.5" /><dbVectorElement value="0.5" /></dbVector>
    </dbNamedObject>)"));
    {
        // The inner scope ends with the manager destroyed, so the timer is gone before the objects
        // are cleared.
        gfxHUDManager* hud = gfxHUDManager::CreateInstance(1);
        gfxHUDObjectiveTimer* timer = hud->AddElementOf<gfxHUDObjectiveTimer>("ObjectiveTimer");
        ASSERT_NE(timer, nullptr);
        // Colours and floats come from the definition through this call; without it the cases
        // below would not have the warning limits of 30 and 10 s to work with.
        timer->ReadSettings();
        // Remaining time picks the colour: 60 s the first, 29 s the second as it is below 30, 9 s
        // the third as it is below 10. The fade then scales the alpha in the lowest byte, with 0
        // fully opaque: at 0.5, 255 * 0.5 = 127.5 is cut to 127, or 0x7F. Fades outside 0 to 1 are
        // clamped, so 2 gives alpha 0 and -1 gives full alpha.
        const struct
        {
            float remaining;
            float fade;
            uint32_t colour;
        } cases[] = {{60.0f, 0.0f, 0xFFFFFFFFu}, {29.0f, 0.0f, 0xFFFF00FFu}, {9.0f, 0.0f, 0xFF0000FFu},
                     {60.0f, 0.5f, 0xFFFFFF7Fu}, {60.0f, 2.0f, 0xFFFFFF00u}, {60.0f, -1.0f, 0xFFFFFFFFu}};
        for (const auto& c : cases)
        {
            timer->SetRemaining(c.remaining);
            timer->SetFade(c.fade);
            EXPECT_EQ(timer->TextColour(), c.colour) << c.remaining << " " << c.fade;
        }
        gfxHUDManager::DestroyInstance();
    }
    dbObjectManager::Instance()->Clear();
}

TEST(HUDTimers, CheckpointStateRoundTrips)
{
    gfxHUDObjectiveTimer timer("ObjectiveTimer");
    const float floats[] = {0.0f, 1.0f, 0.0f, 30.0f, 10.0f, 0.5f, 0.5f};
    for (int32_t i = 0; i < int32_t(std::size(floats)); ++i)
        timer.SetFloat(i, floats[i]);
    timer.SetTimerEnabled(true);
    timer.SetRemaining(9.0f);
    timer.SetFade(0.25f);
    // 9 s is below the 10 s warning, and 0.7 s is past the 0.5 s shown part of the blink, so the
    // state is saved in its hidden half.
    timer.Step(0.7f);
    ASSERT_TRUE(timer.IsBlinkOff());
    uint8_t bytes[64] = {};
    utlSerialSaver saver(bytes, sizeof(bytes));
    timer.Save(saver);
    ASSERT_EQ(saver.GetUsed(), gfxHUDObjectiveTimer::kSavedBytes);
    // enabled, blink off, fade length 1.0 (0x3F800000), little-endian.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 1);
    // Bytes 2 to 5 are the fade length and bytes 6 to 9 the fade value; 0.25 is 0x3E800000, so its
    // last byte is 0x3E.
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[5], 0x3F);
    EXPECT_EQ(bytes[6], 0x00);
    EXPECT_EQ(bytes[9], 0x3E); // 0.25

    gfxHUDObjectiveTimer restored("ObjectiveTimer");
    utlSerialLoader loader(bytes, saver.GetUsed());
    // Save works in both directions: given a loader, it reads the record into the timer. The
    // restored timer was given no floats and no time, so the enabled flag, blink and times
    // compared below come from the record.
    EXPECT_TRUE(restored.Save(loader));
    EXPECT_FALSE(loader.HasFailed());
    EXPECT_TRUE(restored.IsTimerEnabled());
    EXPECT_TRUE(restored.IsBlinkOff());
    EXPECT_FLOAT_EQ(restored.GetRemaining(), timer.GetRemaining());
    EXPECT_FLOAT_EQ(restored.GetBlinkTimer(), timer.GetBlinkTimer());
    EXPECT_EQ(restored.TextColour(), timer.TextColour());
    // A short record fails and changes nothing, not even the fields it could read.
    gfxHUDObjectiveTimer cut("ObjectiveTimer");
    // The cuts fall after the enabled flag, after both flags, after the fade value, and one byte
    // short of the end. Both flags are 1 in the record, so a field applied too early would show.
    // The same timer is used for each length, so a leak from one attempt also shows in the next.
    for (uint32_t length : {1u, 2u, 10u, gfxHUDObjectiveTimer::kSavedBytes - 1u})
    {
        utlSerialLoader shortLoader(bytes, length);
        EXPECT_FALSE(cut.Save(shortLoader)) << length;
        EXPECT_TRUE(shortLoader.HasFailed()) << length;
        EXPECT_FALSE(cut.IsTimerEnabled()) << length;
        EXPECT_FALSE(cut.IsBlinkOff()) << length;
        EXPECT_FLOAT_EQ(cut.GetRemaining(), 0.0f) << length;
        EXPECT_EQ(cut.TextColour(), gfxHUDObjectiveTimer("ObjectiveTimer").TextColour()) << length;
    }
}

// Anchors have a limit of their own; a listed anchor keeps its icon.
TEST(HUDMarkers, AnchorMarkersHaveTheirOwnLimit)
{
    gfxObjectiveMarkers markers("ObjectiveMarkers");
    // Fills the ordinary markers to their limit first, so the anchors accepted below cannot be
    // sharing that space.
    for (int32_t id = 0; id < int32_t(gfxObjectiveMarkers::kMaxMarkers); ++id)
        markers.AddMarker(id, 0);
    EXPECT_TRUE(markers.AddAnchorMarker(500, 1));
    EXPECT_TRUE(markers.AddAnchorMarker(501, 1));
    EXPECT_EQ(markers.GetAnchorMarkerCount(), 2u);
    // Adding an anchor already listed is refused, and the icon read below is still 1, not 3.
    EXPECT_FALSE(markers.AddAnchorMarker(500, 3));
    int32_t icon = -1;
    ASSERT_TRUE(markers.GetAnchorMarker(500, icon));
    EXPECT_EQ(icon, 1);
    EXPECT_TRUE(markers.RemoveAnchorMarker(500));
    EXPECT_FALSE(markers.GetAnchorMarker(500, icon));
}

TEST(HUDColours, ComponentsKeepTheirLowBytes)
{
    EXPECT_EQ(gfxHUD_MakeColour(255, 0, 0, 0), 0xFF000000u);
    // Only the low eight bits of each component are kept, packed with the first in the highest
    // byte: 0x1FF gives FF, 0x100 gives 00, -1 gives FF and 0x80 stays. Without the mask the extra
    // bits would spill into the neighbouring components.
    EXPECT_EQ(gfxHUD_MakeColour(0x1FF, 0x100, -1, 0x80), 0xFF00FF80u);
    EXPECT_EQ(gfxHUD_MakeColour(-256, 1, 2, 3), 0x00010203u);
}
} // namespace
