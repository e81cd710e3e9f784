// The lens flare's drawing on the null device: its textures, made from the data's descriptions,
// read from the level environment's folder (the day's or the night's set), the sky bodies' and
// the flares' quads as the device receives them, and the demo level's flare list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../../engine/GraphicsLibrary/Source/PM_TestSupport.h"
#include "../../../engine/GraphicsLibrary/Source/PM_TexturePackTestSupport.h"
#include "Clouds/SL_CloudImpostors.h"
#include "Clouds/SL_Clouds.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "GFX_CloudscapeTestSupport.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/GFX_AAManager.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "PM_Draw.h"
#include "PM_GL.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "TW_TestSupport.h"
#include "PM_TexturePack.h"
#include "TP_Tool.h"

namespace
{
// The level's lens flare pack, built from the data's description.
pmTestPack LfdPack(const std::string& level)
{
    // Without TW_SOURCE_DIR the path is relative, so the tests must then run from the root of the
    // source tree.
    const char* root = std::getenv("TW_SOURCE_DIR");
    const std::string path =
        std::string(root != nullptr ? root : ".") + "/data/texpacks/environments/" + level + "/lensflare.texpack.txt";
    std::vector<pmTexturePackSource> textures;
    std::string error;
    pmTestPack pack;
    // The description's own folder, the path up to its last slash, goes to the parser along with
    // the text. The checks are EXPECT and not ASSERT because a fatal assertion returns without a
    // value, which a function that returns a pack can't do; a failed build therefore hands back
    // whatever parts exist.
    EXPECT_TRUE(tpTool_Parse(twReadFile(path), path.substr(0, path.rfind('/')), &textures, &error)) << error;
    EXPECT_TRUE(pmTexturePack_BuildParts(textures, &pack.header, &pack.images, &error)) << error;
    return pack;
}

// A null device with the data's shaders, the demo level's lens flare pack in the table of contents,
// and a viewport looking along +z from the origin.
class GfxLensFlareDraw : public ::testing::Test
{
protected:
    static constexpr const char* kFolder = "environments/demo_dogfight/";

    // The derived GL fixtures pass another back end here; everything else in SetUp is the same for
    // both. The 320 x 180 size has the 16:9 shape of the viewport's projection.
    explicit GfxLensFlareDraw(int32_t backEnd = pmBackEnd_Null) : m_control(backEnd, 320, 180) {}

    void SetUp() override
    {
        ASSERT_NE(m_control.Get(), nullptr);
        // These start-ups come before any flare is made, since a flare loads its shaders and
        // vertex declarations as it is constructed. The load hook has to be in place by then too,
        // as it is what supplies the data's shaders.
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmDrawImmediateVertices_Startup(1 << 16);
        pmMatrixStack_Startup(16);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        // A pack has to be added before Mount, which publishes the table of contents. A derived
        // fixture that needs more files must add them before it calls this SetUp.
        m_files.AddPack(std::string(kFolder) + "lensflare.texpack.w32.chunk", LfdPack("demo_dogfight"));
        m_files.Mount();
        m_viewport = pmViewport_Create();
        maProjection projection{};
        // The far plane of 10000 matches SkyView's farPlane. The tests expect the sky bodies at
        // 9500, which is inside it.
        maProjection_FromFieldOfView(&projection, maFieldOfView{1.2f, 16.0f / 9.0f, 1.0f, 10000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        pmViewport_SetCameraMatrix(m_viewport, maMatrix4x4_Identity);
        pmViewportStack_Push(m_viewport);
        // The counts start from zero in each test body, so a test with a single draw call can
        // compare them directly.
        pmDrawStats_Reset();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the viewport leaves the stack before it is destroyed, and the
        // matrix stack, vertices and symbols go while m_control still keeps the device alive.
        pmViewportStack_Pop();
        pmViewport_Destroy(m_viewport);
        pmShader_SetLoadHook(nullptr);
        pmMatrixStack_Shutdown();
        pmDrawImmediateVertices_Shutdown();
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
    }

    // A sunZ of 1 puts the sun straight ahead and -1 straight behind the camera. The frustum is
    // the one of the pushed viewport, so the in-view test agrees with what is rendered.
    gfxLensFlare::SkyView SkyView(float sunZ) const
    {
        gfxLensFlare::SkyView view;
        view.cameraPosition = maVector3D(0, 0, 0);
        view.screenRight = maVector3D(1, 0, 0);
        view.screenUp = maVector3D(0, 1, 0);
        view.sunDirection = maVector3D(0, 0, sunZ);
        view.farPlane = 10000.0f;
        view.frustum = pmViewport_GetVisibilityVolume(m_viewport)->frustum;
        return view;
    }

    // Screen x = (x / z + 1) / 2, y = (1 - y / z) / 2; the sun a little right of the centre.
    static gfxLensFlare::FlareView FlareView()
    {
        gfxLensFlare::FlareView view;
        view.cameraPosition = maVector3D(0, 0, 0);
        view.cameraForward = maVector3D(0, 0, 1);
        // Scales (0.3, 0, 1) to unit length; the ratio x / z stays 0.3, so the sun stands at
        // screen x = (0.3 + 1) / 2 = 0.65 and y = 0.5.
        const float n = 1.0f / std::sqrt(0.3f * 0.3f + 1.0f);
        view.sunDirection = maVector3D(0.3f * n, 0, n);
        // With row vectors this takes (x, y, z, 1) to (x, y, 0, z): w is the depth, and dividing
        // by it gives the plain x / z and y / z. That keeps the expected places easy to work out
        // by hand.
        view.viewProjection = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}};
        return view;
    }

