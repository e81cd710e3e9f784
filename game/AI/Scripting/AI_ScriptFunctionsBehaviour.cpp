// Script functions that steer what entities do: forced behaviours, priorities, speed and engines,
// weapons and bomb bays, anti-aircraft guns, simple-vehicle turrets, objective markers, target
// lists and smoke. Entities by placement id; failures are reported on the "script" channel and
// give the row's default.
#include "AI/Scripting/AI_ScriptFunctions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Flight/AI_VehicleEntity.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Flight/AI_VehiclePhysics.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The same channel aiScript_FindEntityOrReport uses, so a missing entity and a failure found later
// in the same call are reported side by side.
constexpr const char* kChannel = "script";
// Action kind of an entity that waits.
constexpr int32_t kWaitActionKind = 4;
// Trail bits of the Controls record: the two contrails on, and the requests that end them.
constexpr uint32_t kContrailFirst = 0x201;
constexpr uint32_t kContrailSecond = 0x402;
// The union of the two masks above: 0x201 | 0x402 = 0x603, so one request ends both contrails.
// Keep it in step if either mask changes.
constexpr uint32_t kContrailsOff = 0x603;

// Dying aircraft count as aircraft here. An operation that must refuse them has to test for that
// itself, as SetEnginesEnabled and PlaneOrReport do.
bool IsAircraft(const aiEntity& entity)
{
    return entity.type == aiEntityType_SimpleAIAircraft || entity.type == aiEntityType_ComplexAIAircraft ||
           entity.type == aiEntityType_PlayerAircraft || entity.type == aiEntityType_DyingAircraft;
}

// Accepts null, so a lookup can be passed straight in. The type is tested before the cast, and the
// result is also null when the type matches but the object is not an aiAircraftEntity.
aiAircraftEntity* AsAircraft(aiEntity* entity)
{
    return entity != nullptr && IsAircraft(*entity) ? dynamic_cast<aiAircraftEntity*>(entity) : nullptr;
}

// Changes only the bits in flag and leaves the rest of m_stateFlags as they were.
void SetFlag(aiEntity& entity, uint32_t flag, bool on)
{
    entity.m_stateFlags = on ? entity.m_stateFlags | flag : entity.m_stateFlags & ~flag;
}

// Without a game state no entity counts as the player, so AddMarker then refuses only ids that
// have no entity.
bool IsLocalPlayer(const aiEntity& entity)
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->GetPlayerEntityId() == entity.GetId();
}

// ---------------------------------------------------------------------------
// Forced behaviour and AI control

bool InWait(int32_t placementId)
{
    // An unknown id and a dead or dying entity both give false without a report, so a script can
    // poll this freely. The action kind is asked by entity id, not by the placement id the script
    // passed.
    const aiEntity* entity = aiScript_FindEntity(placementId);
    return entity != nullptr && !entity->IsDeadOrDying() &&
           aiAircraft_GetCurrentActionKind(entity->GetId()) == kWaitActionKind;
}

// An unknown id and an entity of another type share one report. Dying aircraft pass the test and
// are moved too.
void MoveForward(int32_t placementId, float distance)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr || !IsAircraft(*entity))
    {
        dsReportError(kChannel, "Entity (pID %d) when calling Entity_Moveforward()\n", placementId);
        return;
    }
    entity->MoveForward(distance);
}

void EnableAceKillHighlights(int32_t placementId, bool enable)
{
    const aiEntity* entity = aiScript_FindEntityOrReport(
        placementId, "Tried to enable Ace Kill highlighting for entity (pID) %d, but it doesn't exist\n", placementId);
    aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    // The missing entity was reported by the lookup; a missing manager is passed over silently.
    if (entity == nullptr || aceKill == nullptr)
        return;
    std::vector<int32_t>& list = aceKill->highlighted;
    // Erasing before adding keeps each id in the list at most once: enabling twice leaves one
    // entry, now at the end, and disabling an id that is not listed changes nothing.
    std::erase(list, entity->GetId());
    if (enable)
        list.push_back(entity->GetId());
}

// ---------------------------------------------------------------------------
// Speed, engines and crew

void EnforceSpeedCap(int32_t placementId, bool enforce)
{
    // The flag is widened to int32_t to match %d, so the report reads like
    // "Entity_EnforceSpeedCap(12, 1) - entity not found".
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_EnforceSpeedCap(%d, %d) - entity not found\n",
                                                   placementId, int32_t(enforce));
    if (entity != nullptr)
        aiEntityControl_EnforceSpeedCap(*entity, enforce);
}

