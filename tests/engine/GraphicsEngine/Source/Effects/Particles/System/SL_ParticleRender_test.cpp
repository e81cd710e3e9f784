// The particle renderer's entries and render jobs: the limits of a frame and their messages,
// runs of 100 particles written the same on the main thread and by workers, and the draws on the
// null device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GFX_TestDevice.h"
#include "Job/JOB_Manager.h"
#include "PM_Draw.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Particles/System/SL_ParticleRender.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr uint32_t kslSpriteMask = 0xD;  // position, colour, size

// The renderer started with a buffer size for the test's life.
class slTestRenderer
{
public:
    explicit slTestRenderer(uint32_t bytes = slParticleRender::kDefaultVertexDataSize)
    {
        EXPECT_TRUE(slParticleRender::Startup("shaders\\effects\\", nullptr, bytes, false));
        slParticleRender::FrameStart();
    }
    ~slTestRenderer() { slParticleRender::Shutdown(); }
    slTestRenderer(const slTestRenderer&) = delete;
    slTestRenderer& operator=(const slTestRenderer&) = delete;
};

// A group of n particles at (i^2, 1, 2) of size (2, 3, 0) bound to a declaration of the type.
struct slTestDrawable
{
    slTestDrawable(int32_t type, uint32_t n)
    {
        decl = slParticleRender_DetermineBestRenderDecl(type, kslSpriteMask);
        EXPECT_TRUE(group.Init(kslSpriteMask, n));
        group.Allocate(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            auto* p = static_cast<float*>(group.GetElement(0, i));
            p[0] = float(i) * float(i);
            p[1] = 1.0f;
            p[2] = 2.0f;
            auto* s = static_cast<float*>(group.GetElement(3, i));
            s[0] = 2.0f;
            s[1] = 3.0f;
        }
        slParticleRenderDecl_SetSource(decl, &group);
    }
    ~slTestDrawable() { slParticleRenderDecl_Release(decl); }
    slTestDrawable(const slTestDrawable&) = delete;
    slTestDrawable& operator=(const slTestDrawable&) = delete;

    int32_t Entry(uint32_t first, uint32_t end)
    {
        return slParticleRender::CreateRenderEntry(decl, first, end, nullptr, nullptr, maMatrix4x4_Identity);
    }

    slParticleRenderDecl* decl = nullptr;
    slParticleGroup group;
};

float slTest_Float(const uint8_t* bytes, size_t offset)
{
    float f;
    std::memcpy(&f, bytes + offset, 4);
    return f;
}

// The vertex bytes of a 250-point trail entry, written with that many workers (0: none).
std::vector<uint8_t> slTest_TrailBytes(int32_t workers, uint32_t* jobs)
{
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    if (workers > 0)
    {
        jobManagerSettings settings;
        settings.workerThreadCount = workers;
        manager.reset(jobManager::CreateInstance(settings));
        manager->Start();
    }
    slTestRenderer renderer;
    slTestDrawable trail(slParticleDataType_Trail, 250);
    const uint32_t before = slParticleRender::GetRenderJobCount();
    const int32_t index = trail.Entry(0, 250);
    *jobs = slParticleRender::GetRenderJobCount() - before;
    slParticleRender::WaitForRenderJobs();
    const slParticleRender::RenderEntry* entry = slParticleRender::GetEntry(index);
    if (entry == nullptr)
        return {};
    return std::vector<uint8_t>(entry->vertexData, entry->vertexData + entry->bytes);
}
}  // namespace

