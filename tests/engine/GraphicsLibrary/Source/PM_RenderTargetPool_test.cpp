// The render-target pool: entries from the creation callback, matching by the textures'
// own size, format and level count, release checks, statistics and the rerun after a reset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GFX_RenderTargetSet.h"
#include "PM_RenderTargetPool.h"
#include "PM_TestSupport.h"

namespace
{
// PoolCallback reads this list when it runs, so a test that changes it before a device reset gets
// a different pool from that reset on.
std::vector<pmRenderTargetPoolEntry> s_poolEntries;
int s_poolCalls = 0;
uint32_t s_poolWidth = 0;

// The callback takes no user pointer, so what it saw and what it hands over pass through the
// statics above. SetEntries is accepted only while this call is running.
void PoolCallback(uint32_t width, uint32_t)
{
    ++s_poolCalls;
    s_poolWidth = width;
    pmRenderTargetPool_SetEntries(s_poolEntries.data(), int32_t(s_poolEntries.size()));
}

// Builds a request whose four colour slots share one format, with count saying how many of them
// are wanted. The same level count goes into every slot, and the default of 0 accepts a texture
// with any number of levels.
pmRenderTargetRequest Request(uint32_t width, uint32_t height, uint32_t count, pmTextureFormat colour,
                              pmTextureFormat depth, uint32_t mode = 0, uint32_t levels = 0)
{
    pmRenderTargetRequest r = {};
    r.params = {width, height, count, {colour, colour, colour, colour}, depth, mode, 0};
    for (uint32_t& l : r.levels)
        l = levels;
    return r;
}

class PmRenderTargetPool : public ::testing::Test
{
protected:
    // The order matters: building the control creates the pool and so runs the callback, which
    // needs the list and the registration to be in place by then. The call counter is static and
    // outlives a test, so it starts again from zero here.
    void SetUp() override
    {
        s_poolCalls = 0;
        // The tests refer to these by index. 0 and 1 are twins, 3 has the format requested as
        // depth, 4 has mode 4, and 5 has a level count of 0, which gives it a full mip chain.
        s_poolEntries = {{640, 360, 1, 11, 0}, {640, 360, 1, 11, 0}, {320, 180, 1, 11, 0},
                         {640, 360, 1, 21, 0}, {640, 360, 1, 17, 4}, {256, 256, 0, 1, 0}};
        pmRenderTargetPool_SetCreationCallback(PoolCallback);
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 1280, 720);
    }
    // The control goes first, while the callback is still registered. Clearing the callback
    // afterwards keeps the pool list of this fixture out of tests that run later in the same
    // process.
    void TearDown() override
    {
        m_control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }
    std::unique_ptr<pmTestControl> m_control;
};
}  // namespace

TEST_F(PmRenderTargetPool, TheCallbackDescribesThePoolOnce)
{
    ASSERT_TRUE(pmRenderTargetPool_Exists());
    EXPECT_EQ(s_poolCalls, 1);
    EXPECT_EQ(s_poolWidth, 1280u);
    ASSERT_EQ(pmRenderTargetPool_GetEntryCount(), 6);
    // Entry 4 was described as 640 x 360, but mode 4 doubles both sides of the texture, giving
    // 1280 x 720.
    EXPECT_EQ(pmTexture_GetWidth(pmRenderTargetPool_GetEntryTexture(4)), 1280u);
    EXPECT_EQ(pmTexture_GetHeight(pmRenderTargetPool_GetEntryTexture(4)), 720u);
    // Only the end of the name is compared: render_target has 13 characters, so the pointer is
    // moved to 13 before the terminator and whatever comes before it is ignored.
    EXPECT_STREQ(pmTexture_GetName(pmRenderTargetPool_GetEntryTexture(0)) + std::strlen(pmTexture_GetName(
                                                                               pmRenderTargetPool_GetEntryTexture(0))) -
                     13,
                 "render_target");
    // Outside the callback entries are refused and the pool is unchanged.
    twLogCapture log;
    const pmRenderTargetPoolEntry one = {8, 8, 1, 11, 0};
    pmRenderTargetPool_SetEntries(&one, 1);
    EXPECT_NE(log.Text().find("pmRenderTargetPool_SetEntries called outside the render target pool creation callback."),
              std::string::npos);
    EXPECT_EQ(pmRenderTargetPool_GetEntryCount(), 6);
}