    // The last quad's four vertices.
    template <typename Vertex>
    static std::vector<Vertex> LastVertices()
    {
        // Empty when nothing has been drawn, so callers assert a size of 4 before they index. The
        // bytes are copied as they are: Vertex must be the type the last draw used, which is why
        // the tests also look at lastStride.
        std::vector<Vertex> v(pmDraw_GetLastVertices() != nullptr ? 4 : 0);
        if (!v.empty())
            std::memcpy(v.data(), pmDraw_GetLastVertices(), v.size() * sizeof(Vertex));
        return v;
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the files and
    // the viewport pointer sit on top of the device.
    pmTestControl m_control;
    pmTestChunkFiles m_files;
    pmViewport* m_viewport = nullptr;
};

// Compares as many floats as expected holds, so actual must point to at least that many. The
// tolerance is absolute: at 9500 neighbouring floats are about 0.00098 apart, so a position there
// may be one step off and no more.
void LfdExpectNear(const float* actual, std::initializer_list<float> expected, const char* what)
{
    int i = 0;
    // The macro evaluates its argument once, so i has already moved on when the message is written
    // and i - 1 is the index that was compared.
    for (const float e : expected)
        EXPECT_NEAR(actual[i++], e, 1e-3f) << what << " [" << i - 1 << "]";
}
}  // namespace

TEST_F(GfxLensFlareDraw, NamesTheDaysOrTheNightsTexturesAndTheEnvironmentFoldersPackFillsThem)
{
    using T = gfxLensFlare;
    // Each case lists the textures its set must have; the loop below also checks that all the
    // others are null. The colour streak and the flare elements belong to both sets.
    const struct
    {
        bool daytime;
        std::vector<T::Texture> loaded;
    } cases[] = {
        {true, {T::Texture_SunLarge, T::Texture_Sun, T::Texture_SunHalo, T::Texture_ColourStreak, T::Texture_FlareElements}},
        {false, {T::Texture_Moon, T::Texture_MoonGlow, T::Texture_ColourStreak, T::Texture_FlareElements}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.daytime ? "day" : "night");
        // Captures from before the flare is constructed, so messages from loading its shaders and
        // its pack are all in the text searched at the end.
        twLogCapture log;
        gfxLensFlare flare(c.daytime, kFolder);
        ASSERT_NE(flare.GetTexturePack().pack, nullptr);
        // The pack arrives asynchronously. IsDone ends the wait and IsLoaded then tells whether it
        // ended well; the textures can be judged only after both.
        ASSERT_TRUE(pmTestPollUntil([&] { return flare.GetTexturePack().IsDone(); }));
        EXPECT_TRUE(flare.GetTexturePack().IsLoaded());
        // The pack holds the textures of both sets, whichever one the flare uses. A null from
        // GetTexture below therefore means the flare didn't ask for that texture, not that the
        // pack lacks it.
        EXPECT_EQ(pmTexturePack_GetTextureCount(flare.GetTexturePack().pack), int32_t(T::Texture_Count));
        for (int32_t t = 0; t < T::Texture_Count; ++t)
        {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), T::Texture(t)) != c.loaded.end();
            pmTexture* texture = flare.GetTexture(T::Texture(t));
            EXPECT_EQ(texture != nullptr, expected) << T::kTextureNames[t];
            if (texture != nullptr)
            {
                EXPECT_TRUE(pmTexture_IsGood(texture)) << T::kTextureNames[t];
                EXPECT_GT(pmTexture_GetWidth(texture), 1u) << T::kTextureNames[t];
            }
        }
        EXPECT_NE(flare.GetBillboardDecl(), nullptr);
        EXPECT_NE(flare.GetFlareDecl(), nullptr);
        EXPECT_NE(flare.GetSunShader(), nullptr);
        EXPECT_NE(flare.GetMoonShader(), nullptr);
        EXPECT_NE(flare.GetFlareShader(), nullptr);
        EXPECT_EQ(log.Text().find("Failed"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("Missing"), std::string::npos) << log.Text();
    }
}