// An emitter needing exactly the buffer is taken when it is the first; one byte more is refused
// as too large for the jobs; a full buffer discards what follows.
TEST(SlParticleRender, EntriesThatDoNotFitTheBufferAreRefused)
{
    twReportEveryRepeat every;
    {
        slTestRenderer renderer(10 * 128);  // ten sprites of 4 x 32 bytes
        slTestDrawable sprites(slParticleDataType_Sprite, 20);
        ASSERT_NE(sprites.decl, nullptr);
        EXPECT_EQ(sprites.Entry(0, 10), 0);
        EXPECT_EQ(slParticleRender::GetUsedBytes(), 1280u);
        twLogCapture log;
        EXPECT_EQ(sprites.Entry(10, 11), -1);
        EXPECT_NE(log.Text().find("Performance warning - discarding particle vertex data.  Try increasing "
                                  "s_defaultVertexDataSize or passing in a larger value for vertexDataSize to "
                                  "slParticleRender::Startup. Used 1280 out of 1280 bytes, need 128 ( 1 out of 512 "
                                  "entries )"),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(slParticleRender::GetEntryCount(), 1);

        // The next frame starts empty.
        slParticleRender::FrameStart();
        EXPECT_EQ(slParticleRender::GetEntryCount(), 0);
        EXPECT_EQ(sprites.Entry(5, 15), 0);
    }
    slTestRenderer renderer(10 * 128 - 1);
    slTestDrawable sprites(slParticleDataType_Sprite, 10);
    twLogCapture log;
    EXPECT_EQ(sprites.Entry(0, 10), -1);
    EXPECT_NE(log.Text().find("Performance error - single particle effect requires 1280 bytes which can't be handled "
                              "by jobs"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(slParticleRender::GetEntryCount(), 0);
    EXPECT_EQ(slParticleRender::GetUsedBytes(), 0u);
}

TEST(SlParticleRender, FiveHundredTwelveEntriesAFrame)
{
    twReportEveryRepeat every;
    slTestRenderer renderer;
    slTestDrawable sprites(slParticleDataType_Sprite, 1);
    for (int32_t i = 0; i < slParticleRender::kMaxRenderEntries; ++i)
        ASSERT_EQ(sprites.Entry(0, 1), i);
    // Each entry starts on 16 bytes.
    EXPECT_EQ(slParticleRender::GetUsedBytes(), 512u * 128u);
    twLogCapture log;
    EXPECT_EQ(sprites.Entry(0, 1), -1);
    EXPECT_NE(log.Text().find("Used 65536 out of 2097152 bytes, need 128 ( 512 out of 512 entries )"), std::string::npos)
        << log.Text();
    slParticleRender::FrameStart();
    EXPECT_EQ(sprites.Entry(0, 1), 0);
}

// 250 trail points: render jobs of 100, 100 and 50 points, t from 0 to 1 within each and the
// first point of each run extrapolated from the next; the bytes are the same with workers.
TEST(SlParticleRender, TrailRunsOfAHundredPoints)
{
    uint32_t jobs = 0;
    const std::vector<uint8_t> bytes = slTest_TrailBytes(0, &jobs);
    EXPECT_EQ(jobs, 3u);
    ASSERT_EQ(bytes.size(), 250u * 2 * 40);
    const auto vertex = [&](uint32_t point, uint32_t side, uint32_t offset) {
        return slTest_Float(bytes.data(), (size_t(point) * 2 + side) * 40 + offset);
    };
    for (const auto& run : {std::pair<uint32_t, uint32_t>{0, 99}, {100, 199}, {200, 249}})
    {
        const float first = float(run.first);
        EXPECT_EQ(vertex(run.first, 0, 32), 0.0f) << run.first;
        EXPECT_EQ(vertex(run.first, 1, 32), 0.0f);
        EXPECT_EQ(vertex(run.second, 0, 32), 1.0f) << run.second;
        EXPECT_FLOAT_EQ(vertex(run.first + 1, 0, 32), 1.0f / float(run.second - run.first));
        // Previous position (offset 12) of the run's first point: p - (next - p).
        const float p = first * first, next = (first + 1) * (first + 1);
        EXPECT_EQ(vertex(run.first, 0, 12), p - (next - p));
        EXPECT_EQ(vertex(run.first + 1, 1, 12), p);
        // Half widths of size 2 on the two sides.
        EXPECT_EQ(vertex(run.first, 0, 36), 1.0f);
        EXPECT_EQ(vertex(run.first, 1, 36), -1.0f);
    }
    for (int32_t workers : {1, 4})
    {
        uint32_t threadedJobs = 0;
        EXPECT_EQ(slTest_TrailBytes(workers, &threadedJobs), bytes) << workers << " workers";
        EXPECT_EQ(threadedJobs, 3u);
    }
}

// On the null device: a one-particle sprite (4 vertices) is drawn with the bytes its jobs wrote
// (the first draw waits for them), a one-point trail (2 vertices) is not.
TEST(SlParticleRender, DrawsEntriesWithEnoughVertices)
{
    gfxTestGLDevice device(64, 64, pmBackEnd_Null);
    std::unique_ptr<jobManager, void (*)(jobManager*)> manager(nullptr, [](jobManager*) { jobManager::DestroyInstance(); });
    jobManagerSettings settings;
    settings.workerThreadCount = 2;
    manager.reset(jobManager::CreateInstance(settings));
    manager->Start();
    twLogCapture log;
    slTestRenderer renderer;
    // The test's file system has no particle shaders: each is reported, start-up goes on.
    EXPECT_NE(log.Text().find("slParticleRender startup failed. Couldn't load SL_ParticleGeneric"), std::string::npos);
    EXPECT_NE(log.Text().find("slParticleRender startup failed. Couldn't load SL_ParticleSpriteLit"), std::string::npos);

    slTestDrawable sprite(slParticleDataType_Sprite, 200);
    slTestDrawable trail(slParticleDataType_Trail, 1);
    const int32_t big = sprite.Entry(0, 200);
    const int32_t one = sprite.Entry(7, 8);
    const int32_t lone = trail.Entry(0, 1);
    ASSERT_GE(big, 0);
    ASSERT_GE(one, 0);
    ASSERT_GE(lone, 0);

    pmDrawStats_Reset();
    slParticleRender::DrawRenderEntry(one, nullptr);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().vertices, 6u);  // a quad as two triangles
    const slParticleRender::RenderEntry* entry = slParticleRender::GetEntry(one);
    ASSERT_NE(pmDraw_GetLastVertices(), nullptr);
    EXPECT_EQ(std::memcmp(pmDraw_GetLastVertices(), entry->vertexData, entry->bytes), 0);
    EXPECT_EQ(slTest_Float(entry->vertexData, 0), 49.0f);  // particle 7 at x = 7^2

    slParticleRender::DrawRenderEntry(lone, nullptr);
    slParticleRender::DrawRenderEntry(99, nullptr);  // past the entries: nothing
    slParticleRender::DrawRenderEntry(-1, nullptr);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);

    slParticleRender::DrawRenderEntry(big, nullptr);
    EXPECT_EQ(pmDrawStats_Get().vertices, 6u + 200u * 6u);
    slParticleRender::FrameStart();
    EXPECT_EQ(slParticleRender::GetEntryCount(), 0);
}

TEST(SlParticleRender, DefaultShadersAndWorldAlignedShaders)
{
    const struct
    {
        int32_t type;
        uint32_t flags;
        const char* name;
    } cases[] = {
        {slParticleDataType_Sprite, 0x4D, "SL_ParticleSpriteGeneric"},
        {slParticleDataType_Sprite, 0x4D | 16, "SL_ParticleRotatedSpriteGeneric"},
        {slParticleDataType_Sprite, 0x4D | 16 | 2048, "SL_ParticleRotatedSpriteGeneric"},
        {slParticleDataType_Sprite, 0x4D | 2048, "SL_ParticleSpriteLit"},
        {slParticleDataType_Beam, 0x4F, "SL_ParticleBeamGeneric"},
        {slParticleDataType_Trail, 0x4D, "SL_ParticleTrailGeneric"},
        {slParticleDataType_Model, 0x4D, nullptr},
    };
    for (const auto& c : cases)
    {
        const char* name = slParticleRender::GetDefaultShaderName(c.type, c.flags);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
    EXPECT_TRUE(slParticleRender::IsWorldAlignedShader("SL_ParticleSpriteCustom_WorldA"));
    EXPECT_TRUE(slParticleRender::IsWorldAlignedShader("SL_ParticleSpriteCustom_WorldAR"));
    EXPECT_FALSE(slParticleRender::IsWorldAlignedShader("SL_ParticleSpriteGeneric"));
    EXPECT_FALSE(slParticleRender::IsWorldAlignedShader(nullptr));
    const slParticleRender::CloudSmokeCallback callback = [] {};
    EXPECT_EQ(slParticleRender::SetCloudSmokeCallback(callback), callback);
    EXPECT_EQ(slParticleRender::SetCloudSmokeCallback(nullptr), nullptr);
}

// The start-up seeds the renderer's generator (every thread's default particle generator) with
// 348258, even after draws from an earlier run; a nested start-up leaves it alone.
TEST(SlParticleRender, StartupSeedsTheParticleGenerator)
{
    utlRandom fresh;
    utlRandom_Seed(&fresh, 348258);
    const uint32_t first = utlRandom_UInt32(&fresh);
    const uint32_t second = utlRandom_UInt32(&fresh);
    for (int run = 0; run < 2; ++run)
    {
        slTestRenderer renderer;
        ASSERT_EQ(slParticleRandom_SetCurrent(nullptr), slParticleRandom_GetCurrent());
        EXPECT_EQ(utlRandom_UInt32(slParticleRandom_GetCurrent()), first) << run;
        EXPECT_FALSE(slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr));
        EXPECT_EQ(utlRandom_UInt32(slParticleRandom_GetCurrent()), second) << run;
        slParticleRender::Shutdown();
    }
}
