// The plane shadow buffers on llvmpipe: the update draws each chosen record's plane from the sun into
// its pooled colour target (the light-space depth in red, kept as a grey PNG beside the run), planes
// of one type in formation share record 0, a lost wing leaves its part of the buffer clear; without
// self-shadows nothing takes a target or is drawn. The opaque pass samples the buffer of a plane
// given a record: sunlit parts the plane hides from the sun darken, nothing else changes. On the null device: device loss returns the
// targets and the reset takes them again, a held target is released with the error, and an empty
// pool leaves the record without a target (nothing drawn).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "GFX_SwarmDemoPlane.h"
#include "Graphics/Swarms/GFX_SwarmPlaneCull.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmPlaneShadowManager.h"
#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_Model.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Screenshot.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "Maths/MA_Projection.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SW_Plane.h"
#include "TW_TestSupport.h"

namespace plane_shadow_gl_test
{
void ShadowPool(uint32_t, uint32_t)
{
    std::vector<pmRenderTargetPoolEntry> entries;
    gfxSwarmPlaneShadow_DescribeTargetPool(&entries, false);
    pmRenderTargetPool_SetEntries(entries.data(), int32_t(entries.size()));
}

maVector3D Normalised(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    return maVector3D(x / l, y / l, z / l);
}

// A heading about y at a place.
maMatrix4x4 Placement(float heading, float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = std::cos(heading), m.m[0][2] = -std::sin(heading), m.m[2][0] = std::sin(heading);
    m.m[2][2] = std::cos(heading);
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// The camera at the origin looking down +z, everything in view, no ground.
gfxSwarmPlaneShadowView View()
{
    gfxSwarmPlaneShadowView view;
    view.camera = maVector3D(0.0f, 0.0f, 0.0f);
    view.sizeFactor = 0.5f;
    view.lightDirection = Normalised(0.3f, -0.8f, 0.5f);
    view.inView = [](const maVector3D&, float) { return true; };
    return view;
}

class GfxSwarmPlaneShadowGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        pmRenderTargetPool_SetCreationCallback(ShadowPool);
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, m_width, m_height);
        PM_SKIP_WITHOUT_GL(m_control->Get() != nullptr && pmGL_IsAvailable());
        ASSERT_TRUE(pmRenderTargetPool_Exists());
        m_files = std::make_unique<pmTestFiles>();
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        // The ground pass's quads (the default 2-D shader is the game's, not loaded here).
        pmDrawImmediateVertices_Startup(4096);
        pmImmediate2D_Startup();
    }
    void TearDown() override
    {
        m_planes.clear();
        pmModel_BindStreams(nullptr);
        pmShader_SetCurrent(nullptr);
        pmShader_SetLoadHook(nullptr);
        if (m_files != nullptr)
        {
            pmImmediate2D_Shutdown();
            pmDrawImmediateVertices_Shutdown();
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_files.reset();
        m_control.reset();
        pmRenderTargetPool_SetCreationCallback(nullptr);
    }

    // Runs the update inside a frame.
    static int32_t UpdateInFrame(gfxSwarmPlaneShadowManager& manager, const std::vector<gfxSwarmPlaneShadowCaster>& casters,
                                 const gfxSwarmPlaneShadowView& view)
    {
        if (pmRenderControl_BeginRender() != 1)
            return -1;
        const int32_t drawn = manager.Update(casters, view);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        return drawn;
    }

    // A buffer's red channel, kept as a grey PNG.
    static std::vector<float> ReadBuffer(pmTexture* texture, const char* stem)
    {
        std::vector<float> red;
        if (texture == nullptr)
            return red;
        const uint32_t w = pmTexture_GetWidth(texture), h = pmTexture_GetHeight(texture);
        red.assign(size_t(w) * h, -1.0f);
        pmGL.BindTexture(PM_GL_TEXTURE_2D, pmTexture_GetGLTexture(texture));
        pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
        pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, PM_GL_RED, PM_GL_FLOAT, red.data());
        std::vector<uint8_t> rgba(red.size() * 4, 255);
        for (size_t i = 0; i < red.size(); ++i)
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = uint8_t(std::lround(std::fmin(std::fmax(red[i], 0.0f), 1.0f) * 255.0f));
        const char* binary = std::getenv("TW_BINARY_DIR");
        pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(), w, h);
        return red;
    }

    // A record's region of the atlas (rows from the region's first), kept as a grey PNG.
    static std::vector<float> ReadRecord(const gfxSwarmPlaneShadowManager& manager, int32_t record, const char* stem)
    {
        pmTexture* atlas = manager.GetShadowTexture(record);
        if (atlas == nullptr)
            return {};
        const uint32_t w = pmTexture_GetWidth(atlas);
        std::vector<float> whole(size_t(w) * pmTexture_GetHeight(atlas));
        pmGL.BindTexture(PM_GL_TEXTURE_2D, pmTexture_GetGLTexture(atlas));
        pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
        pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, PM_GL_RED, PM_GL_FLOAT, whole.data());
        const gfxSwarmPlaneShadow& shadow = manager.GetShadow(record);
        std::vector<float> red(size_t(shadow.width) * shadow.height);
        for (uint32_t y = 0; y < shadow.height; ++y)
            for (uint32_t x = 0; x < shadow.width; ++x)
                red[size_t(y) * shadow.width + x] = whole[size_t(shadow.y + y) * w + shadow.x + x];
        WriteGrey(red, shadow.width, shadow.height, stem);
        return red;
    }

    static void WriteGrey(const std::vector<float>& red, uint32_t w, uint32_t h, const char* stem)
    {
        std::vector<uint8_t> rgba(red.size() * 4, 255);
        for (size_t i = 0; i < red.size(); ++i)
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = uint8_t(std::lround(std::fmin(std::fmax(red[i], 0.0f), 1.0f) * 255.0f));
        const char* binary = std::getenv("TW_BINARY_DIR");
        pmScreenshot_WriteFiles((std::string(binary != nullptr ? binary : ".") + "/" + stem).c_str(), rgba.data(), w, h);
    }

    static int Covered(const std::vector<float>& red)
    {
        int covered = 0;
        for (float v : red)
            covered += v < 0.999f ? 1 : 0;
        return covered;
    }

    gfxSwarmPlaneShadowCaster Caster(gfxSwarmActorPlane& actor, gfxSwarmPlaneInstance& instance, int32_t index)
    {
        gfxSwarmPlaneShadowCaster caster;
        caster.actor = &actor;
        caster.instance = index;
        const maMatrix4x4& m = instance.State().matrix;
        caster.position = maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
        maQuaternion_FromMatrix(&caster.orientation, m);
        caster.radius = actor.GetLODs()[0].boundingSphere[3] * 0.8f * instance.GetModelScale();
        caster.plane = &actor;
        caster.planeInstance = &instance;
        return caster;
    }

    uint32_t m_width = 320, m_height = 180;
    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    std::vector<std::unique_ptr<twDemoPlane>> m_planes;
};

