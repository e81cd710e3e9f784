/*
 * Covers the rails of the road and rail network with copies of three track models and draws the
 * lines near the camera. Build loads the models, then splits each rail into pieces by how straight
 * it runs there, seats the pieces on the terrain and stores one matrix per piece. Render culls
 * whole lines against the viewport on top of the stack and draws those left from the stored
 * matrices. The state is one file-wide record, and its lines point into the network's segment
 * list, so a change to that list calls for a Rebuild.
 */
#include "Graphics/Environmental/GFX_TrainTracks.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AI/Mission/AI_MovementPathOffset.h"
#include "AI/Mission/AI_RoadAndRailMap.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_VectorBend.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SL_Camera.h"

// Sorted from short to long, which LayTrack relies on when it searches from the end. Lengths are 2
// per base unit, and a longer piece demands a straighter track: a bend of 0.00005 passes the limit
// 0.0001 but not 0.000025, so it gets the middle kind. The first kind is the fallback, and its
// limit is not tested.
const gfxTrainTrackKind gfxTrainTrackKinds[gfxTrainTrack_KindCount] = {
    {1, 1, 2.0f, 3.4028235e38f},
    {3, 3, 6.0f, 0.0001f},
    {9, 9, 18.0f, 0.000025f},
};

namespace
{
constexpr const char* kTrackFolder = "Env\\RoadAndRail\\";
constexpr const char* kTrackModel = "TrainTrack%d";
// Lines farther than 2000 units from the camera are not drawn.
constexpr float kDrawDistanceSquared = 4000000.0f;

// Usable before the first Build: with a line count of 0, Cull and Render have nothing to walk.
struct GfxTrainTracksState
{
    // Owned here; an entry stays null when its model did not load, and Render skips the pieces of
    // that kind.
    pmModel* models[gfxTrainTrack_KindCount] = {};
    float modelBounds[gfxTrainTrack_KindCount][6] = {};
    maMatrix4x4 centring[gfxTrainTrack_KindCount] = {maMatrix4x4_Identity, maMatrix4x4_Identity,
                                                     maMatrix4x4_Identity};
    int32_t lineCount = 0;
    gfxTrainTrackLine* lines = nullptr;
};
GfxTrainTracksState s_gfxTrainTracks;

// The engine's form of a data path: forward slashes, lower case.
void GttEnginePath(char* path)
{
    // The cast to unsigned char matters because tolower is undefined for negative char values.
    for (char* c = path; *c != '\0'; ++c)
        *c = *c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(*c)));
}

void GttLoadModels()
{
    GfxTrainTracksState& s = s_gfxTrainTracks;
    char folder[64];
    std::snprintf(folder, sizeof(folder), "%s", kTrackFolder);
    GttEnginePath(folder);
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    for (int32_t k = 0; k < gfxTrainTrack_KindCount; ++k)
    {
        char model[32], name[96];
        std::snprintf(model, sizeof(model), kTrackModel, gfxTrainTrackKinds[k].modelNumber);
        std::snprintf(name, sizeof(name), "%s%s", kTrackFolder, model);
        GttEnginePath(name);
        // The folder becomes the texture load root just for this model. A negative slot means the
        // path was not added, and the root is then left alone; otherwise the old root is put back
        // before the slot is released.
        const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), folder);
        if (slot >= 0)
            pmTexture_SetLoadRoot(slot);
        s.models[k] = pmModel_Load(name, true);
        std::memset(s.modelBounds[k], 0, sizeof(s.modelBounds[k]));
        // Without a model or a box stream the bounds stay zero, and the centring below comes out
        // as the identity.
        if (s.models[k] != nullptr)
            if (const pmModelStream* bounds = pmModel_GetStreamOfType(s.models[k], pmModelStreamType_Boxes))
                if (const void* first = pmModelStream_GetNodexData(bounds, 0))
                    std::memcpy(s.modelBounds[k], first, sizeof(s.modelBounds[k]));
        s.centring[k] = maMatrix4x4_Identity;
        // Takes the model as running from z = 0 to the sixth bounds value and moves it back by
        // half: 18 gives a shift of -9.
        maMatrix4x4_SetAxis(&s.centring[k], 3, maVector3D(0.0f, 0.0f, -0.5f * s.modelBounds[k][5]), 1.0f);
        pmTexture_SetLoadRoot(previousRoot);
        if (slot >= 0)
            sfFileManager_ReleasePath(slot);
    }
}