TEST_F(GfxLensFlareDraw, ByDayTheSunDiscThenTheHaloWithoutDepthAndWithTheColourWritesRestored)
{
    // There is no wait for the pack here: the null device is asked for draw counts and vertices,
    // not for pixels.
    gfxLensFlare flare(true, kFolder);
    gfxSunSettings sun;
    // Four different components, so a swapped or dropped channel shows in the vertex colours
    // below.
    sun.SunGlareColor = maVector4D(1.0f, 0.9f, 0.8f, 0.5f);
    flare.DrawSkyBodies(sun, SkyView(1.0f), 1.0f, 0.02f);
    EXPECT_TRUE(flare.IsSunInView());
    // One draw for the disc and one for the halo. Only the last quad can be read back, so the
    // vertices checked below are the halo's.
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    EXPECT_EQ(pmDrawStats_Get().lastStride, uint32_t(sizeof(gfxLensFlare::BillboardVertex)));
    // All four channels must be writable again afterwards, or later draws would leave some of them
    // untouched.
    EXPECT_EQ(pmWriteMask_Get(0), 0xFu);
    // The halo: W = 0.2 x 9500 x 300 x 0.01 at the sun, 9500 along +z; corners in screen axes
    // with the texture's (0, 0) at (+W/2, -W/2).
    const float w = 0.2f * 9500.0f * 300.0f * 0.01f;
    const auto v = LastVertices<gfxLensFlare::BillboardVertex>();
    ASSERT_EQ(v.size(), 4u);
    // Each row is corner x, corner y, u, v. All four vertices carry the same position, the centre
    // of the quad; only the corner offsets spread it out.
    const float corners[4][4] = {{w / 2, -w / 2, 0, 0}, {-w / 2, -w / 2, 1, 0}, {-w / 2, w / 2, 1, 1}, {w / 2, w / 2, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        LfdExpectNear(v[i].position, {0, 0, 9500}, "position");
        LfdExpectNear(v[i].colour, {1.0f, 0.9f, 0.8f, 0.5f}, "colour");
        LfdExpectNear(v[i].corner, {corners[i][0], corners[i][1]}, "corner");
        LfdExpectNear(v[i].uv, {corners[i][2], corners[i][3]}, "uv");
    }
    // With the clouds clear the sun colour is the stage's.
    EXPECT_FLOAT_EQ(flare.GetSunColour().x, sun.SunColor.x);
}

TEST_F(GfxLensFlareDraw, ByNightTheMoonGlowThenTheMoonSquareFacingTheCamera)
{
    gfxLensFlare flare(false, kFolder);
    gfxSunSettings sun;
    flare.DrawSkyBodies(sun, SkyView(1.0f), 1.0f, 0.02f);
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    // M = MoonRadius x 0.03 x 9500 x SunBackRadius x 0.01; half-extent 1.5 M along a1 = d x y
    // = (-1, 0, 0) and a2 = d x a1 = (0, -1, 0); both texture sets (0,0) (1,0) (1,1) (0,1).
    const float h = 1.5f * sun.MoonRadius * 0.03f * 9500.0f * sun.SunBackRadius * 0.01f;
    const auto v = LastVertices<gfxLensFlare::BillboardVertex>();
    ASSERT_EQ(v.size(), 4u);
    // Each row is x, y, u, v. The moon's vertices hold real corner positions, so the corner field
    // is free for a second set of texture coordinates. The first corner is the centre - h a1 - h
    // a2 = (h, h), the second the centre + h a1 - h a2 = (-h, h).
    const float expected[4][4] = {{h, h, 0, 0}, {-h, h, 1, 0}, {-h, -h, 1, 1}, {h, -h, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        LfdExpectNear(v[i].position, {expected[i][0], expected[i][1], 9500}, "position");
        LfdExpectNear(v[i].uv, {expected[i][2], expected[i][3]}, "uv");
        LfdExpectNear(v[i].corner, {expected[i][2], expected[i][3]}, "second set");
        LfdExpectNear(v[i].colour, {sun.MoonColor.x, sun.MoonColor.y, sun.MoonColor.z, sun.MoonColor.w}, "colour");
    }
}

TEST_F(GfxLensFlareDraw, SkyBodiesOutOfViewDrawNothing)
{
    for (const bool daytime : {true, false})
    {
        // A new flare and fresh counts for each round, so nothing the day's flare did can hide a
        // draw by night.
        gfxLensFlare flare(daytime, kFolder);
        pmDrawStats_Reset();
        flare.DrawSkyBodies(gfxSunSettings(), SkyView(-1.0f), 1.0f, 0.02f);
        EXPECT_FALSE(flare.IsSunInView()) << daytime;
        EXPECT_EQ(pmDrawStats_Get().draws, 0u) << daytime;
    }
}

TEST_F(GfxLensFlareDraw, FlaresDrawTheSunSpriteThenOneQuadPerElementThatLandsAwayFromTheSun)
{
    gfxSunSettings sun;
    sun.ObscuredSunFlareAlpha = 0.8f;
    // Places on the line through the sun and the screen's centre: -1 is the sun itself, 1 its
    // mirror image. With the sun at screen x 0.65 the mirrored element lands at 0.35.
    const float along[] = {-1.0f, 0.5f, 1.0f};
    for (const float a : along)
    {
        sun.LensFlareList.resize(sun.LensFlareList.size() + 1);
        // Taken after the resize and dropped before the next one, which may move the elements.
        gfxLensFlareSettings& element = sun.LensFlareList[sun.LensFlareList.size() - 1];
        element.DistAlongLine = a;
        element.Size = 0.1f;
        element.TextureName = gfxLensFlareTexture_Lens4;
        element.Color = maVector4D(0.2f, 0.4f, 0.6f, 0.8f);
    }
    // The sun sprite counts as a draw but not as a flare: with an occlusion of 0.4 there is one
    // draw and WereFlaresDrawn stays false. The seen case makes three draws, the sprite and the
    // elements at 0.5 and 1.
    const struct
    {
        const char* name;
        bool daytime;
        float occlusion;
        uint32_t draws;
        bool flaresDrawn;
    } cases[] = {
        {"night", false, 1.0f, 0, false},
        {"behind the scene", true, 0.4f, 1, false},
        // The element at -1 lies on the sun.
        {"seen", true, 1.0f, 3, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxLensFlare flare(c.daytime, kFolder);
        pmDrawStats_Reset();
        flare.DrawFlares(sun, FlareView(), c.occlusion);
        EXPECT_EQ(pmDrawStats_Get().draws, c.draws);
        EXPECT_EQ(flare.WereFlaresDrawn(), c.flaresDrawn);
        if (c.draws == 1)
        {
            // The sun sprite, 6 out towards the sun, size 2, alpha ObscuredSunFlareAlpha x smoothed.
            const auto v = LastVertices<gfxLensFlare::BillboardVertex>();
            ASSERT_EQ(v.size(), 4u);
            const maVector3D d = FlareView().sunDirection;
            // Like the halo, the sprite keeps its centre in position and half its size in corner:
            // size 2 gives (1, -1) for the first vertex.
            LfdExpectNear(v[0].position, {d.x * 6, d.y * 6, d.z * 6}, "sprite");
            LfdExpectNear(v[0].corner, {1, -1}, "sprite corner");
            // The smoothed visibility is read after the draw, so it is the value that draw worked
            // with.
            EXPECT_FLOAT_EQ(v[0].colour[3], 0.8f * flare.GetSmoothedVisibility());
        }
        if (c.draws == 3)
        {
            // The last element, mirrored beyond the centre: lens4 shows lens3's quarter.
            EXPECT_EQ(pmDrawStats_Get().lastStride, uint32_t(sizeof(gfxLensFlare::FlareVertex)));
            gfxLensFlare::FlareQuad quads[4];
            // Planning again with the same input returns the quads that were drawn: two, as the
            // element on the sun is left out. They keep the list's order, so quads[1] is the last
            // one drawn.
            ASSERT_EQ(flare.PlanFlares(sun, FlareView(), c.occlusion, quads, 4), 2);
            const auto v = LastVertices<gfxLensFlare::FlareVertex>();
            ASSERT_EQ(v.size(), 4u);
            const gfxLensFlare::FlareQuad& q = quads[1];
            LfdExpectNear(v[0].position, {q.position.x, q.position.y, q.position.z}, "position");
            // Vertices 0 and 2 are opposite corners, so the two together fix the whole quarter: u
            // from 0 to 0.5, v from 0.5 to 1.
            LfdExpectNear(v[0].uv, {0.0f, 0.5f}, "uv");
            LfdExpectNear(v[2].uv, {0.5f, 1.0f}, "uv");
            // An element of size 0.1 reaches 0.3 to each side of its centre.
            LfdExpectNear(v[0].corner, {0.3f, -0.3f}, "corner");
            LfdExpectNear(v[0].offset, {q.offsetX, q.offsetY}, "offset");
            LfdExpectNear(v[0].distance, {q.distance, 0.0f}, "distance");
            LfdExpectNear(v[3].colour, {0.2f, 0.4f, 0.6f, 0.8f}, "colour");
        }
    }
}

TEST_F(GfxLensFlareDraw, TheDemoLevelFlaresThroughItsWholeList)
{
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    // The types need the object manager and have to be resolved before any object is read. Both
    // managers are shared by the whole process, hence the Clear before the read and again at the
    // end.
    types->SetObjectManager(objects);
    types->ResolveAll();
    objects->Clear();
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(types, objects->GetRootFolder()->CreateFolderPath("global"),
                                                (std::string(source != nullptr ? source : ".") + "/data/databases/global").c_str(),
                                                false));
    // The objects were read into the folder global, so their paths start with it. The cast keeps a
    // null result null, and the assertion catches a path the database doesn't have.
    const auto* demo =
        static_cast<gfxLevelEnvironmentSettings*>(objects->FindObjectByPath("global/environment/demo_dogfight"));
    ASSERT_NE(demo, nullptr);
    // Refers into the demo object, which the object manager owns; it may not be used after the
    // Clear at the end of the test.
    const gfxSunSettings& sun = demo->StageList[0].SunSettings;
    ASSERT_GE(sun.LensFlareList.size(), 3u);
    EXPECT_GT(sun.ObscuredSunFlareAlpha, 0.0f);
    // Each element has a size and a colour, and no two share a place on the line; with the sun
    // right of the centre every one of them lands away from it and is drawn.
    for (uint32_t i = 0; i < sun.LensFlareList.size(); ++i)
    {
        EXPECT_GT(sun.LensFlareList[i].Size, 0.0f) << i;
        EXPECT_GT(sun.LensFlareList[i].Color.w, 0.0f) << i;
        // Compares each element with those before it, so every pair is checked once.
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_NE(sun.LensFlareList[i].DistAlongLine, sun.LensFlareList[j].DistAlongLine) << i << " " << j;
    }
    gfxLensFlare flare(true, kFolder);
    flare.DrawFlares(sun, FlareView(), 1.0f);
    // The extra draw is the sun sprite. An element placed on the sun would be left out and make
    // this count fall short.
    EXPECT_EQ(pmDrawStats_Get().draws, 1u + sun.LensFlareList.size());
    EXPECT_TRUE(flare.WereFlaresDrawn());
    objects->Clear();
}

TEST(GfxLensFlareShadersGL, TheSunMoonAndFlareShadersBuild)
{
    pmTestControl control(pmBackEnd_Headless, 64, 64);
    // Rendering tests never skip: llvmpipe is part of the build's requirements.
    ASSERT_TRUE(control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
    pmShaderSymbols_Startup(1024);
    pmCommonShaderSymbols_Startup();
    pmShader_SetLoadHook(pmTestDataShaderHook);
    {
        // The capture lives in its own block, so it ends before the hook and the symbols are taken
        // down.
        twLogCapture log;
        for (const char* name : {"sun", "moon", "lensflares"})
        {
            // Loads by name through the hook set above. Each shader is destroyed at once, before
            // the symbols it uses are shut down.
            pmShader* shader = pmShader_Load(name);
            EXPECT_NE(shader, nullptr) << name;
            if (shader != nullptr)
                pmShader_Destroy(shader);
        }
        EXPECT_EQ(log.Text().find("fail"), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("error"), std::string::npos) << log.Text();
    }
    pmShader_SetLoadHook(nullptr);
    pmCommonShaderSymbols_Shutdown();
    pmShaderSymbols_Shutdown();
}

// On llvmpipe (320 x 180, PNG kept): the sun straight ahead lights the view's centre by day and the
// moon does by night, the corners stay black.
class GfxLensFlareDrawGL : public GfxLensFlareDraw
{
protected:
    GfxLensFlareDrawGL() : GfxLensFlareDraw(pmBackEnd_Headless) {}
    void SetUp() override
    {
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control.Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        GfxLensFlareDraw::SetUp();
    }
};

// The camera-facing quads are drawn whatever the culling left by earlier draws (their corner
// order is clockwise on screen: culled, the day stayed black).
TEST_F(GfxLensFlareDrawGL, TheSunOrTheMoonLightsTheViewCentre)
{
    // The quads have one winding, so one of the two culling modes would drop them if the draw
    // didn't set its own. Running both keeps the test valid whichever way the winding goes.
    for (const pmRasteriserState* culling : {&pmRasteriserState_CullCW, &pmRasteriserState_CullCCW})
    for (const bool daytime : {false, true})
    {
        SCOPED_TRACE(daytime ? "day" : "night");
        SCOPED_TRACE(culling == &pmRasteriserState_CullCW ? "culling clockwise" : "culling counter-clockwise");
        gfxLensFlare flare(daytime, kFolder);
        // Unlike the null device tests, this one reads pixels, so the textures must have arrived
        // before the frame is drawn.
        ASSERT_TRUE(pmTestPollUntil([&] { return flare.GetTexturePack().IsDone(); }));
        gfxSunSettings sun;
        sun.SunColor = maVector4D(1.0f, 0.9f, 0.7f, 1.0f);
        const std::vector<uint8_t> rgba = pmTestRenderFrame(m_viewport, 320, 180, daytime ? "lensflare_day" : "lensflare_night", [&] {
            pmRasteriserState_Set(culling);
            flare.DrawSkyBodies(sun, SkyView(1.0f), 1.0f, 0.02f);
            EXPECT_EQ(pmRasteriserState_GetCurrent(), culling) << "the culling is given back";
        });
        // Four bytes a pixel, row after row: (160, 90) starts at byte (90 x 320 + 160) x 4 =
        // 115840.
        const auto at = [&](uint32_t x, uint32_t y) { return &rgba[(size_t(y) * 320 + x) * 4]; };
        const uint8_t* centre = at(160, 90);
        // The three channels must average more than 64 at the centre and less than 16 near the
        // corners, which are sampled two pixels in from the edges.
        EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 3 * 64) << int(centre[0]) << " " << int(centre[1]) << " "
                                                                    << int(centre[2]);
        for (const auto& corner : {at(2, 2), at(317, 2), at(2, 177), at(317, 177)})
            EXPECT_LT(int(corner[0]) + corner[1] + corner[2], 3 * 16);
    }
}

// The demo level's sky on llvmpipe (320 x 180, PNG kept) under a population built in code with a
// gap on the line towards the sun: by day the sun and its flares shine through the gap, by night
// the moon; each frame matches a plain loop of the same quads.
class GfxLensFlareCloudGapGL : public GfxLensFlareDrawGL
{
protected:
    // The same direction as in FlareView, so the sky bodies, the flares and the cloud test all
    // agree on where the sun is.
    static maVector3D SunDirection()
    {
        const float n = 1.0f / std::sqrt(0.3f * 0.3f + 1.0f);
        return maVector3D(0.3f * n, 0, n);
    }

    void SetUp() override
    {
        // The cloud files go in before the base SetUp, which mounts the table of contents.
        gfxTestAddCloudTexturePacks(m_files);
        // Four clouds about the point (30, 0, 100) where the sun line passes, none on it; one of
        // them lies on the sun line from (15, 0, 0).
        m_files.Add("cloudscape/demo_dogfight.cloudpop.w32.chunk",
                    gfxTestCloudPopulationImage({maVector3D(30, 15, 100), maVector3D(30, -15, 100),
                                                 maVector3D(15, 0, 100), maVector3D(45, 0, 100)}));
        GfxLensFlareDrawGL::SetUp();
        dbTypeManager* types = dbTypeManager::Instance();
        dbObjectManager* objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(
            types, objects->GetRootFolder()->CreateFolderPath("global"),
            (std::string(source != nullptr ? source : ".") + "/data/databases/global").c_str(), false));
        m_demo = static_cast<gfxLevelEnvironmentSettings*>(objects->FindObjectByPath("global/environment/demo_dogfight"));
        ASSERT_NE(m_demo, nullptr);
        gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
        // Comes after the base SetUp, since the mission's population and textures are read from
        // the mounted files. They stream in, so the population is looked at only once streaming
        // has ended.
        ASSERT_TRUE(clouds->StartMission("demo_dogfight"));
        ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
        ASSERT_NE(clouds->GetPopulation(), nullptr);
        // The visibility query takes only a position; the sun's direction is shared state handed
        // over here and reset in TearDown.
        gfxEnvironmentHandOver::SetSunDirection(SunDirection());
    }
    void TearDown() override
    {
        // Puts back state shared by the whole process, so tests that run later in it don't inherit
        // these clouds, settings or database objects. The base TearDown comes last because the
        // cloudscape must go while the device's systems still run.
        gfxEnvironmentHandOver::Reset();
        gfxCloudscape::DestroyInstance();
        gfxAAManager::DestroyInstance();
        slClouds_DrawDistanceFactor = 1.0f;
        slCloudImpostors_GetSettings() = slCloudImpostorSettings{};
        dbObjectManager::Instance()->Clear();
        GfxLensFlareDrawGL::TearDown();
    }

    gfxLensFlare::SkyView SunView() const
    {
        gfxLensFlare::SkyView view = SkyView(1.0f);
        view.sunDirection = SunDirection();
        return view;
    }

    // Draws one quad with whatever declaration, shader and states the caller has set. The bytes
    // must be four vertices of that declaration. If the vertex buffer gives no room nothing is
    // drawn, but the previous texture is put back either way.
    static void DrawQuad(pmTexture* texture, const void* vertices, size_t bytes)
    {
        pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(texture);
        if (void* out = pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList, 4))
        {
            std::memcpy(out, vertices, bytes);
            pmDrawImmediateVertices_End();
        }
        pmCommonShaderSymbols_SetDiffuseTexture(previous);
    }

    // The sky bodies of a twin's frame, one quad after the other, with the drawn flare's
    // textures and shaders.
    static void PlainSkyBodies(const gfxLensFlare& drawn, gfxLensFlare& twin, const gfxSunSettings& sun,
                               const gfxLensFlare::SkyView& view)
    {
        gfxLensFlare::SkyFrame frame{};
        // The sizes and colours come from the twin, as preparing a frame works on a flare that may
        // change. The drawn flare has already had its own frame and gives only its textures,
        // shaders and declaration. Both need the same Update beforehand.
        twin.PrepareSkyFrame(sun, view, 1.0f, 0.02f, &frame);
        ASSERT_TRUE(frame.inView);
        const gfxLensFlare::TextureQuarter whole = {0.0f, 1.0f, 0.0f, 1.0f};
        gfxLensFlare::BillboardVertex quad[4];
        // Leaves alpha unwritten; the mask is opened again at the end of the function.
        pmWriteMask_Set(0x7, 0);
        // The quads are clockwise on screen, so culling left by an earlier draw could drop them.
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmVertexDecl_Set(drawn.GetBillboardDecl());
        pmShader_SetCurrent(drawn.GetSunShader());
        if (drawn.IsDaytime())
        {
            pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
            pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
            // Sizes and textures pair crosswise: haloSize with the sun's colour goes to SunLarge,
            // sunSize with the glare colour to SunHalo.
            gfxLensFlare::MakeBillboard(frame.sunPosition, frame.haloSize, frame.sunColour, whole, quad);
            DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_SunLarge), quad, sizeof(quad));
            gfxLensFlare::MakeBillboard(frame.sunPosition, frame.sunSize, frame.glareColour, whole, quad);
            DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_SunHalo), quad, sizeof(quad));
        }
        else
        {
            // By night the depth test stays on and the glow is blended rather than added. The glow
            // still uses the sun shader; only the moon itself switches to the moon shader and to
            // additive blending.
            pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
            pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
            gfxLensFlare::MakeBillboard(frame.sunPosition, frame.moonGlowSize, sun.MoonColor, whole, quad);
            DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_MoonGlow), quad, sizeof(quad));
            pmShader_SetCurrent(drawn.GetMoonShader());
            pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
            // The factor 1.5 turns the moon's size into the half extent of its square, as the null
            // device test of the moon expects.
            gfxLensFlare::MakeMoonQuad(view.cameraPosition, frame.sunPosition, 1.5f * frame.moonSize, sun.MoonColor,
                                       quad);
            DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_Moon), quad, sizeof(quad));
        }
        pmWriteMask_Set(0xF, 0);
    }

    // The sun sprite and the flare list's quads, one after the other.
    static void PlainFlares(const gfxLensFlare& drawn, const gfxSunSettings& sun, const gfxLensFlare::FlareView& view)
    {
        // Must run after the drawn flare's DrawFlares, because the sprite's alpha uses the
        // smoothed visibility which that call left behind.
        pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmVertexDecl_Set(drawn.GetBillboardDecl());
        pmShader_SetCurrent(drawn.GetSunShader());
        const maVector4D colour(drawn.GetSunColour().x, drawn.GetSunColour().y, drawn.GetSunColour().z,
                                sun.ObscuredSunFlareAlpha * drawn.GetSmoothedVisibility());
        gfxLensFlare::BillboardVertex sprite[4];
        const maVector3D at(view.sunDirection.x * gfxLensFlare::kFlareDistance,
                            view.sunDirection.y * gfxLensFlare::kFlareDistance,
                            view.sunDirection.z * gfxLensFlare::kFlareDistance);
        gfxLensFlare::MakeBillboard(at, gfxLensFlare::kSunSpriteSize, colour, {0.0f, 1.0f, 0.0f, 1.0f}, sprite);
        DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_Sun), sprite, sizeof(sprite));
        gfxLensFlare::FlareQuad quads[64];
        // Planned with the occlusion the rendered frame used, so the quads are the same. The array
        // holds 64, and the check below makes sure that no element of the list was left out.
        const int32_t count = drawn.PlanFlares(sun, view, 1.0f, quads, 64);
        EXPECT_EQ(count, int32_t(sun.LensFlareList.size()));
        pmVertexDecl_Set(drawn.GetFlareDecl());
        pmShader_SetCurrent(drawn.GetFlareShader());
        const pmShaderSymbolId streak = pmShaderSymbols_GetId("zHaloColor");
        // The flare shader reads the streak through its own symbol beside the diffuse texture. One
        // setting serves the whole loop, and the earlier texture is put back after it.
        pmTexture* previous = pmShaderSymbolId_SetTexture(streak, drawn.GetTexture(gfxLensFlare::Texture_ColourStreak));
        for (int32_t i = 0; i < count; ++i)
        {
            gfxLensFlare::FlareVertex vertices[4];
            gfxLensFlare::MakeFlareQuad(quads[i], vertices);
            DrawQuad(drawn.GetTexture(gfxLensFlare::Texture_FlareElements), vertices, sizeof(vertices));
        }
        pmShaderSymbolId_SetTexture(streak, previous);
    }

    // Counts pixels, not channels: the first channel more than 16 off counts the pixel and ends
    // its check. 100 against 116 passes, 100 against 117 counts. Alpha is ignored. The reference
    // must be at least as large as the rendered image.
    static int CountOff(const std::vector<uint8_t>& rendered, const std::vector<uint8_t>& reference)
    {
        int off = 0;
        for (size_t i = 0; i < rendered.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(rendered[i + c]) - int(reference[i + c])) > 16)
                {
                    ++off;
                    break;
                }
        return off;
    }
    // Counts pixels with any colour channel above 16, so that two black images can't pass a
    // comparison unnoticed.
    static int Lit(const std::vector<uint8_t>& rgba)
    {
        int lit = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            lit += (rgba[i] > 16 || rgba[i + 1] > 16 || rgba[i + 2] > 16) ? 1 : 0;
        return lit;
    }
    static long Brightness(const std::vector<uint8_t>& rgba)
    {
        // At most 320 x 180 x 3 x 255 = 44064000 for these frames, which fits a 32-bit long.
        long sum = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        return sum;
    }

    // Owned by the object manager and valid until TearDown clears it.
    gfxLevelEnvironmentSettings* m_demo = nullptr;
};

