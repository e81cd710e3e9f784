// Train tracks: the piece layout along a track (kinds, stretch, ends), the seating on the
// terrain, the built lines with their models, and the frame's culling and drawing, on the
// null device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_MovementPathOffset.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Environmental/GFX_TrainTracks.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "Metagame/ME_LevelTransform.h"
#include "MT_Tool.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"

namespace
{
aiRailSegment Segment(const twuSpline3D& spline, int32_t rails, float width, bool tunnel = false)
{
    aiRailSegment segment;
    segment.Path.Spline = spline;
    segment.Path.IsTunnel = tunnel ? 1 : 0;
    segment.RailCount = rails;
    segment.WidthBetweenTracks = width;
    segment.BoundingBoxMin = maVector3D(std::fmin(spline.start.x, spline.end.x) - width, -1.0f,
                                        std::fmin(spline.start.z, spline.end.z) - width);
    segment.BoundingBoxMax = maVector3D(std::fmax(spline.start.x, spline.end.x) + width, 1.0f,
                                        std::fmax(spline.start.z, spline.end.z) + width);
    return segment;
}

// Straight along +x from x0, as the network lays straight paths (control points on the ends).
aiRailSegment Straight(float x0, float length, int32_t rails = 1, float width = 0.0f)
{
    const maVector3D a(x0, 0, 0), b(x0 + length, 0, 0);
    return Segment(twuSpline3D{a, a, b, b}, rails, width);
}

// A circular arc of the radius and angle about the origin, from (radius, 0, 0), as one cubic.
aiRailSegment Arc(float radius, float angle)
{
    const float k = 4.0f / 3.0f * std::tan(angle / 4.0f) * radius;
    const maVector3D a(radius, 0, 0), b(radius * std::cos(angle), 0, radius * std::sin(angle));
    const maVector3D ta(0, 0, 1), tb(std::sin(angle), 0, -std::cos(angle));
    return Segment(twuSpline3D{a, maVector3D_Add(a, maVector3D_Scaled(ta, k)), maVector3D_Add(b, maVector3D_Scaled(tb, k)), b},
                   1, 0.0f);
}

float PieceLength(const gfxTrainTrackPiece& piece)
{
    return gfxTrainTrackKinds[piece.kind].length * piece.stretch;
}

std::vector<int> Kinds(const std::vector<gfxTrainTrackPiece>& pieces)
{
    std::vector<int> kinds;
    for (const gfxTrainTrackPiece& piece : pieces)
        kinds.push_back(piece.kind);
    return kinds;
}

// A sloping terrain: 40 cells of 10 units from the origin, rising 0.5 per unit of x.
slTerrainHeightGrid Slope()
{
    slTerrainHeightGrid grid;
    grid.cellsX = grid.cellsZ = 40;
    grid.cellSize = 10.0f;
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i)
            grid.heights.push_back(float(i) * 5.0f);
    return grid;
}
}  // namespace