TEST_F(GfxSwarmPlaneShadowGL, TheUpdateDrawsThePlaneFromTheSunIntoItsBuffer)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instances[2];
    for (gfxSwarmPlaneInstance& instance : instances)
        instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    // Two of one type in formation, same attitude.
    instances[0].State().matrix = Placement(0.7f, -8.0f, 0.0f, 60.0f);
    instances[1].State().matrix = Placement(0.7f, 8.0f, 0.0f, 62.0f);
    instances[0].currentLod = 0;

    gfxSwarmPlaneShadowManager manager(4, 30, 0, true);
    EXPECT_EQ(manager.AcquireShadowTargets(), 4);
    const gfxSwarmPlaneShadowView view = View();
    const std::vector<gfxSwarmPlaneShadowCaster> casters = {Caster(actor, instances[0], 0),
                                                            Caster(actor, instances[1], 1)};
    EXPECT_EQ(UpdateInFrame(manager, casters, view), 1);
    ASSERT_EQ(manager.GetShadowsInUse(), 1);
    ASSERT_EQ(manager.GetCandidates().size(), 2u);
    EXPECT_EQ(manager.GetCandidates()[0].record, 0);
    EXPECT_EQ(manager.GetCandidates()[1].record, 0);
    // The draw's level was only for the buffer.
    EXPECT_EQ(instances[0].currentLod, 0);

    const std::vector<float> whole = ReadRecord(manager, 0, "planeshadow_buffer");
    ASSERT_EQ(whole.size(), size_t(1024) * 1024);
    // The plane covers a good part of its buffer; the corners (outside its sphere) stay cleared.
    EXPECT_GT(Covered(whole), 1024 * 1024 / 50);
    EXPECT_LT(Covered(whole), 1024 * 1024 * 3 / 4);
    for (size_t corner : {size_t(0), size_t(1023), size_t(1023) * 1024, size_t(1024) * 1024 - 1})
        EXPECT_FLOAT_EQ(whole[corner], 1.0f) << corner;
    // Depths lie within the sphere's range (radius back along the light, 2 x radius deep).
    for (float v : whole)
        ASSERT_GE(v, 0.0f);
    // The plane's origin maps near the buffer's centre through the local-to-shadow matrix.
    maVector4D origin;
    maMatrix4x4_TransformVector4(&origin, manager.GetShadow(0).localToShadow, maVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(origin.x, 0.5f, 1e-3f);
    EXPECT_NEAR(origin.y, 0.5f, 1e-3f);
    EXPECT_NEAR(origin.z, 0.5f, 1e-3f);
    // The buffer holds depths, not a shaded colour: towards the sun from the origin the ray leaves
    // the fuselage at most through its top, half its height (0.65) up, of a depth range 2 x radius.
    const float nearest = 0.5f - 0.65f / std::fabs(view.lightDirection.y) / (2.0f * casters[0].radius);
    const float centre = whole[size_t(512) * 1024 + 512];
    EXPECT_GE(centre, nearest - 1e-3f);
    EXPECT_LE(centre, 0.5f);

    // Without its left wing the plane covers less of the buffer.
    const gfxSwarmPlaneLOD& lod = actor.GetLODs()[actor.HasLODModel(1) ? 1 : 3];
    const uint16_t wing = lod.FindNodeByName("LWing");
    ASSERT_NE(wing, 0xFFFF);
    instances[0].SetNodeState(actor.HasLODModel(1) ? 1 : 3, wing, 2, false);
    EXPECT_EQ(UpdateInFrame(manager, {Caster(actor, instances[0], 0)}, view), 1);
    const std::vector<float> broken = ReadRecord(manager, 0, "planeshadow_brokenwing");
    EXPECT_LT(Covered(broken) + 1000, Covered(whole));
}

namespace
{
constexpr uint32_t kFrameWidth = 320;
constexpr uint32_t kFrameHeight = 180;
constexpr float kFieldOfView = 0.9f;

// Pixels of b darker than a by more than 16 in a channel, their mean column, and pixels brighter.
struct Darkened
{
    int darker = 0;
    int brighter = 0;
    double meanColumn = 0.0;
};

Darkened Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    Darkened d;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    {
        int most = 0;
        for (size_t c = 0; c < 3; ++c)
            most = std::abs(int(a[i + c]) - int(b[i + c])) > std::abs(most) ? int(a[i + c]) - int(b[i + c]) : most;
        if (most > 16)
        {
            ++d.darker;
            d.meanColumn += double((i / 4) % kFrameWidth);
        }
        else if (most < -16)
            ++d.brighter;
    }
    if (d.darker > 0)
        d.meanColumn /= d.darker;
    return d;
}
}  // namespace

