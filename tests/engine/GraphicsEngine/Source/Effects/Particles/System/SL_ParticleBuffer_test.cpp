// Particle buffers: the camera fitted around a lit emitter's accumulated box, the order in which
// lit emitters get the scheme's buffers, and the default scheme's targets from the pool.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Maths/MA_Projection.h"
#include "PM_RenderTargetPool.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "SL_Effects.h"
#include "TW_TestSupport.h"

namespace
{
class slTestBufferPrototype : public slParticleBufferPrototype
{
public:
    explicit slTestBufferPrototype(std::initializer_list<float> b) { std::copy(b.begin(), b.end(), box); }
    void RenderIntoBuffer() override
    {
        ++renders;
        maMatrix4x4 matrix;
        if (BeginBufferRender(&matrix))
        {
            drawMatrix = matrix;
            EndBufferRender();
        }
    }
    void GetCurrentBoundingBox(float* out) const override { std::memcpy(out, box, sizeof(box)); }
    bool HasCurrentInstance() const override { return current; }

    float box[6] = {};
    bool current = true;
    int renders = 0;
    maMatrix4x4 drawMatrix = maMatrix4x4_Identity;
};

class slTestBufferInstance : public slParticleBufferInstance
{
public:
    slTestBufferInstance(slTestBufferPrototype* p, float x, float y, float z) : prototype(p)
    {
        world.m[3][0] = x;
        world.m[3][1] = y;
        world.m[3][2] = z;
    }
    slParticleBufferPrototype* GetBufferPrototype() const override { return prototype; }
    const maMatrix4x4& GetBufferWorldTransform() const override { return world; }
    const maMatrix4x4& GetBufferLocalTransform() const override { return world; }
    maVector4D GetAmbientColour() const override { return maVector4D(0.5f, 0.5f, 0.5f, 1.0f); }
    maVector4D GetDiffuseColour() const override { return maVector4D(0.5f, 0.5f, 0.5f, 1.0f); }
    pmTexture* GetDiffuseToneTexture() const override { return nullptr; }

    slTestBufferPrototype* prototype;
    maMatrix4x4 world = maMatrix4x4_Identity;
};

std::vector<pmRenderTargetPoolEntry> s_bufferPool;
void slTest_BufferPool(uint32_t, uint32_t)
{
    pmRenderTargetPool_SetEntries(s_bufferPool.data(), int32_t(s_bufferPool.size()));
}

// A null device of 64 x 64 with a pool of two buffer-sized targets, the main viewport looking
// down +z from the origin with tangents 1 (near 1), and the manager on it.
class SlParticleBuffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_bufferPool = {{64, 64, 1, 11, 0}, {64, 64, 1, 11, 0}};
        pmRenderTargetPool_SetCreationCallback(slTest_BufferPool);
        control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        main = pmViewport_Create();
        pmViewport_SetProjection(main, maProjection{0, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f});
        manager = slParticleBufferManager::CreateInstance();
        manager->Init(16, main);
    }
    void TearDown() override
    {
        slParticleBufferManager::DestroyInstance();
        pmViewport_Destroy(main);
        control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }

    std::unique_ptr<pmTestControl> control;
    pmViewport* main = nullptr;
    slParticleBufferManager* manager = nullptr;
};

void slTest_ExpectVector(const maVector3D& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
}  // namespace

TEST_F(SlParticleBuffer, FittedCameraBacksOffUntilTheWidestCornerTouchesTheFrustum)
{
    const struct
    {
        const char* name;
        float box[6];
        float cameraDepth;  // view z of the fitted camera
    } cases[] = {
        // Every corner inside as seen from the near distance in front of the box.
        {"narrow", {-0.5f, -0.5f, 10.0f, 0.5f, 0.5f, 12.0f}, 9.0f},
        // 10 either side at depth 10: back to depth 0, where the corner lies on the edge.
        {"wide", {-10.0f, -1.0f, 10.0f, 10.0f, 1.0f, 12.0f}, 0.0f},
        {"tall", {-1.0f, -4.0f, 10.0f, 1.0f, 4.0f, 12.0f}, 6.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slTestBufferPrototype face({c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]});
        slParticleBufferManager::FitPrototype(&face, maMatrix4x4_Identity, maMatrix4x4_Identity, maMatrix4x4_Identity,
                                              1.0f, 1.0f, 1.0f);
        const float w = 11.0f - c.cameraDepth;
        EXPECT_FLOAT_EQ(face.depthOffset, -w);
        slTest_ExpectVector(face.cameraPoint, 0.0f, 0.0f, -c.cameraDepth);
        // The quad spans the fitted view at the box centre's depth: +x+y, -x+y, +x-y, -x-y.
        slTest_ExpectVector(face.corners[0], w, w, 11.0f);
        slTest_ExpectVector(face.corners[1], -w, w, 11.0f);
        slTest_ExpectVector(face.corners[2], w, -w, 11.0f);
        slTest_ExpectVector(face.corners[3], -w, -w, 11.0f);
    }
}