TEST_F(GfxLensFlareCloudGapGL, TheSunFlaresThroughTheGapAsAPlainLoopOfItsQuads)
{
    const gfxSunSettings& sun = m_demo->StageList[0].SunSettings;
    ASSERT_GE(sun.LensFlareList.size(), 3u);
    // Through the gap the sun is seen whole; from 15 units to the side a cloud hides it.
    EXPECT_EQ(gfxLensFlare::GetSunVisibilityThroughClouds(maVector3D(0, 0, 0)), 1.0f);
    EXPECT_EQ(gfxLensFlare::GetSunVisibilityThroughClouds(maVector3D(15, 0, 0)), 0.0f);
    gfxLensFlare flare(true, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return flare.GetTexturePack().IsDone(); }));
    // Needs no folder or pack, as it supplies only sizes and colours. It gets the same Update as
    // the flare, so both hold the same cloud visibility.
    gfxLensFlare twin;
    flare.Update(maVector3D(0, 0, 0));
    twin.Update(maVector3D(0, 0, 0));
    EXPECT_EQ(flare.GetCloudVisibility(), 1.0f);
    gfxLensFlare::FlareView flareView = FlareView();

    const std::vector<uint8_t> rendered = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_cloudgap_render", [&] {
        flare.DrawSkyBodies(sun, SunView(), 1.0f, 0.02f);
        flare.DrawFlares(sun, flareView, 1.0f);
    });
    EXPECT_TRUE(flare.WereFlaresDrawn());
    // Made after the rendered frame, since the plain loop reads the colour and the visibility the
    // flare ended with.
    const std::vector<uint8_t> reference =
        pmTestRenderFrame(m_viewport, 320, 180, "lensflare_cloudgap_reference", [&] {
            PlainSkyBodies(flare, twin, sun, SunView());
            PlainFlares(flare, sun, flareView);
        });
    // One percent of the frame is 576 pixels: at least that much must be lit, and no more than
    // that may differ.
    EXPECT_GT(Lit(reference), 320 * 180 / 100);
    EXPECT_LE(CountOff(rendered, reference), 320 * 180 / 100) << "pixels off by more than 16";

    // Behind the cloud the sky bodies dim by the cloud visibility.
    gfxLensFlare hidden(true, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return hidden.GetTexturePack().IsDone(); }));
    // Only the Update moves behind the cloud; the view drawn below stays at the origin. The two
    // frames therefore differ by the cloud visibility alone and not by where the sun appears.
    hidden.Update(maVector3D(15, 0, 0));
    EXPECT_EQ(hidden.GetCloudVisibility(), 0.0f);
    const std::vector<uint8_t> behind = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_cloudgap_behind", [&] {
        hidden.DrawSkyBodies(sun, SunView(), 1.0f, 0.02f);
    });
    // A new flare and not the one above, so that it has the same history as the hidden one: one
    // Update and one frame.
    gfxLensFlare seen(true, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return seen.GetTexturePack().IsDone(); }));
    seen.Update(maVector3D(0, 0, 0));
    const std::vector<uint8_t> open = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_cloudgap_open", [&] {
        seen.DrawSkyBodies(sun, SunView(), 1.0f, 0.02f);
    });
    EXPECT_LT(Brightness(behind), Brightness(open));
}

