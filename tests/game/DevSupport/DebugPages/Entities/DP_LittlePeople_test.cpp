// The infantry page: its two switches by key (the actors' drawing switch is the renderer's), a
// right click with nothing under it keeps the selection and opens no menu, a menu choice with
// nobody selected changes nothing; over live groups, the counts the manager's frame leaves (the
// render type's animation and LOD lines with them) and a person picked on a ray whose animation
// the menu sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI_LittlePeopleMissionTestSupport.h"
#include "DS_TestFont.h"
#include "DS_TestPages.h"
#include "DevSupport/DebugPages/Entities/DP_LittlePeople.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"

namespace
{
class LittlePeoplePageTest : public dsPageTest
{
protected:
    void TearDown() override
    {
        gfxSwarmInfantry_SetDrawingEnabled(true);
        dsPageTest::TearDown();
    }
};
}  // namespace

TEST_F(LittlePeoplePageTest, SwitchesByKey)
{
    const struct
    {
        const char* keys;
        bool debug;
        bool actors;
    } cases[] = {{"t . a .", false, true}, {"t . a . a .", true, true}, {"t . a . d . a .", false, false},
                 {"t . a . d . a . a .", false, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.keys);
        gfxSwarmInfantry_SetDrawingEnabled(true);
        dpLittlePeople& page = Start<dpLittlePeople>(test.keys);
        EXPECT_TRUE(page.GetActorSwitch()->GetState()) << "starts as the renderer's switch";
        Run();
        EXPECT_EQ(page.GetDebugSwitch()->GetState(), test.debug);
        EXPECT_EQ(gfxSwarmInfantry_IsDrawingEnabled(), test.actors);
        EXPECT_EQ(page.GetActorSwitch()->GetState(), test.actors);
    }
}

TEST_F(LittlePeoplePageTest, NothingUnderTheClickAndNobodySelectedChangeNothing)
{
    dpLittlePeople& page = Start<dpLittlePeople>("t . a .");
    Run();
    twDebugInput::GetInstance()->SetPosition(200.0f, 150.0f);
    twDebugInput::GetInstance()->SetButton(2, true);
    Manager().Update(1.0f / 30.0f);
    EXPECT_EQ(page.GetSelectedGroup(), -1);
    EXPECT_EQ(page.GetSelectedPerson(), -1);
    EXPECT_FALSE(page.GetMenu().IsOpen());
    EXPECT_FALSE(page.Choose(3)) << "no person selected";
    EXPECT_EQ(page.GetMenu().GetItemCount(), size_t(dpLittlePeople::kMenuEntries));
    const std::vector<twDebugTextLine> lines = page.BuildLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Little People Groups: 0 total, 0 active, 0 updating");
    EXPECT_EQ(lines[2].y, 173.0f);
    EXPECT_TRUE(page.BuildBatch().lines.empty());
}

namespace
{
// Live groups under the manager's frame (the camera at the origin looking along +Z).
class LittlePeopleLivePageTest : public twLittlePeopleMission
{
protected:
    void SetUp() override
    {
        twLittlePeopleMission::SetUp();
        m_overlay = std::make_unique<dsTestOverlay>();
        ASSERT_NE(m_overlay->GetFont(), nullptr);
    }
    void TearDown() override
    {
        m_overlay.reset();
        twLittlePeopleMission::TearDown();
    }
    static std::vector<std::string> Texts(const dpLittlePeople& page)
    {
        std::vector<std::string> texts;
        for (const twDebugTextLine& line : page.BuildLines())
            texts.push_back(line.text);
        return texts;
    }

    std::unique_ptr<dsTestOverlay> m_overlay;
};
}  // namespace

