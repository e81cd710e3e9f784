// The developer read-outs: the frame rate's text and colours, the profile graph's series and its
// draw-call line in GPU mode, and the memory budgets' blown pools.
#include <gtest/gtest.h>

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_RenderDevice.h"
#include "GFX_TestDevice.h"
#include "Graphics/Scene/HUD/GFX_DebugReadouts.h"
#include "PM_Draw.h"
#include "Profiling/CR_Profiler.h"

namespace debug_readouts_test
{
// Gives each read-out a controlled input and checks the text, colours and graph data it prepares,
// rather than pixels. The frame rate counter reads its numbers through pointers registered with
// gfxFPSCounter_SetSource. The profile graphs take the longer path: XML definitions are read into
// the global/hud folder, Init and Update turn them into a graph, and GetGraph shows the result.
// The memory budgets are rendered on a null device, where the draw statistics tell whether
// anything was drawn.
TEST(FPSCounter, TextAndColourByTheCurrentRate)
{
    uint32_t current = 0;
    uint64_t sum = 999;
    uint32_t count = 7;
    // The source holds the addresses of these locals, so later changes to them show in Text
    // without registering again.
    gfxFPSCounter_SetSource({&current, &sum, &count});
    gfxFPSCounter counter("FPSCounter");
    // Making the element starts the average again.
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(gfxFPSCounter::Text(), "FPS: 0 ( avg 0 )");
    struct Case
    {
        uint32_t rate;
        uint32_t colour;
    };
    // The cases sit on both sides of each limit: 30 and up is the first colour, 26 to 29 the
    // second, 21 to 25 the third, 20 and below the last.
    const Case cases[] = {{60, 0xFFFFFFFFu}, {30, 0xFFFFFFFFu}, {29, 0xFFFF00FFu}, {26, 0xFFFF00FFu},
                          {25, 0xFF8000FFu}, {21, 0xFF8000FFu}, {20, 0xFF0000FFu}, {0, 0xFF0000FFu}};
    for (const Case& c : cases)
        EXPECT_EQ(gfxFPSCounter::Colour(c.rate), c.colour) << c.rate;
    current = 25;
    sum = 85;
    count = 3;
    // The average is sum over count in whole numbers: 85 / 3 = 28.33, shown as 28.
    EXPECT_EQ(gfxFPSCounter::Text(), "FPS: 25 ( avg 28 )");
    // The source must be cleared before the locals it points to go out of scope; an empty source
    // reads as zeros.
    gfxFPSCounter_SetSource(gfxFrameRateSource());
    EXPECT_EQ(gfxFPSCounter::Text(), "FPS: 0 ( avg 0 )");
}

class ProfileGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The types have to be resolved before the XML below can be read into objects of type
        // gfxHUDElementDef.
        dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
        dbTypeManager::Instance()->ResolveAll();
        dbObjectManager::Instance()->Clear();
        dbFolder* hud = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/hud");
        // Both definitions have the same class and settings, so only the element's name can make
        // the second graph a GPU one.
        for (const char* name : {"ProfileGraph", "ProfileGraphGpu"})
        {
            const std::string xml = std::string(R"(<dbNamedObject name=")") + name +
                                    R"(" type="gfxHUDElementDef"><dbAttribute name="ClassName" value="ProfileGraph" />
                 <dbAttribute name="Position_Widescreen"><dbAttribute name="x" value="10" /><dbAttribute name="y" value="20" /></dbAttribute>
                 <dbAttribute name="Size_Widescreen"><dbAttribute name="x" value="30" /><dbAttribute name="y" value="40" /></dbAttribute>
                 <dbVector name="Colors" size="2"><dbVectorElement value="0xFF0000FF" /><dbVectorElement value="0x00FF00FF" /></dbVector>
                 <dbVector name="Floats" size="2"><dbVectorElement value="120" /><dbVectorElement value="33" /></dbVector>
                 <dbVector name="Strings" size="2"><dbVectorElement value="Update" /><dbVectorElement value="Render" /></dbVector>
               </dbNamedObject>)";
            // A fatal failure here ends SetUp, and GoogleTest then skips the test's body but still
            // runs TearDown.
            ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), hud, xml.c_str()));
        }
    }
    void TearDown() override { dbObjectManager::Instance()->Clear(); }
};

