#pragma once
// Searchlights: the Spotlight component (one on a searchlight entity, several on a ship whose
// properties carry spotlights). Each component owns a light of the spot-light manager and
// drives its position, direction and mode. The per-component update runs in the AI job on the
// worker thread: it writes only its component and its light, and reaches the query manager and
// the entity manager through remote calls. Script operations run on the main thread between
// job batches.
//
// Angles: the beam points along (sin y cos p, -sin p, cos y cos p) for pitch p and yaw y;
// pitch is stored negated, so the elevation limits TopBound and BottomBound become the pitch
// limits -TopBound and -BottomBound.

#include <cstdint>

#include "AI/SkyDefences/AI_SearchlightProperties.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "systemsproxy/Invoke/IV_Results.h"

class aiEntity;
struct utlRandom;

enum aiSpotlightMode : int32_t
{
    aiSpotlightState_Off = 0,
    aiSpotlightState_Searching = 1,
    aiSpotlightState_Sweeping = 2,
    aiSpotlightState_ForcedTarget = 3,
    aiSpotlightState_Tracking = 4,
    aiSpotlightState_Locked = 5,
    aiSpotlightState_FixedDirection = 6,
};
// The state in which the light holds a target in its cone.
constexpr int32_t aiSpotlightState_Coning = aiSpotlightState_Locked;

// The Spotlight component record. The first four words are read by the swarm jobs (yaw and
// pitch at words 2 and 3, as a turret head's).
struct aiSpotlight
{
    int32_t state;
    // The target's entity id, -1 for none (coned while Locked).
    int32_t conedTarget;
    float currentYaw;
    float currentPitch;
    // The artwork's spotlight locator relative to the owner (identity on a searchlight entity).
    maMatrix4x4 localTransform;
    int32_t owner;
    // Handle of the last remote call's answer, 0 for none.
    ivResult pending;
    int32_t moveFinished;
    // Radians per second.
    float maxPitchRate;
    float maxYawRate;
    // Pitch limits (-TopBound, -BottomBound) and yaw limits (LeftBound, RightBound), radians.
    float pitchLimits[2];
    float yawLimits[2];
    float targetPitch;
    float targetYaw;
    float startPitch;
    float startYaw;
    float floorHeight;
    float moveDuration;
    float moveElapsed;
    float pauseTimer;
    // The owner's target list (-1 any) and the list whose guns follow a lock (-1 none).
    int32_t targetList;
    int32_t linkedList;
    // The light in the spot-light manager, -1 for none.
    int32_t light;
};
// The searchlight entity's older name for the component.
typedef aiSpotlight aiSpotlightState;

// The values a component is made from (degrees as data gives them).
struct aiSpotlightSettings
{
    float range = 3600.0f;
    float floorHeight = 1200.0f;
    float topBound = 155.0f;
    float bottomBound = 25.0f;
    float leftBound = 720.0f;
    float rightBound = -720.0f;
    float maxPitchRate = 30.0f;
    float maxYawRate = 45.0f;
    float lightSizeScale = 1.0f;
    int32_t targetList = -1;
};

// Initialises the component: the owner's generator draws the current angles within the limits;
// move finished, no target, no pending call, no linked list, no light, state Off.
void aiSpotlight_Init(aiSpotlight& light, const maMatrix4x4& locator, int32_t owner,
                      const aiSpotlightSettings& settings);
// The beam's origin at the light's locator under the owner's world matrix (nothing without a beam).
void aiSpotlight_PlaceBeam(const aiSpotlight& light, const maMatrix4x4& ownerWorld);
// Adds the component's light (main thread, while entities are made).
void aiSpotlight_AddLight(aiSpotlight& light, const maVector3D& position, float range, float sizeScale);

// The owner as the update sees it.
struct aiSpotlightOwner
{
    maMatrix4x4 world;
    maVector3D position;
};

struct aiQuery;
struct aiTargetRecord;

