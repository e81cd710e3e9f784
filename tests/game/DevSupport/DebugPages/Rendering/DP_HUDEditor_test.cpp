// The HUD editor: element wrap both ways, group controls only for dotted names, a group move by
// one delta from each element's own place, sixteen of twenty floats shown, the move steps by key
// (slow 0.001 every update while held, plain 0.002 a press), and the save's refusals, file and
// read-back, the edit flag of the element under edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DS_TestPages.h"
#include "Database/DB_Folder.h"
#include "Database/DB_XmlObjectFile.h"
#include "DevSupport/DebugPages/Rendering/DP_HUDEditor.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugSave.h"
#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"

namespace
{
class HUDEditorPageTest : public dsPageTest
{
protected:
    void SetUp() override
    {
        dsPageTest::SetUp();
        dbObjectManager::Instance()->Clear();
        gfxHUDManager::CreateInstance(1);
    }
    void TearDown() override
    {
        twDebugSave_SetDesignSourceRoot(nullptr);
        twDebugPageManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
        dbObjectManager::Instance()->Clear();
        dsPageTest::TearDown();
    }
    // A definition under "global/hud" with the floats and colours.
    static gfxHUDElementDef* Define(const char* name, int32_t floats, int32_t colours)
    {
        dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        auto* definition = static_cast<gfxHUDElementDef*>(
            dbTypeManager::Instance()->CreateObject(gfxHUDElementDef::GetStaticObjectType()->GetTypeName(), name));
        for (int32_t i = 0; i < floats; ++i)
            definition->Floats.push_back(float(i));
        for (int32_t i = 0; i < colours; ++i)
            definition->Colors.push_back(crString("0xff0000ff"));
        hud->AddObject(definition, false);
        return definition;
    }
    // An element over its definition (the element keeps its place and size in the definition).
    static gfxHUDElement* Element(const char* name)
    {
        if (dbObjectManager::Instance()->FindObjectByPath((std::string("global/hud/") + name).c_str()) == nullptr)
            Define(name, 0, 0);
        return gfxHUDManager::GetInstance()->AddElement(name);
    }
};
}  // namespace

TEST_F(HUDEditorPageTest, ElementsWrapAndGroupsFollowTheTextBeforeTheFirstDot)
{
    Element("Plain");
    gfxHUDElement* back = Element("Radar.Back");
    gfxHUDElement* front = Element("Radar.Front.Ring");
    dpHUDEditor& page = Start<dpHUDEditor>("t .");
    EXPECT_STREQ(page.GetCurrentElement()->GetName(), "Plain");
    EXPECT_TRUE(page.GetEdit(dpHUDEditor::Edit_GroupPosition)->IsHidden()) << "a name without a dot has no group";
    page.PreviousElement();
    EXPECT_EQ(page.GetCurrentIndex(), 2u) << "before the first: the last";
    page.NextElement();
    EXPECT_EQ(page.GetCurrentIndex(), 0u) << "after the last: the first";
    page.NextElement();
    EXPECT_EQ(page.GetCurrentElement(), back);
    EXPECT_FALSE(page.GetEdit(dpHUDEditor::Edit_GroupPosition)->IsHidden());
    EXPECT_STREQ(page.GetEdit(dpHUDEditor::Edit_GroupPosition)->GetText(), "Move Radar group");
    EXPECT_STREQ(page.GetEdit(dpHUDEditor::Edit_GroupSize)->GetText(), "Resize Radar group");

    back->SetPosition(maVector2D(0.1f, 0.2f));
    front->SetPosition(maVector2D(0.5f, 0.6f));
    page.Move(dpHUDEditor::Edit_GroupPosition, 1, -1, 1);
    EXPECT_NEAR(back->GetPosition().x, 0.102f, 1e-5f);
    EXPECT_NEAR(back->GetPosition().y, 0.198f, 1e-5f);
    EXPECT_NEAR(front->GetPosition().x, 0.502f, 1e-5f);
    EXPECT_NEAR(front->GetPosition().y, 0.598f, 1e-5f);
    page.Move(dpHUDEditor::Edit_Position, 0, 1, 2);
    EXPECT_NEAR(back->GetPosition().y, 0.203f, 1e-5f) << "alone, the fast step";
    EXPECT_NEAR(front->GetPosition().y, 0.598f, 1e-5f);
}