// Without a physics scene the ground counts as height 0, so the track is laid flat there.
float GttTerrainHeight(const maVector3D& point)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    return scene != nullptr ? scene->GetTerrainHeight(point, nullptr) : 0.0f;
}

void GttBuildLine(gfxTrainTrackLine* line)
{
    const aiRailSegment& segment = *line->segment;
    std::vector<gfxTrainTrackPiece> pieces;
    // The rails of a segment go into one list; each piece carries its own rail's offset, so they
    // can be seated without knowing the rail.
    for (int32_t r = 0; r < segment.RailCount; ++r)
        gfxTrainTracks::LayTrack(segment, segment.GetTrackOffset(r), &pieces);
    line->pieceCount = int32_t(pieces.size());
    // The line keeps a count of 0 and null arrays, which Render and Release both accept.
    if (pieces.empty())
        return;
    line->kinds = new uint8_t[pieces.size()];
    line->matrices = new maMatrix4x4[pieces.size()];
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        const gfxTrainTrackPiece& piece = pieces[p];
        line->kinds[p] = piece.kind;
        maMatrix4x4 placed;
        gfxTrainTracks::SeatPiece(&placed, segment, piece);
        // Centred first and then stretched, so that the piece reaches half its stretched length
        // to either side of its centre and meets its neighbours.
        maMatrix4x4 local = s_gfxTrainTracks.centring[piece.kind];
        // Works on a copy, as the centring is shared by the pieces of this kind. A model 18 long
        // with stretch 1.05 gets a shift of -9.45 and so spans -9.45 to 9.45.
        local.m[2][2] *= piece.stretch;
        local.m[3][2] *= piece.stretch;
        maMatrix4x4_Multiply(&line->matrices[p], placed, local);
    }
}

// The squared distance from p to the nearest point of the box.
float GttDistanceSquaredToBox(const maVector3D& p, const maVector3D& lo, const maVector3D& hi)
{
    // Gives the squared gap along one axis, 0 inside the range: 5 against 8 to 12 gives 9.
    const auto axis = [](float v, float a, float b) {
        const float d = v < a ? a - v : (v > b ? v - b : 0.0f);
        return d * d;
    };
    return axis(p.x, lo.x, hi.x) + axis(p.y, lo.y, hi.y) + axis(p.z, lo.z, hi.z);
}
}  // namespace

// Fills the track greedily from t = 0, taking the longest kind that fits the units left and the
// curve ahead. With a base length of 2, a straight track of 45 rounds to 23 units at stretch 45/46
// and is laid as 9, 9, 3, 1, 1.
void gfxTrainTracks::LayTrack(const aiRailSegment& segment, float offset, std::vector<gfxTrainTrackPiece>* pieces)
{
    const aiMovementPath* path = &segment.Path;
    const float length = aiMovementPath_GetOffsetLength(path, 0.0f, 1.0f, offset);
    // Rounds to the nearest whole unit; a track shorter than half a base length gets no pieces.
    int32_t units = int32_t(std::floor(length / gfxTrainTrack_BaseLength + 0.5f));
    if (units <= 0)
        return;
    float stretch = length / (float(units) * gfxTrainTrack_BaseLength);
    float t = 0.0f;
    while (units > 0)
    {
        int32_t kind = 0;
        // Stops before kind 0, which needs one unit and no straightness, so a piece is found on
        // each pass and the units cannot fall below zero.
        for (int32_t k = gfxTrainTrack_KindCount - 1; k > 0; --k)
        {
            const gfxTrainTrackKind& candidate = gfxTrainTrackKinds[k];
            if (units < candidate.baseUnits)
                continue;
            float middle = t, end = t;
            aiMovementPath_AdvanceOffset(&middle, path, 1, 0.5f * candidate.length * stretch, offset);
            aiMovementPath_AdvanceOffset(&end, path, 1, candidate.length * stretch, offset);
            maVector3D a, m, b;
            aiMovementPath_GetOffsetPoint(&a, path, t, offset);
            aiMovementPath_GetOffsetPoint(&m, path, middle, offset);
            aiMovementPath_GetOffsetPoint(&b, path, end, offset);
            // Compares start, middle and end of the candidate's stretch of track: points in one
            // line give a bend of 0, and the value grows as the track curves.
            const float bend = 1.0f - maVector3D_AbsCosBetween(a, m, b);
            if (candidate.straightness > bend)
            {
                kind = k;
                break;
            }
        }
        const gfxTrainTrackKind& chosen = gfxTrainTrackKinds[kind];
        float middle = t;
        aiMovementPath_AdvanceOffset(&middle, path, 1, 0.5f * chosen.length * stretch, offset);
        // Stores the middle of the piece, not its start, because the models are centred before
        // they are placed.
        pieces->push_back(gfxTrainTrackPiece{middle, uint8_t(kind), offset, stretch});
        aiMovementPath_AdvanceOffset(&t, path, 1, chosen.length * stretch, offset);
        units -= chosen.baseUnits;
        // The pieces left share what remains of the track, so the last one ends on its end.
        if (units > 0)
            stretch = aiMovementPath_GetOffsetLength(path, t, 1.0f, offset) / (float(units) * gfxTrainTrack_BaseLength);
    }
}

