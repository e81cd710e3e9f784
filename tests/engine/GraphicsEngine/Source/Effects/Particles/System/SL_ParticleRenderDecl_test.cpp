#include <gtest/gtest.h>

#include <vector>

#include "Particles/System/SL_ParticleModuleJobController.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "SL_EmitterTestSupport.h"

TEST(SlParticleRenderDecl, BestDeclarationByDataTypeAndChannels)
{
    const struct
    {
        int32_t type;
        uint32_t flags;
        int32_t components;  // -1: none
        uint32_t vertices, stride;
    } cases[] = {
        // position 12, packed colour 4, texture coordinates 8, scaled offset 8
        {slParticleDataType_Sprite, 0x4D, 4, 4, 32},
        {slParticleDataType_Sprite, 0x4D | 16 | 2048, 6, 4, 48},
        {slParticleDataType_Sprite, 0x4D | 4096, 4, 4, 32},
        {slParticleDataType_Beam, 0x4F, 5, 4, 44},
        {slParticleDataType_Beam, 0x4D, -1, 0, 0},  // no velocity
        {slParticleDataType_Trail, 0x4D, 5, 2, 40},
        {slParticleDataType_Model, 0x4D, -1, 0, 0},
        {slParticleDataType_Sprite, 0x4C, -1, 0, 0},  // no position
    };
    for (const auto& c : cases)
    {
        twLogCapture log;
        slParticleRenderDecl* decl = slParticleRender_DetermineBestRenderDecl(c.type, c.flags);
        if (c.components < 0)
        {
            EXPECT_EQ(decl, nullptr) << c.type << " " << c.flags;
            continue;
        }
        ASSERT_NE(decl, nullptr) << c.type << " " << c.flags;
        EXPECT_EQ(decl->componentCount, c.components);
        EXPECT_EQ(decl->verticesPerParticle, c.vertices);
        EXPECT_EQ(decl->stride, c.stride) << c.type << " " << c.flags;
        EXPECT_EQ(decl->GetByteSize(1000000000ull), uint64_t(c.stride) * c.vertices * 1000000000ull);
        slParticleRenderDecl_Release(decl);
    }
    twLogCapture log;
    const slParticleRenderDeclComponentDesc bad = {0, 32, 0, 0, 0};
    EXPECT_EQ(slParticleRenderDecl_Create(1, &bad), nullptr);
    EXPECT_NE(log.Text().find("cannot be used as a VertexAttribute"), std::string::npos);
}

TEST(SlParticleRenderDecl, EmittersGetDeclarationsAndVertexPoolsWithinTheRenderersBuffer)
{
    slTestEmitterFactories factories;
    // No modules: no declaration.
    auto bare = slTest_MakeEmitter(slParticleDataType_Sprite, 10, {});
    EXPECT_EQ(bare->GetRenderDecl(), nullptr);
    EXPECT_EQ(bare->GetParticleChannels(), 0x4Du);

    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 1000, {0, 1});
    ASSERT_NE(emitter->GetRenderDecl(), nullptr);
    EXPECT_EQ(emitter->GetParticleChannels(), 0xCDu);
    emitter->ReserveInstances(2);
    EXPECT_EQ(emitter->GetVertexPool(1).bytes, 1000u * 4 * 32);
    {
        auto a = slTest_Instance(*emitter);
        auto b = slTest_Instance(*emitter);
        auto c = slTest_Instance(*emitter);
        EXPECT_NE(a->GetVertexPool(), nullptr);
        EXPECT_NE(b->GetVertexPool(), nullptr);
        EXPECT_EQ(c->GetVertexPool(), nullptr);  // one pool per declared instance
    }
    // A pool larger than the renderer's 2 MB vertex buffer is refused: the emitter draws nothing.
    emitter->maxParticles = 20000;
    twLogCapture log;
    emitter->RecreateVertexBufferPools();
    EXPECT_EQ(emitter->GetVertexPool(0).bytes, 0u);
    EXPECT_NE(log.Text().find("not drawn"), std::string::npos);
}

TEST(SlParticleEmitterPrototype, RunsModuleListsByPass)
{
    slTestEmitterFactories factories;
    // Update modules: ColorOverTime, Lifetime, SizeOverTime in list order.
    auto emitter = slTest_MakeEmitter(slParticleDataType_Sprite, 4, {6, 1, 3});
    ASSERT_EQ(emitter->GetUpdateModules().size(), 3u);
    slParticleGroup group;
    group.Init(emitter->GetParticleChannels(), 4);
    group.Allocate(1);
    *static_cast<float*>(group.GetElement(7, 0)) = 1.0f;  // inverse lifetime
    // Pass 0 runs Lifetime (first job list) before the other two: the size sees the aged particle.
    emitter->RunUpdateModules(nullptr, &group, 0.5f, 0, 1, 0);
    EXPECT_FLOAT_EQ(static_cast<const float*>(group.GetElement(3, 0))[0], 0.5f);

    // While the jobs run, pass 2 leaves every module with a job to them, and 1 and 3 are fatal.
    slParticleModuleJobController::Startup(756, 756);
    emitter->RunUpdateModules(nullptr, &group, 0.5f, 0, 1, 2);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(group.GetElement(6, 0)), 0.5f);
    {
        slTestFatalScope fatal;
        twLogCapture log;
        emitter->RunUpdateModules(nullptr, &group, 0.5f, 0, 1, 3);
        EXPECT_NE(log.Text().find("oh noes"), std::string::npos);
    }
    slParticleModuleJobController::Shutdown();
    emitter->RunUpdateModules(nullptr, &group, 0.5f, 0, 1, 1);  // nothing without the jobs
    EXPECT_FLOAT_EQ(*static_cast<const float*>(group.GetElement(6, 0)), 0.5f);
}