// The aircraft, or null (the two "not an aircraft" lines are reported for another entity).
aiEntity* AircraftForFlightFlags(aiEntity* entity, const char* call)
{
    // A null entity passes through without a second report, because the callers' lookup has
    // already written one. Each failure therefore gives its report from one place, and the callers
    // test a single pointer for both cases.
    return entity != nullptr && aiEntityScript_IsAircraftOrReport(*entity, call) ? entity : nullptr;
}

void EnableAssistedPhysics(int32_t placementId, bool enable)
{
    aiEntity* entity = aiScript_FindEntityOrReport(
        placementId, "Entity_EnableAssistedPhysics(%d, %d) - entity not found\n", placementId, int32_t(enable));
    // The call text is built before the type check because the check puts it in its report. The
    // longest text is 29 characters of name and bracket, 11 for the id and 4 for the rest, well
    // inside 64.
    char call[64];
    std::snprintf(call, sizeof(call), "Entity_EnableAssistedPhysics(%d, %d)", placementId, int32_t(enable));
    entity = AircraftForFlightFlags(entity, call);
    // Null means either no entity or not an aircraft; both have been reported by now.
    if (entity == nullptr)
        return;
    if (enable)
        aiEntityModify::SetFlightFlags(entity->GetId(), aiFlightFlag_AssistedPhysics);
    else
        aiEntityModify::ClearFlightFlags(entity->GetId(), aiFlightFlag_AssistedPhysics);
}

bool UsingAssistedPhysics(int32_t placementId)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_UsingAssistedPhysics(%d) - entity not found\n", placementId);
    char call[48];
    std::snprintf(call, sizeof(call), "Entity_UsingAssistedPhysics(%d)", placementId);
    entity = AircraftForFlightFlags(entity, call);
    // The flags are looked at only when the read succeeds. An aircraft whose flight flags cannot
    // be read gives false with no report, the same answer as one with the flag off.
    uint16_t flags = 0;
    return entity != nullptr && aiEntity_GetFlightFlags(*entity, &flags) && (flags & aiFlightFlag_AssistedPhysics) != 0;
}

void SetEnginesEnabled(int32_t placementId, bool enabled)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_SetEnginesEnabled(%d, %s) - entity not found\n",
                                                   placementId, aiScript_BoolText(enabled));
    if (entity == nullptr)
        return;
    // AsAircraft would accept a dying aircraft, so that type is ruled out first. A dying aircraft
    // therefore ends in the "not an aircraft" report, and its engines are left alone.
    aiAircraftEntity* aircraft = entity->type != aiEntityType_DyingAircraft ? AsAircraft(entity) : nullptr;
    if (aircraft == nullptr)
    {
        dsReportError(kChannel, "Entity_SetEnginesEnabled(%d, %s) - entity is not an aircraft\n", placementId,
                      aiScript_BoolText(enabled));
        return;
    }
    aircraft->SetEnginesEnabled(enabled);
}

void SetCrewEnabled(int32_t placementId, bool enabled)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_SetCrewEnabled(%d, %s) - entity not found\n",
                                                   placementId, aiScript_BoolText(enabled));
    if (entity == nullptr)
        return;
    // Unlike SetEnginesEnabled, this takes dying aircraft as well.
    aiAircraftEntity* aircraft = AsAircraft(entity);
    if (aircraft == nullptr)
    {
        dsReportError(kChannel, "Entity_SetCrewEnabled(%d, %s) - entity is not an aircraft\n", placementId,
                      aiScript_BoolText(enabled));
        return;
    }
    aircraft->SetCrewEnabled(enabled);
}

// Turning on only adds bits. With (id, true, false) 0x201 is set and the second contrail's bits
// stay as they were; it is not turned off. Only (id, false, false) asks for an end, and it does so
// for both contrails at once, through the other flag word.
void SetContrailsOn(int32_t placementId, bool first, bool second)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    // The controls data comes back untyped, and the cast to aiControls rests on the aircraft test
    // before it. No entity, another type and no controls data all end in the one report below.
    aiControls* controls =
        entity != nullptr && IsAircraft(*entity) ? static_cast<aiControls*>(aiEntity_GetControlsData(*entity)) : nullptr;
    if (controls == nullptr)
    {
        dsReportError(kChannel, "Entity_SetContrailsOn(%d) - Entity %d doesn't exist or is not of aircraft type\n",
                      placementId, placementId);
        return;
    }
    if (first || second)
        controls->controlFlags |= (first ? kContrailFirst : 0u) | (second ? kContrailSecond : 0u);
    else
        controls->controlFlags2 |= kContrailsOff;
}