void gfxTrainTracks::SeatPiece(maMatrix4x4* out, const aiRailSegment& segment, const gfxTrainTrackPiece& piece)
{
    const twuSpline3D& s = segment.Path.Spline;
    maVector3D tangent;
    // The direction comes from the segment's centre line, while the position below is taken on the
    // offset rail.
    maCubicBezier_EvaluateTangent(&tangent, s.start, s.control1, s.control2, s.end, piece.t);
    tangent = maVector3D_Unit(tangent);
    // The heading is measured from +z towards +x: a tangent along +x gives a quarter turn about y.
    const float heading = std::atan2(tangent.x, tangent.z);
    const maQuaternion yaw(std::cos(heading * 0.5f), 0.0f, std::sin(heading * 0.5f), 0.0f);

    maVector3D p;
    aiMovementPath_GetOffsetPoint(&p, &segment.Path, piece.t, piece.offset);
    // The terrain's height replaces the path's own.
    p.y = GttTerrainHeight(p);
    const maVector3D forward(std::sin(heading), 0.0f, std::cos(heading));
    // A second ground sample, one unstretched piece length ahead of the centre, gives the slope.
    maVector3D q = maVector3D_Add(p, maVector3D_Scaled(forward, gfxTrainTrackKinds[piece.kind].length));
    q.y = GttTerrainHeight(q);
    const maVector3D rise = maVector3D_Sub(q, p);
    const float run = maVector3D::Length(rise);
    const float sine = run > 0.0f ? rise.y / run : 0.0f;
    // A quarter turn less the arc cosine is the arc sine. For a piece 6 long with ground 2.5
    // higher ahead, the slanted distance is 6.5, the sine 0.385 and the slope about 0.395 radians.
    const float slope = 1.5707964f - maFastArcCos(sine);
    // The angle is negated because a positive turn about x would dip the +z end, and rising ground
    // must lift it.
    const maQuaternion pitch(std::cos(-slope * 0.5f), std::sin(-slope * 0.5f), 0.0f, 0.0f);

    maQuaternion orientation;
    maQuaternion_Multiply(&orientation, yaw, pitch);
    maMatrix4x4_FromQuaternionAndPosition(out, orientation, p);
}

void gfxTrainTracks::Build()
{
    // Without a network this returns before the Release, so lines built earlier stay.
    aiRoadAndRailMap* network = aiRoadAndRailMap::GetInstance();
    if (network == nullptr)
        return;
    // A second Build without Release would lose the lines and models it holds.
    Release();
    // Must come before the lines, which read the centring matrices set here.
    GttLoadModels();
    GfxTrainTracksState& s = s_gfxTrainTracks;
    const coMemoryPoolScope pool(coMemoryPoolType_GeneralGame);
    s.lineCount = int32_t(network->RailSegments.size());
    s.lines = s.lineCount > 0 ? new gfxTrainTrackLine[size_t(s.lineCount)] : nullptr;
    for (int32_t i = 0; i < s.lineCount; ++i)
    {
        // Keeps the address of the network's segment, not a copy. The visible flag set here is
        // overwritten by Cull before anything is drawn.
        s.lines[i] = gfxTrainTrackLine{&network->RailSegments[size_t(i)], true, 0, nullptr, nullptr};
        GttBuildLine(&s.lines[i]);
    }
}