TEST_F(LittlePeopleLivePageTest, CountsComeFromTheGroupFlagsAndThePilotPool)
{
    // In view: logic and people updated; behind and persistent: logic only; behind and transient:
    // neither; two groups kept for bail-outs, one of them out (active).
    AddGroup({.count = 3, .position = {0, 0, 50}, .persistence = aiLittlePeoplePersistence_Transient});
    AddGroup({.count = 2, .position = {0, 0, -50}, .persistence = aiLittlePeoplePersistence_Persistent});
    AddGroup({.count = 4, .position = {0, 0, -80}, .persistence = aiLittlePeoplePersistence_Transient});
    AddGroup({.count = 1, .position = {0, 0, -120}, .reserved = true, .active = false});
    AddGroup({.count = 1, .position = {0, 0, -150}, .persistence = aiLittlePeoplePersistence_Transient,
              .reserved = true});
    Start();
    People().Update(0.02f);
    dpLittlePeople page;
    const std::vector<std::string> texts = Texts(page);
    ASSERT_EQ(texts.size(), 3u + 1u + size_t(gfxSwarmInfantry_AnimationSetCount) + 1u + 4u);
    EXPECT_EQ(texts[0], "Little People Groups: 5 total, 4 active, 2 updating");
    EXPECT_EQ(texts[1], "Little People: 11 total, 10 active, 3 updating");
    EXPECT_EQ(texts[2], "Pilot Pool: 2 total, 1 active");

    // The render type's lines: every active soldier stands idle (on the phases of the idle set),
    // all at LOD 0, drawn only in the group in view.
    EXPECT_EQ(texts[3], "");
    const int32_t idle = gfxSwarmInfantry_GetBehaviourSet(aiLittlePeopleAnimation_Idle, false);
    for (int32_t set = 0; set < gfxSwarmInfantry_AnimationSetCount; ++set)
    {
        const std::string& text = texts[size_t(4 + set)];
        const std::string name = gfxSwarmActorInfantry_GetAnimationName(set);
        ASSERT_EQ(text.compare(0, name.size(), name), 0) << text;
        int32_t soldiers = 0;
        for (size_t at = name.size(); at < text.size();)
        {
            size_t used = 0;
            soldiers += std::stoi(text.substr(at), &used);
            at += used;
        }
        EXPECT_EQ(soldiers, set == idle ? 10 : 0) << text;
    }
    EXPECT_EQ(texts[19], "");
    EXPECT_EQ(texts[20], "10 using LOD 0 (3 visible)");
    EXPECT_EQ(texts[23], "0 using LOD 3 (0 visible)");

}

TEST_F(LittlePeopleLivePageTest, APersonOfALiveGroupPickedOnARayTakesTheChosenAnimation)
{
    AddGroup({.count = 5, .position = {0, 0, 50}});
    aiLittlePeopleGroupEntity* second = AddGroup({.count = 5, .position = {40, 0, 50}});
    Start();
    People().Update(0.02f);
    dpLittlePeople page;
    // Straight down through the second group's fourth soldier (offset (-1, 0, 0) in its columns).
    const maVector3D at = maMatrix4x4_GetAxis(second->GetPeople()[3].m_worldMatrix, 3);
    const aiLittlePeopleRay down = {maVector3D(at.x, at.y + 10.0f, at.z), maVector3D(at.x, at.y - 10.0f, at.z)};
    const aiLittlePeopleRay past = {maVector3D(20, 10, 50), maVector3D(20, -10, 50)};  // between the groups
    const struct
    {
        const char* what;
        const aiLittlePeopleRay* ray;  // null: the menu's choice instead
        int32_t entry;
        bool found, menuOpen;
        int32_t group, person;
    } steps[] = {
        {"a click between the groups", &past, 0, false, false, -1, -1},
        {"a click on the soldier", &down, 0, true, true, 1, 3},
        {"\"Run\" chosen", nullptr, aiLittlePeopleAnimation_Run, true, false, 1, 3},
        {"a click between the groups again", &past, 0, false, false, 1, 3},
        {"\"Fall\" chosen for the kept selection", nullptr, aiLittlePeopleAnimation_Fall, true, false, 1, 3},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.ray != nullptr)
            EXPECT_EQ(page.PickOnRay(*step.ray, 300.0f, 200.0f), step.found);
        else
        {
            EXPECT_TRUE(page.Choose(step.entry));
            ASSERT_NE(second->GetPersonInstance(3), nullptr);
            EXPECT_EQ(second->GetPersonInstance(3)->behaviour, step.entry);
            EXPECT_NE(second->GetPersonInstance(2)->behaviour, step.entry) << "only the picked soldier";
        }
        page.Update(1.0f / 30.0f);  // the menu closes at its update after a choice
        EXPECT_EQ(page.GetMenu().IsOpen(), step.menuOpen);
        EXPECT_EQ(page.GetSelectedGroup(), step.group);
        EXPECT_EQ(page.GetSelectedPerson(), step.person);
    }
    // The picked soldier is ringed where he stands.
    const twDebugLineBatch batch = page.BuildBatch();
    ASSERT_EQ(batch.lines.size(), 16u);
    float x = 0.0f, z = 0.0f;
    for (const twDebugLineBatch::Line& line : batch.lines)
    {
        x += line.from.x / 16.0f;
        z += line.from.z / 16.0f;
    }
    EXPECT_NEAR(x, at.x, 1e-3f);
    EXPECT_NEAR(z, at.z, 1e-3f);
}