void SetClampToGround(int32_t placementId, bool clamp)
{
    aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Vehicle_SetClampToGround(%d) - Entity not found\n", placementId);
    if (entity == nullptr)
        return;
    // The physics data is untyped too and is read as aiVehiclePhysics for the two vehicle types
    // only. A vehicle without physics data is also reported as "Not a vehicle".
    aiVehiclePhysics* physics = entity->type == aiEntityType_ComplexVehicle || entity->type == aiEntityType_SimpleVehicle
                                    ? static_cast<aiVehiclePhysics*>(aiEntity_GetPhysicsData(*entity))
                                    : nullptr;
    if (physics == nullptr)
    {
        dsReportError(kChannel, "Vehicle_SetClampToGround(%d) - Not a vehicle\n", placementId);
        return;
    }
    physics->m_clampToTerrain = clamp ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Weapons

void ForceFirePrimaryWeapon(int32_t placementId, bool fire)
{
    // An unknown id is ignored without a report. The flag is a state, not a single shot: it stays
    // set after this call until a call with false, or other code, clears it.
    if (aiEntity* entity = aiScript_FindEntity(placementId))
        SetFlag(*entity, aiEntityFlag_ForceFirePrimary, fire);
}

void DisablePrimaryWeapon(int32_t placementId, bool disable)
{
    if (aiEntity* entity = aiScript_FindEntity(placementId))
        aiEntityControl_DisablePrimaryWeapon(*entity, disable);
}

// Works on the primary group, while ForceReload and HasSecondaryAmmo work on the selected one. A
// missing entity or group is ignored silently.
void ResetPrimaryWeapon(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (wsWeaponGroup* group = entity != nullptr ? entity->GetPrimaryWeaponGroup() : nullptr)
        group->Reset();
}

// True means that a weapon group was found and told to reload; the result says nothing about how
// much ammunition it then holds.
bool ForceReload(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_ForceReload(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    wsWeaponGroup* group = entity->GetSelectedWeaponGroup();
    if (group == nullptr)
    {
        dsReportError(kChannel, "Entity_ForceReload(%d) - entity has no weapons found\n", placementId);
        return false;
    }
    group->Reload();
    return true;
}

// False has three causes: no entity, no selected weapon group, or no ammunition left. The first
// two are also reported, the last is an ordinary answer.
bool HasSecondaryAmmo(int32_t placementId)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_HasSecondaryAmmo(%d) - entity not found\n", placementId);
    if (entity == nullptr)
        return false;
    const wsWeaponGroup* group = entity->GetSelectedWeaponGroup();
    if (group == nullptr)
    {
        dsReportError(kChannel, "Entity_HasSecondaryAmmo(%d) - entity has no secondary weapons\n", placementId);
        return false;
    }
    return group->GetAmmunition() > 0;
}

// Writes the door value directly, where OpenBombBayDoors makes a request. It also skips the active
// and living checks of PlaneOrReport and stays silent when the id is not an aircraft.
void ForceBombBayDoorsOpen(int32_t placementId)
{
    if (aiAircraftEntity* aircraft = AsAircraft(aiScript_FindEntity(placementId)))
        aircraft->SetBombBayDoorValue(1.0f);
}

// An active, living aircraft, or a report.
aiAircraftEntity* PlaneOrReport(int32_t placementId)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kChannel, "GetPlaneInstance(%d) - Invalid id.", placementId);
        return nullptr;
    }
    aiAircraftEntity* aircraft = AsAircraft(entity);
    // AsAircraft lets dying aircraft through, so life and activity are checked here. An inactive
    // or dead aircraft gets the same "is not a plane" line as a ground vehicle, which is worth
    // knowing when reading the log.
    if (aircraft == nullptr || !aircraft->IsActive() || aircraft->IsDeadOrDying())
    {
        dsReportError(kChannel, "GetPlaneInstance(%d) - Entity with specified id is not a plane.", placementId);
        return nullptr;
    }
    return aircraft;
}

void OpenBombBayDoors(int32_t placementId)
{
    if (aiAircraftEntity* aircraft = PlaneOrReport(placementId))
        aircraft->RequestBombBayDoors(true);
}

