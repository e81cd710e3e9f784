#pragma once
// The cloud renderer's module state and plain functions: the current population, the control
// flags and frame statistics shared with the impostors, the developer debug modes, the particle
// declaration, and the line queries the game asks (how much cloud lies between two points).

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Geometry.h"
#include "Maths/MA_Vector.h"

class slCloud;
class slCloudsPopulation;
class slCloudGenerationProperties;
class slSortedRenderPhase;
struct pmVertexDecl;

// Control flags (initially 7).
enum : uint32_t
{
    slCloudsControl_UpdateImpostors = 1,
    slCloudsControl_QueueImpostors = 2,
    slCloudsControl_QueueClouds = 4,
    slCloudsControl_DrawAllInFull = 16,
    slCloudsControl_RerenderAlways = 32,
    slCloudsControl_ReleaseImpostors = 64,
    slCloudsControl_RerenderOnce = 128,
    slCloudsControl_DrawVolumeBoxes = 256,
    slCloudsControl_DrawImpostorFrames = 512,
};
extern uint32_t slClouds_ControlFlags;

// Three rings of five frames: impostors rendered into sheets, impostors queued, full clouds queued.
struct slCloudsFrameStats
{
    uint32_t impostorsRendered[5];
    uint32_t impostorsQueued[5];
    uint32_t cloudsQueued[5];
    uint32_t ring;
};
extern slCloudsFrameStats slClouds_FrameStats;
// Zeroes this frame's queue counters.
void slClouds_BeginFrameStats();
// The ring index moves on (4 wraps to 0).
void slClouds_AdvanceFrameStats();
// "Clouds-stats: upd_imp:%i, rend_imp:%i, rend_clouds:%i" for the current ring entry.
int slClouds_FormatFrameStats(char* text, size_t size);

// Debug modes of the developer pages: 1 clouds only, 2 impostors only, 3 toggle volume boxes,
// 4 toggle impostor frames, 5 reset event. Returns the mode minus 1, or the toggled bit.
int32_t slClouds_SetDebugMode(int32_t mode);
// One 32-bit colour per tile.
uint32_t slClouds_GetTileDebugColour(int32_t tile);

// Settings the game writes for a level: the draw-distance factor (initially 1.0; the game lowers
// it under anti-aliasing) and the population variant index (initially 0).
extern float slClouds_DrawDistanceFactor;
extern int32_t slClouds_PopulationVariant;

// The force-regeneration flag of the impostors (a new population clears it).
extern bool slClouds_ForceRegeneration;
// The next nine impostor ids of a new slot: counter + 1 .. counter + 9.
int32_t slClouds_TakeImpostorIds();
// The index of the camera's sorted render phase that clouds queue into (1).
extern int32_t slClouds_RenderPhaseIndex;

// The particle declaration groups draw with (null: the group's own).
void slClouds_SetParticleDecl(pmVertexDecl* decl);
pmVertexDecl* slClouds_GetParticleDecl();

// The current population: activation creates its groups' device objects, deactivation releases
// them. The population stays its owner's.
void slClouds_ActivatePopulation(slCloudsPopulation* population);
void slClouds_DeactivatePopulation();
slCloudsPopulation* slClouds_GetPopulation();

// Resolves a streamed population image in place and checks it; null (logged) when refused.
slCloudsPopulation* slClouds_ResolvePopulationImage(void* image, size_t size);

// What answers the game's occlusion queries in place of the current population: the level
// environment's routing, or a tool or test (null gives the population back).
typedef float (*slCloudsOcclusionQuery)(const maVector3D& from, const maVector3D& to, void* user);
void slClouds_SetOcclusionQuery(slCloudsOcclusionQuery query, void* user);
// True when occlusion queries have something to ask: an installed query or a current population.
bool slClouds_HasClouds();
// Cloud along the segment: the installed query, else the current population's opacity through
// the line; 0 with neither.
float slClouds_GetOcclusion(const maVector3D& from, const maVector3D& to);
// Cloud volumes of the current population that the segment crosses.
int32_t slClouds_CountVolumesCrossed(const maVector3D& from, const maVector3D& to);

// Draws a cloud in full: its groups in order. Counts into slClouds_GetFullCloudDraws. Given the
// view's planes, a pass 1 draw leaves out the particles that cover no pixel of that view: outside
// a plane, or wholly beyond the range where the sprite shader fades them out.
void slClouds_DrawCloud(const slCloud* cloud, int32_t pass, const maPlane* viewPlanes = nullptr);
// The particles the draws of pass 1 with the view's planes sent and left out, since the start.
struct slCloudsCullCounts
{
    uint64_t sent;
    uint64_t left;
};
slCloudsCullCounts slClouds_GetCullCounts();
uint32_t slClouds_GetFullCloudDraws();
// Draws the cloud's volumes as debug boxes of the colour.
void slClouds_DrawCloudBounds(const slCloud* cloud, uint32_t colour);

// What a change of a generation property does when its record has no handler: tear down and
// rebuild the cloudscape (installed by the cloud manager; nothing without one).
typedef void (*slCloudsRebuildHook)(slCloudGenerationProperties* properties);
void slClouds_SetRebuildHook(slCloudsRebuildHook hook);
slCloudsRebuildHook slClouds_GetRebuildHook();