TEST_F(SlParticleBuffer, CameraPointAndQuadFollowTheViewAndTheInstance)
{
    // The view turned half a turn about y and moved: the face is fitted in view space and
    // carried back to the world.
    maMatrix4x4 camera = maMatrix4x4_Identity;
    camera.m[0][0] = -1.0f;
    camera.m[2][2] = -1.0f;
    camera.m[3][0] = 5.0f;
    camera.m[3][2] = 30.0f;  // looking down -z from z 30
    pmViewport_SetCameraMatrix(main, camera);
    slTestBufferPrototype face({-0.5f, -0.5f, -1.0f, 0.5f, 0.5f, 1.0f});
    slTestBufferInstance instance(&face, 5.0f, 0.0f, 10.0f);  // 20 in front of the camera
    manager->Register(&instance);
    manager->Update(main);
    // In view space the instance box spans z 19..21, so the fitted camera stands at 18, 2 before
    // the instance's origin: that offset, carried by the main camera, is the camera point.
    slTest_ExpectVector(face.cameraPoint, 5.0f, 0.0f, 28.0f);
    EXPECT_FLOAT_EQ(face.depthOffset, -2.0f);
    slTest_ExpectVector(face.corners[0], -2.0f, 2.0f, 0.0f);
    EXPECT_EQ(face.assignedBuffer, manager->GetScheme()->GetBuffer(0));
    EXPECT_EQ(face.renders, 1);
    // The buffer draws the instance moved by the camera point.
    EXPECT_EQ(face.drawMatrix.m[3][2], 28.0f);
    manager->ReleaseRenderTargets();
    manager->Unregister(&instance);
}

