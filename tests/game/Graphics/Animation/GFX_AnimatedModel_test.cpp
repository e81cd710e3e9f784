/*
 * Checks pose evaluation, animation sharing and bone upload on the CPU side, with no model to
 * draw. Skeleton and animation images are built in memory and registered as files, which the
 * models then open by path. Poses are queued into slots, Update() evaluates them, and the tests
 * read each slot's palette of three float4 rows per joint. The upload test skips the models and
 * drives the global palette, bound stream and current node directly, so it must set these before
 * each upload and clear them at the end.
 */
#include <gtest/gtest.h>

#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_Model.h"
#include "PM_ModelNodeStreams.h"
#include "PM_ShaderSymbols.h"
#include "RG_TestImages.h"

namespace
{
// A 16-joint chain and two animations of it in memory files; no model chunk exists, so the
// models evaluate without drawing.
class GfxAnimatedModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmShaderSymbols_Startup(256);
        std::vector<std::string> names;
        // Joint 1 is named "a" and the rest "j0", "j2" to "j15"; it is the joint whose height the
        // tests below read.
        for (int i = 0; i < 16; ++i)
            names.push_back(i == 1 ? "a" : "j" + std::to_string(i));
        m_skeleton = rgTest_SkeletonImage(names);
        fiMemoryFile_Register("crew/crew.rgs.w32", m_skeleton.data(), uint32_t(m_skeleton.size()));
        m_idle = rgTest_AnimationImage(*rgTest_Animation(2.0f));
        // Half the idle's length and one translation value changed, so that the two animations
        // give different poses. The edit has to precede the image, which is built from the tables.
        rgEditAnimationPtr wave = rgTest_Animation(1.0f);
        wave->m_tables[rgTable_Translation][0]->m_values[4] = -3.0f;
        m_wave = rgTest_AnimationImage(*wave);
        fiMemoryFile_Register("crew/crew_idle.rga.w32", m_idle.data(), uint32_t(m_idle.size()));
        fiMemoryFile_Register("crew/crew_wave.rga.w32", m_wave.data(), uint32_t(m_wave.size()));
    }
    void TearDown() override { pmShaderSymbols_Shutdown(); }

    rgTestFiles m_files;
    std::vector<uint8_t> m_skeleton, m_idle, m_wave;
};

std::vector<maVector4D> Palette(const gfxAnimatedModel& model, uint32_t slot)
{
    return model.GetSlot(slot).m_palette;
}

// Exact equality of bits, not closeness. The sizes are compared first so that memcmp cannot run
// past the shorter array.
bool SamePalette(const std::vector<maVector4D>& a, const std::vector<maVector4D>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(maVector4D)) == 0;
}
}  // namespace

TEST_F(GfxAnimatedModelTest, QueueFillsSlotsUpToTheCapacityAndKnownAnimations)
{
    gfxAnimatedModel model(2, "models/none.model.w32.chunk", "crew/crew.rgs.w32", true);
    EXPECT_FALSE(model.UpdateStreaming()) << "no model chunk: nothing to wait for";
    EXPECT_EQ(model.AddAnimation("crew/crew_idle.rga.w32"), 0u);
    EXPECT_FLOAT_EQ(model.GetAnimationDuration(0), 2.0f);
    // An index with no animation gives a duration of 0 rather than failing.
    EXPECT_FLOAT_EQ(model.GetAnimationDuration(1), 0.0f);
    model.ClearQueue();
    model.Queue(maMatrix4x4_Identity, 1, 0.0f, nullptr, 0);
    EXPECT_EQ(model.GetQueuedCount(), 0u) << "animation 1 does not exist";
    // The third call finds both slots taken and is dropped, leaving the count at 2.
    for (int i = 0; i < 3; ++i)
        model.Queue(maMatrix4x4_Identity, 0, float(i), nullptr, 0);
    EXPECT_EQ(model.GetQueuedCount(), 2u);
    EXPECT_EQ(model.GetSlot(0).m_palette.size(), 48u) << "16 joints, three float4 each";
    model.Render(0, 2);  // no model: draws nothing and does not fail
}

TEST_F(GfxAnimatedModelTest, EachSlotKeepsItsOwnPoseAndBlendWeightZeroIgnoresTheSecond)
{
    gfxAnimatedModel model(4, "models/none.model.w32.chunk", "crew/crew.rgs.w32", true);
    model.AddAnimation("crew/crew_idle.rga.w32");
    model.AddAnimation("crew/crew_wave.rga.w32");
    model.ClearQueue();
    // Slot 0 is the plain idle at 1 s, slot 1 the same with a wave of weight 0, slot 2 an even
    // blend and slot 3 the idle at 0 s. One Update() evaluates all four, so a shared pose buffer
    // would make them equal.
    model.Queue(maMatrix4x4_Identity, 0, 1.0f, nullptr, 0);
    model.QueueBlended(maMatrix4x4_Identity, 0, 1.0f, 1, 1.0f, 0.0f, nullptr, 0);
    model.QueueBlended(maMatrix4x4_Identity, 0, 1.0f, 1, 1.0f, 0.5f, nullptr, 0);
    model.Queue(maMatrix4x4_Identity, 0, 0.0f, nullptr, 0);
    model.Update();
    EXPECT_TRUE(SamePalette(Palette(model, 0), Palette(model, 1)));
    EXPECT_FALSE(SamePalette(Palette(model, 0), Palette(model, 2)));
    EXPECT_FALSE(SamePalette(Palette(model, 0), Palette(model, 3)));
    // Joint 1's bone at 1 s (the test skeleton's bind is the identity): its rest height of 1 plus
    // the idle's lift of 1; blended half-way with the wave, whose 1 s loops to its start (0), 1.5.
    EXPECT_NEAR(Palette(model, 0)[3 * 1 + 1].w, 2.0f, 1e-4f);
    // The wave leaves the joint at its rest height of 1, so the blend is 0.5 x 2 + 0.5 x 1 = 1.5.
    EXPECT_NEAR(Palette(model, 2)[3 * 1 + 1].w, 1.5f, 1e-4f);
}

