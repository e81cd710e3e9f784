/*
 * Loads a movie from disk, runs the root stage's first update, then checks how nested clips are
 * bound to script properties and how label jumps change what is shown. Both tests work on the
 * fixture's world and root stage, and read results through the world's instance manager, the
 * script objects and the shared log.
 */
#include "QLN_StageTestWorld.h"

#include "TW_TestSupport.h"

namespace uiStageMovieTest
{
using namespace qlnStageTest;

// The test movie data/movies/test/stage.qla: a menu clip with a nested spinner, a button that
// moves in frame 2 ("idle") and goes in frame 3 ("leave").
class UIStageMovie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qlnRegisterResourceTypes();
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/test/stage.qla.w32");
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "stage.qla.w32", world.movie));
        root = world.Root();
        ASSERT_NE(root, nullptr);
        root->Update();
    }
    void TearDown() override
    {
        // Teardown also runs after a failed assertion in SetUp, when root may still be null.
        if (root != nullptr)
            root->Release();
        // Releasing the root must take its nested clips with it, so the count drops to 0 while the
        // world still exists.
        EXPECT_EQ(world.Manager().GetInstanceCount(), 0u);
    }
    pdrScriptObject* Property(pdrScriptObject* object, const char* name)
    {
        // Null passes through, so a missing "menu" makes the "spinner" lookup null as well and the
        // test stops at its assertion.
        return object != nullptr ? object->GetProperty(name).GetScriptObject() : nullptr;
    }

    World world;
    qlnStage* root = nullptr;
};

TEST_F(UIStageMovie, NestedClipsAreBoundByName)
{
    EXPECT_EQ(root->GetFrameCount(), 3u);
    ASSERT_EQ(root->GetDisplayList().size(), 2u);
    pdrScriptObject* rootObject = root->GetScriptObject().GetScriptObject();
    pdrScriptObject* menu = Property(rootObject, "menu");
    pdrScriptObject* spinner = Property(menu, "spinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_NE(Property(rootObject, "ok"), nullptr);
    EXPECT_EQ(Property(spinner, "_parent"), menu);
    EXPECT_EQ(Property(spinner, "_root"), rootObject);
    qlnStage* menuStage = world.Manager().GetStage(root->GetInstanceAtDepth(1));
    EXPECT_EQ(menuStage->GetCurrentFrame(), 1u);
    EXPECT_EQ(menuStage->GetMovie(), &world.movie);
}

TEST_F(UIStageMovie, LabelsMoveTheTimeline)
{
    struct Step
    {
        const char* label;
        uint32_t frame;
        size_t shown;
        float buttonX;
        uint32_t colour;
        int errors;
    };
    // The steps share one root, so their order matters: "leave" jumps forward to frame 3, "idle"
    // goes back to frame 2 where the button must reappear at x 20, and the unknown label stays
    // there.
    const Step steps[] = {
        {"leave", 3, 1, 0.0f, 0x000000FFu, 0},
        {"idle", 2, 2, 20.0f, 255u, 0},
        {"nowhere", 2, 2, 20.0f, 255u, 1},
    };
    qlnStage* menu = world.Manager().GetStage(root->GetInstanceAtDepth(1));
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        root->SetStateValue(255);
        // Clearing per step keeps messages from earlier steps out of the count.
        s_log.clear();
        root->GotoLabel(step.label);
        EXPECT_EQ(root->GetCurrentFrame(), step.frame);
        EXPECT_EQ(root->GetDisplayList().size(), step.shown);
        // Depth 2 is empty in frame 3, so there is no button transform to read.
        if (step.shown == 2)
        {
            EXPECT_EQ(world.Manager().GetTransform(root->GetInstanceAtDepth(2)).m_translateX, step.buttonX);
        }
        EXPECT_EQ(root->GetStateValue(), step.colour);
        EXPECT_EQ(LogCount("Can't find frame label named 'nowhere'."), step.errors);
        // The named menu clip keeps its stage through every goto.
        EXPECT_EQ(world.Manager().GetStage(root->GetInstanceAtDepth(1)), menu);
    }
}
}  // namespace uiStageMovieTest