TEST_F(PmRenderTargetPool, AcquisitionsTakeFreeMatchingEntriesInOrder)
{
    const pmRenderTargetRequest request = Request(640, 360, 1, 11, 21);
    pmRenderTargetSet first, second, third;
    // The return value counts the parts that could not be supplied: 0 here, 1 for the second set,
    // which gets no depth, and 2 for the third, which gets neither colour nor depth.
    EXPECT_EQ(pmRenderTargetPool_Acquire(&first, &request), 0);
    EXPECT_EQ(first.textures[0], pmRenderTargetPool_GetEntryTexture(0));
    // Slot 4 is the depth texture, after the four colour slots.
    EXPECT_EQ(first.textures[4], pmRenderTargetPool_GetEntryTexture(3));
    // One reference belongs to the pool and one to the set. Once the set is released the count is
    // back at 1, which marks the entry as free again.
    EXPECT_EQ(pmTexture_GetReferenceCount(first.textures[0]), 2);
    // The second colour entry is still free; the only depth entry is not.
    EXPECT_EQ(pmRenderTargetPool_Acquire(&second, &request), 1);
    EXPECT_EQ(second.textures[0], pmRenderTargetPool_GetEntryTexture(1));
    EXPECT_EQ(second.textures[4], nullptr);
    // Nothing is left for a third.
    EXPECT_EQ(pmRenderTargetPool_Acquire(&third, &request), 2);
    EXPECT_EQ(third.textures[0], nullptr);
    gfxRenderTargetSet_Release(&first);
    gfxRenderTargetSet_Release(&second);
    EXPECT_EQ(pmTexture_GetReferenceCount(pmRenderTargetPool_GetEntryTexture(0)), 1);
    // The same request that missed twice now succeeds in full, because both sets have given their
    // textures back.
    EXPECT_EQ(pmRenderTargetPool_Acquire(&third, &request), 0);
    gfxRenderTargetSet_Release(&third);
}

TEST_F(PmRenderTargetPool, EntriesMatchByTheirTexturesOwnSize)
{
    pmRenderTargetSet set;
    // The mode-4 entry of 640 x 360 holds 1280 x 720: both requests find it.
    const pmRenderTargetRequest supersampled = Request(640, 360, 1, 17, pmTextureFormat_None, 4);
    EXPECT_EQ(pmRenderTargetPool_Acquire(&set, &supersampled), 0);
    EXPECT_EQ(set.textures[0], pmRenderTargetPool_GetEntryTexture(4));
    gfxRenderTargetSet_Release(&set);
    const pmRenderTargetRequest plain = Request(1280, 720, 1, 17, pmTextureFormat_None, 0);
    EXPECT_EQ(pmRenderTargetPool_Acquire(&set, &plain), 0);
    EXPECT_EQ(set.textures[0], pmRenderTargetPool_GetEntryTexture(4));
    gfxRenderTargetSet_Release(&set);
    // Level counts: 0 takes any; a count must match exactly otherwise.
    const struct
    {
        uint32_t levels;
        int32_t misses;
    } levels[] = {{0, 0}, {9, 0}, {1, 1}, {2, 1}};
    // A full chain from 256 x 256 down to 1 x 1 has 9 levels, so 0 and 9 find entry 5, while 1 and
    // 2 miss even though the texture contains those levels.
    for (const auto& l : levels)
    {
        const pmRenderTargetRequest chain = Request(256, 256, 1, 1, pmTextureFormat_None, 0, l.levels);
        EXPECT_EQ(pmRenderTargetPool_Acquire(&set, &chain), l.misses) << l.levels;
        // This also runs after a miss, when the set holds no texture.
        gfxRenderTargetSet_Release(&set);
    }
}