void CloseBombBayDoors(int32_t placementId)
{
    if (aiAircraftEntity* aircraft = PlaneOrReport(placementId))
        aircraft->RequestBombBayDoors(false);
}

void EnableFlare(int32_t placementId, bool enable)
{
    // Makes the same checks as PlaneOrReport but without its reports, so that each failure, a
    // refusal by EnableFlares included, gives exactly one line.
    aiAircraftEntity* aircraft = AsAircraft(aiScript_FindEntity(placementId));
    const bool live = aircraft != nullptr && aircraft->IsActive() && !aircraft->IsDeadOrDying();
    // The order matters: aircraft may be null when live is false, and the short circuit keeps it
    // from being used.
    if (!live || !aircraft->EnableFlares(enable))
        dsReportError(kChannel, "Failed to enable/disable flare on entity (pID) %d.", placementId);
}

// ---------------------------------------------------------------------------
// Anti-aircraft guns

void ToggleActive(int32_t gun)
{
    // The wrapper returns void, so the binding pushes no result to the script. The gun number is
    // handed on as it came, with no lookup or range check here.
    aiTurrets_ToggleActive(gun);
}

void TargetEntity(int32_t gun, int32_t target)
{
    // Both numbers go on unchanged; target is not turned into an entity id here, unlike in
    // SimpleTurretAimAtEntity.
    aiTurrets_TargetEntity(gun, target);
}

// ---------------------------------------------------------------------------
// Simple-vehicle turrets

bool IsTurretIndex(int32_t turret)
{
    // -1 stands for all turrets and is valid wherever an index is. With five turrets the accepted
    // values are -1 to 4; -2 and 5 are refused.
    return turret >= -1 && turret < aiVehicle_TurretCount;
}

// The simple vehicle and its logic, or a report built from the call (without its line end).
struct SimpleVehicle
{
    // Neither pointer is owned. FindSimpleVehicle returns both set or both null, which is why
    // callers test entity alone before they use logic.
    aiVehicleEntity* entity = nullptr;
    aiLogicSimpleVehicle* logic = nullptr;
};

// The call text is used only in the report, so it must already carry the function name and its
// arguments.
SimpleVehicle FindSimpleVehicle(int32_t placementId, const char* call)
{
    SimpleVehicle found;
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity != nullptr && entity->type == aiEntityType_SimpleVehicle)
    {
        // The type test comes first, since the logic component is untyped and is cast by that
        // knowledge. The stride test then makes sure that an element is at least as large as the
        // type it is read as.
        const aiEntityComponentArray logic = aiEntityComponentArray::FromLogic(*entity);
        found.entity = dynamic_cast<aiVehicleEntity*>(entity);
        if (logic.first != nullptr && logic.stride >= sizeof(aiLogicSimpleVehicle))
            found.logic = static_cast<aiLogicSimpleVehicle*>(logic.first);
    }
    // If only one of the two was found, an empty pair is returned, never a half-filled one.
    // Returning found here would break the callers that test entity only.
    if (found.entity == nullptr || found.logic == nullptr)
    {
        dsReportError(kChannel, "%s - entity either not found or not a simple vehicle\n", call);
        return SimpleVehicle();
    }
    return found;
}

// The vehicle when the index is valid too; the invalid index is reported.
SimpleVehicle FindTurretOf(int32_t placementId, int32_t turret, const char* call)
{
    // The vehicle is checked before the index, and the index only when the vehicle was found. A
    // call wrong in both ways thus gives one report, the one about the vehicle.
    SimpleVehicle found = FindSimpleVehicle(placementId, call);
    if (found.entity != nullptr && !IsTurretIndex(turret))
    {
        dsReportError(kChannel, "%s - invalid turret index\n", call);
        return SimpleVehicle();
    }
    return found;
}

void SimpleTurretAimAtEntity(int32_t vehicle, int32_t turret, int32_t target)
{
    char call[96];
    std::snprintf(call, sizeof(call), "Vehicle_SimpleTurretAimAtEntity(%d, %d, %d)", vehicle, turret, target);
    const SimpleVehicle found = FindTurretOf(vehicle, turret, call);
    if (found.entity == nullptr)
        return;
    // The target is looked up last, once vehicle and turret are known to be good. The aim takes
    // its entity id, not the placement id from the script.
    const aiEntity* aimed = aiScript_FindEntity(target);
    if (aimed == nullptr)
    {
        dsReportError(kChannel, "%s - target entity not found\n", call);
        return;
    }
    aiLogicSimpleVehicle_AimAtEntity(*found.logic, turret, aimed->GetId());
}

