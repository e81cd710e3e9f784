// The particle debug displays: the heap's bars and their layers (a layer of alpha 0 is left
// out), the module timer lines, the effect names chosen by range and by the last render pass,
// and their making and freeing with the particle renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../SL_EffectTestSupport.h"
#include "Particles/System/SL_ParticleDebugDisplays.h"
#include "Particles/System/SL_ParticleRender.h"

namespace
{
// Counts the rectangles of one exact colour. Each layer is given its own colour in Setup, so the
// colour tells which layer a rectangle belongs to.
int32_t slDebugTest_Count(const std::vector<slDebugRect>& rects, uint32_t colour)
{
    return int32_t(std::count_if(rects.begin(), rects.end(), [&](const slDebugRect& r) { return r.colour == colour; }));
}
}  // namespace

TEST(SlParticleDebugDisplays, HeapBarsDrawEachLayerWithAlphaOnly)
{
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
    slEffectSystem& heapOwner = system;
    // Two allocations of different sizes stay live while the bars are collected, so the used and
    // allocated layers have something to show.
    void* a = heapOwner.AllocParticleMemory(100, 16);
    void* b = heapOwner.AllocParticleMemory(5000, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    slParticleSystemHeapDisplay display;
    // The debug page's layout: six bars 10 thick, one above the other, 15 apart.
    display.Setup(10.0f, 656.0f, 10.0f, 400.0f, true, 0x404080FFu, 0xFFFFFF80u, 0xFFFFFF40u, 0x00FF00FFu);
    std::vector<slDebugRect> rects = display.Collect(system);
    // Fatal, because the loop below indexes the first six rectangles. It also relies on the bars
    // coming before the other layers: bar 2, for example, lies at 656 + 30 = 686.
    ASSERT_EQ(slDebugTest_Count(rects, 0x404080FFu), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(rects[size_t(i)].y, 656.0f + 15.0f * float(i));
        EXPECT_FLOAT_EQ(rects[size_t(i)].h, 10.0f);
        EXPECT_FLOAT_EQ(rects[size_t(i)].w, 400.0f);
    }
    const int32_t used = slDebugTest_Count(rects, 0xFFFFFF40u);
    // Only a lower bound, since how many blocks the heap uses for two allocations is its own
    // affair. The spans in the next check are exact.
    EXPECT_GE(used, 2);
    EXPECT_EQ(slDebugTest_Count(rects, 0x00FF00FFu), 2);  // one span per allocation
    // Kept to compare with the second Setup, where the lines must come out unchanged.
    const int32_t lines = slDebugTest_Count(rects, 0xFFFFFF80u);
    EXPECT_GT(lines, 6);
    // Every rectangle lies on its bar.
    for (const slDebugRect& r : rects)
    {
        // The bars run from 10 to 10 + 400 = 410; the small tolerance allows for float rounding.
        EXPECT_GE(r.x, 10.0f - 1e-3f);
        EXPECT_LE(r.x + r.w, 410.0f + 1e-3f);
    }

    // Used blocks of alpha 0: none drawn, the other layers as before.
    display.Setup(10.0f, 656.0f, 10.0f, 400.0f, true, 0x404080FFu, 0xFFFFFF80u, 0xFFFFFF00u, 0x00FF00FFu);
    // Only the lowest byte of the used-block colour went from 40 to 00. That byte is the alpha, so
    // the layer disappears although its other bytes are still FF.
    rects = display.Collect(system);
    EXPECT_EQ(slDebugTest_Count(rects, 0xFFFFFF00u), 0);
    EXPECT_EQ(slDebugTest_Count(rects, 0x404080FFu), 6);
    EXPECT_EQ(slDebugTest_Count(rects, 0x00FF00FFu), 2);
    EXPECT_EQ(slDebugTest_Count(rects, 0xFFFFFF80u), lines);

    // Without swap the bars stand side by side, 1.5 widths apart, blocks along y.
    display.Setup(0.0f, 0.0f, 20.0f, 100.0f, false, 0x404080FFu, 0u, 0u, 0u);
    rects = display.Collect(system);
    // The other three colours are 0 and so have alpha 0, which leaves just the six bars. The
    // second one starts at 1.5 * 20 = 30.
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_FLOAT_EQ(rects[1].x, 30.0f);
    EXPECT_FLOAT_EQ(rects[1].w, 20.0f);
    EXPECT_FLOAT_EQ(rects[1].h, 100.0f);

    heapOwner.FreeParticleMemory(a);
    heapOwner.FreeParticleMemory(b);
    // All layers have alpha again, so the zero counts below come from the freed memory and not
    // from skipped layers.
    display.Setup(0.0f, 0.0f, 20.0f, 100.0f, false, 0x404080FFu, 0xFFFFFF80u, 0xFFFFFF40u, 0x00FF00FFu);
    rects = display.Collect(system);
    EXPECT_EQ(slDebugTest_Count(rects, 0xFFFFFF40u), 0);
    EXPECT_EQ(slDebugTest_Count(rects, 0x00FF00FFu), 0);
}

TEST(SlParticleDebugDisplays, HeapDisplayDefaults)
{
    slParticleSystemHeapDisplay display;
    EXPECT_FLOAT_EQ(display.originX, 0.05f);
    EXPECT_FLOAT_EQ(display.barWidth, 0.9f);
    EXPECT_FLOAT_EQ(display.barHeight, 0.02f);
    EXPECT_TRUE(display.blocksAlongX);
    EXPECT_FLOAT_EQ(display.stepX, 0.0f);
    // The default step is 1.5 times the bar height, 0.02 * 1.5 = 0.03, the same spacing as in the
    // layouts above.
    EXPECT_FLOAT_EQ(display.stepY, 0.03f);
    EXPECT_EQ(display.colours[0], 0x404080FFu);
    EXPECT_EQ(display.colours[3], 0x00FF00FFu);
}

TEST(SlParticleDebugDisplays, ModuleTimerLines)
{
    slParticleModuleTimerDisplay display;
    EXPECT_TRUE(display.Lines().empty());
    // With the default setup only modules with a time are listed, so setting entry 7 alone gives
    // one line, with both times written to eight decimals.
    display.first[7] = 0.5f;
    display.second[7] = 0.25f;
    EXPECT_EQ(display.Lines(), (std::vector<std::string>{"ParticleModuleVelocity 0.50000000 / 0.25000000"}));
    display.Setup(nullptr, 0.0f, 0.0f, 100.0f, 100.0f, 0, 0, true);
    const std::vector<std::string> all = display.Lines();
    // After this Setup, modules whose times are 0 are listed too. The count is fatal because front
    // and back need a list that isn't empty.
    ASSERT_EQ(all.size(), 29u);
    EXPECT_EQ(all.front(), "ParticleModuleLocation 0.00000000 / 0.00000000");
    EXPECT_EQ(all.back(), "ParticleModuleTileableVolume 0.00000000 / 0.00000000");
    display.SetScale(0.5f);
    EXPECT_EQ(display.scaleX, 0.5f);
    EXPECT_EQ(display.scaleY, 0.5f);
    display.Draw();  // no font: nothing
}

TEST(SlParticleDebugDisplays, EffectNamesWithinRangeOfDrawnInstances)
{
    auto prototype = slTest_MakePrototype("named", {{10.0f, 0.0f, 10.0f, 0}});
    slEffectSystem system(slEffectSystemSettings{1u << 20, 4, 8, 8});
    struct Case
    {
        float x;
        bool drawn;
        bool named;
    };
    // Positions lie on the x axis and are measured from the origin. 999 is inside the range of
    // 1000 and exactly 1000 is outside, so the limit is strict. The instance at 10 is near enough
    // but not drawn, and -500 shows that distance counts, not sign.
    const Case cases[] = {{999.0f, true, true}, {1000.0f, true, false}, {10.0f, false, false}, {-500.0f, true, true}};
    std::vector<slEffectInstance*> instances;
    for (const Case& c : cases)
    {
        slEffectInstance* instance = system.CreateInstance(prototype.get(), nullptr);
        ASSERT_NE(instance, nullptr);
        instance->SetPosition(c.x, 0.0f, 0.0f);
        instances.push_back(instance);
    }
    // The frame must come first: the submitted flags are then set by hand, so the frame can't
    // overwrite them before Select reads them.
    slTest_Frame(system, 1.0f / 30.0f);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        if (cases[i].drawn)
            instances[i]->flags |= slEffectInstanceFlag_Submitted;
        else
            instances[i]->flags &= ~uint32_t(slEffectInstanceFlag_Submitted);
    }
    slParticleEffectNameRender names;
    EXPECT_EQ(names.range, 1000.0f);
    const std::vector<const slEffectInstance*> chosen = names.Select(system, maVector3D(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < instances.size(); ++i)
        EXPECT_EQ(std::find(chosen.begin(), chosen.end(), instances[i]) != chosen.end(), cases[i].named) << cases[i].x;
    // A finished instance is not named.
    instances[0]->ForceFinish();
    // The viewpoint is the same as before, when instance 0 was chosen, so only its finishing can
    // take it off the list.
    const std::vector<const slEffectInstance*> after = names.Select(system, maVector3D(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(std::count(after.begin(), after.end(), instances[0]), 0);
    names.Draw(system, 0.0f, 0.0f, 0.0f);  // no font: nothing
}

TEST(SlParticleDebugDisplays, TheRendererMakesAndFreesAllThree)
{
    // Checked before startup, so that the instances found afterwards are known to be made by the
    // renderer.
    EXPECT_EQ(slParticleSystemHeapDisplay::GetInstance(), nullptr);
    ASSERT_TRUE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
    EXPECT_NE(slParticleModuleTimerDisplay::GetInstance(), nullptr);
    EXPECT_NE(slParticleSystemHeapDisplay::GetInstance(), nullptr);
    EXPECT_NE(slParticleEffectNameRender::GetInstance(), nullptr);
    slParticleRender::Shutdown();
    EXPECT_EQ(slParticleModuleTimerDisplay::GetInstance(), nullptr);
    EXPECT_EQ(slParticleSystemHeapDisplay::GetInstance(), nullptr);
    EXPECT_EQ(slParticleEffectNameRender::GetInstance(), nullptr);
}