TEST_F(ProfileGraphTest, SeriesFromTheStringsAndTheRangeFromTheFloats)
{
    // The profiler has to be running before Init, or the graph gets no series, as the idle graph
    // at the end shows.
    crExecutionProfiling_Initialise(8, 60);
    gfxProfileGraph graph("ProfileGraph");
    graph.SetLayoutMode(1);
    graph.Init();
    graph.Update(0.0f);
    EXPECT_FALSE(graph.IsGpuMode());
    ASSERT_EQ(graph.GetGraph().count, 2u);
    EXPECT_STREQ(graph.GetGraph().lines[0].name, "Update");
    EXPECT_EQ(graph.GetGraph().lines[1].colour, 0x00FF00FFu);
    EXPECT_STREQ(graph.GetGraph().valueFormat, "%2.0fms");
    // Float 1 is the range of the Y axis, 33 ms, and float 0 the number of samples, 120.
    EXPECT_FLOAT_EQ(graph.GetGraph().range, 33.0f);
    EXPECT_EQ(graph.GetGraph().samples, 120u);
    // Positions and sizes in the definition are percentages of the screen: x 10 becomes 0.1 and
    // height 40 becomes 0.4.
    EXPECT_FLOAT_EQ(graph.GetGraph().x, 0.1f);
    EXPECT_FLOAT_EQ(graph.GetGraph().height, 0.4f);
    EXPECT_STREQ(graph.GetFloatLabel(1).c_str(), "Max millis on Y axis");
    EXPECT_FLOAT_EQ(graph.GetFloatMax(0), 1000.0f);
    EXPECT_FLOAT_EQ(graph.GetFloatMin(1), 16.0f);
    crExecutionProfiling_Shutdown();
    // Without the profiler there is nothing to sample.
    gfxProfileGraph idle("ProfileGraph");
    idle.Init();
    EXPECT_EQ(idle.GetGraph().count, 0u);
}

TEST_F(ProfileGraphTest, AGpuGraphShowsOnlyTheDrawCallLine)
{
    gfxProfileGraph graph("ProfileGraphGpu");
    graph.SetLayoutMode(1);
    graph.Init();
    graph.Update(0.0f);
    EXPECT_TRUE(graph.IsGpuMode());
    EXPECT_EQ(graph.GetGraph().count, 0u);
    // 20 of 720 less high, for the draw-call line.
    EXPECT_NEAR(graph.GetGraph().height, 0.4f - 20.0f / 720.0f, 1e-6f);
    EXPECT_EQ(gfxProfileGraph::DrawCallText(1500, 90000), "1500 draw calls ( 90000 vertices )");
    struct Case
    {
        uint32_t draws;
        uint32_t colour;
    };
    // Each limit belongs to the lower band: 2000 draws still has the first colour and 2001 the
    // second; 2500 keeps the second and 2501 takes the last.
    const Case cases[] = {{0, 0x00FF00FFu}, {2000, 0x00FF00FFu}, {2001, 0xFF8000FFu}, {2500, 0xFF8000FFu}, {2501, 0xFF0000FFu}};
    for (const Case& c : cases)
        EXPECT_EQ(gfxProfileGraph::DrawCallColour(c.draws), c.colour) << c.draws;
}

TEST(MemoryBudgets, NoBlownPoolDrawsNothing)
{
    gfxTestGLDevice device(640, 360, pmBackEnd_Null);
    ASSERT_TRUE(device.Ready());
    gfxMemoryBudgets budgets("MemoryBudgets");
    budgets.Update(0.0f);
    EXPECT_TRUE(budgets.GetBlownPools().empty());
    device.Device()->BeginScene();
    // Cleared after BeginScene, so that the count read below covers Render alone.
    pmDrawStats_Reset();
    budgets.Render();
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    device.Device()->EndScene(1);
}
} // namespace debug_readouts_test