// A spitfire seen from above (its top towards the camera at the origin, which looks down +z). The
// sun comes from its right and above: the fuselage shades the left wing's root next to it. With the
// sun behind the camera nothing it lights is hidden from it, so the buffer changes nothing. A larger
// wingman sharing the lead's record is shaded the same way; an instance the choice gave no record
// draws as without shadows; the symbols are reset after each plane.
// The ground pass: planes over the ground (the sun's ray from each hits 40 units below it) drawn
// into the ground map seen from the sun. A plane with a buffer leaves its outline, one without
// (more planes than records) a soft circle; each darkens to the ground's share of the sunlight
// (1 - the ground strength), the rest of the map stays cleared to 1. Without the sun test's hit
// there is no ground pass and nothing is drawn.
TEST_F(GfxSwarmPlaneShadowGL, TheGroundPassDrawsThePlanesOverTheGroundIntoTheGroundMap)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instances[2];
    for (gfxSwarmPlaneInstance& instance : instances)
        instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    // Far apart and in different attitudes: with one record the second gets none.
    instances[0].State().matrix = Placement(0.7f, -30.0f, 0.0f, 60.0f);
    instances[1].State().matrix = Placement(2.2f, 30.0f, 0.0f, 90.0f);
    gfxSwarmPlaneShadowManager manager(1, 30, 0, true);
    ASSERT_EQ(manager.AcquireShadowTargets(), 1);
    gfxSwarmPlaneShadowView view = View();
    view.sunTestHit = true;
    view.rayCast = [](const maVector3D& from, const maVector3D& to, maVector3D* hit) {
        const float t = 40.0f / std::fabs(to.y - from.y);
        *hit = maVector3D(from.x + (to.x - from.x) * t, from.y - 40.0f, from.z + (to.z - from.z) * t);
        return true;
    };
    const std::vector<gfxSwarmPlaneShadowCaster> casters = {Caster(actor, instances[0], 0),
                                                            Caster(actor, instances[1], 1)};
    ASSERT_EQ(UpdateInFrame(manager, casters, view), 1);
    ASSERT_TRUE(manager.IsGroundPassWanted());
    ASSERT_EQ(manager.GetGroundCasters().size(), 2u);

    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    ASSERT_TRUE(manager.AcquireRenderTargets());
    EXPECT_EQ(manager.RenderGroundShadows(), 2);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    const std::vector<float> map = ReadBuffer(manager.GetGroundShadowTexture(), "planeshadow_groundmap");
    ASSERT_EQ(map.size(), size_t(gfxSwarmPlaneShadow_GroundMapSize) * gfxSwarmPlaneShadow_GroundMapSize);
    const float shade = 1.0f - gfxSwarmPlaneShadow_GroundStrength;
    const uint32_t size = gfxSwarmPlaneShadow_GroundMapSize;
    for (size_t corner : {size_t(0), size_t(size - 1), size_t(size - 1) * size, size_t(size) * size - 1})
        EXPECT_FLOAT_EQ(map[corner], 1.0f) << corner;
    float darkest = 1.0f;
    for (float v : map)
        darkest = std::fmin(darkest, v);
    EXPECT_NEAR(darkest, shade, 0.01f);

    struct Case
    {
        const char* what;
        size_t caster;
        int least;  // covered pixels within the caster's square, at least
        bool centreShaded;
    };
    const Case cases[] = {
        // The plane's outline: part of its square (its buffer's view), not all of it.
        {"outline from the buffer", 0, 2000, false},
        // The circle: most of its square, its centre shaded in full.
        {"circle without a buffer", 1, 2000, true},
    };
    const maMatrix4x4& toMap = manager.GetWorldToGroundMap();
    const float perUnit = std::sqrt(toMap.m[0][0] * toMap.m[0][0] + toMap.m[1][0] * toMap.m[1][0] +
                                    toMap.m[2][0] * toMap.m[2][0]);
    for (const Case& c : cases)
    {
        const gfxSwarmPlaneShadowManager::GroundCaster& caster = manager.GetGroundCasters()[c.caster];
        EXPECT_EQ(caster.record < 0, c.centreShaded) << c.what;
        maVector3D at;
        maMatrix4x4_TransformPoint(&at, toMap, caster.position);
        ASSERT_GT(at.x, 0.0f) << c.what;
        ASSERT_LT(at.x, 1.0f) << c.what;
        ASSERT_GT(at.y, 0.0f) << c.what;
        ASSERT_LT(at.y, 1.0f) << c.what;
        const int half = int(caster.radius * perUnit * float(size));
        const int cx = int(at.x * float(size)), cy = int(at.y * float(size));
        int covered = 0, square = 0;
        for (int y = std::max(cy - half, 0); y < std::min(cy + half, int(size)); ++y)
            for (int x = std::max(cx - half, 0); x < std::min(cx + half, int(size)); ++x)
            {
                ++square;
                covered += map[size_t(y) * size + size_t(x)] < 0.999f ? 1 : 0;
            }
        EXPECT_GE(covered, c.least) << c.what;
        EXPECT_LT(covered, square) << c.what;
        if (c.centreShaded)
        {
            EXPECT_NEAR(map[size_t(cy) * size + size_t(cx)], shade, 0.02f) << c.what;
        }
    }
    manager.ReleaseRenderTargets();
    EXPECT_EQ(manager.GetGroundShadowTexture(), nullptr);

    // The sun test's hit far along its ray fades the frame's ground shadows: half way from 0.7 the
    // circle's centre takes half the shade, at its end nothing.
    const gfxSwarmPlaneShadowManager::GroundCaster circleCaster = manager.GetGroundCasters()[1];
    for (const float fraction : {0.85f, 1.0f})
    {
        SCOPED_TRACE(fraction);
        view.sunTestFraction = fraction;
        ASSERT_EQ(UpdateInFrame(manager, casters, view), 1);
        ASSERT_TRUE(manager.IsGroundPassWanted());
        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        ASSERT_TRUE(manager.AcquireRenderTargets());
        EXPECT_EQ(manager.RenderGroundShadows(), 2);
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        const std::vector<float> faded =
            ReadBuffer(manager.GetGroundShadowTexture(), fraction < 1.0f ? "planeshadow_groundmap_fading"
                                                                         : "planeshadow_groundmap_faded");
        ASSERT_EQ(faded.size(), map.size());
        maVector3D at;
        maMatrix4x4_TransformPoint(&at, manager.GetWorldToGroundMap(), circleCaster.position);
        const size_t centre = size_t(int(at.y * float(size))) * size + size_t(int(at.x * float(size)));
        const float expected = 1.0f - gfxSwarmPlaneShadow_GroundStrength * manager.GetGroundFade();
        EXPECT_NEAR(faded[centre], expected, 0.02f);
        float least = 1.0f;
        for (float v : faded)
            least = std::fmin(least, v);
        EXPECT_NEAR(least, expected, 0.02f);
        manager.ReleaseRenderTargets();
    }
    view.sunTestFraction = 0.0f;

    // No sun test hit: no ground pass, nothing drawn.
    view.sunTestHit = false;
    ASSERT_EQ(UpdateInFrame(manager, casters, view), 1);
    EXPECT_FALSE(manager.IsGroundPassWanted());
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    ASSERT_TRUE(manager.AcquireRenderTargets());
    EXPECT_EQ(manager.RenderGroundShadows(), 0);
    pmRenderControl_EndRender();
    manager.ReleaseRenderTargets();
}

// A 32 x 32 cover picture (A8R8G8B8): full in its left half, none in its right.
void FillHalfCover(pmTexture* texture)
{
    constexpr uint32_t kSize = 32;
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = p[1] = p[2] = x < kSize / 2 ? 255 : 0;
            p[3] = 255;
        }
    const pmDdsImage image{pmD3DFormat_A8R8G8B8, kSize, kSize, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    ASSERT_TRUE(pmDds_Write(image, &file));
    ASSERT_EQ(pmTexture_LoadFromMemory(texture, file.data(), file.size()), 1);
}