TEST_F(HUDEditorPageTest, TwentyFloatsShowSixteenSliders)
{
    Define("Gauge", 20, 3);
    gfxHUDElement* gauge = Element("Gauge");
    ASSERT_EQ(gauge->GetFloatCount(), 20);
    dpHUDEditor& page = Start<dpHUDEditor>("t .");
    int32_t shown = 0;
    for (const twDebugControlFloat* slider : page.GetFloats())
        shown += slider->IsHidden() ? 0 : 1;
    EXPECT_EQ(shown, 16);
    EXPECT_FLOAT_EQ(page.GetFloats()[5]->GetValue(), 5.0f);
    int32_t colours = 0;
    for (const twDebugControlColor* colour : page.GetColours())
        colours += colour->IsHidden() ? 0 : 1;
    EXPECT_EQ(colours, 3);
    EXPECT_EQ(page.GetColours()[0]->GetColor(), 0xFF0000FFu);
}

TEST_F(HUDEditorPageTest, MoveStepsByKey)
{
    const struct
    {
        const char* name;
        const char* keys;
        float y;
    } cases[] = {
        // Down three times from "Save to database" to "Edit Position" ("Edit Group Position" is
        // hidden), Activate starts the move.
        {"one plain press moves 0.002", "t . a . d . d . d . a . u .", 0.498f},
        {"held with the slow modifier: 0.001 every update", "t . a . d . d . d . a . s su su su s .", 0.497f},
        {"a plain press held moves once", "t . a . d . d . d . a . u u u .", 0.498f},
    };
    gfxHUDElement* element = Element("Plain");
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        element->SetPosition(maVector2D(0.3f, 0.5f));
        dpHUDEditor& page = Start<dpHUDEditor>(test.keys);
        Run();
        EXPECT_TRUE(page.GetEdit(dpHUDEditor::Edit_Position)->IsMoving());
        EXPECT_NEAR(element->GetPosition().y, test.y, 1e-5f);
        EXPECT_NEAR(element->GetPosition().x, 0.3f, 1e-5f);
    }
}

TEST_F(HUDEditorPageTest, SaveWritesTheDefinitionUnderTheRootAndItReadsBack)
{
    Define("Gauge", 2, 1);
    Define("Bad..Name", 1, 0);
    gfxHUDElement* gauge = Element("Gauge");
    Element("Bad..Name");
    dpHUDEditor& page = Start<dpHUDEditor>("t .");
    EXPECT_FALSE(page.Save()) << "no design-source root";
    twScopedTempDir scratch;
    const std::string root = scratch.Path() + "/design";
    twDebugSave_SetDesignSourceRoot(root.c_str());
    gauge->SetFloat(1, 7.5f);
    gauge->SetColor(0, 0x00FF00FFu);
    ASSERT_TRUE(page.Save());
    const std::string file = root + "/database/global/hud/gauge.db.xml";
    dbFolder* readBack = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("readback");
    ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(dbTypeManager::Instance(), readBack, file.c_str())) << file;
    ASSERT_EQ(readBack->GetObjectCount(), 1u);
    const auto* saved = static_cast<const gfxHUDElementDef*>(readBack->GetObjectAt(0));
    ASSERT_EQ(saved->Floats.size(), 2u);
    EXPECT_FLOAT_EQ(saved->Floats[1], 7.5f);
    EXPECT_STREQ(saved->Colors[0].c_str(), "0xff00ff");
    page.NextElement();
    EXPECT_FALSE(page.Save()) << "a name with \"..\" is refused";
    EXPECT_FALSE(std::filesystem::exists(root + "/database/global/hud/bad..name.db.xml"));
}

// The element under edit carries the edit flag (it is drawn whatever its group, with all of its
// images): set on opening, cleared by "Next Element" and "Previous Element" and on closing, kept
// through a position edit that hides the overlay, set again when the edit ends.
TEST_F(HUDEditorPageTest, TheElementUnderEditCarriesTheEditFlag)
{
    gfxHUDElement* first = Element("First");
    gfxHUDElement* second = Element("Second");
    const auto flags = [&] { return std::to_string(first->GetEditFlag()) + std::to_string(second->GetEditFlag()); };
    dpHUDEditor& page = Start<dpHUDEditor>("t . a .");
    Run();
    ASSERT_TRUE(page.IsOpen());
    EXPECT_EQ(flags(), "10") << "opened";
    page.NextElement();
    EXPECT_EQ(flags(), "00") << "Next Element";
    page.OnActivate();
    EXPECT_EQ(flags(), "01");
    page.PreviousElement();
    EXPECT_EQ(flags(), "00") << "Previous Element";
    page.OnActivate();
    EXPECT_EQ(flags(), "10");
    page.OnDeactivate();
    EXPECT_EQ(flags(), "00") << "closed";
    page.OnActivate();
    twDebugControlPosition* move = page.GetEdit(dpHUDEditor::Edit_Position);
    move->Activate();
    ASSERT_TRUE(move->IsMoving());
    EXPECT_FALSE(Manager().IsShown());
    EXPECT_EQ(flags(), "10") << "a position edit keeps it while the overlay is hidden";
    page.OnDeactivate();
    EXPECT_EQ(flags(), "10") << "still moving";
}