void SimpleTurretAimAtPosition(int32_t vehicle, int32_t turret, const char* position)
{
    // A very long position text is cut here, but only in the report: the parsing below reads the
    // script's own text.
    char call[320];
    std::snprintf(call, sizeof(call), "Vehicle_SimpleTurretAimAtPosition(%d, %d, %s)", vehicle, turret,
                  position != nullptr ? position : "");
    const SimpleVehicle found = FindTurretOf(vehicle, turret, call);
    // Missing components become 0, so "10,20" aims at (10, 20, 0) and an empty text at the origin.
    // The parsing happens only once the vehicle and index are accepted.
    if (found.entity != nullptr)
        aiLogicSimpleVehicle_AimAtPosition(*found.logic, turret,
                                           aiScript_ParsePosition(position, maVector3D(0.0f, 0.0f, 0.0f)));
}

// The second aim value takes the first angle, the first aim value the second.
void SimpleTurretAim(int32_t vehicle, int32_t turret, float angle1, float angle0)
{
    // %f writes large values out in full, up to 47 characters for a float with its sign. Two of
    // those with the name and both integers come to 148 bytes at most, which is what the size has
    // to cover.
    char call[160];
    std::snprintf(call, sizeof(call), "Vehicle_SimpleTurretAim(%d, %d, %f, %f)", vehicle, turret, double(angle1),
                  double(angle0));
    const SimpleVehicle found = FindTurretOf(vehicle, turret, call);
    // The angles are passed on in the script's order, with no range check here.
    if (found.entity != nullptr)
        aiLogicSimpleVehicle_AimAngles(*found.logic, turret, angle1, angle0);
}

// The firing state of one turret, or all five with -1, as the named script function asks.
void SetSimpleTurretFiring(const char* function, int32_t vehicle, int32_t turret, aiVehicleTurretFiring state)
{
    // function is the bare script name without brackets. The longer of the two passed, 31
    // characters, makes at most 58 bytes with both numbers; a longer name would need this looked
    // at again.
    char call[80];
    std::snprintf(call, sizeof(call), "%s(%d, %d)", function, vehicle, turret);
    const SimpleVehicle found = FindTurretOf(vehicle, turret, call);
    if (found.entity != nullptr)
        found.entity->SetTurretFiring(turret, state);
}

void SimpleTurretStartFiring(int32_t vehicle, int32_t turret)
{
    SetSimpleTurretFiring("Vehicle_SimpleTurretStartFiring", vehicle, turret, aiVehicleTurretFiring_StartRequested);
}

void SimpleTurretStopFiring(int32_t vehicle, int32_t turret)
{
    SetSimpleTurretFiring("Vehicle_SimpleTurretStopFiring", vehicle, turret, aiVehicleTurretFiring_StopRequested);
}

// False also covers an unknown vehicle or a bad index, which are reported. -1 is accepted here as
// well and handed to the vehicle like any other index.
bool SimpleTurretIsFiring(int32_t vehicle, int32_t turret)
{
    char call[80];
    std::snprintf(call, sizeof(call), "Vehicle_SimpleTurretIsFiring(%d, %d)", vehicle, turret);
    const SimpleVehicle found = FindTurretOf(vehicle, turret, call);
    return found.entity != nullptr && found.entity->IsTurretFiring(turret);
}

// ---------------------------------------------------------------------------
// Objective markers and the player's target lists

// kind 0 primary, 1 secondary, -1 dynamic.
void AddMarker(int32_t placementId, int32_t kind, const char* function)
{
    // function is the script name used in the reports, so that the three marker functions can
    // share this code.
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr || IsLocalPlayer(*entity))
    {
        dsReportError(kChannel, "%s(%d) Ignored - Entity is the player or invalid ID.\n", function, placementId);
        return;
    }
    gfxObjectiveMarkers* markers = gfxObjectiveMarkers_Find();
    if (markers == nullptr)
        return;
    // A dynamic entry still takes the kind; the full list has its own report.
    const bool listed = markers->HasMarker(entity->GetId());
    // listed was read before the add, because afterwards it could no longer tell an old marker
    // from a new one. Refused and already listed gives this report; refused and not listed, as
    // with a full list, stays silent here; a dynamic entry that takes the kind returns true and
    // gives none.
    if (!markers->AddMarker(entity->GetId(), kind) && listed)
        dsReportError(kChannel, "%s(%d) Ignored - Entity already has a marker\n", function, placementId);
}