// The data's shaders, and the start-up WAD's for the default 2-D shader.
char* OverlayShaderHook(const char* name, const char* extension, size_t* size)
{
    if (char* data = pmTestDataShaderHook(name, extension, size))
        return data;
    return pmTestDataShaderFile("wads/startup/startup/shaders/", name, extension, size);
}

// On a 640 x 400 frame, wide enough for the developer overlay, with the default 2-D shader.
class GfxSwarmPlaneShadowOverlayGL : public GfxSwarmPlaneShadowGL
{
protected:
    GfxSwarmPlaneShadowOverlayGL()
    {
        m_width = 640;
        m_height = 400;
    }
    void SetUp() override
    {
        GfxSwarmPlaneShadowGL::SetUp();
        if (m_files == nullptr)
            return;
        pmShader_SetLoadHook(OverlayShaderHook);
        pmImmediate2D_Shutdown();
        pmImmediate2D_Startup();
    }
};

// A plane without a buffer leaves the "ShadowCircle" picture in the ground map once the texture
// has one (here only its left half covers); the developer overlay then shows the buffer in use
// at (128, 128) and the ground map at (384, 128), the other places left clear, and no ground map
// once it has been given back.
TEST_F(GfxSwarmPlaneShadowOverlayGL, TheCircleIsTheShadowCircleTextureAndTheOverlayShowsTheBuffers)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instances[2];
    for (gfxSwarmPlaneInstance& instance : instances)
        instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instances[0].State().matrix = Placement(0.7f, -30.0f, 0.0f, 60.0f);
    instances[1].State().matrix = Placement(2.2f, 30.0f, 0.0f, 90.0f);
    gfxSwarmPlaneShadowManager manager(1, 30, 0, true);
    ASSERT_EQ(manager.AcquireShadowTargets(), 1);
    // The common pack's texture, here made and filled by the test.
    EXPECT_EQ(gfxSwarmPlaneShadowManager::GetCircleTexture(), nullptr);
    pmTexture* circleTexture = pmTexture_CreateNamed("ShadowCircle");
    ASSERT_EQ(gfxSwarmPlaneShadowManager::GetCircleTexture(), circleTexture);
    FillHalfCover(circleTexture);
    gfxSwarmPlaneShadowView view = View();
    view.sunTestHit = true;
    view.rayCast = [](const maVector3D& from, const maVector3D& to, maVector3D* hit) {
        const float t = 40.0f / std::fabs(to.y - from.y);
        *hit = maVector3D(from.x + (to.x - from.x) * t, from.y - 40.0f, from.z + (to.z - from.z) * t);
        return true;
    };
    const std::vector<gfxSwarmPlaneShadowCaster> casters = {Caster(actor, instances[0], 0),
                                                            Caster(actor, instances[1], 1)};
    ASSERT_EQ(UpdateInFrame(manager, casters, view), 1);
    ASSERT_EQ(manager.GetGroundCasters().size(), 2u);
    ASSERT_EQ(pmRenderControl_BeginRender(), 1);
    ASSERT_TRUE(manager.AcquireRenderTargets());
    EXPECT_EQ(manager.RenderGroundShadows(), 2);
    pmRenderControl_EndRender();
    pmRenderControl_Present();
    const std::vector<float> map = ReadBuffer(manager.GetGroundShadowTexture(), "planeshadow_groundmap_circletexture");
    const uint32_t size = gfxSwarmPlaneShadow_GroundMapSize;
    ASSERT_EQ(map.size(), size_t(size) * size);

    // The circle's square: its left half shaded in full, its right half clear.
    const gfxSwarmPlaneShadowManager::GroundCaster& circle = manager.GetGroundCasters()[1];
    ASSERT_LT(circle.record, 0);
    const maMatrix4x4& toMap = manager.GetWorldToGroundMap();
    const float perUnit = std::sqrt(toMap.m[0][0] * toMap.m[0][0] + toMap.m[1][0] * toMap.m[1][0] +
                                    toMap.m[2][0] * toMap.m[2][0]);
    maVector3D at;
    maMatrix4x4_TransformPoint(&at, toMap, circle.position);
    const int half = int(0.9f * circle.radius * perUnit * float(size));
    ASSERT_GT(half, 8);
    const int cx = int(at.x * float(size)), cy = int(at.y * float(size));
    const float shade = 1.0f - gfxSwarmPlaneShadow_GroundStrength;
    int left = 0, leftShaded = 0, right = 0, rightShaded = 0;
    for (int y = cy - half + 2; y < cy + half - 2; ++y)
        for (int x = cx - half + 2; x < cx + half - 2; ++x)
        {
            if (x < 0 || y < 0 || x >= int(size) || y >= int(size) || std::abs(x - cx) < 3)
                continue;
            const float v = map[size_t(y) * size + size_t(x)];
            if (x < cx)
            {
                ++left;
                leftShaded += std::fabs(v - shade) < 0.02f ? 1 : 0;
            }
            else
            {
                ++right;
                rightShaded += v < 0.999f ? 1 : 0;
            }
        }
    ASSERT_GT(left, 100);
    EXPECT_GE(leftShaded, left * 95 / 100) << leftShaded << " of " << left;
    EXPECT_LE(rightShaded, right / 100) << rightShaded << " of " << right;

    // The overlay: the buffer in use and the ground map, over a black frame.
    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    int32_t squares = -1;
    const std::vector<uint8_t> overlay =
        pmTestRenderFrame(viewport, m_width, m_height, "planeshadow_overlay", [&] { squares = manager.DrawDebug(); });
    EXPECT_EQ(squares, 2);
    const auto lit = [&](const std::vector<uint8_t>& rgba, uint32_t x, uint32_t y) {
        const uint8_t* p = &rgba[(size_t(y) * m_width + x) * 4];
        return int(p[0]) + p[1] + p[2] > 60;
    };
    // Each square's corners: the buffer's and the map's cleared 1 (white); the middle of the
    // ground map is its casters' bounds, shaded.
    struct Place
    {
        const char* what;
        uint32_t x, y;
        bool lit;
    };
    const Place places[] = {
        {"buffer 0", 130, 130, true},           {"buffer 0, far corner", 253, 253, true},
        {"buffer 1's place", 300, 170, false},  {"buffer 2's place", 170, 300, false},
        {"buffer 3's place", 300, 300, false},  {"ground map", 386, 130, true},
        {"ground map, far corner", 509, 253, true}, {"past the map", 520, 190, false},
        {"above the squares", 200, 100, false},
    };
    for (const Place& p : places)
        EXPECT_EQ(lit(overlay, p.x, p.y), p.lit) << p.what;
    manager.ReleaseRenderTargets();
    const std::vector<uint8_t> without =
        pmTestRenderFrame(viewport, m_width, m_height, "planeshadow_overlay_nomap", [&] { squares = manager.DrawDebug(); });
    EXPECT_EQ(squares, 1);
    EXPECT_TRUE(lit(without, 130, 130));
    EXPECT_FALSE(lit(without, 386, 130));
    pmViewport_Destroy(viewport);
    pmTexture_Destroy(circleTexture);
}