// What the update asks of the main thread. The default posts remote calls through the calling
// thread's pipes and reads the answers from its results buffer; tests put in their own.
class aiSpotlightRemote
{
public:
    virtual ~aiSpotlightRemote() {}
    // A target record for the query (from the list when listId is not -1, falling back to any).
    virtual ivResult FindTargetRecord(const aiQuery& query, int32_t listId) = 0;
    virtual ivResult GetTargetRecord(int32_t entity) = 0;
    // False while the answer has not arrived.
    virtual bool ReadTargetRecord(ivResult result, aiTargetRecord* record) = 0;
    virtual void Release(ivResult* result) = 0;
    virtual void GainConedTarget(int32_t owner, int32_t target) = 0;
    virtual void LoseConedTarget(int32_t owner, int32_t target) = 0;
    // Turret 0 of every entity of the list onto the target.
    virtual void ForceListTurrets(int32_t listId, int32_t target) = 0;
};
aiSpotlightRemote& aiSpotlightRemote_GetDefault();

// The per-component update (AI job): the state machine, the light's direction, position and
// mode. Draws from the calling thread's current generator.
void aiSpotlight_Update(aiSpotlight& light, const aiSpotlightOwner& owner, float dt);
void aiSpotlight_Update(aiSpotlight& light, const aiSpotlightOwner& owner, float dt, aiSpotlightRemote& remote);
// The update of every Spotlight component of an entity (AI job).
void aiSpotlight_UpdateEntity(aiEntity& entity, float dt);

// Pieces of the update, for callers and tests.
// The move duration from the start to the target angles; 0 (no move) without turn rates.
float aiSpotlight_MoveDuration(const aiSpotlight& light);
// Draws a new sweep target; false when no pitch far enough from the current one was found.
bool aiSpotlight_ChooseSweepTarget(aiSpotlight& light, utlRandom* random);
// The beam direction of pitch and yaw.
maVector3D aiSpotlight_Direction(float pitch, float yaw);
// The pitch and yaw that point from one position to another.
void aiSpotlight_AimAngles(const maVector3D& from, const maVector3D& to, float* pitch, float* yaw);
// The light's range (0 without a light).
float aiSpotlight_GetRange(const aiSpotlight& light);
// Sets the state and the light's mode at once.
void aiSpotlight_SetState(aiSpotlight& light, int32_t state);

// The Spotlight components of an entity (null, 0 when it has none).
aiSpotlight* aiSpotlight_GetComponents(const aiEntity& entity, uint32_t* count);

// Entity hooks. A searchlight entity: Searching when activated; when deactivated or dying a
// Locked light first loses its coned target, then goes Off. A ship: every light Off when its
// components are made, deactivated, dying or restored; Sweeping when activated (no coned calls).
void aiSpotlight_OnSearchlightActivated(aiEntity& entity);
void aiSpotlight_OnSearchlightDeactivated(aiEntity& entity);
void aiSpotlight_SetShipLights(aiEntity& ship, int32_t state);

// Ship spotlights: the properties of a ship by name ("Couldn't read in DB data for %s",
// "Couldn't find the ship %s, under path %s." as warnings; null then), and the number of
// spotlights a ship gets for a locator count (the error line when they differ).
const aiShipSpotlightProperties* aiShipSpotlights_FindProperties(const char* shipName);
uint32_t aiShipSpotlights_Count(const char* shipName, const aiShipSpotlightProperties* properties,
                                uint32_t locators);

// ---------------------------------------------------------------------------
// Script operations (main thread). Entities are named by placement id; failures are reported
// on the "script" channel and change nothing.
void aiSpotlight_TurnOff(int32_t entity);
void aiSpotlight_SetFixedDirection(int32_t entity, float x, float y, float z);
void aiSpotlight_ResumeSearching(int32_t entity);
void aiSpotlight_ForceSearching(int32_t entity);
void aiSpotlight_ForceTarget(int32_t entity, int32_t target);
// The target's placement id; -1 (quietly) without a target.
int32_t aiSpotlight_GetTargetID(int32_t entity);
void aiSpotlight_SetLinkedEntityList(int32_t entity, int32_t listId);
void aiShipSpotlights_ActivateAll(int32_t ship, bool on);