void AddObjectiveMarker(int32_t placementId)
{
    AddMarker(placementId, 0, "Entity_AddObjectiveMarker");
}

void AddSecondaryObjectiveMarker(int32_t placementId)
{
    AddMarker(placementId, 1, "Entity_AddSecondaryObjectiveMarker");
}

void AddDynamicObjectiveMarker(int32_t placementId)
{
    AddMarker(placementId, -1, "Entity_AddDynamicObjectiveMarker");
}

// Does nothing, and reports nothing, when the entity or the marker list is missing.
void RemoveObjectiveMarker(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    gfxObjectiveMarkers* markers = gfxObjectiveMarkers_Find();
    if (entity != nullptr && markers != nullptr)
        markers->RemoveMarker(entity->GetId());
}

bool HasObjectiveMarker(int32_t placementId)
{
    const aiEntity* entity = aiScript_FindEntity(placementId);
    const gfxObjectiveMarkers* markers = gfxObjectiveMarkers_Find();
    return entity != nullptr && markers != nullptr && markers->HasMarker(entity->GetId());
}

void TargetListExclude(int32_t placementId, bool exclude)
{
    const char* on = aiScript_BoolText(exclude);
    const aiEntity* entity = aiScript_FindEntityOrReport(
        placementId, "Entity_TargetListExclude(%d, %s) - entity %d not found\n", placementId, on, placementId);
    aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    // The missing entity has been reported; having no local target selector is silent.
    if (entity == nullptr || selector == nullptr)
        return;
    const int32_t id = entity->GetId();
    // Asking for the state the target already has is reported and changes nothing, in both
    // directions. The two formats take the same arguments in the same order, so either can be
    // chosen in place.
    if (selector->IsExcluded(id) == exclude)
    {
        dsReportError(kChannel,
                      exclude ? "Entity_TargetListExclude(%d, %s) ignored - target already excluded\n"
                              : "Entity_TargetListExclude(%d, %s) ignored - target not in exclude list\n",
                      placementId, on);
        return;
    }
    selector->Exclude(id, exclude);
    // The id is already in the exclude list when the cycling starts, so a choice that consults the
    // list finds it there. Only excluding the current target moves the selection; excluding
    // another one, or ending an exclusion, leaves it alone.
    if (exclude && selector->GetCurrentTargetId() == id)
    {
        selector->ClearTarget();
        // The second argument is true outside network games and false in them.
        selector->CycleTarget(true, !aiNetwork_IsNetworkGame(), false, false);
    }
}

void TargetListCritical(int32_t placementId, bool critical)
{
    const char* on = aiScript_BoolText(critical);
    const aiEntity* entity = aiScript_FindEntityOrReport(
        placementId, "Entity_TargetListCritical(%d, %s) ignored - target does not exist\n", placementId, on);
    aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    if (entity == nullptr || selector == nullptr)
        return;
    // Follows TargetListExclude: a request for the present state is reported and dropped. Here the
    // player's current target is never touched.
    if (selector->IsCritical(entity->GetId()) == critical)
    {
        dsReportError(kChannel,
                      critical ? "Entity_TargetListCritical(%d, %s) ignored - target already critical\n"
                               : "Entity_TargetListCritical(%d, %s) ignored - target not in critical list\n",
                      placementId, on);
        return;
    }
    selector->Critical(entity->GetId(), critical);
}

// ---------------------------------------------------------------------------
// Smoke

// Smokiness 1-3 picks one of the three effects of the handler's first set (levels 1-3; the
// second set, 4-6, is the handler's choice), 4 the fourth effect (level 7).
constexpr int32_t kFourthSmokeLevel = 7;