TEST_F(GfxSwarmPlaneShadowGL, TheOpaquePassShadowsThePlaneFromItsBuffer)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    // Right axis along x, up towards the camera, nose up the screen.
    maMatrix4x4& m = instance.State().matrix;
    m = maMatrix4x4_Identity;
    m.m[1][1] = 0.0f, m.m[1][2] = -1.0f, m.m[2][1] = 1.0f, m.m[2][2] = 0.0f;
    m.m[3][2] = 22.0f;

    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    maProjection projection{};
    maProjection_FromFieldOfView(&projection,
                                 maFieldOfView{kFieldOfView, float(kFrameWidth) / float(kFrameHeight), 1.0f, 3000.0f});
    pmViewport_SetProjection(viewport, projection);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);

    gfxSwarmPlaneCuller culler{1};
    culler.SetInput(0, true, m, 1.0f);
    gfxSwarmPlaneCullView cullView;
    maMatrix4x4 perspective;
    maMatrix4x4_MakePerspectiveFov(&perspective, kFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&cullView.frustum, perspective);
    cullView.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
    for (int32_t k = 0; k < 4; ++k)
        cullView.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
    ASSERT_EQ(culler.Start(cullView), 1u);
    culler.Wait();

    const auto setSun = [](const maVector3D& direction) {
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), direction.x, direction.y,
                                     direction.z, 0.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.3f, 0.3f, 0.3f, 1.0f);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.9f, 0.9f, 0.9f, 1.0f);
    };
    // A wingman of the type in the same attitude, larger, alone in its frame: the lead (nearer, out of
    // that frame) is drawn into record 0, which the wingman shares through its own place and scale.
    gfxSwarmPlaneInstance lead, wingman;
    lead.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    wingman.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    lead.State().matrix = m;
    lead.State().matrix.m[3][0] = 12.0f, lead.State().matrix.m[3][2] = 6.0f;
    wingman.State().matrix = m;
    wingman.SetModelScale(1.25f);
    gfxSwarmPlaneCuller formation{2};
    formation.SetInput(0, false, lead.State().matrix, 1.0f);
    formation.SetInput(1, true, wingman.State().matrix, 1.25f);
    ASSERT_EQ(formation.Start(cullView), 1u);
    formation.Wait();

    // The level's shadow amount and cast length in place of the ones the render states set (below
    // 0: theirs).
    float amount = -1.0f;
    float length = -1.0f;
    const auto frameOf = [&](const char* stem, gfxSwarmPlaneInstance* const* slots, uint32_t count,
                             const gfxSwarmPlaneCuller& cull) {
        return pmTestRenderFrame(viewport, kFrameWidth, kFrameHeight, stem, [&] {
            // The pass's own states: its culling keeps the boxes' outer faces.
            gfxSwarm_SetOpaqueRenderStates();
            if (amount >= 0.0f)
                pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_shadowAmount"), amount);
            if (length >= 0.0f)
                pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_shadowLength"), length);
            const gfxSwarmPlaneRenderStats stats =
                gfxSwarmPlane_RenderInstancesOpaque(actor, slots, count, cull, kFieldOfView);
            EXPECT_EQ(stats.drawn, 1);
        });
    };
    gfxSwarmPlaneInstance* const single[1] = {&instance};
    gfxSwarmPlaneInstance* const pair[2] = {&lead, &wingman};
    const auto frame = [&](const char* stem) { return frameOf(stem, single, 1, culler); };
    const auto wingmanFrame = [&](const std::string& stem) { return frameOf(stem.c_str(), pair, 2, formation); };
    struct Sun
    {
        const char* stem;
        maVector3D direction;  // the way the light travels
        bool shades;
    };
    const Sun suns[] = {{"planeshadow_side", Normalised(-0.6f, 0.0f, 0.8f), true},
                        {"planeshadow_behind", maVector3D(0.0f, 0.0f, 1.0f), false}};
    // As the level's start leaves them.
    gfxSwarmPlane_ResetSelfShadow(pmTextureDefaults_GetWhite());
    for (const Sun& sun : suns)
    {
        SCOPED_TRACE(sun.stem);
        setSun(sun.direction);
        const std::vector<uint8_t> plain = frame((std::string(sun.stem) + "_plain").c_str());
        const std::vector<uint8_t> plainWingman = wingmanFrame(std::string(sun.stem) + "_wingman_plain");
        {
            struct Made
            {
                ~Made() { gfxSwarmPlaneShadowManager::DestroyInstance(); }
            } made;
            gfxSwarmPlaneShadowManager& manager = *gfxSwarmPlaneShadowManager::CreateInstance(4, 30, 0, true);
            ASSERT_EQ(manager.AcquireShadowTargets(), 4);
            gfxSwarmPlaneShadowView view = View();
            view.lightDirection = sun.direction;
            gfxSwarmPlaneShadowCaster caster = Caster(actor, instance, 0);
            ASSERT_EQ(UpdateInFrame(manager, {caster}, view), 1);
            ASSERT_EQ(manager.FindRecord(&actor, 0), 0);
            const std::vector<uint8_t> shadowed = frame(sun.stem);
            // Reset after the plane: the pass leaves no buffer bound.
            const float* size = pmShaderSymbolId_Get(pmShaderSymbols_GetId("g_tarnwing2ShadowTextureSize"));
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(size[0], 1.0f);
            EXPECT_EQ(size[1], 1.0f);
            EXPECT_EQ(pmShaderSymbolId_GetAsTexture(pmShaderSymbols_GetId("g_tarnwing2ShadowTexture")),
                      pmTextureDefaults_GetBlack());

            const Darkened d = Compare(plain, shadowed);
            EXPECT_EQ(d.brighter, 0);
            if (sun.shades)
            {
                // The left wing root's strip beside the fuselage (0.66 x 2 units, about 5 x 17 pixels),
                // on the side away from the sun: the frame shows the plane's left on its right.
                EXPECT_GT(d.darker, 60);
                EXPECT_LT(d.darker, 400);
                EXPECT_GT(d.meanColumn, kFrameWidth / 2.0 + 2.0);
            }
            else
                EXPECT_LE(d.darker, int(kFrameWidth * kFrameHeight / 100));

            // The shadow takes the level's share of the sunlight: none with an amount of 0, all of
            // it with 1, darker than the default 0.6 where the buffer shades.
            if (sun.shades)
            {
                EXPECT_FLOAT_EQ(gfxSwarm_GetShadowSettings().amount, 0.6f);
                amount = 0.0f;
                const std::vector<uint8_t> none = frame((std::string(sun.stem) + "_amount0").c_str());
                amount = 1.0f;
                const std::vector<uint8_t> full = frame((std::string(sun.stem) + "_amount1").c_str());
                amount = -1.0f;
                EXPECT_EQ(Compare(plain, none).darker, 0);
                EXPECT_EQ(Compare(plain, none).brighter, 0);
                const Darkened deeper = Compare(shadowed, full);
                EXPECT_EQ(deeper.brighter, 0);
                EXPECT_GT(deeper.darker, 20);
                EXPECT_GT(deeper.meanColumn, kFrameWidth / 2.0 + 2.0);
                EXPECT_GE(Compare(plain, full).darker, d.darker);
            }

            // The cast length (1 by default: one radius of the buffer behind a caster): the strip's
            // casters lie about a quarter of the radius from it. A shorter reach shades nothing, a
            // reach whose fading end passes over the strip shades it lighter, a longer one as the
            // default.
            if (sun.shades)
            {
                EXPECT_FLOAT_EQ(gfxSwarm_GetShadowSettings().length, 1.0f);
                const auto castFrame = [&](float value, const char* suffix) {
                    length = value;
                    std::vector<uint8_t> picture = frame((std::string(sun.stem) + suffix).c_str());
                    length = -1.0f;
                    return picture;
                };
                for (const float shortLength : {0.01f, 0.1f})
                {
                    const Darkened c = Compare(plain, castFrame(shortLength, "_length_short"));
                    EXPECT_EQ(c.darker, 0) << shortLength;
                    EXPECT_EQ(c.brighter, 0) << shortLength;
                }
                const std::vector<uint8_t> reached = castFrame(0.6f, "_length06");
                const std::vector<uint8_t> fading = castFrame(0.27f, "_length027");
                EXPECT_EQ(Compare(plain, reached).darker, d.darker);
                EXPECT_EQ(Compare(shadowed, reached).darker, 0);
                EXPECT_EQ(Compare(shadowed, reached).brighter, 0);
                EXPECT_EQ(Compare(shadowed, castFrame(4.0f, "_length4")).darker, 0);
                const Darkened lighter = Compare(fading, reached);
                EXPECT_GT(lighter.darker, 20);
                EXPECT_EQ(lighter.brighter, 0);
                EXPECT_GT(Compare(plain, fading).darker, 0);
            }

            // The wingman's frame, its record shared with the lead: the same strip, larger.
            ASSERT_EQ(UpdateInFrame(manager, {Caster(actor, lead, 0), Caster(actor, wingman, 1)}, view), 1);
            ASSERT_EQ(manager.FindRecord(&actor, 0), 0);
            ASSERT_EQ(manager.FindRecord(&actor, 1), 0);
            const Darkened w = Compare(plainWingman, wingmanFrame(std::string(sun.stem) + "_wingman"));
            EXPECT_EQ(w.brighter, 0);
            if (sun.shades)
            {
                EXPECT_GT(w.darker, d.darker + 20);
                EXPECT_LT(w.darker, 600);
                EXPECT_GT(w.meanColumn, kFrameWidth / 2.0 + 2.0);
            }
            else
                EXPECT_LE(w.darker, int(kFrameWidth * kFrameHeight / 100));

            // A plane the choice gave no record (another instance index) draws unshadowed.
            caster.instance = 1;
            ASSERT_EQ(UpdateInFrame(manager, {caster}, view), 1);
            EXPECT_EQ(manager.FindRecord(&actor, 0), -1);
            const std::vector<uint8_t> unchosen = frame((std::string(sun.stem) + "_unchosen").c_str());
            EXPECT_EQ(Compare(plain, unchosen).darker, 0);
        }
    }
    pmViewport_Destroy(viewport);
}