// Frees the arrays of each line before the line array that holds their pointers. The cleared count
// and pointers let Build call this when nothing has been built.
void gfxTrainTracks::Release()
{
    GfxTrainTracksState& s = s_gfxTrainTracks;
    for (int32_t i = 0; i < s.lineCount; ++i)
    {
        delete[] s.lines[i].matrices;
        delete[] s.lines[i].kinds;
    }
    delete[] s.lines;
    s.lines = nullptr;
    s.lineCount = 0;
    for (pmModel*& model : s.models)
    {
        pmModel_Destroy(model);
        model = nullptr;
    }
}

// Unlike Build alone, this also drops the old lines when the network is gone.
void gfxTrainTracks::Rebuild()
{
    Release();
    Build();
}

void gfxTrainTracks::Cull()
{
    if (aiRoadAndRailMap::GetInstance() == nullptr)
        return;
    GfxTrainTracksState& s = s_gfxTrainTracks;
    pmViewport* viewport = pmViewportStack_GetTop();
    const pmVisibilityVolume* volume = viewport != nullptr ? pmViewport_GetVisibilityVolume(viewport) : nullptr;
    const slCamera* camera = gfxCamera_GetMainCamera();
    maVector3D eye(0.0f, 0.0f, 0.0f);
    if (camera != nullptr)
        camera->GetPosition(&eye);
    for (int32_t i = 0; i < s.lineCount; ++i)
    {
        gfxTrainTrackLine& line = s.lines[i];
        line.visible = false;
        const aiRailSegment& segment = *line.segment;
        // Tunnel segments are built like the others but stay hidden, and so does every line when
        // there is no viewport or main camera.
        if (segment.Path.IsTunnel != 0 || volume == nullptr || camera == nullptr)
            continue;
        maAlignedBox box;
        box.min = segment.BoundingBoxMin;
        box.max = segment.BoundingBoxMax;
        if (pmVisibilityVolume_TestBox(volume, box))
            line.visible = GttDistanceSquaredToBox(eye, segment.BoundingBoxMin, segment.BoundingBoxMax) <
                           kDrawDistanceSquared;
    }
}

void gfxTrainTracks::Render()
{
    if (aiRoadAndRailMap::GetInstance() == nullptr)
        return;
    Cull();
    GfxTrainTracksState& s = s_gfxTrainTracks;
    const pmModelCommandHandler previous = pmModelCommandStream_GetHandler(pmModelCommand_DrawId);
    // The draw handler is shared by command streams, so it is swapped for this loop and the
    // previous one put back at the end.
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, pmModelGeometryStream_DrawNodex);
    for (int32_t i = 0; i < s.lineCount; ++i)
    {
        const gfxTrainTrackLine& line = s.lines[i];
        if (!line.visible)
            continue;
        for (int32_t p = 0; p < line.pieceCount; ++p)
        {
            const pmModel* model = s.models[line.kinds[p]];
            if (model == nullptr)
                continue;
            pmMatrixStack_PushSetMatrix(&line.matrices[p]);
            pmModel_BindStreams(model);
            if (const pmModelStream* commands = pmModel_GetStreamOfType(model, pmModelStreamType_Command))
                pmModelCommandStream_Execute(commands);
            pmMatrixStack_PopMatrix();
        }
    }
    pmModelCommandStream_SetHandler(pmModelCommand_DrawId, previous);
}

int32_t gfxTrainTracks::GetLineCount()
{
    return s_gfxTrainTracks.lineCount;
}

// The pointer holds until the next Release or Build; an index out of range gives null.
const gfxTrainTrackLine* gfxTrainTracks::GetLine(int32_t index)
{
    const GfxTrainTracksState& s = s_gfxTrainTracks;
    return index >= 0 && index < s.lineCount ? &s.lines[index] : nullptr;
}

const pmModel* gfxTrainTracks::GetModel(int32_t kind)
{
    return kind >= 0 && kind < gfxTrainTrack_KindCount ? s_gfxTrainTracks.models[kind] : nullptr;
}

// A reference cannot be null, so a kind out of range gets the matrix of kind 0.
const maMatrix4x4& gfxTrainTracks::GetCentring(int32_t kind)
{
    return s_gfxTrainTracks.centring[kind >= 0 && kind < gfxTrainTrack_KindCount ? kind : 0];
}