TEST_F(PmRenderTargetPool, ReleaseChecksWhereTheTextureCameFrom)
{
    pmRenderTargetSet set;
    const pmRenderTargetRequest request = Request(320, 180, 1, 11, pmTextureFormat_None);
    ASSERT_EQ(pmRenderTargetPool_Acquire(&set, &request), 0);
    twLogCapture log;
    pmRenderTargetPool_Release(set.textures[0]);
    // The set still holds the pointer after the first release, so the same texture can be passed
    // twice. The second call must not drop the pool's own reference, which is why the count below
    // stays at 1.
    pmRenderTargetPool_Release(set.textures[0]);
    EXPECT_NE(log.Text().find("pmRenderTargetPoolInternal_Release called with a texture that came from the pool, but is "
                              "not in use. Aborting function."),
              std::string::npos);
    EXPECT_EQ(pmTexture_GetReferenceCount(set.textures[0]), 1);
    // This texture has the size and format of entry 2, so the refusal shows that a release goes by
    // the texture's identity and not by its description.
    pmTexture* stranger = pmTexture_Create2D("stranger", 320, 180, 11, 1);
    pmRenderTargetPool_Release(stranger);
    EXPECT_NE(log.Text().find("doesn't appear to have come from the render target pool"), std::string::npos);
    pmRenderTargetPool_Release(nullptr);
    EXPECT_NE(log.Text().find("pmRenderTargetPoolInternal_Release called with a NULL texture."), std::string::npos);
    // A null set or a null request counts as a miss, so a caller that tests for 0 takes it as a
    // failure.
    EXPECT_EQ(pmRenderTargetPool_Acquire(nullptr, &request), 1);
    EXPECT_EQ(pmRenderTargetPool_Acquire(&set, nullptr), 1);
    pmTexture_Destroy(stranger);
}

TEST_F(PmRenderTargetPool, StatisticsPrintOnTheFrameAfterTheRequest)
{
    pmRenderTargetSet set;
    const pmRenderTargetRequest request = Request(320, 180, 1, 11, pmTextureFormat_None);
    twLogCapture log;
    pmRenderTargetPool_PrintStats();
    EXPECT_EQ(log.Text().find("Render Target Stats"), std::string::npos);
    pmRenderTargetPool_RequestStats();
    pmRenderTargetPool_PrintStats();  // arms and resets the counts
    // Three rounds on the only 320 x 180 entry give the count of 3 expected for entry 2 below. The
    // set is released each time, so the same entry is found again.
    for (int i = 0; i < 3; ++i)
    {
        pmRenderTargetPool_Acquire(&set, &request);
        gfxRenderTargetSet_Release(&set);
    }
    const pmRenderTargetRequest big = Request(640, 360, 1, 11, pmTextureFormat_None);
    // This set is held across the print so that entry 0 is reported as in use.
    pmRenderTargetPool_Acquire(&set, &big);
    pmRenderTargetPool_PrintStats();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Render Target Stats:"), std::string::npos);
    EXPECT_NE(text.find("0, 640 x 360 mips: 1, in use"), std::string::npos) << text;
    EXPECT_NE(text.find("2, 320 x 180 mips: 1 count: 3"), std::string::npos) << text;
    gfxRenderTargetSet_Release(&set);
}

TEST_F(PmRenderTargetPool, AResetRunsTheCallbackAgain)
{
    // The reset picks up this shorter list. Two calls are expected because the first came from
    // SetUp.
    s_poolEntries = {{64, 64, 1, 11, 0}};
    ASSERT_GE(pmRenderControl_ResetDevice(m_control->Get()), 0);
    EXPECT_EQ(s_poolCalls, 2);
    ASSERT_EQ(pmRenderTargetPool_GetEntryCount(), 1);
    EXPECT_EQ(pmTexture_GetWidth(pmRenderTargetPool_GetEntryTexture(0)), 64u);
    // A second list inside one callback replaces the first, with a warning.
    twLogCapture log;
    pmRenderTargetPool_SetCreationCallback([](uint32_t, uint32_t) {
        const pmRenderTargetPoolEntry a[2] = {{8, 8, 1, 11, 0}, {8, 8, 1, 11, 0}};
        pmRenderTargetPool_SetEntries(a, 2);
        pmRenderTargetPool_SetEntries(a, 1);
    });
    // Destroying and creating the pool by hand runs the new callback without another device reset.
    // The final count is 1, the length of the second list, and not 3, the sum of both.
    pmRenderTargetPool_Destroy();
    EXPECT_FALSE(pmRenderTargetPool_Exists());
    pmRenderTargetPool_Create();
    EXPECT_EQ(pmRenderTargetPool_GetEntryCount(), 1);
    EXPECT_NE(log.Text().find("pmRenderTargetPool_SetEntries appears to have been called more than once."),
              std::string::npos);
}