namespace
{
// The framebuffers bound while the hook is in.
std::vector<GLuint> s_boundFramebuffers;
decltype(pmGL.BindFramebuffer) s_bindFramebuffer = nullptr;
void RecordingBindFramebuffer(GLenum target, GLuint framebuffer)
{
    s_boundFramebuffers.push_back(framebuffer);
    s_bindFramebuffer(target, framebuffer);
}

// A frame of 1280 x 720: the half texel along a buffer's edges spans a pixel or so of a near plane.
class GfxSwarmPlaneShadowAtlasGL : public GfxSwarmPlaneShadowGL
{
protected:
    GfxSwarmPlaneShadowAtlasGL()
    {
        m_width = 1280;
        m_height = 720;
    }
};
}  // namespace

// Four planes in four attitudes take the four records. Their buffers are regions of one atlas: the
// update binds one framebuffer for all four, each plane lands inside its own region (its corners
// stay clear) and the regions do not overlap. The opaque pass reads a plane's buffer only inside
// its region: with every atlas texel outside record 2's region set to a depth that shades whatever
// reads it, the plane drawn through record 2 is unchanged to the byte, for a sun from the side and
// one from behind the camera (the plane's wings then reach past its region's edges); the same depth
// inside the region shades it.
TEST_F(GfxSwarmPlaneShadowAtlasGL, TheBuffersAreRegionsOfOneAtlasBoundOnceAndNoneReadsItsNeighbour)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("spitfire"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    ASSERT_NE(actor.GetLODs(), nullptr);
    gfxSwarmPlaneInstance planes[4];
    for (gfxSwarmPlaneInstance& plane : planes)
        plane.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    // The receiver (instance 2, top towards the camera, nose up the screen) is the third largest on
    // screen; the others are out of its frame, each in an attitude of its own.
    maMatrix4x4& m = planes[2].State().matrix;
    m = maMatrix4x4_Identity;
    m.m[1][1] = 0.0f, m.m[1][2] = -1.0f, m.m[2][1] = 1.0f, m.m[2][2] = 0.0f;
    m.m[3][2] = 14.0f;
    planes[0].State().matrix = Placement(0.7f, -5.0f, 0.0f, 8.0f);
    planes[1].State().matrix = Placement(1.6f, 5.0f, 0.0f, 10.0f);
    planes[3].State().matrix = Placement(2.5f, 0.0f, 30.0f, 60.0f);

    pmViewport* viewport = pmViewport_Create();
    pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 1.0f);
    maProjection projection{};
    maProjection_FromFieldOfView(&projection,
                                 maFieldOfView{kFieldOfView, float(m_width) / float(m_height), 1.0f, 3000.0f});
    pmViewport_SetProjection(viewport, projection);
    pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
    gfxSwarmPlaneCullView cullView;
    maMatrix4x4 perspective;
    maMatrix4x4_MakePerspectiveFov(&perspective, kFieldOfView, 1.0f, 3000.0f);
    maFrustum_FromMatrix(&cullView.frustum, perspective);
    cullView.fieldOfViewDegrees = kFieldOfView * 180.0f / 3.14159265f;
    for (int32_t k = 0; k < 4; ++k)
        cullView.sphere[k] = actor.GetLODs()[0].boundingSphere[k];
    gfxSwarmPlaneCuller culler{4};
    for (int32_t i = 0; i < 4; ++i)
        culler.SetInput(i, i == 2, planes[i].State().matrix, 1.0f);
    ASSERT_EQ(culler.Start(cullView), 1u);
    culler.Wait();
    gfxSwarmPlaneInstance* const slots[4] = {&planes[0], &planes[1], &planes[2], &planes[3]};
    const auto frame = [&](const std::string& stem) {
        return pmTestRenderFrame(viewport, m_width, m_height, stem, [&] {
            gfxSwarm_SetOpaqueRenderStates();
            EXPECT_EQ(gfxSwarmPlane_RenderInstancesOpaque(actor, slots, 4, culler, kFieldOfView).drawn, 1);
        });
    };
    gfxSwarmPlane_ResetSelfShadow(pmTextureDefaults_GetWhite());
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmAmbientColor"), 0.3f, 0.3f, 0.3f, 1.0f);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightColor0"), 0.9f, 0.9f, 0.9f, 1.0f);

    struct Made
    {
        ~Made() { gfxSwarmPlaneShadowManager::DestroyInstance(); }
    } made;
    gfxSwarmPlaneShadowManager& manager = *gfxSwarmPlaneShadowManager::CreateInstance(4, 30, 0, true);
    ASSERT_EQ(manager.AcquireShadowTargets(), 4);
    pmTexture* atlas = manager.GetShadowTexture(0);
    ASSERT_NE(atlas, nullptr);
    const uint32_t width = pmTexture_GetWidth(atlas), height = pmTexture_GetHeight(atlas);
    EXPECT_EQ(width, manager.GetAtlasWidth());
    EXPECT_EQ(height, manager.GetAtlasHeight());
    const gfxSwarmPlaneShadow& receiver = manager.GetShadow(2);

    const maVector3D suns[] = {Normalised(-0.6f, 0.0f, 0.8f), maVector3D(0.0f, 0.0f, 1.0f)};
    for (const maVector3D& sun : suns)
    {
        const std::string stem = sun.x != 0.0f ? "planeshadow_atlas_side" : "planeshadow_atlas_behind";
        SCOPED_TRACE(stem);
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), sun.x, sun.y, sun.z, 0.0f);
        gfxSwarmPlaneShadowView view = View();
        view.lightDirection = sun;
        std::vector<gfxSwarmPlaneShadowCaster> casters;
        for (int32_t i = 0; i < 4; ++i)
            casters.push_back(Caster(actor, planes[i], i));

        ASSERT_EQ(pmRenderControl_BeginRender(), 1);
        s_boundFramebuffers.clear();
        s_bindFramebuffer = pmGL.BindFramebuffer;
        pmGL.BindFramebuffer = RecordingBindFramebuffer;
        const int32_t drawn = manager.Update(casters, view);
        pmGL.BindFramebuffer = s_bindFramebuffer;
        pmRenderControl_EndRender();
        pmRenderControl_Present();
        EXPECT_EQ(drawn, 4);
        ASSERT_EQ(manager.GetShadowsInUse(), 4);
        ASSERT_EQ(manager.FindRecord(&actor, 2), 2);
        EXPECT_EQ(s_boundFramebuffers.size(), 1u);

        for (int32_t r = 0; r < 4; ++r)
        {
            const gfxSwarmPlaneShadow& a = manager.GetShadow(r);
            EXPECT_EQ(manager.GetShadowTexture(r), atlas) << r;
            EXPECT_LE(a.x + a.width, width) << r;
            EXPECT_LE(a.y + a.height, height) << r;
            for (int32_t q = r + 1; q < 4; ++q)
            {
                const gfxSwarmPlaneShadow& b = manager.GetShadow(q);
                EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                            b.y + b.height <= a.y)
                    << r << " and " << q;
            }
            const std::vector<float> red = ReadRecord(manager, r, (stem + "_record" + std::to_string(r)).c_str());
            ASSERT_EQ(red.size(), size_t(a.width) * a.height) << r;
            EXPECT_GT(Covered(red), int(red.size() / 50)) << r;
            for (size_t corner : {size_t(0), size_t(a.width - 1), size_t(a.height - 1) * a.width, red.size() - 1})
                EXPECT_FLOAT_EQ(red[corner], 1.0f) << r << " corner " << corner;
        }

        const std::vector<uint8_t> shadowed = frame(stem);
        // A depth that shades whatever reads it, everywhere but the receiver's region, then there too.
        std::vector<float> texels(size_t(width) * height);
        pmGL.BindTexture(PM_GL_TEXTURE_2D, pmTexture_GetGLTexture(atlas));
        pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
        pmGL.GetTexImage(PM_GL_TEXTURE_2D, 0, PM_GL_RED, PM_GL_FLOAT, texels.data());
        constexpr float kShading = 0.25f;
        const auto inside = [&](uint32_t x, uint32_t y) {
            return x >= receiver.x && x < receiver.x + receiver.width && y >= receiver.y &&
                   y < receiver.y + receiver.height;
        };
        for (const bool region : {false, true})
        {
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    if (region || !inside(x, y))
                        texels[size_t(y) * width + x] = kShading;
            pmGL.BindTexture(PM_GL_TEXTURE_2D, pmTexture_GetGLTexture(atlas));
            pmGL.PixelStorei(PM_GL_UNPACK_ALIGNMENT, 1);
            pmGL.TexSubImage2D(PM_GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), PM_GL_RED, PM_GL_FLOAT,
                               texels.data());
            const std::vector<uint8_t> after = frame(stem + (region ? "_region_shaded" : "_neighbours_shaded"));
            ASSERT_EQ(after.size(), shadowed.size());
            if (region)
                EXPECT_GT(Compare(shadowed, after).darker, 100);
            else
            {
                size_t moved = 0;
                for (size_t i = 0; i < after.size(); ++i)
                    moved += after[i] != shadowed[i] ? 1 : 0;
                EXPECT_EQ(moved, 0u);
            }
        }
    }
    pmViewport_Destroy(viewport);
}