TEST(TrainTrackLayout, PiecesByLengthWithTheirStretch)
{
    const struct
    {
        float length;
        std::vector<int> kinds;
        float firstStretch;
    } cases[] = {
        {25.0f, {2, 1, 0}, 25.0f / 26.0f},  // 12.5 units round up to 13
        {26.0f, {2, 1, 0}, 1.0f},
        {40.0f, {2, 2, 0, 0}, 1.0f},
        {7.0f, {1, 0}, 7.0f / 8.0f},       // 3.5 units round to 4
        {1.0f, {0}, 0.5f},                 // half a unit still makes one
        {0.9f, {}, 0.0f},                  // shorter than a unit: none
        {0.0f, {}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        const aiRailSegment segment = Straight(0.0f, c.length);
        std::vector<gfxTrainTrackPiece> pieces;
        gfxTrainTracks::LayTrack(segment, 0.0f, &pieces);
        EXPECT_EQ(Kinds(pieces), c.kinds);
        if (pieces.empty())
            continue;
        EXPECT_NEAR(pieces[0].stretch, c.firstStretch, 1e-5f);
        // The pieces cover the track exactly, and each centre sits half its length past the
        // previous piece's end.
        float covered = 0.0f;
        for (const gfxTrainTrackPiece& piece : pieces)
        {
            maVector3D centre;
            aiMovementPath_GetOffsetPoint(&centre, &segment.Path, piece.t, 0.0f);
            EXPECT_NEAR(centre.x, covered + 0.5f * PieceLength(piece), 0.01f);
            covered += PieceLength(piece);
        }
        EXPECT_NEAR(covered, c.length, 0.01f);
    }
    // The first piece of the 25-unit track is 18 x 25 / 26 long.
    std::vector<gfxTrainTrackPiece> pieces;
    gfxTrainTracks::LayTrack(Straight(0.0f, 25.0f), 0.0f, &pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_NEAR(PieceLength(pieces[0]), 18.0f * 25.0f / 26.0f, 1e-3f);
}

// A later piece's stretch is the remaining length over the remaining nominal length, so a
// track whose first piece is laid short still ends on its end.
TEST(TrainTrackLayout, LaterPiecesShareTheRemainingLength)
{
    const aiRailSegment segment = Arc(300.0f, 0.2f);
    std::vector<gfxTrainTrackPiece> pieces;
    gfxTrainTracks::LayTrack(segment, 0.0f, &pieces);
    ASSERT_GT(pieces.size(), 2u);
    float t = 0.0f;
    int units = 0;
    for (const gfxTrainTrackPiece& piece : pieces)
        units += gfxTrainTrackKinds[piece.kind].baseUnits;
    for (const gfxTrainTrackPiece& piece : pieces)
    {
        const float remaining = aiMovementPath_GetOffsetLength(&segment.Path, t, 1.0f, 0.0f);
        EXPECT_NEAR(piece.stretch, remaining / (float(units) * 2.0f), 1e-4f);
        aiMovementPath_AdvanceOffset(&t, &segment.Path, 1, PieceLength(piece), 0.0f);
        units -= gfxTrainTrackKinds[piece.kind].baseUnits;
    }
    EXPECT_NEAR(t, 1.0f, 1e-4f);
}

// Tight bends take only the shortest piece, moderate ones the 6-unit piece, gentle ones the
// 18-unit piece, by the straightness thresholds.
TEST(TrainTrackLayout, BendsFallBackToShorterPieces)
{
    const struct
    {
        float radius, angle;
        int longest;
    } cases[] = {
        {20.0f, 1.5707964f, 0},
        {600.0f, 0.4f, 1},
        {3000.0f, 0.1f, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radius);
        std::vector<gfxTrainTrackPiece> pieces;
        gfxTrainTracks::LayTrack(Arc(c.radius, c.angle), 0.0f, &pieces);
        ASSERT_FALSE(pieces.empty());
        int longest = 0;
        for (const gfxTrainTrackPiece& piece : pieces)
            longest = std::max(longest, int(piece.kind));
        EXPECT_EQ(longest, c.longest);
        EXPECT_EQ(int(pieces[0].kind), c.longest);
    }
}

TEST(TrainTrackLayout, TracksLieAtTheirLateralOffsets)
{
    const aiRailSegment segment = Straight(0.0f, 25.0f, 2, 4.0f);
    EXPECT_EQ(segment.GetTrackOffset(0), -2.0f);
    EXPECT_EQ(segment.GetTrackOffset(1), 2.0f);
    for (const float offset : {-2.0f, 2.0f})
    {
        std::vector<gfxTrainTrackPiece> pieces;
        gfxTrainTracks::LayTrack(segment, offset, &pieces);
        ASSERT_EQ(pieces.size(), 3u);
        for (const gfxTrainTrackPiece& piece : pieces)
        {
            EXPECT_EQ(piece.offset, offset);
            maMatrix4x4 m;
            gfxTrainTracks::SeatPiece(&m, segment, piece);
            EXPECT_NEAR(m.m[3][2], offset, 1e-4f);  // the side of +x is +z
        }
    }
}

class TrainTrackSeatingTest : public ::testing::Test
{
protected:
    void SetUp() override { maFastArcCos_Initialise(); }
    void TearDown() override
    {
        twPhysicsSceneManager::DestroyInstance();
        meGameState_GetLevelTransform() = maMatrix4x4_Identity;
    }
};

// Heading from the tangent, pitch from the terrain one piece-length ahead, height from the
// terrain under the centre; no terrain gives height 0.
TEST_F(TrainTrackSeatingTest, PiecesFollowTheTangentAndTheTerrain)
{
    const float x = 3.0f / std::sqrt(10.0f), z = 1.0f / std::sqrt(10.0f);  // heading atan2(3, 1)
    const aiRailSegment along = Segment(twuSpline3D{maVector3D(50, 0, 50), maVector3D(80, 0, 60),
                                                    maVector3D(110, 0, 70), maVector3D(140, 0, 80)},
                                        1, 0.0f);
    const gfxTrainTrackPiece piece{0.5f, 2, 0.0f, 1.0f};
    maMatrix4x4 m;
    gfxTrainTracks::SeatPiece(&m, along, piece);
    EXPECT_NEAR(m.m[3][0], 95.0f, 1e-3f);
    EXPECT_NEAR(m.m[3][1], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[3][2], 65.0f, 1e-3f);
    EXPECT_NEAR(m.m[2][0], x, 1e-4f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-4f);
    EXPECT_NEAR(m.m[2][2], z, 1e-4f);
    EXPECT_NEAR(m.m[1][1], 1.0f, 1e-4f);

    twPhysicsSceneManager* scene = twPhysicsSceneManager::CreateInstance();
    meGameState_GetLevelTransform() = maMatrix4x4_Identity;
    const slTerrainHeightGrid grid = Slope();
    scene->SetTerrain(&grid, 0, 0, 0);
    gfxTrainTracks::SeatPiece(&m, along, piece);
    EXPECT_NEAR(m.m[3][1], 95.0f * 0.5f, 1e-2f);
    // Ahead 18 units the ground is 18 x (3 / sqrt 10) x 0.5 higher.
    const float rise = 0.5f * x;
    const float slope = std::atan(rise);
    EXPECT_NEAR(m.m[2][0], x * std::cos(slope), 2e-3f);
    EXPECT_NEAR(m.m[2][1], std::sin(slope), 2e-3f);
    EXPECT_NEAR(m.m[2][2], z * std::cos(slope), 2e-3f);

    // A zero tangent gives heading 0 (along +z), level on flat ground.
    twPhysicsSceneManager::DestroyInstance();
    const maVector3D p(5, 0, 5);
    gfxTrainTracks::SeatPiece(&m, Segment(twuSpline3D{p, p, p, p}, 1, 0.0f), gfxTrainTrackPiece{0.5f, 0, 0.0f, 1.0f});
    EXPECT_NEAR(m.m[2][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][1], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-6f);
}

namespace
{
// The network, the three track models (each its length along z with its bounds record) on a
// null device, a main camera over a viewport, and counted draws.
class TrainTrackFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        pmModelStream_ResetTypes();
        pmModelStream_RegisterTypes();
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 320, 180);
        m_files = std::make_unique<pmTestFiles>();
        pmShaderSymbols_Startup(1024);
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(pmTestDataShaderHook);
        for (const gfxTrainTrackKind& kind : gfxTrainTrackKinds)
            WriteModel(kind);
        m_viewport = pmViewport_Create();
        maProjection projection = {};
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.8f, 16.0f / 9.0f, 1.0f, 10000.0f});
        pmViewport_SetProjection(m_viewport, projection);
        const float settings[4] = {0.8f, 16.0f / 9.0f, 1.0f, 10000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(m_viewport);
        pmViewportStack_Push(m_viewport);
        s_draws = 0;
        m_previousHook = pmModelCommandStream_GetMaterialHook();
        pmModelCommandStream_SetMaterialHook(&CountDraw);
    }
    void TearDown() override
    {
        gfxTrainTracks::Release();
        pmModelCommandStream_SetMaterialHook(m_previousHook);
        if (aiRoadAndRailMap::GetInstance() != nullptr)
            aiRoadAndRailMap::Destroy(aiRoadAndRailMap::GetInstance(), false);
        pmViewportStack_Pop();
        slCamera_DestroyAll();
        pmViewport_Destroy(m_viewport);
        pmShader_SetLoadHook(nullptr);
        pmMatrixStack_Shutdown();
        pmShaderSymbols_Shutdown();
        m_files.reset();
        m_control.reset();
    }

    void WriteModel(const gfxTrainTrackKind& kind)
    {
        const std::string length = std::to_string(kind.length);
        const std::string text = "bounds -1 0 0 1 0.2 " + length +
                                 "\nmaterial steel\n  shader PM_Model\n  vector4 g_modelColour 0.5 0.5 0.5 1\n"
                                 "node rails\n  box -1 0 0 1 0.2 " + length + "\n  mesh box\n  use steel\n";
        mtDescription d;
        std::string error;
        ASSERT_TRUE(mtTool_Parse(text, &d, &error)) << error;
        std::vector<uint8_t> file;
        ASSERT_TRUE(mtTool_BuildFile(d, &file, &error)) << error;
        m_files->Write("env/roadandrail/traintrack" + std::to_string(kind.modelNumber) + ".msf",
                       std::string(file.begin(), file.end()));
    }

    aiRoadAndRailMap* Network(const std::vector<aiRailSegment>& segments)
    {
        auto* map = static_cast<aiRoadAndRailMap*>(aiRoadAndRailMap::Create(nullptr, nullptr, nullptr));
        for (const aiRailSegment& segment : segments)
            map->RailSegments.push_back(segment);
        return map;
    }

    // The camera at a point looking along +x.
    void PlaceCamera(const maVector3D& position)
    {
        maMatrix4x4 camera = {{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {position.x, position.y, position.z, 1}}};
        pmViewport_SetCameraMatrix(m_viewport, camera);
        slCameraContext context(slCameraContextForm_Matrix);
        slCamera_Get(0)->BuildContext(&context);
    }

    static int32_t CountDraw(uint32_t, void*)
    {
        ++s_draws;
        return 0;
    }

    static int s_draws;
    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<pmTestFiles> m_files;
    pmViewport* m_viewport = nullptr;
    pmModelMaterialHook m_previousHook = nullptr;
};
int TrainTrackFrameTest::s_draws = 0;
}  // namespace

