/*
 * Keeps a fixed table of type names and hands it to the type manager, which numbers the registered
 * types by it. A name's place in the table decides its number, so inserting, removing or moving an
 * entry shifts the numbers of the types after it. The table is constant and no other state is
 * kept; the one step that changes anything is the renumbering, which needs the types to be
 * registered already.
 */
#include "Core/CO_StartupRegistrations.h"

#include "Database/DB_TypeManager.h"

namespace
{
// By unit, in the order the units register.
const char* const k_order[] = {
    // Player support
    "aiAnchor",
    "aiCutsceneRTUHelper",
    "aiEKZParameters",
    "aiSpeedFOVCorrelation",
    // World entities
    "aiPlaneDamageSettings",
    "aiAircraftEntity",
    "aiBuildingEntity",
    "aiEntity",
    "aiFlakGunEntity",
    "aiLandMarkEntity",
    "aiObjectiveCycling",
    "aiPlayerCameraZoom",
    "aiPlayerAircraftEntity",
    "aiShipEntity",
    "aiSpotlightEntity",
    "aiTrainCarriageEntity",
    "aiTrainLocomotiveEntity",
    "aiVehicleEntity",
    // World entities: infantry groups
    "aiLittlePeopleGroupEntity",
    // AI behaviour
    "aiContainmentField",
    "aiXPLogicProperties",
    "aiGlobalLogicProperties",
    "aiSmokeEvasionReactionParameters",
    "aiDamageEvasionReactionParameters",
    "aiAKEvasionReactionParameters",
    "aiEvasionReactionParameters",
    "aiFiringBurstParameters",
    "aiDogfightOvershootParameters",
    "aiRocketSalvoParameters",
    "aiSpecialAttackMove",
    "aiLogicProperties",
    "aiTokenSystem",
    // Missions, placements and the road and rail network
    "aiMission",
    "aiLandMarkSequenceList",
    "aiMissionActionGrade",
    "aiMissionAction",
    "aiMissionActionSequence",
    "aiEntityPlacement",
    "aiPlacement",
    "aiPositionablePlacement",
    "aiMovementPath",
    "aiRailSegment",
    "aiRoadJunctionEntry",
    "aiRoadJunction",
    "aiRoadJunctionInnerPath",
    "aiRoadSegment",
    "aiRoadAndRailMap",
    // Networked play
    "aiNetworkGlobals",
    "NetPhysicsLODInfo",
    "NetPhysicsLODManager",
    // Flight and vehicle physics
    "aiGlobalPhysicsProperties",
    "aiFlightPhysicsPropertiesProxy",
    "lgcyFlightModelDataProxy",
    "LgcyDeprecatedPhysics",
    "aiTrainPhysicsProperties",
    "aiVehiclePhysicsProperties",
    "aiSpotlightPhysicsProperties",
    "aiShipPhysicsProperties",
    // Player support: cameras, statistics, effects and ace kills
    "aiBattleCam",
    "ValdryTokenValues",
    "aiAceKillStatistics",
    "aiObjectiveStatistics",
    "aiValdryTokenStatistics",
    "aiPlayerControlData",
    "aiPlayerEffectsSettings",
    "aiPlayerIntensityControl",
    "aiAceKillXPModifiers",
    "aiAceKillParams",
    "aiAceKillOldCutsceneParams",
    "aiAceKillTargetTypeParams",
    "aiSpeedMatchingParams",
    // Mission scripting
    "aiScriptRTUHelper",
    "aiFireZoneParameters",
    "aiFlakZone",
    "aiShipSpotlightProperties",
    // Squads
    "aiVehicleSquad",
    // Weapons and turrets
    "aiTurretLoadout",
    "aiTurretProperties",
    // Collision
    "cnOctopusDeathSettings::NodeNameList",
    "cnOctopusDeathSettings",
    "cnBreakApartSettings",
    "cnCollisionSettings",
    "cnCollisionModelPrototype",
    "cnHitLocationDeath",
    "cnAceKillOcclusionZone",
    "cnHitLocationTemplate",
    "cnPlaneChunkSpec",
    // The game core: files
    "coFileIOManager",
    // The game core: memory pools
    "coMemoryPoolSettings",
    "coInGamePoolConfiguration",
    // The front end: planes
    "fePlaneRatings",
    "feSelectablePlane",
    "mePlaneVariant",
    "meSelectablePlanes",
    "SelectablePlaneLightingSettings",
    "muloFrontEndManager",
    // Subtitles
    "muloSubtitle",
    "muloSubtitlePlayer",
    // The front end: fonts
    "gfxFontNameAndPath",
    "meFontList",
};
} // namespace

// The table lives for the whole run and belongs to this unit, so callers must not free it. It has
// no null entry at its end: the count is the only way to know where to stop.
const char* const* coStartupRegistrations_GetOrder(size_t* count)
{
    // Taken from the array itself, so a new name needs no second edit. This works only here, where
    // the array's size is known; the returned pointer no longer carries it. Null is accepted from
    // callers that want only the table.
    if (count != nullptr)
        *count = sizeof(k_order) / sizeof(k_order[0]);
    return k_order;
}

void coStartupRegistrations_FixTypeOrder()
{
    size_t count = 0;
    const char* const* order = coStartupRegistrations_GetOrder(&count);
    // Has to run after the static initialisers have created the types and before anything keeps a
    // type number, because a number read earlier may belong to another type afterwards.
    dbTypeManager::Instance()->Renumber(order, count);
}