TEST_F(GfxSwarmPlaneShadowGL, WithoutSelfShadowsNoRecordTakesATargetOrDraws)
{
    m_planes.push_back(std::make_unique<twDemoPlane>("bf109"));
    gfxSwarmActorPlane& actor = m_planes.back()->actor;
    gfxSwarmPlaneInstance instance;
    instance.InitRenderState(actor.GetLODs(), actor.GetNodeStride());
    instance.State().matrix = Placement(0.0f, 0.0f, 0.0f, 50.0f);
    gfxSwarmPlaneShadowManager manager(4, 30, 0, false);
    EXPECT_EQ(manager.AcquireShadowTargets(), 0);
    EXPECT_EQ(UpdateInFrame(manager, {Caster(actor, instance, 0)}, View()), 0);
    EXPECT_EQ(manager.GetShadowsInUse(), 0);
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(manager.GetShadowTexture(r), nullptr) << r;
    // Choosing alone still gives the record, but it has nothing to draw into.
    manager.ChooseCasters({Caster(actor, instance, 0)}, View());
    EXPECT_FALSE(manager.DrawShadow(0, actor, instance, View().lightDirection));
}

TEST(SwarmPlaneShadowTargets, DeviceLossReturnsTheTargetsAndTheResetTakesThemAgain)
{
    pmRenderTargetPool_SetCreationCallback(ShadowPool);
    {
        pmTestControl control(pmBackEnd_Null, 320, 180);
        ASSERT_TRUE(pmRenderTargetPool_Exists());
        twLogCapture log;
        auto manager = std::make_unique<gfxSwarmPlaneShadowManager>(4, 30, 0, true);
        EXPECT_EQ(manager->AcquireShadowTargets(), 4);
        // One atlas: buffer 0 of 1024 and a column of three of 256 beside it.
        EXPECT_EQ(pmTexture_GetWidth(manager->GetShadowTexture(0)), 1280u);
        EXPECT_EQ(pmTexture_GetHeight(manager->GetShadowTexture(0)), 1024u);
        EXPECT_EQ(manager->GetShadow(0).width, 1024u);
        for (int32_t r = 1; r < 4; ++r)
        {
            EXPECT_EQ(manager->GetShadowTexture(r), manager->GetShadowTexture(0)) << r;
            EXPECT_EQ(manager->GetShadow(r).width, 256u) << r;
        }

        // With the ground map taken as well, a second manager finds the pool's shadow buffers taken.
        EXPECT_TRUE(manager->AcquireRenderTargets());
        gfxSwarmPlaneShadowManager second(1, 30, 0, true);
        EXPECT_EQ(second.AcquireShadowTargets(), 0);
        EXPECT_EQ(second.GetShadowTexture(0), nullptr);
        EXPECT_NE(log.Text().find("gfxSwarmPlaneShadow::AcquireRenderTargets failed acquiring render targets. Plane "
                                  "shadow texture will be NULL."),
                  std::string::npos)
            << log.Text();
        manager->ReleaseRenderTargets();

        // Taking them again while held: released first, with the error, and taken again.
        EXPECT_EQ(manager->AcquireShadowTargets(), 4);
        EXPECT_NE(log.Text().find("gfxSwarmPlaneShadow::AcquireRenderTargets called when a render target is already "
                                  "acquired. Releasing existing acquisition."),
                  std::string::npos);

        ASSERT_EQ(pmRenderControl_ResetDevice(control.Get()), 0);
        for (int32_t r = 0; r < 4; ++r)
            EXPECT_NE(manager->GetShadowTexture(r), nullptr) << r;

        // Released: the pool has them for the other manager.
        manager->ReleaseShadowTargets();
        EXPECT_EQ(manager->GetShadowTexture(0), nullptr);
        EXPECT_EQ(second.AcquireShadowTargets(), 1);
        second.ReleaseShadowTargets();
        manager.reset();
    }
    pmRenderTargetPool_SetCreationCallback(nullptr);
}