void Smoke(int32_t placementId, int32_t smokiness, const char* node)
{
    const aiEntity* entity =
        aiScript_FindEntityOrReport(placementId, "Entity_Smoke(%d, %d) - entity not found\n", placementId, smokiness);
    if (entity == nullptr)
        return;
    // 0 passes this check but leaves at the handler test further down, so it changes nothing:
    // smoke that is already running is not stopped by it.
    if (smokiness < 0 || smokiness > 4)
    {
        dsReportError(kChannel, "Entity_Smoke(%d, %d) - smokiness out of range (0-4 values only)\n", placementId,
                      smokiness);
        return;
    }
    // Being on the ground is not treated as a script error: it goes to the log as a warning, not
    // to the "script" channel.
    if (!entity->IsClearOfTerrain())
    {
        crLog_Warning("Entity_Smoke(%d, %d) Smoke effect not triggered as the entity is on the ground.\n", placementId,
                      smokiness);
        return;
    }
    gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(entity->GetId());
    if (handler == nullptr || smokiness == 0)
        return;
    // 1, 2 and 3 are used as levels unchanged; 4 becomes 7, because 4 to 6 belong to the second
    // set.
    const int32_t level = smokiness == 4 ? kFourthSmokeLevel : smokiness;
    // Components missing from the text keep the handler's present offset: with an offset of (1, 2,
    // 3), "5" gives (5, 2, 3) and an empty text leaves it unchanged.
    handler->SetSmokePoint(aiScript_ParsePosition(node, handler->GetSmokeOffset()));
    handler->SetSmoke(level);
    // The fourth effect sets no trailing smoke; what the handler had for it stays.
    if (smokiness <= 3)
        handler->SetTrailingSmoke(level);
}

void EngineSmoke(int32_t placementId, const char* engine)
{
    aiEntity* entity = aiScript_FindEntityOrReport(placementId, "Entity_EngineSmoke(%d, %s) - called on an invalid entity\n",
                                                   placementId, engine);
    if (entity == nullptr)
        return;
    // The smoke effect and the damaged propeller node below are independent. An entity without a
    // handler can still get the node change, and one without a plane instance can still get the
    // smoke.
    if (gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(entity->GetId()))
        handler->StartEngineSmoke(engine);
    const aiAircraftEntity* aircraft = AsAircraft(entity);
    gfxSwarmPlaneInstance* instance = aircraft != nullptr ? aircraft->GetPlaneInstance() : nullptr;
    const gfxSwarmActorPlane* actor = instance != nullptr ? instance->GetActor() : nullptr;
    // The binding has read engine as a string, so there is text to measure. Empty text must stop
    // here, since the next step takes the character at length - 1.
    const size_t length = std::strlen(engine);
    if (actor == nullptr || length == 0)
        return;
    char nodeName[16];
    // Only the last character of the engine name counts: "Engine3" gives "PropLoc3". That is 8
    // characters and the terminator, so 16 bytes are enough.
    std::snprintf(nodeName, sizeof(nodeName), "PropLoc%c", engine[length - 1]);
    for (int32_t lod = 0; lod < gfxSwarmActorPlane_LodCount; ++lod)
    {
        // The node index is looked up anew for each level of detail, as it belongs to that level's
        // own model. A level without such a node is skipped and the others are still changed.
        const uint32_t node = actor->GetRenderNodeIndex(instance->GetLodSet(), lod, nodeName);
        if (node != gfxSwarmNode_None)
            instance->SetNodeDamageState(lod, node, 1);
    }
}

// The family each row below carries. It is the entity control family of the enum, although the
// accessor of this table is named after behaviour.
constexpr aiScriptFamily C = aiScriptFamily_EntityControl;