TEST_F(GfxLensFlareCloudGapGL, TheMoonShinesAsAPlainLoopOfItsQuads)
{
    const gfxSunSettings& sun = m_demo->StageList[0].SunSettings;
    gfxLensFlare flare(false, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return flare.GetTexturePack().IsDone(); }));
    // The twin must be a night flare too, as its frame supplies the moon's sizes.
    gfxLensFlare twin(false);
    flare.Update(maVector3D(0, 0, 0));
    twin.Update(maVector3D(0, 0, 0));
    const std::vector<uint8_t> rendered = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_moon_render", [&] {
        flare.DrawSkyBodies(sun, SunView(), 1.0f, 0.02f);
        flare.DrawFlares(sun, FlareView(), 1.0f);  // nothing by night
    });
    EXPECT_FALSE(flare.WereFlaresDrawn());
    const std::vector<uint8_t> reference = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_moon_reference", [&] {
        PlainSkyBodies(flare, twin, sun, SunView());
    });
    // Only asks that something is lit, so the comparison below isn't between two black frames.
    EXPECT_GT(Lit(reference), 0);
    EXPECT_LE(CountOff(rendered, reference), 320 * 180 / 100) << "pixels off by more than 16";
}

// The stage's timed flares on llvmpipe (320 x 180, PNG kept): two active elements slide along the
// flare line from their bases as the sky bodies' frames pass and are drawn after the sun sprite
// as a plain loop of their quads at the places their rates give; an inactive one is not drawn,
// and without the timed list only the sun sprite shows.
TEST_F(GfxLensFlareCloudGapGL, TheTimedFlaresSlideAlongTheLineAsAPlainLoopOfTheirQuads)
{
    const gfxSunSettings& demo = m_demo->StageList[0].SunSettings;
    // Starts from defaults and copies only the colours and the alpha. The plain flare list stays
    // empty, so the sprite and the timed elements are all there is to draw.
    gfxSunSettings sun;
    sun.SunColor = demo.SunColor;
    sun.SunGlareColor = demo.SunGlareColor;
    sun.ObscuredSunFlareAlpha = demo.ObscuredSunFlareAlpha;
    struct Timed
    {
        int32_t id;
        bool active;
        float base, rate, size;
        gfxLensFlareTextureName texture;
    };
    // The two active elements come first because the plain loop below takes entries 0 and 1. The
    // inactive one would be clearly visible at size 0.6 if it were drawn.
    const Timed timed[] = {
        {1, true, -0.5f, 0.5f, 0.4f, gfxLensFlareTexture_Lens2},
        {2, true, 0.4f, 1.0f, 0.25f, gfxLensFlareTexture_Lens3},
        {3, false, 0.3f, 0.0f, 0.6f, gfxLensFlareTexture_Lens1},
    };
    for (const Timed& t : timed)
    {
        sun.LensFlareTimedList.resize(sun.LensFlareTimedList.size() + 1);
        gfxLensFlareTimedSettings& e = sun.LensFlareTimedList[sun.LensFlareTimedList.size() - 1];
        e.Id = t.id;
        e.Active = t.active;
        e.BaseDistAlongLine = t.base;
        // In a timed element DistAlongLine is a speed in places per second; the starting place is
        // BaseDistAlongLine.
        e.DistAlongLine = t.rate;
        e.Size = t.size;
        e.TextureName = t.texture;
        e.Color = maVector4D(1.0f, 0.9f, 0.7f, 1.0f);
    }
    gfxLensFlare flare(true, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return flare.GetTexturePack().IsDone(); }));
    flare.Update(maVector3D(0, 0, 0));
    const gfxLensFlare::FlareView view = FlareView();
    // Ten sky frames of 0.1 s: one second of sliding.
    const std::vector<uint8_t> rendered = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_timed_render", [&] {
        // Steps the clock directly, without drawing the sky bodies, so the image holds only the
        // sprite and the timed elements.
        for (int i = 0; i < 10; ++i)
            flare.UpdateTimedFlares(sun.LensFlareTimedList, 0.1f);
        flare.DrawFlares(sun, view, 1.0f);
    });
    EXPECT_TRUE(flare.WereFlaresDrawn());
    // The inactive element has an entry as well. The time needs a tolerance because ten additions
    // of 0.1 don't give exactly 1 in floats.
    ASSERT_EQ(flare.GetTimedFlares().size(), 3u);
    EXPECT_NEAR(flare.GetTimedFlares()[0].time, 1.0f, 1e-5f);

    // Draws the expected image from the flare's current colour and visibility. It must run after
    // the rendered frame and before anything else changes the flare, so both references below
    // match that frame.
    const auto plain = [&](bool withTimed) {
        pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmVertexDecl_Set(flare.GetBillboardDecl());
        pmShader_SetCurrent(flare.GetSunShader());
        const maVector4D colour(flare.GetSunColour().x, flare.GetSunColour().y, flare.GetSunColour().z,
                                sun.ObscuredSunFlareAlpha * flare.GetSmoothedVisibility());
        gfxLensFlare::BillboardVertex sprite[4];
        const maVector3D at(view.sunDirection.x * gfxLensFlare::kFlareDistance,
                            view.sunDirection.y * gfxLensFlare::kFlareDistance,
                            view.sunDirection.z * gfxLensFlare::kFlareDistance);
        gfxLensFlare::MakeBillboard(at, gfxLensFlare::kSunSpriteSize, colour, {0.0f, 1.0f, 0.0f, 1.0f}, sprite);
        DrawQuad(flare.GetTexture(gfxLensFlare::Texture_Sun), sprite, sizeof(sprite));
        if (!withTimed)
            return;
        float sunX = 0.0f, sunY = 0.0f;
        // The sun is projected as a point 1000 units out. The camera is at the origin, so the
        // distance cancels in the division and x / z stays 0.3.
        ASSERT_TRUE(gfxLensFlare::Project(view.viewProjection,
                                          maVector3D(view.sunDirection.x * 1000.0f, view.sunDirection.y * 1000.0f,
                                                     view.sunDirection.z * 1000.0f),
                                          &sunX, &sunY));
        pmVertexDecl_Set(flare.GetFlareDecl());
        pmShader_SetCurrent(flare.GetFlareShader());
        const pmShaderSymbolId streak = pmShaderSymbols_GetId("zHaloColor");
        pmTexture* previous = pmShaderSymbolId_SetTexture(streak, flare.GetTexture(gfxLensFlare::Texture_ColourStreak));
        // After a second: -0.5 + 0.5 = 0, and 0.4 + 1 = 1.4, round to -0.6.
        const float places[2] = {0.0f, -0.6f};
        for (int i = 0; i < 2; ++i)
        {
            gfxLensFlare::FlareQuad quad;
            ASSERT_TRUE(gfxLensFlare::PlaceFlareElement(places[i], timed[i].size, timed[i].texture,
                                                        maVector4D(1.0f, 0.9f, 0.7f, 1.0f), view, sunX, sunY, &quad));
            gfxLensFlare::FlareVertex vertices[4];
            gfxLensFlare::MakeFlareQuad(quad, vertices);
            DrawQuad(flare.GetTexture(gfxLensFlare::Texture_FlareElements), vertices, sizeof(vertices));
        }
        pmShaderSymbolId_SetTexture(streak, previous);
    };
    const std::vector<uint8_t> reference =
        pmTestRenderFrame(m_viewport, 320, 180, "lensflare_timed_reference", [&] { plain(true); });
    const std::vector<uint8_t> spriteOnly =
        pmTestRenderFrame(m_viewport, 320, 180, "lensflare_timed_sprite", [&] { plain(false); });
    EXPECT_LE(CountOff(rendered, reference), 320 * 180 / 100) << "pixels off by more than 16";
    // The counterpart of the check above: without it, elements too faint or too small to matter
    // would pass as matching.
    EXPECT_GT(CountOff(rendered, spriteOnly), 320 * 180 / 100) << "the timed elements show";

    // The same flare without a timed list draws the sun sprite alone.
    gfxSunSettings untimed;
    untimed.SunColor = sun.SunColor;
    untimed.ObscuredSunFlareAlpha = sun.ObscuredSunFlareAlpha;
    // A new flare with one Update and one DrawFlares, as the first one had, so its sprite has the
    // same smoothed visibility as the sprite-only image.
    gfxLensFlare bare(true, kFolder);
    ASSERT_TRUE(pmTestPollUntil([&] { return bare.GetTexturePack().IsDone(); }));
    bare.Update(maVector3D(0, 0, 0));
    const std::vector<uint8_t> without = pmTestRenderFrame(m_viewport, 320, 180, "lensflare_timed_none", [&] {
        // The full second passes in one step; with an empty list there is nothing to slide.
        bare.UpdateTimedFlares(untimed.LensFlareTimedList, 1.0f);
        bare.DrawFlares(untimed, view, 1.0f);
    });
    EXPECT_LE(CountOff(without, spriteOnly), 320 * 180 / 100);
}
