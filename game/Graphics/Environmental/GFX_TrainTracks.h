#pragma once
// Train tracks: every rail segment of the level's road and rail network covered, track by
// track, with three prefabricated track pieces (1, 3 and 9 base units of 2.0), the longest
// that stays straight enough, stretched so that a track ends on its segment's end and seated
// on the terrain. The pieces are baked into world matrices once; each frame whole segments are
// culled by box and distance and the rest drawn. Nothing builds the tracks unless a host calls
// Build (after the network and the terrain are loaded) and Render (in the scene pass).

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"

class aiRailSegment;
struct pmModel;

struct gfxTrainTrackKind
{
    int32_t modelNumber;  // "TrainTrack%d"
    int32_t baseUnits;
    float length;
    float straightness;  // a piece is accepted while 1 - |cos| of its bend stays below this
};
inline constexpr int32_t gfxTrainTrack_KindCount = 3;
inline constexpr float gfxTrainTrack_BaseLength = 2.0f;
extern const gfxTrainTrackKind gfxTrainTrackKinds[gfxTrainTrack_KindCount];

// A piece while a track is laid: its centre parameter on the segment's curve.
struct gfxTrainTrackPiece
{
    float t;
    uint8_t kind;
    float offset;
    float stretch;
};

// One rail segment's pieces, all its tracks together.
struct gfxTrainTrackLine
{
    const aiRailSegment* segment;
    bool visible;
    int32_t pieceCount;
    maMatrix4x4* matrices;
    uint8_t* kinds;
};

namespace gfxTrainTracks
{
// Release, then Build.
void Rebuild();
// Loads the three models and lays every rail segment (what an earlier Build made is let go
// first); nothing without a road and rail network.
void Build();
// Frees the lines and the models.
void Release();
// Marks each line visible when its segment is no tunnel, its box passes the current viewport's
// volume and lies within 2000 units of the main camera.
void Cull();
// Cull, then draws the pieces of the visible lines.
void Render();

// The pieces of one track of a segment at a lateral offset, appended in order along the track.
void LayTrack(const aiRailSegment& segment, float offset, std::vector<gfxTrainTrackPiece>* pieces);
// A piece's world matrix before centring: heading from the curve's tangent, position and pitch
// from the terrain under the piece's centre and one piece-length ahead.
void SeatPiece(maMatrix4x4* out, const aiRailSegment& segment, const gfxTrainTrackPiece& piece);

int32_t GetLineCount();
// Null outside the lines.
const gfxTrainTrackLine* GetLine(int32_t index);
// Null for a kind whose model is missing (or before Build).
const pmModel* GetModel(int32_t kind);
const maMatrix4x4& GetCentring(int32_t kind);
}  // namespace gfxTrainTracks