// Argument count and kinds come from each operation's parameters: SetContrailsOn takes (int32_t,
// bool, bool), so its script call needs exactly three arguments, and 1 in place of true raises an
// error. Changing a parameter list here changes what mission scripts must pass. The row's name is
// the Lua global; the report texts hold their own copy, in places without the leading underscore.
const aiScriptFunctionEntry kBehaviourFamily[] = {
    // Forced behaviour and AI control
    aiScriptEntry<&aiEntityScript_ForceWait>("Entity_ForceWait", C),
    aiScriptEntry<&aiEntityScript_ForceFlyStraight>("_Entity_ForceFlyStraight", C),
    aiScriptEntry<&aiEntityScript_ForceCrashInto>("Entity_ForceCrashInto", C),
    aiScriptEntry<&aiEntityScript_ForceAceKill>("Entity_ForceAceKill", C),
    aiScriptEntry<&aiEntityScript_Taxi>("Entity_Taxi", C),
    aiScriptEntry<&aiEntityScript_ForceFollowWaypoints>("_Entity_ForceFollowWaypoints", C),
    aiScriptEntry<&aiEntityScript_EndForcedBehaviour>("Entity_EndForcedBehaviour", C),
    aiScriptEntry<&InWait>("Entity_InWait", C),
    aiScriptEntry<&aiEntityScript_ForceManoeuvre>("Entity_ForceManoeuvre", C),
    aiScriptEntry<&aiEntityScript_SetPriority>("Entity_SetPriority", C),
    aiScriptEntry<&aiEntityScript_SetPriorityGroup>("Entity_SetPriorityGroup", C),
    aiScriptEntry<&aiTokenSystem_SetAttackTokens>("Entity_SetAttackTokens", C),
    aiScriptEntry<&MoveForward>("Entity_Moveforward", C),
    aiScriptEntry<&EnableAceKillHighlights>("Entity_EnableAceKillHighlights", C),
    // Speed, engines and crew
    aiScriptEntry<&aiEntityScript_SetSpeed>("Entity_SetSpeed", C),
    aiScriptEntry<&EnforceSpeedCap>("Entity_EnforceSpeedCap", C),
    aiScriptEntry<&EnableAssistedPhysics>("Entity_EnableAssistedPhysics", C),
    aiScriptEntry<&UsingAssistedPhysics>("Entity_UsingAssistedPhysics", C),
    aiScriptEntry<&SetEnginesEnabled>("Entity_SetEnginesEnabled", C),
    aiScriptEntry<&SetCrewEnabled>("Entity_SetCrewEnabled", C),
    aiScriptEntry<&SetContrailsOn>("Entity_SetContrailsOn", C),
    aiScriptEntry<&SetClampToGround>("Vehicle_SetClampToGround", C),
    // Weapons
    aiScriptEntry<&ForceFirePrimaryWeapon>("Entity_ForceFirePrimaryWeapon", C),
    aiScriptEntry<&DisablePrimaryWeapon>("Entity_DisablePrimaryWeapon", C),
    aiScriptEntry<&ResetPrimaryWeapon>("Entity_ResetPrimaryWeapon", C),
    aiScriptEntry<&ForceReload>("Entity_ForceReload", C),
    aiScriptEntry<&HasSecondaryAmmo>("Entity_HasSecondaryAmmo", C),
    aiScriptEntry<&aiEntityScript_DropPayload>("Entity_DropPayload", C),
    aiScriptEntry<&aiEntityScript_HasActiveProjectiles>("Entity_HasActiveProjectiles", C),
    aiScriptEntry<&ForceBombBayDoorsOpen>("Entity_ForceBombBayDoorsOpen", C),
    aiScriptEntry<&OpenBombBayDoors>("Entity_OpenBombBayDoors", C),
    aiScriptEntry<&CloseBombBayDoors>("Entity_CloseBombBayDoors", C),
    aiScriptEntry<&EnableFlare>("Entity_EnableFlare", C),
    // Anti-aircraft guns (the turrets' own functions are the turret family's)
    aiScriptEntry<&ToggleActive>("AA_ToggleActive", C),
    aiScriptEntry<&TargetEntity>("AA_TargetEntity", C),
    // Simple-vehicle turrets
    aiScriptEntry<&SimpleTurretAimAtEntity>("Vehicle_SimpleTurretAimAtEntity", C),
    aiScriptEntry<&SimpleTurretAimAtPosition>("Vehicle_SimpleTurretAimAtPosition", C),
    aiScriptEntry<&SimpleTurretAim>("Vehicle_SimpleTurretAim", C),
    aiScriptEntry<&SimpleTurretStartFiring>("Vehicle_SimpleTurretStartFiring", C),
    aiScriptEntry<&SimpleTurretStopFiring>("Vehicle_SimpleTurretStopFiring", C),
    aiScriptEntry<&SimpleTurretIsFiring>("Vehicle_SimpleTurretIsFiring", C),
    // Markers, target lists and smoke
    aiScriptEntry<&AddObjectiveMarker>("Entity_AddObjectiveMarker", C),
    aiScriptEntry<&AddSecondaryObjectiveMarker>("Entity_AddSecondaryObjectiveMarker", C),
    aiScriptEntry<&AddDynamicObjectiveMarker>("Entity_AddDynamicObjectiveMarker", C),
    aiScriptEntry<&RemoveObjectiveMarker>("Entity_RemoveObjectiveMarker", C),
    aiScriptEntry<&HasObjectiveMarker>("Entity_HasObjectiveMarker", C),
    aiScriptEntry<&TargetListExclude>("Entity_TargetListExclude", C),
    aiScriptEntry<&TargetListCritical>("Entity_TargetListCritical", C),
    aiScriptEntry<&Smoke>("_Entity_Smoke", C),
    aiScriptEntry<&EngineSmoke>("Entity_EngineSmoke", C),
};
} // namespace

std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetBehaviourFamily()
{
    // The span refers to the static table, so it stays valid for the whole run and its order is
    // the row order.
    return kBehaviourFamily;
}