// Without a network nothing is built, culled or drawn.
TEST_F(TrainTrackFrameTest, NothingWithoutANetwork)
{
    gfxTrainTracks::Build();
    EXPECT_EQ(gfxTrainTracks::GetLineCount(), 0);
    EXPECT_EQ(gfxTrainTracks::GetModel(0), nullptr);
    gfxTrainTracks::Cull();
    gfxTrainTracks::Render();
    EXPECT_EQ(s_draws, 0);
}

// Two tracks of a 25-unit straight: six pieces, the kinds track by track, each model centred
// on its piece and stretched so that neighbours meet.
TEST_F(TrainTrackFrameTest, BuildBakesCentredStretchedPieces)
{
    Network({Straight(0.0f, 25.0f, 2, 4.0f), Straight(0.0f, 0.5f)});
    gfxTrainTracks::Build();
    ASSERT_EQ(gfxTrainTracks::GetLineCount(), 2);
    for (int32_t k = 0; k < gfxTrainTrack_KindCount; ++k)
    {
        ASSERT_NE(gfxTrainTracks::GetModel(k), nullptr) << k;
        EXPECT_NEAR(gfxTrainTracks::GetCentring(k).m[3][2], -0.5f * gfxTrainTrackKinds[k].length, 1e-5f);
    }
    const gfxTrainTrackLine* line = gfxTrainTracks::GetLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->visible);
    ASSERT_EQ(line->pieceCount, 6);
    const int expected[6] = {2, 1, 0, 2, 1, 0};
    float end = 0.0f;
    for (int p = 0; p < 6; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(line->kinds[p], expected[p]);
        const maMatrix4x4& m = line->matrices[p];
        const float length = gfxTrainTrackKinds[expected[p]].length;
        // The model's z = 0 and z = length, in the world.
        const float start = m.m[3][0];
        const float finish = m.m[3][0] + length * m.m[2][0];
        EXPECT_NEAR(start, p == 3 ? 0.0f : end, 0.01f);
        end = finish;
        EXPECT_NEAR(m.m[3][2], p < 3 ? -2.0f : 2.0f, 1e-4f);
        EXPECT_NEAR(m.m[2][0], 25.0f / 26.0f, 1e-3f);
    }
    EXPECT_NEAR(end, 25.0f, 0.01f);
    EXPECT_EQ(gfxTrainTracks::GetLine(1)->pieceCount, 0);
    EXPECT_EQ(gfxTrainTracks::GetLine(2), nullptr);

    // Rebuild frees before it builds: the same lines again, not twice as many; so does a
    // second Build.
    gfxTrainTracks::Rebuild();
    EXPECT_EQ(gfxTrainTracks::GetLineCount(), 2);
    EXPECT_EQ(gfxTrainTracks::GetLine(0)->pieceCount, 6);
    gfxTrainTracks::Build();
    EXPECT_EQ(gfxTrainTracks::GetLineCount(), 2);
    EXPECT_EQ(gfxTrainTracks::GetLine(0)->pieceCount, 6);
    // Release lets everything go.
    gfxTrainTracks::Release();
    EXPECT_EQ(gfxTrainTracks::GetLineCount(), 0);
    EXPECT_EQ(gfxTrainTracks::GetModel(0), nullptr);
}

