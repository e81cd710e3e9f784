#pragma once
// The crew module: the pilots and gunners of the planes, skinned figures sharing the skeleton
// "crew.rgs.w32". Start-up loads each registered crew type's definition, its thirteen animations
// (cached by path) and its model (shared by name), and builds the per-type material and
// node-flag clones once the models arrive. Each frame the planes queue their crew members into
// two lists of 64 (normal, highlighted); the submit step keeps at most 6 members of a model,
// poses them once, and three passes draw them (opaque, highlighted, the alpha parts).

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/Collision/Swarms/GFX_SwarmActorCrewDefinition.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"

class gfxAnimatedModel;
class gfxSwarmActorPlane;
class gfxSwarmPlaneInstance;
struct pmModelStream;

namespace gfxSwarmActorCrew
{
constexpr uint32_t DrawListSize = 64;
constexpr uint32_t ModelInstances = 6;
constexpr int32_t Animation_Idle = 0;
constexpr int32_t Animation_Dead = 3;
constexpr int32_t Animation_CodeDriven_LeftRight = 11;
constexpr int32_t Animation_CodeDriven_DownUp = 12;
// Highlight weights above this go to the highlight list.
constexpr float HighlightThreshold = 0.001f;

struct CrewDrawEntry
{
    maMatrix4x4 world;
    int32_t poseFlag;
    int32_t animation;  // a handle of the crew skeleton, or -1: posed by the code-driven pair
    float time;
    float distance;  // squared, from the camera
    float blendLeftRight;
    float blendDownUp;
    float highlight;
    int32_t skipped;
    int32_t modelIndex;
    uint8_t crewType;
    uint8_t player;
};

// The six streams a drawn member binds, in binding order (null: not bound).
enum CrewStream : int32_t
{
    Stream_NormalMaterials,
    Stream_NormalNodeFlags,
    Stream_HighlightMaterials,
    Stream_HighlightNodeFlags,
    Stream_AlphaMaterials,
    Stream_AlphaNodeFlags,
    Stream_Count
};

// Start-up (file root "crew", the crew wad open): fatal "Crew definition '%s' not found." for a
// registered name without a definition; the skeleton and every animation must read (fatal
// otherwise). Unless frontEnd, the mission's animation names are loaded too.
void Startup(bool frontEnd, const std::vector<std::string>& missionAnimations = {});
bool IsStarted();
// True while a crew model or alpha model is still loading; resolves the crew types whose models
// have arrived. False before start-up.
bool IsLoading();
// Waits for the models, then releases everything and forgets the crew type names. Before
// start-up: the error "Trying to shutdown non-started gfxSwarmActorCrew".
void Shutdown();

// The animation cache, by the full file path.
bool IsAnimationLoaded(const char* path);
// 0 when absent.
int32_t GetAnimation(const char* path);
// The cached handle, else the animation read into the crew skeleton.
int32_t LoadAnimation(const char* path);
// Seconds; 0 for a handle out of range, or for a crew type without a model.
float GetAnimationDuration(int32_t handle);
float GetCrewAnimationDuration(uint8_t crewType, int32_t animationNumber);
// The handle of the mission crew animation list's entry (an explicit clip); -1 out of range.
int32_t GetClipAnimation(int32_t clip);

// The crew types (after start-up).
uint32_t GetCrewTypeRecordCount();
int32_t GetCrewTypeModel(uint8_t crewType);                            // -1 out of range
int32_t GetCrewTypeAnimation(uint8_t crewType, int32_t animationNumber);  // -1 out of range
bool GetCrewTypeUseAlpha(uint8_t crewType);
bool IsCrewTypeResolved(uint8_t crewType);
pmModelStream* GetCrewTypeStream(uint8_t crewType, int32_t stream);
uint32_t GetModelCount();
gfxAnimatedModel* GetNormalModel(uint32_t model);
gfxAnimatedModel* GetAlphaModel(uint32_t model);
// The normal-list entries handed to a model this frame (drawn by DrawNormal).
uint32_t GetNormalCount(uint32_t model);

// --- Per frame ---
// Empties both lists, the models' queues and the counters; distances are measured from camera.
void BeginFrame(const maVector3D& camera);
// A member playing animation number animationNumber (0..12) of its crew type. Blends are in -1..1.
void AddCrewMember(const maMatrix4x4& matrix, int32_t poseFlag, uint8_t crewType, int32_t animationNumber, float time,
                   float blendLeftRight, float blendDownUp, float highlight, uint8_t player);
// A member playing an explicit handle (or -1), its time unchanged, both blends 0.
void AddCrewMemberClip(const maMatrix4x4& matrix, int32_t poseFlag, uint8_t crewType, int32_t animation, float time,
                       float highlight, uint8_t player);
// Limits the members per model, poses them and queues them in the models (once after each
// BeginFrame).
void SubmitFrame();
void DrawNormal();
// The "Plane crews render" step: SubmitFrame, then DrawNormal.
void RenderFrame();
void DrawHighlighted();
void DrawAlpha();
// The list and its fill (highlight: the highlight list).
const CrewDrawEntry* GetDrawList(bool highlight, uint32_t* count);

// The crew of a visible plane instance drawn at level 0 or 1, within the crew draw distance (at
// any level and distance while the highlight mode is on or a cutscene plays): every pilot and gunner position at its locator
// times the scaled instance transform, playing the instance's crew state of that position (its
// animation or clip, time and, for pilots, blends) with the position's pose flag. Returns the
// number queued.
int32_t QueuePlaneCrew(const gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance,
                       const maMatrix4x4& scaledTransform, int32_t level, float cameraDistanceSquared);
}  // namespace gfxSwarmActorCrew

// Level-load steps. False (call again) while a plane actor has not finished loading or the crew
// wad is still read (wadStatus 0; below 0: read failed, the error "IO Error streaming
// crew/common.wad" and no crew). Otherwise starts the crew from the wad "wads/crew/common" and
// returns true.
bool gfxSwarmManager_StartCrew(int32_t wadStatus, const std::vector<std::string>& missionAnimations);
// The crew seats of every plane type (by plane registry slot) from level 0's pilot and gunner
// positions, for the crew manager the entity manager makes next; the start step sets them (under
// the planes' pool), the swarm teardown clears them.
void gfxSwarmManager_SetCrewSeats();
bool gfxSwarmManager_IsCrewLoading();
