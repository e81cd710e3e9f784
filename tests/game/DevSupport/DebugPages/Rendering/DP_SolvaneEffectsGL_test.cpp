// The effects and clouds page on the headless GL device with the data's shaders: the debug
// primitives load, so the bounding-box switch reads and toggles its own labels.
#include <gtest/gtest.h>

#include <memory>

#include "DevSupport/DebugPages/Rendering/DP_SolvaneEffects.h"
#include "DevSupport/TW_DebugControls.h"
#include "PM_TestSupport.h"
#include "SL_Primitive.h"

TEST(SolvaneEffectsGL, WithThePrimitiveShadersLoadedTheBoundingBoxSwitchTurnsOnAndOff)
{
    std::unique_ptr<pmTestControl> control;
    std::unique_ptr<pmTestFiles> files;
    ASSERT_NO_FATAL_FAILURE(pmTestStartDataDevice(&control, &files, 640, 360));
    {
        dpSolvaneEffects page;
        EXPECT_TRUE(page.PrimitivesLoaded());
        EXPECT_TRUE(slPrimitive_AreShadersLoaded());
        twDebugControl* boxes = page.GetControls().front();
        ASSERT_EQ(boxes->GetY(), 64.0f);
        EXPECT_STREQ(boxes->GetText(), "Boundingboxes: Off");
        boxes->Activate();
        EXPECT_STREQ(boxes->GetText(), "Boundingboxes: On");
        boxes->Activate();
        EXPECT_STREQ(boxes->GetText(), "Boundingboxes: Off");
    }
    EXPECT_EQ(slPrimitive_GetStartupCount(), 0) << "the page's end shuts the primitives down";
    EXPECT_FALSE(slPrimitive_AreShadersLoaded());
    pmShader_SetCurrent(nullptr);
    pmShader_SetLoadHook(nullptr);
    pmMatrixStack_Shutdown();
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}
