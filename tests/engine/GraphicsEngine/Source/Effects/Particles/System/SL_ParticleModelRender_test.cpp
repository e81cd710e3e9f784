// Model particles on the null device: a model of three variant nodes run once per particle with
// the particle's matrix, the draw let through only on the particle's variant node, the nodes'
// matrices without their translations, particles outside the view skipped in method 0, and the
// command handlers given back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Maths/MA_Projection.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "Particles/System/SL_ParticleData.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRender.h"
#include "TW_TestSupport.h"

namespace
{
struct slModelTestDraw
{
    uint16_t node;
    maMatrix4x4 top;
};
std::vector<slModelTestDraw> s_modelDraws;
void slModelTest_Record(uint32_t, uint32_t, const uint32_t*)
{
    s_modelDraws.push_back({pmModelStream_GetCurrentNodex(), pmMatrixStack_GetTop()});
}

// Three nodes, each scaled by 2 and moved by (5, 6, 7) in its transform; every node pushes its
// matrix post-multiplied, draws and pops. Its first box spans (-1, -1, -1) to (1, 1, 1).
class SlParticleModelRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        pmMatrixStack_Startup(16);
        model = pmModel_Create();
        float matrices[3][16] = {};
        for (auto& m : matrices)
        {
            m[0] = m[5] = m[10] = 2.0f;
            m[15] = 1.0f;
            m[12] = 5.0f;
            m[13] = 6.0f;
            m[14] = 7.0f;
        }
        Add(pmModelStream_CreateFixedStride(pmModelStreamType_Transforms, matrices, 3, 64));
        const void* names[3] = {"a", "b", "c"};
        const uint32_t sizes[3] = {2, 2, 2};
        Add(pmModelStream_CreateOffsetTable(pmModelStreamType_NodeNames, names, sizes, 3));
        const float box[6] = {-1, -1, -1, 1, 1, 1};
        Add(pmModelStream_CreateFixedStride(pmModelStreamType_Boxes, box, 1, 24));
        std::vector<uint32_t> words = {0};
        for (uint32_t n = 0; n < 3; ++n)
            for (uint32_t word : {pmModelCommand_Make(pmModelCommand_SetNodeId, 0, n),
                                  pmModelCommand_Make(pmModelCommand_PushPostMultipliedId, 0, 0),
                                  pmModelCommand_Make(pmModelCommand_DrawId, 0, 0),
                                  pmModelCommand_Make(pmModelCommand_PopMatrixId, 0, 0)})
                words.push_back(word);
        words.push_back(pmModelCommand_Make(pmModelCommand_End, 0, 0));
        Add(pmModelStream_Create(pmModelStreamType_Command, words.data(), uint32_t(4 * words.size())));
        // Position, size and random value.
        ASSERT_TRUE(group.Init(1 | 8 | 256, 8));
        s_modelDraws.clear();
        savedDraw = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, slModelTest_Record);
    }
    void TearDown() override
    {
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, savedDraw);
        group.Release();
        pmModel_BindStreams(nullptr);
        pmModel_Destroy(model);
        for (pmModelStream* stream : streams)
            pmModelStream_Destroy(stream);
        pmMatrixStack_Shutdown();
        control.reset();
    }
    void Add(pmModelStream* stream)
    {
        streams.push_back(stream);
        pmModel_AddStream(model, stream);
    }
    void Particle(float x, float y, float z, float size, uint32_t random)
    {
        const uint32_t i = group.Allocate(1);
        float* p = static_cast<float*>(group.GetElement(0, i));
        p[0] = x;
        p[1] = y;
        p[2] = z;
        float* s = static_cast<float*>(group.GetElement(3, i));
        s[0] = s[1] = s[2] = size;
        *static_cast<uint32_t*>(group.GetElement(8, i)) = random;
    }

    std::unique_ptr<pmTestControl> control;
    pmModel* model = nullptr;
    std::vector<pmModelStream*> streams;
    slParticleGroup group;
    pmModelCommandHandler savedDraw = nullptr;
};
}  // namespace

