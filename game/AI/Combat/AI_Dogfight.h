#pragma once
// The dogfight: the five-state fight of a computer-controlled aircraft against an air target
// (evade, attack, search, breaking, special attack). It competes for attack and defend tokens,
// fires guns and rockets and pushes manoeuvres onto the entity's action queue. Runs in the AI
// jobs; token, weapon-spec, flag and camera requests are remote calls answered on later frames.

#include <cstdint>

#include "AI/Combat/AI_Evasion.h"
#include "systemsproxy/Invoke/IV_Results.h"
#include "AI/Squads/AI_QueryRecords.h"

struct aiActionQueue;
struct aiFlightControls;
struct aiFlightPhysics;
struct aiFlightPhysicsRow;
struct aiKnowledgeComplex;
struct aiLogicHead;
class aiLogicProperties;
struct aiPhysicsState;
struct aiControlSettings;

enum aiDogfightState : int32_t
{
    aiDogfightState_Evade = 0,
    aiDogfightState_Attack = 1,
    aiDogfightState_Search = 2,
    aiDogfightState_Breaking = 3,
    aiDogfightState_SpecialAttack = 4,
};

// Bits of aiDogfight::dogfightFlags.
constexpr uint32_t aiDogfightFlag_SearchManoeuvre = 0x1;
constexpr uint32_t aiDogfightFlag_CloseFightRaised = 0x2;

struct aiDogfight
{
    int32_t targetId;
    float pursueTimer;
    int32_t attackerId;
    ivResult attackTokenRequest;    // 0 when none pending
    ivResult defendTokenRequest;
    ivResult primaryWeaponSpec;     // weapon effect 16
    ivResult secondaryWeaponSpec;   // weapon effect 32
    float pursueRange;              // -1 at start
    uint32_t dogfightFlags;
    int32_t state;                  // aiDogfightState
    int32_t pursuing;               // 0 / 1
    int32_t attackRunCount;
    int32_t headOnCounter;          // consecutive head-on frames in search
    float gunBurstState;
    float rocketState;
    float gunBurstTimer;
    float fireTimer;
    float breakTimer;
    uint8_t rocketCount;
    uint8_t m_unused[3];
    aiEvade evade;
};

// "Dogfight (attack)" ... "Dogfight (unknown state)"; state 0 gives "Evade".
const char* aiDogfight_GetStateName(int32_t state);

// The search manoeuvre (an aiMissionActionType): none at levels 4 and up, within 700 units or
// with the target not behind; else Immelmann when the target is not lower, UpsideDownDive with
// room below, else Immelmann.
int32_t aiDogfightSearch_Manoeuvre(int32_t expLevel, float distanceSquared, float aspect, bool targetNotLower,
                                   float altitudeAboveGround);

// distance: the fight distance (40) the callers pass; kept for their signature.
void aiDogfight_Start(aiDogfight& record, const aiLogicHead& logic, const aiFlightPhysics& physics,
                      const aiKnowledgeTarget& hostile, float distance, int32_t attackerId);
// 0 fighting (or the evade's result in the evade state), 1 the target died, 2 the target changed.
int32_t aiDogfight_Update(aiDogfight& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                          aiActionQueue& queue, aiFlightControls& controls, float timeStep, const aiLogicHead& logic);
// The same with the pilot's logic properties already looked up.
void aiDogfight_Start(aiDogfight& record, const aiLogicProperties* properties, const aiFlightPhysics& physics,
                      const aiKnowledgeTarget& hostile, int32_t attackerId);
int32_t aiDogfight_Update(aiDogfight& record, const aiFlightPhysics& physics, const aiKnowledgeComplex& knowledge,
                          aiActionQueue& queue, aiFlightControls& controls, float timeStep,
                          const aiLogicProperties& properties);
void aiDogfight_End(aiDogfight& record);

// Geometry of the fight, own state P against the target record T.
float aiDogfight_Aspect(const aiPhysicsState& own, const aiKnowledgeTarget& target);
float aiDogfight_HeadingDot(const aiPhysicsState& own, const aiKnowledgeTarget& target);
bool aiDogfight_TailThreat(const aiPhysicsState& own, const aiKnowledgeTarget& target, float range);
bool aiDogfight_HeadOnPass(const aiPhysicsState& own, const aiKnowledgeTarget& target, float turnDiameter);
bool aiDogfight_ClosePass(const aiPhysicsState& own, const aiKnowledgeTarget& target);
float aiDogfight_PursuitSpeed(const aiPhysicsState& own, const aiKnowledgeTarget& target, float combatSpeed,
                              float minAirSpeed);