TEST(SwarmPlaneShadowTargets, TheLightViewLooksAlongTheLightAtTheSphere)
{
    const maVector3D light = Normalised(0.3f, -0.8f, 0.5f);
    const maVector3D centre(10.0f, 200.0f, -40.0f);
    maMatrix4x4 view, projection;
    const maMatrix4x4 toShadow = gfxSwarmPlaneShadow_LightView(light, centre, 5.0f, &view, &projection);
    struct Case
    {
        maVector3D point;
        float u, v, depth;
    };
    // The centre in the middle at half depth; the sphere's near and far points along the light at
    // depths 0 and 1.
    const Case cases[] = {
        {centre, 0.5f, 0.5f, 0.5f},
        {maVector3D(centre.x - light.x * 5.0f, centre.y - light.y * 5.0f, centre.z - light.z * 5.0f), 0.5f, 0.5f, 0.0f},
        {maVector3D(centre.x + light.x * 5.0f, centre.y + light.y * 5.0f, centre.z + light.z * 5.0f), 0.5f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        maVector4D p;
        maMatrix4x4_TransformVector4(&p, toShadow, maVector4D(c.point.x, c.point.y, c.point.z, 1.0f));
        EXPECT_NEAR(p.x / p.w, c.u, 1e-4f);
        EXPECT_NEAR(p.y / p.w, c.v, 1e-4f);
        EXPECT_NEAR(p.z / p.w, c.depth, 1e-4f);
    }
    // A point `radius` across the light lies half the buffer from its centre.
    const maVector3D across = Normalised(light.z, 0.0f, -light.x);
    maVector4D edge;
    maMatrix4x4_TransformVector4(&edge, toShadow,
                                 maVector4D(centre.x + across.x * 5.0f, centre.y, centre.z + across.z * 5.0f, 1.0f));
    const float u = edge.x / edge.w, v = edge.y / edge.w;
    EXPECT_NEAR(std::hypot(u - 0.5f, v - 0.5f), 0.5f, 1e-3f) << u << " " << v;
}
}  // namespace plane_shadow_gl_test