TEST_F(SlParticleModelRender, MethodOneDrawsEveryParticleOnItsVariantByIndex)
{
    for (uint32_t i = 0; i < 4; ++i)
        Particle(float(i), 10.0f, 0.0f, float(i + 1), 0);
    slParticleRender::DrawModelParticlesOf(model, 1, group, 0, 4);
    ASSERT_EQ(s_modelDraws.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_modelDraws[i].node, i % 3) << i;
        // The node's scale applies first, then the particle's size and position; the node's own
        // translation is left out.
        const maMatrix4x4& top = s_modelDraws[i].top;
        EXPECT_FLOAT_EQ(top.m[0][0], 2.0f * float(i + 1)) << i;
        EXPECT_FLOAT_EQ(top.m[2][2], 2.0f * float(i + 1)) << i;
        EXPECT_FLOAT_EQ(top.m[3][0], float(i)) << i;
        EXPECT_FLOAT_EQ(top.m[3][1], 10.0f) << i;
        EXPECT_FLOAT_EQ(top.m[3][2], 0.0f) << i;
    }
    // The handlers are the caller's again; the stack is back at its base.
    EXPECT_EQ(pmModelCommandStream_GetHandler(pmModelCommand_DrawId), &slModelTest_Record);
    EXPECT_EQ(pmModelCommandStream_GetHandler(pmModelCommand_PopMatrixId), &pmModelCommand_PopMatrix);
    EXPECT_EQ(pmModelCommandStream_GetHandler(pmModelCommand_PushPostMultipliedId),
              &pmModelCommand_PushPostMultipliedNodeMatrix);
    EXPECT_FLOAT_EQ(pmMatrixStack_GetTop().m[3][0], 0.0f);

    // Any method but 0 and 1 draws nothing; nor does an empty range.
    s_modelDraws.clear();
    slParticleRender::DrawModelParticlesOf(model, 2, group, 0, 4);
    slParticleRender::DrawModelParticlesOf(model, 1, group, 2, 2);
    EXPECT_TRUE(s_modelDraws.empty());
}

TEST_F(SlParticleModelRender, MethodZeroPicksVariantsByRandomValueAndSkipsWhatTheViewCannotSee)
{
    Particle(0.0f, 0.0f, 10.0f, 1.0f, 4);    // in view, variant 1
    Particle(500.0f, 0.0f, 10.0f, 1.0f, 0);  // far to the side
    Particle(0.0f, 1.0f, 20.0f, 1.0f, 8);    // in view, variant 2
    pmViewport* view = pmViewport_Create();
    // Looking down +z from the origin, tangents 1, near 1.
    pmViewport_SetProjection(view, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
    pmViewport_BeginRender(view, pmClear_All, 1.0f, 0);
    slParticleRender::DrawModelParticlesOf(model, 0, group, 0, 3);
    pmViewport_EndRender(view);
    pmViewport_Destroy(view);
    ASSERT_EQ(s_modelDraws.size(), 2u);
    EXPECT_EQ(s_modelDraws[0].node, 1);
    EXPECT_FLOAT_EQ(s_modelDraws[0].top.m[3][2], 10.0f);
    EXPECT_EQ(s_modelDraws[1].node, 2);
    EXPECT_FLOAT_EQ(s_modelDraws[1].top.m[3][2], 20.0f);
}

TEST_F(SlParticleModelRender, WithoutAModelRecordTheErrorIsLogged)
{
    Particle(0.0f, 0.0f, 10.0f, 1.0f, 0);
    {
        twLogCapture log;
        slParticleRender::DrawModelParticles(nullptr, group, 0, 1);
        EXPECT_NE(log.Text().find("Attempting to render a Model particle effect with NULL model pointer."),
                  std::string::npos);
    }
    slParticleDataModel empty;
    twLogCapture log;
    slParticleRender::DrawModelParticles(&empty, group, 0, 0);  // no particles: not even the error
    EXPECT_EQ(log.Text().find("NULL model pointer"), std::string::npos);
    EXPECT_TRUE(s_modelDraws.empty());
}