TEST_F(SlParticleBuffer, NearestPrototypesGetTheBuffersInOrder)
{
    const float box[6] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    auto face = [&box] { return slTestBufferPrototype({box[0], box[1], box[2], box[3], box[4], box[5]}); };
    slTestBufferPrototype far = face(), near = face(), left = face(), right = face(), idle = face();
    idle.current = false;
    slTestBufferInstance a(&far, 0.0f, 0.0f, 40.0f), b(&left, -3.0f, 0.0f, 30.0f), c(&right, 3.0f, 0.0f, 30.0f),
        d(&near, 0.0f, 0.0f, 20.0f), e(&idle, 0.0f, 0.0f, 5.0f), f(&near, 1.0f, 0.0f, 20.0f);
    for (slTestBufferInstance* instance : {&a, &c, &b, &d, &e, &f})
        manager->Register(instance);
    manager->Update(main);

    // Keys: nearest first; c and b at equal depth keep their registration order; the prototype
    // without a current instance takes no place; two instances of one prototype share its buffer.
    const std::vector<slParticleBufferInstance*> order = {&d, &f, &c, &b, &a};
    ASSERT_EQ(manager->GetSortedCount(), int32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(manager->GetSortedEntry(int32_t(i)).instance, order[i]) << i;
    EXPECT_EQ(near.assignedBuffer, manager->GetScheme()->GetBuffer(0));
    EXPECT_EQ(right.assignedBuffer, manager->GetScheme()->GetBuffer(1));
    for (slTestBufferPrototype* without : {&left, &far, &idle})
    {
        EXPECT_EQ(without->assignedBuffer, nullptr);
        EXPECT_EQ(without->renders, 0);
    }
    EXPECT_EQ(near.renders, 1);
    EXPECT_NE(manager->GetScheme()->GetBuffer(0)->GetTexture(0), nullptr);
    manager->ReleaseRenderTargets();
    EXPECT_EQ(manager->GetScheme()->GetBuffer(0)->GetTexture(0), nullptr);

    // A full list refuses the rest silently.
    manager->Init(2, main);
    manager->Update(main);
    EXPECT_EQ(manager->GetSortedCount(), 2);
    manager->ReleaseRenderTargets();
    for (slTestBufferInstance* instance : {&a, &c, &b, &d, &e, &f})
        manager->Unregister(instance);
    EXPECT_TRUE(manager->GetRegistered().empty());
}

TEST_F(SlParticleBuffer, AccumulatedBoxOnlyGrows)
{
    slTestBufferPrototype face({-10.0f, -1.0f, 10.0f, 10.0f, 1.0f, 12.0f});
    slTestBufferInstance instance(&face, 0.0f, 0.0f, 0.0f);
    manager->Register(&instance);
    manager->Update(main);
    manager->ReleaseRenderTargets();
    EXPECT_FLOAT_EQ(face.depthOffset, -11.0f);
    const float narrow[6] = {-0.5f, -0.5f, 10.5f, 0.5f, 0.5f, 11.5f};
    std::memcpy(face.box, narrow, sizeof(narrow));
    manager->Update(main);
    manager->ReleaseRenderTargets();
    EXPECT_FLOAT_EQ(face.depthOffset, -11.0f);
    const float grown[6] = {-10.0f, -1.0f, 10.0f, 10.0f, 1.0f, 12.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(face.accumulatedBox[i], grown[i]);
    EXPECT_EQ(face.frameStamp, 1);
    EXPECT_EQ(manager->GetFrameCounter(), 2);
    manager->Unregister(&instance);
}

TEST_F(SlParticleBuffer, NoMainViewportAssignsNoBuffer)
{
    slTestBufferPrototype face({-1.0f, -1.0f, 9.0f, 1.0f, 1.0f, 11.0f});
    slTestBufferInstance instance(&face, 0.0f, 0.0f, 0.0f);
    manager->Register(&instance);
    manager->Update(main);
    manager->ReleaseRenderTargets();
    ASSERT_NE(face.assignedBuffer, nullptr);
    manager->Update(nullptr);
    EXPECT_EQ(face.assignedBuffer, nullptr);
    EXPECT_EQ(manager->GetSortedCount(), 0);
    EXPECT_EQ(face.renders, 1);
    manager->Unregister(&instance);
}

TEST_F(SlParticleBuffer, DefaultSchemeMakesTwoTargetsOfOneColourAndNoDepth)
{
    slParticleBufferScheme* scheme = manager->GetScheme();
    ASSERT_NE(scheme, nullptr);
    ASSERT_EQ(scheme->GetBufferCount(), 2);
    EXPECT_EQ(scheme->GetBuffer(2), nullptr);
    for (int32_t i = 0; i < 2; ++i)
    {
        const slParticleBuffer* buffer = scheme->GetBuffer(i);
        ASSERT_NE(buffer->GetViewport(), nullptr);
        EXPECT_EQ(buffer->GetParameters().width, 64u);
        EXPECT_EQ(buffer->GetParameters().height, 64u);
        EXPECT_EQ(buffer->GetParameters().colourCount, 1u);
        EXPECT_EQ(buffer->GetParameters().colourFormats[0], 11);
        EXPECT_EQ(buffer->GetParameters().depthFormat, pmTextureFormat_None);
    }
    // Targets from the pool while held; a third request finds none free.
    slParticleBuffer* first = scheme->GetBuffer(0);
    first->AcquireRenderTargets();
    scheme->GetBuffer(1)->AcquireRenderTargets();
    EXPECT_NE(first->GetTexture(0), nullptr);
    EXPECT_EQ(pmViewport_GetColorTargetTexture(first->GetViewport(), 0), first->GetTexture(0));
    {
        twLogCapture log;
        slParticleBuffer extra;
        pmTargetParameters params = first->GetParameters();
        ASSERT_TRUE(extra.Create(params));
        extra.AcquireRenderTargets();
        EXPECT_NE(log.Text().find("slParticleBuffer::AcquireRenderTargets failed acquiring render targets."),
                  std::string::npos);
    }
    manager->ReleaseRenderTargets();
    EXPECT_EQ(first->GetTexture(0), nullptr);
    EXPECT_EQ(pmViewport_GetColorTargetTexture(first->GetViewport(), 0), nullptr);

    twLogCapture log;
    slParticleBufferScheme_Default none(nullptr);
    EXPECT_EQ(none.GetBuffer(0)->GetViewport(), nullptr);
    EXPECT_NE(log.Text().find("Particle buffer scheme tried to use the back-buffer, but it is null! Aborting function."),
              std::string::npos);
}

TEST(SlParticleBufferManager, LivesWhileTheParticleRendererRuns)
{
    ASSERT_EQ(slParticleBufferManager::GetInstance(), nullptr);
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    slParticleBufferManager* manager = slParticleBufferManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    // Without Init it has no scheme and no room: an update sorts and assigns nothing.
    EXPECT_EQ(manager->GetScheme(), nullptr);
    slParticleRender::StartupWithDefaults("shaders\\effects\\", nullptr);
    EXPECT_EQ(slParticleBufferManager::GetInstance(), manager);
    slParticleRender::Shutdown();
    EXPECT_EQ(slParticleBufferManager::GetInstance(), manager);
    slParticleRender::Shutdown();
    EXPECT_EQ(slParticleBufferManager::GetInstance(), nullptr);
}