// A segment is drawn when its box is in view and nearer than 2000 units; tunnels never.
TEST_F(TrainTrackFrameTest, CullingByViewDistanceAndTunnels)
{
    aiRailSegment tunnel = Straight(100.0f, 25.0f);
    tunnel.Path.IsTunnel = 1;
    Network({Straight(100.0f, 25.0f), tunnel, Straight(-400.0f, 25.0f)});
    gfxTrainTracks::Build();
    ASSERT_EQ(gfxTrainTracks::GetLineCount(), 3);
    const struct
    {
        float cameraX;
        bool first, third;
        int draws;
    } cases[] = {
        {0.0f, true, false, 3},      // the third lies behind the camera
        {-1901.0f, false, true, 3},  // 2001 units from the first's box
        {-1899.0f, true, true, 6},
    };
    const pmModelCommandHandler handler = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cameraX);
        PlaceCamera(maVector3D(c.cameraX, 0.5f, 0.0f));
        s_draws = 0;
        gfxTrainTracks::Render();
        EXPECT_EQ(gfxTrainTracks::GetLine(0)->visible, c.first);
        EXPECT_FALSE(gfxTrainTracks::GetLine(1)->visible);
        EXPECT_EQ(gfxTrainTracks::GetLine(2)->visible, c.third);
        EXPECT_EQ(s_draws, c.draws);
    }
    // Render leaves the command-9 handler it found.
    EXPECT_EQ(pmModelCommandStream_GetHandler(pmModelCommand_DrawId), handler);
}