TEST_F(GfxAnimatedModelTest, ModelsOnOneSetShareItAndAnAnimationOutlivesItsFirstUser)
{
    // The cache is shared by the whole process, so counts are taken relative to what it already
    // held.
    const size_t cached = rgAnimation::GetCacheSize();
    {
        // Declared before the model that points to it, so it is destroyed after that model.
        gfxAnimationSet set("crew/crew.rgs.w32");
        gfxAnimatedModel gunner(6, "models/none.model.w32.chunk", &set, true);
        EXPECT_EQ(gunner.AddAnimation("crew/crew_idle.rga.w32"), 0u);
        EXPECT_EQ(set.GetAnimationDuration(0), 2.0f);
        // This model opens the skeleton by path and not through the set, yet the animation cache
        // grows by only one entry.
        auto first = std::make_unique<gfxAnimatedModel>(1, "models/none.model.w32.chunk", "crew/crew.rgs.w32", true);
        first->AddAnimation("crew/crew_idle.rga.w32");
        EXPECT_EQ(rgAnimation::GetCacheSize(), cached + 1) << "one animation for both";
        first.reset();
        EXPECT_EQ(rgAnimation::GetCacheSize(), cached + 1);
        gunner.ClearQueue();
        gunner.Queue(maMatrix4x4_Identity, 0, 1.0f, nullptr, 0);
        gunner.Update();
        EXPECT_NEAR(Palette(gunner, 0)[3 * 1 + 1].w, 2.0f, 1e-4f) << "the animation is still whole";
    }
    EXPECT_EQ(rgAnimation::GetCacheSize(), cached);
}

TEST_F(GfxAnimatedModelTest, PerNodeUploadSendsTheBonesOfTheNodesJoints)
{
    std::vector<maVector4D> palette(48);
    // Each element's x is its own index, so an uploaded value tells which palette row it came
    // from.
    for (uint32_t e = 0; e < 48; ++e)
        palette[e] = maVector4D(float(e), 0, 0, 1);
    const uint32_t joints[3] = {5, 9, 40};
    // Node 0 lists joints 5 and 9; node 1 lists all three, of which joint 40 would need rows 120
    // to 122 of a 48-row palette.
    const pmModelKeyedListEntry entries[2] = {{0, 2, joints}, {1, 3, joints}};
    uint32_t size = 0;
    uint8_t* payload = pmModelKeyedListStream_BuildPayload(entries, 2, &size);
    pmModelStream* lists = pmModelStream_Create(pmModelStreamType_KeyedLists, payload, size);
    mem_Free(payload);
    pmModelStream_Bind(lists);
    gfxAnimatedModel_SetCurrentPalette(palette.data(), 48);
    const pmShaderSymbolId bones = gfxAnimatedModel_GetBoneArraySymbol();
    const float* data = nullptr;
    int32_t count = 0;

    pmModelStream_SetCurrentNodex(0);
    EXPECT_EQ(gfxAnimatedModel_UploadNodePalette(0, nullptr), 1);
    pmShaderSymbolId_GetAsVector4DArray(bones, &data, &count, 0);
    ASSERT_EQ(count, 6);
    // Joint 5 starts at row 3 x 5 = 15 and joint 9 at 3 x 9 = 27, packed in list order.
    const float expected[6] = {15, 16, 17, 27, 28, 29};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(data[4 * k], expected[k]) << k;

    // A joint past the palette is skipped (logged), the others still sent.
    pmModelStream_SetCurrentNodex(1);
    EXPECT_EQ(gfxAnimatedModel_UploadNodePalette(0, nullptr), 1);
    pmShaderSymbolId_GetAsVector4DArray(bones, &data, &count, 0);
    // The count still covers three joints, 3 x 3 = 9, and joint 9 keeps its place at row 3, so a
    // skipped joint does not shift the others.
    ASSERT_EQ(count, 9);
    EXPECT_EQ(data[4 * 3], 27.0f);

    EXPECT_EQ(gfxAnimatedModel_UploadWholePalette(0, nullptr), 1);
    pmShaderSymbolId_GetAsVector4DArray(bones, &data, &count, 0);
    EXPECT_EQ(count, 48);
    // The palette is a local vector and the stream is about to be destroyed, so both are detached
    // from the global state first.
    gfxAnimatedModel_SetCurrentPalette(nullptr, 0);
    pmModelStream_Bind(nullptr);
    pmModelStream_Destroy(lists);
}
