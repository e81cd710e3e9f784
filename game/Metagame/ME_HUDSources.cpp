/*
 * Feeds the HUD from the running game through tables of plain function pointers, so the graphics
 * side needs no knowledge of entities, weapons or squads. The HUD pulls: it calls the view filler,
 * the sight queries, the marker queries and the match queries when it wants data, and each looks
 * its managers up afresh on every call. Most missing managers turn into a neutral answer or leave
 * the field at the value it came in with. The attacker clocks are the one piece of state kept here
 * between calls. Installing hands over all the tables, and removing replaces them with empty ones
 * and clears those clocks.
 */
#include "Metagame/ME_HUDSources.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AI/Network/AI_NetworkController.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Combat/AI_TorpedoConditions.h"
#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Player/AI_PlayerEffects.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Player/AI_PlayerWeapons.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Wingmen/AI_Wingmen.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/HUD/GFX_HUDPlayerView.h"
#include "Graphics/Scene/HUD/GFX_MultiplayerTimer.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveTimer.h"
#include "Maths/MA_Matrix.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "SL_Camera.h"
#include "SL_Clouds.h"
#include "WeaponSystem/WS_MachineGunWeapon.h"
#include "WeaponSystem/WS_WeaponGroup.h"

namespace
{
// The player's current target as the HUD shows it: none for the dying and for landmarks, crowds
// and the types past ships.
void FillTarget(const aiEntity& player, gfxHUDPlayerView* view)
{
    // Every early exit leaves the target fields as they came in, so "no target" is whatever the
    // view held before the fill.
    const aiPlayerTargetSelector* targets = aiPlayerTargets_GetLocal();
    const aiEntity* target = targets != nullptr ? targets->GetCurrentTarget() : nullptr;
    // The first type test relies on the order of the enumerators: a type added after ships is
    // hidden from the HUD, one added before them is shown unless it is listed here.
    if (target == nullptr || target->type > aiEntityType_Ship || target->type == aiEntityType_DyingAircraft ||
        target->type == aiEntityType_LandMark || target->type == aiEntityType_LittlePeopleGroup)
        return;
    view->targetId = target->GetId();
    view->targetType = int32_t(target->type);
    view->targetPosition = target->GetPosition();
    view->targetVelocity = target->GetVelocity();
    // A name longer than the field is cut to fit and still ends in a terminator.
    std::snprintf(view->targetName, sizeof(view->targetName), "%s", target->GetDisplayName().c_str());
    view->targetOnPlayerTeam = target->team == player.team;
}

// The aircraft holding an attack on the player and how long each has held it (game time).
gfxHUDAttackerClock s_attackers;

// Gathers the aircraft that hold attack tokens on the player, then advances their clocks by one
// game time step. The step goes in with every call, so this belongs in the view fill once per HUD
// update.
void FillAttackers(const aiEntity& player, gfxHUDPlayerView* view)
{
    int32_t holders[aiTokens_OnMeSlots];
    int32_t count = 0;
    const aiTokens* tokens = aiTokens_OfEntity(player.GetId());
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // An empty slot is skipped before its value is used as an id. An id that no longer finds an
    // entity drops out as well, because a dynamic_cast of null gives null.
    if (tokens != nullptr && entities != nullptr)
        for (uint32_t holder : tokens->onMe[aiTokenType_Attack])
            if (holder != aiTokens_Empty &&
                dynamic_cast<const aiAircraftEntity*>(entities->GetEntity(int32_t(holder))) != nullptr)
                holders[count++] = int32_t(holder);
    // Runs even with a count of zero, so the clocks also learn that nobody holds an attack any
    // more.
    s_attackers.Advance(holders, count, gfxHUDObjectiveTimer::GameTimeStep(), view);
}

// Without a physics scene the answer is -1.0e30, far below any real ground. The view also carries
// a pointer to this function, so its callers meet that raw value, while the torpedo window raises
// it first.
float GroundHeightNear(const maVector3D& point)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    return scene != nullptr ? scene->GetGroundHeightNear(point, 300.0f, nullptr) : -1.0e30f;
}

// The first weapon record of a group (null without one).
const wsWeaponSpecProxy* FirstSpec(const wsWeaponGroup* group)
{
    // Point 0 speaks for the whole group. The count is tested before it is read, since a group can
    // have properties but no weapon points.
    const wsWeaponGroupProperties* properties = group != nullptr ? group->GetProperties() : nullptr;
    if (properties == nullptr || properties->GetWeaponPointCount() == 0)
        return nullptr;
    return properties->GetWeaponPoint(0).WeaponSpec;
}

// The primary group's record values and its first gun's heat; the secondary record's values.
void FillWeapons(const aiEntity& player, gfxHUDPlayerView* view)
{
    // The three parts stand alone: harmonisation and record values, gun heat, secondary record. A
    // missing group or record leaves just its own fields untouched.
    const wsWeaponGroup* primary = player.GetPrimaryWeaponGroup();
    if (primary != nullptr && primary->GetProperties() != nullptr)
        view->harmonisationDistance = primary->GetProperties()->HarmonisationDistance;
    if (const wsWeaponSpecProxy* spec = FirstSpec(primary))
    {
        view->projectileSpeedPrimary = spec->ProjectileSpeed;
        view->damageRange = spec->DamageRange;
        view->overheatThreshold = spec->OverheatThreshold;
    }
    // The cast succeeds only when the group behind the primary is a machine gun group, so other
    // primaries never write the heat fields.
    const aiMachineGunGroup* guns = primary != nullptr ? dynamic_cast<const aiMachineGunGroup*>(primary->GetGroup()) : nullptr;
    const wsMachineGunWeapon* gun = guns != nullptr && guns->GetWeapons().GetCount() > 0 ? guns->GetWeapons().GetWeapon(0) : nullptr;
    if (gun != nullptr)
    {
        // Heat shows only for guns carrying the hot flag; a stored heat of 1.3 is shown as 1.0,
        // and without the flag it reads 0. The overheat fraction is passed on in both cases and is
        // not clamped here.
        view->gunHeats = (gun->GetFlags() & wsMachineGun_Hot) != 0;
        view->heat = view->gunHeats ? std::clamp(gun->GetHeat(), 0.0f, 1.0f) : 0.0f;
        view->heatRatio = gun->GetOverheatFraction();
    }
    if (const wsWeaponSpecProxy* spec = FirstSpec(aiPlayerWeapons_GetSecondaryGroup(player)))
    {
        view->projectileSpeed = spec->ProjectileSpeed;
        view->gravity = spec->Gravity;
    }
}

// The torpedo window of the player's plane type (pitch limits as the sine the gauge compares)
// and the surface below: water where there is some, else the ground.
void FillTorpedoWindow(const aiEntity& player, gfxHUDPlayerView* view)
{
    // The order of the six values is a contract with the reader: height, speed, then pitch, each
    // as minimum and maximum. The angles are radians, so 0.5 becomes about 0.479. Between straight
    // down and straight up the sine keeps rising, so the minimum stays below the maximum.
    const aiTorpedoLimits limits = aiTorpedo_GetLimits(player.GetId());
    const float window[6] = {limits.heightMin, limits.heightMax, limits.speedMin,
                             limits.speedMax,  std::sin(limits.angleMin), std::sin(limits.angleMax)};
    std::copy(window, window + 6, view->torpedoWindow);
    float water = 0.0f;
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    // Uses the view's position, which must be filled in beforehand. With neither water nor a
    // physics scene, the ground's -1.0e30 is raised to -1.0e6, which keeps height differences
    // within a range floats handle well.
    if (collision != nullptr && collision->GetWaterHeight(view->position, &water))
        view->surfaceHeight = water;
    else
        view->surfaceHeight = std::max(GroundHeightNear(view->position), -1.0e6f);
}

// The ace-kill manager and the enemy-kill zone as the sight reads them.
void FillKillZones(gfxHUDPlayerView* view)
{
    if (const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
    {
        // The count is capped first and then drives the copy, so a longer list is cut to its first
        // entries and the count always matches the ids written.
        const std::vector<int32_t>& inRange = aceKill->zone.inRange;
        view->aceZoneCount = int32_t(std::min(inRange.size(), size_t(gfxHUDPlayerView::kMaxZoneEntities)));
        std::copy(inRange.begin(), inRange.begin() + view->aceZoneCount, view->aceZoneEntities);
        view->aceForced = aceKill->forceTemporal;
        view->aceReady = aceKill->IsCharged();
        view->aceMeter = aceKill->GetDisplayedGauge();
        const aiAceKillParams* params = aceKill->GetParams();
        // The threshold is always positive, so the meter can be divided by it: a GaugeFillMax of
        // 0, or no parameters at all, gives 1.
        view->aceMeterThreshold = params != nullptr && params->GaugeFillMax > 0.0f ? params->GaugeFillMax : 1.0f;
        // This is the full size of the cone list, not capped like the zone count above, because no
        // ids go with it.
        view->aceCandidateCount = int32_t(aceKill->zone.inCone.size());
        view->aceCandidateDistance = aceKill->zone.averageConeDistance;
        view->aceCandidateThreshold = params != nullptr ? params->SelectTargetDistanceMax : 0.0f;
        view->aceKeepsHUD = aceKill->IsActive();
    }
    if (const aiEKZManager* enemyZone = aiEKZManager::GetInstance())
    {
        view->enemyKillZoneActive = enemyZone->IsActive();
        view->enemyKillZoneState = enemyZone->GetState();
        view->enemyKillZoneEntity = enemyZone->GetAttacker();
    }
}

// The sight's subject: the entity the enemy-kill zone names while it runs (not in state 7).
void FillSubject(const aiEntity& player, gfxHUDPlayerView* view)
{
    // Depends on the enemy-kill zone fields already being in the view. The manager needs no test
    // here because the caller obtained the player from it.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* subject = &player;
    // If the named entity can't be found, the player stays the subject.
    if (view->enemyKillZoneActive && view->enemyKillZoneState != 7)
        if (const aiEntity* named = entities->GetEntity(view->enemyKillZoneEntity))
            subject = named;
    // From here on the fields describe the subject, which may not be the player: the aim point and
    // the primary weapon flag follow it, while the view's plain position, axes and speed remain
    // the player's.
    view->subjectId = subject->GetId();
    view->subjectTeam = int32_t(subject->team);
    view->subjectPosition = subject->GetPosition();
    view->subjectVelocity = subject->GetVelocity();
    view->aimPoint = subject->GetAimPoint();
    view->hasPrimary = subject->GetPrimaryWeaponGroup() != nullptr;
}

// The display options need a profile manager, but the lead factor comes from the current
// difficulty and is written either way.
void FillProfile(gfxHUDPlayerView* view)
{
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
    {
        const mePlayerProfile* profile = profiles->GetProfile();
        view->distanceUnit = profile->DistanceUnit;
        view->showTargetInfo = profile->ShowTargetInfo != 0;
        view->leadOption = profile->LeadIndicator;
    }
    view->leadFactor = meDifficulty_GetCurrent().LeadTargetBeadOpacity;
}

// Works in two stages. Network flag, game mode, marker ranges and ace-kill state are written even
// when there is no player; everything after that, the camera included, needs one. The view is
// never reset here, so a field that is skipped keeps its incoming value.
void FillPlayerView(gfxHUDPlayerView* view)
{
    const meGameState* state = meGameState::GetInstance();
    view->network = aiNetwork_IsNetworkGame();
    view->gameMode = state != nullptr ? state->GetGameMode() : 0;
    if (state != nullptr)
    {
        view->minimumMarkerRange = state->MinimumVisibleHUDMarkerRange;
        view->maximumMarkerRange = state->MaximumVisibleHUDMarkerRange;
    }
    if (const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance())
        view->aceKillState = aceKill->state;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (player == nullptr)
        return;
    // Set only past the null test, so it tells readers whether the fields below were filled in.
    view->hasPlayer = true;
    view->playerId = player->GetId();
    view->active = player->IsActive();
    view->deadOrDying = player->IsDeadOrDying();
    // One matrix is read once and split up, so position (axis 3), up (axis 1) and forward (axis 2)
    // belong to the same moment.
    const maMatrix4x4 world = player->GetWorldMatrix();
    view->position = maMatrix4x4_GetAxis(world, 3);
    view->up = maMatrix4x4_GetAxis(world, 1);
    view->forward = maMatrix4x4_GetAxis(world, 2);
    view->velocity = player->GetVelocity();
    view->speed = std::sqrt(view->velocity.x * view->velocity.x + view->velocity.y * view->velocity.y +
                            view->velocity.z * view->velocity.z);
    view->health = player->GetHealthFraction();
    // A player entity that is not an aircraft leaves the height above ground untouched.
    if (const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(player))
        view->heightAboveGround = aircraft->GetHeightAboveTerrain();
    view->playerTeam = int32_t(player->team);
    if (const wsWeaponGroup* secondary = aiPlayerWeapons_GetSecondaryGroup(*player))
    {
        view->hasSecondary = true;
        view->secondaryKind = aiPlayerWeapons_GetSecondaryKind(*player);
        view->secondaryAmmo = secondary->GetAmmunition();
    }
    view->groundHeightNear = &GroundHeightNear;
    // The order below matters in two places: the torpedo window reads the position set above, and
    // the subject reads the enemy-kill zone fields that the kill zone step writes.
    FillTarget(*player, view);
    FillAttackers(*player, view);
    FillWeapons(*player, view);
    FillTorpedoWindow(*player, view);
    FillKillZones(view);
    FillSubject(*player, view);
    FillProfile(view);
    view->cameraPosition = maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 3);
    view->cameraForward = maMatrix4x4_GetAxis(gfxCamera_GetCameraTransform(), 2);
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        view->cameraFieldOfView = camera->GetFieldOfView();
    // The two weights are added without a clamp: 0.3 and 0.2 give 0.5, and two full weights would
    // give 2.
    view->zoomBlend = gfxCamera_GetManipulatorWeight(4) + gfxCamera_GetManipulatorWeight(5);
}

// ---- The sight's world: reads only.

bool SightHitTest(const maVector3D& start, const maVector3D& end, float flightTime, int32_t subjectId,
                  int32_t subjectTeam, gfxCrosshairRayHit* hit)
{
    // On a miss the hit is left unwritten, so its contents count only when the return value is
    // true.
    cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (collision == nullptr)
        return false;
    cnHitTestResult result;
    cnHitTest test;
    test.start = start;
    test.end = end;
    test.leadTime = flightTime;
    // The subject is left out by id, in addition to its team being left out by the mask, so its
    // own shape can't stop the ray even when the team skips nothing.
    test.ignoredEntity = subjectId;
    // A team outside the mask's bits (-1: none) skips no team.
    test.teamMask = subjectTeam >= 0 && subjectTeam < 32 ? ~(1u << uint32_t(subjectTeam)) : 0xFFFFFFFFu;
    // For team 2 the mask is 0xFFFFFFFB, every bit but bit 2. The range check comes before the
    // shift because shifting a 32-bit value by 32 or more, or by a negative team turned unsigned,
    // is undefined. Inflation follows the same mask, so enlarged shapes apply to the same teams as
    // the test.
    test.inflationTeamMask = test.teamMask;
    test.inflation.mode = cnHitTestInflation_ByDistance;
    test.inflation.origin = start;
    test.inflation.weaponClass = cnCollisionSettings::WeaponClass_Crosshair;
    test.testType = collision->GetSettings() != nullptr ? collision->GetSettings()->CrosshairTestType
                                                         : cnHitTestType_BoundingVolume;
    // The result is a local that the test only points to, so its values are copied to the hit
    // before returning.
    test.result = &result;
    if (!collision->CrosshairHitTest(test))
        return false;
    hit->entityId = result.entityId;
    hit->part = result.hitLocation;
    hit->point = result.hitPoint;
    return true;
}

// Tests one entity in two stages: its bounds decide whether there is a hit at all, and its hit
// boxes then refine the part and the point.
bool SightRayTestEntity(int32_t entityId, const maVector3D& start, const maVector3D& end, gfxCrosshairRayHit* hit)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    if (model == nullptr)
        return false;
    cnHitTest test;
    test.start = start;
    test.end = end;
    if (!model->RayTestBounds(test))
        return false;
    // A part of the model's hit locations, else the bounds.
    cnHitTest parts = test;
    // The boxes are tried on a copy, so the bounds result survives if none is struck. The copy
    // starts with its own t because a box inside the bounds can lie deeper along the ray than the
    // bounds themselves.
    parts.t = FLT_MAX;
    cnHitLocation* location = nullptr;
    int32_t box = -1;
    // Set 2 is tried only when set 0 misses, so a hit in set 0 wins even if a box of set 2 is
    // nearer.
    if (model->RayTestHitBoxes(parts, 0, &location, &box, false) || model->RayTestHitBoxes(parts, 2, &location, &box, false))
    {
        hit->part = box;
        test = parts;
    }
    // When only the bounds were struck, the part keeps the value the caller put there.
    hit->entityId = entityId;
    // The limit of 1 keeps the point from passing the end of the segment: a t of 1.4 gives the
    // point at 1.
    hit->point = test.PointAt(std::min(test.t, 1.0f));
    return true;
}

// Walks ids from 0 up to the entity count and skips empty, inactive, dead and dying entries. The
// player is not left out, and the aim point is not filled in; a visitor that needs it asks by id.
// The record is a local, so the visitor must copy what it wants to keep.
void SightVisitEntities(void* context, void (*visit)(void* context, const gfxCrosshairEntity& entity))
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
    {
        const aiEntity* entity = entities->GetEntity(id);
        if (entity == nullptr || !entity->IsActive() || entity->IsDeadOrDying())
            continue;
        gfxCrosshairEntity seen;
        seen.id = id;
        seen.type = int32_t(entity->type);
        seen.team = int32_t(entity->team);
        seen.position = entity->GetPosition();
        visit(context, seen);
    }
}

// The entity of that id with the fields every HUD view of it shares filled in, or null.
template <typename Seen>
const aiEntity* SeenEntity(int32_t entityId, Seen* seen)
{
    // Fits any struct with these four fields, so the sight's and the markers' records need no
    // common base. It does not filter inactive or dying entities; that is left to the caller.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
    if (entity == nullptr)
        return nullptr;
    seen->id = entityId;
    seen->type = int32_t(entity->type);
    seen->team = int32_t(entity->team);
    seen->position = entity->GetPosition();
    return entity;
}

// Unlike the visitor, this also finds inactive and dying entities, so an id held from earlier
// still resolves while its entity exists.
bool SightFindEntity(int32_t entityId, gfxCrosshairEntity* seen)
{
    const aiEntity* entity = SeenEntity(entityId, seen);
    if (entity == nullptr)
        return false;
    seen->aimPoint = entity->GetAimPoint();
    return true;
}

// Straight through the clouds: the entities' cache belongs to perception and is not touched.
float SightCloudCover(int32_t fromEntity, int32_t toEntity)
{
    // An unknown entity, or the same one at both ends, counts as no cover and never reaches the
    // cloud query.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* from = entities != nullptr ? entities->GetEntity(fromEntity) : nullptr;
    const aiEntity* to = entities != nullptr ? entities->GetEntity(toEntity) : nullptr;
    if (from == nullptr || to == nullptr || from == to)
        return 0.0f;
    return slClouds_GetOcclusion(from->GetPosition(), to->GetPosition());
}

// Turns the plain team numbers of the graphics side into the game's enum. The sight and the
// markers share it, so both judge friends alike.
bool SightAreFriends(int32_t a, int32_t b) { return aiTeam_AreFriends(aiTeam(a), aiTeam(b)); }

// The objective markers' view of the world (read only).
bool MarkerFindEntity(int32_t entityId, gfxMarkerEntity* seen)
{
    const aiEntity* entity = SeenEntity(entityId, seen);
    if (entity == nullptr)
        return false;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // An inactive or dying entity is still reported as found; this flag is what tells the markers
    // that it no longer counts.
    seen->valid = entity->IsActive() && !entity->IsDeadOrDying();
    if (const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(entity))
        seen->skinned = aircraft->HasModelSkin();
    // The id is given only when the lookup by placement id returns this very entity. One that
    // merely carries a placement id gets -1.
    seen->anchorId = entities->FindAnchorByPlacementId(entity->m_placementID) == entity ? entity->m_placementID : -1;
    // Outside a network game the fields below keep the defaults of the record.
    if (!aiNetwork_IsNetworkGame())
        return true;
    // The network game's rules: who simulates it, the player slot flying it, its squad.
    seen->networkControlled = aiNetwork_IsRemote(entityId);
    // A slot at or above the slot count becomes -1, which also makes the entity count as not in
    // play.
    const uint8_t slot = aiNetwork_FindNetPlayerByEntity(entityId);
    seen->playerSlot = slot < aiNetwork_SlotCount ? int32_t(slot) : -1;
    seen->slotInPlay = seen->playerSlot >= 0;
    seen->axis = seen->team == 2;
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    const aiSquad* squad = squads != nullptr ? squads->FindSquadOfEntity(entityId) : nullptr;
    seen->inSquad = squad != nullptr;
    const uint8_t localSlot =
        entities->GetPlayerEntityId() >= 0 ? aiNetwork_FindNetPlayerByEntity(entities->GetPlayerEntityId()) : aiNetwork_NoSlot;
    // The range check on the local slot comes before the comparison, so a missing local player
    // can't match a squad whose owner index happens to hold the same out-of-range number.
    seen->ownSquad = squad != nullptr && localSlot < aiNetwork_SlotCount && squad->GetOwnerPlayerIndex() == localSlot;
    return true;
}

// Negative slots are answered before the cast, which would turn -1 into 4294967295.
int32_t MarkerSlotEntity(int32_t slot) { return slot >= 0 ? aiNetwork_GetNetPlayerEntity(uint32_t(slot)) : -1; }

// The terrain or the scene between two points.
bool MarkerLineBlocked(const maVector3D& from, const maVector3D& to)
{
    // With no scene loaded the line counts as clear.
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    if (scene == nullptr)
        return false;
    cnCollisionRay ray{from, to, 1.0f};
    return scene->RayTest(ray);
}

int32_t MarkerCloudLayers(const maVector3D& from, const maVector3D& to)
{
    return slClouds_CountVolumesCrossed(from, to);
}

// One more than the highest id a lookup can expect, since entity ids run from 0; without a manager
// there are none.
int32_t MarkerEntityCapacity()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntityCount() : 0;
}

// Each squad with its centre and radius over its living members, worked out here so that the
// squads' own records stay untouched.
void MarkerVisitSquads(void* context, void (*visit)(void* context, const gfxMarkerSquad& squad))
{
    const aiSquadManager* squads = aiSquadManager::GetInstance();
    if (squads == nullptr)
        return;
    // The list is reused for every squad, and the visitor receives a pointer into it. That pointer
    // holds only during the call, as the next squad overwrites the ids.
    std::vector<int32_t> members;
    for (uint32_t i = 0; i < squads->GetSquadCount(); ++i)
    {
        const aiSquad* squad = squads->GetSquadByIndex(i);
        members.clear();
        maVector3D centre(0.0f, 0.0f, 0.0f);
        std::vector<maVector3D> positions;
        for (uint32_t m = 0; m < squad->GetMemberCount(); ++m)
            if (const aiEntity* member = squad->GetMember(int32_t(m)))
            {
                // The id is recorded before the death test, so the member list includes the fallen
                // while centre and radius cover the living only.
                members.push_back(squad->GetMemberId(int32_t(m)));
                if (member->IsDeadOrDying())
                    continue;
                positions.push_back(member->GetPosition());
                centre = maVector3D(centre.x + positions.back().x, centre.y + positions.back().y,
                                    centre.z + positions.back().z);
            }
        // A squad without living members is not visited at all, which also avoids dividing by
        // zero. The indices a visitor sees can therefore have gaps.
        if (positions.empty())
            continue;
        // With living members at x = 0, 0 and 300 the centre is x = 100 and the radius 200, the
        // distance to the farthest one. A single survivor gives a radius of 0.
        const float n = float(positions.size());
        centre = maVector3D(centre.x / n, centre.y / n, centre.z / n);
        float radius = 0.0f;
        for (const maVector3D& p : positions)
            radius = std::max(radius, std::sqrt((p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y) +
                                                (p.z - centre.z) * (p.z - centre.z)));
        gfxMarkerSquad seen;
        seen.index = int32_t(i);
        seen.centre = centre;
        seen.radius = radius;
        seen.members = members.data();
        seen.memberCount = int32_t(members.size());
        visit(context, seen);
    }
}

// Both outputs are written only when the anchor is found, and the off-screen flag is then always
// false.
bool MarkerFindAnchor(int32_t anchorId, maVector3D* position, bool* showOffScreen)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* anchor = entities != nullptr ? entities->FindAnchorByPlacementId(anchorId) : nullptr;
    if (anchor == nullptr)
        return false;
    *position = anchor->GetPosition();
    *showOffScreen = false;
    return true;
}

// Without a manager no ace kill can be running, so that counts as idle.
bool MarkerAceKillIdle()
{
    const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    return aceKill == nullptr || aceKill->IsIdle();
}

// Supports two call shapes: one argument with a result, and three arguments without one. Anything
// else, such as one argument and a null result, returns false without calling the script. With
// three arguments a result pointer is ignored.
bool CallScript(const char* name, const char* signature, const int32_t* arguments, int32_t count, bool* result)
{
    if (count == 1 && result != nullptr)
        return aiScriptManager_CallFunction(name, signature, arguments[0], result);
    if (count == 3)
        return aiScriptManager_CallFunction(name, signature, arguments[0], arguments[1], arguments[2]);
    return false;
}

// The player's available resource points (0 without statistics or player).
float ResourcePoints()
{
    // The points are kept per entity id, so the figure follows whichever entity is the player at
    // the time of the call.
    const meStatisticsCollector* statistics = meGameState::GetStatistics();
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    if (statistics == nullptr || player == nullptr)
        return 0.0f;
    return statistics->GetStatistic(player->GetId(), meStatistic_ResourcePoints);
}

// With no wingmen manager each wingman reports state 2.
int32_t WingmanState(int32_t wingman)
{
    const aiWingmenManager* wingmen = aiWingmenManager::GetInstance();
    return wingmen != nullptr ? wingmen->GetState(wingman) : 2;
}

int32_t GameFocusState()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsPaused() ? 1 : 0;
}
} // namespace

// Builds a table of functions and holds no game objects. The lambdas capture nothing and look
// their objects up on each call, so the table can be made before a player or statistics exist.
gfxMultiplayerMatchWorld meHUD_MatchWorld()
{
    gfxMultiplayerMatchWorld world;
    world.networkGame = &aiNetwork_IsNetworkGame;
    // Covered means the scoreboard or the plane selection is up; with no focus object the screen
    // counts as free.
    world.screenCovered = [] {
        const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
        return game != nullptr && (game->GetState() == InGameFocusObjectState_Scoreboard ||
                                   game->GetState() == InGameFocusObjectState_PlaneSelect);
    };
    world.gameMode = &aiNetwork_GetGameMode;
    world.timeLimit = &aiNetworkGame_GetTimeLimit;
    world.killLimit = &aiNetworkGame_GetKillLimit;
    world.roundCount = &aiNetwork_GetRoundCount;
    world.roundNumber = &aiNetwork_GetRoundNumber;
    world.roundTime = &aiNetwork_GetRoundTime;
    world.gameTime = &aiNetwork_GetGameTime;
    world.suddenDeath = &aiNetwork_IsSuddenDeath;
    world.localSlot = &aiNetwork_GetLocalPlayerNetId;
    // Read at each call, so a change of team or player entity shows at once. Without a player the
    // answer is the not-killed value, not a real team.
    world.localTeam = [] {
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
        return player != nullptr ? int32_t(player->team) : aiEntity_NotKilledTeam;
    };
    world.slotTeam = &aiNetwork_GetSlotTeam;
    // The name is copied into the caller's buffer and cut to its size, so the HUD keeps no pointer
    // into a game string.
    world.playerName = [](int32_t slot, char* buffer, size_t size) {
        std::snprintf(buffer, size, "%s", aiNetwork_GetPlayerName(slot).c_str());
    };
    world.slotStatistic = &aiNetwork_GetSlotStatistic;
    world.teamStatistic = [](int32_t team, int32_t id) {
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        return statistics != nullptr ? statistics->GetTeamStatistic(team, id) : 0.0f;
    };
    world.teamPlayersInPlay = &aiNetwork_CountTeamPlayersInPlay;
    world.livingPlayers = &aiNetwork_CountLivingPlayers;
    world.livingTeamMembers = &aiNetwork_CountLivingTeamMembers;
    world.playerCount = &aiNetwork_GetPlayerCount;
    world.fewestDeaths = &aiNetwork_FindFewestDeaths;
    world.mostKills = &aiNetwork_FindMostKills;
    return world;
}

// Makes the connection in one place: match timer, view source, feedback hooks, sight and markers.
// A table entry added here is withdrawn by the removal below without further work, but a new
// setter needs its own counterpart there.
void meHUD_InstallSources()
{
    gfxMultiplayerTimer_SetWorld(meHUD_MatchWorld());
    gfxHUD_SetPlayerViewSource(&FillPlayerView);
    gfxHUDFeedbackHooks hooks;
    hooks.callScript = &CallScript;
    hooks.wingmanState = &WingmanState;
    hooks.resourcePoints = &ResourcePoints;
    hooks.gameFocusState = &GameFocusState;
    // The handler is fetched at each call, so a request made while there is none is simply
    // dropped. The flag passes through, so the same hook serves both start and stop.
    hooks.lowAltitudeRumble = [](bool start) {
        if (aiPlayerEffectsHandler* effects = aiPlayerEffects_GetHandler())
            effects->AltitudeWarning(start);
    };
    hooks.crashRumble = [](bool start) {
        if (aiPlayerEffectsHandler* effects = aiPlayerEffects_GetHandler())
            effects->AltitudeWarningExtreme(start);
    };
    gfxHUD_SetFeedbackHooks(hooks);
    gfxCrosshairWorld world;
    world.hitTest = &SightHitTest;
    world.rayTestEntity = &SightRayTestEntity;
    world.visitEntities = &SightVisitEntities;
    world.findEntity = &SightFindEntity;
    world.cloudCover = &SightCloudCover;
    world.areFriends = &SightAreFriends;
    gfxCrosshair_SetWorld(world);
    gfxObjectiveMarkerWorld markers;
    markers.findEntity = &MarkerFindEntity;
    markers.entityCapacity = &MarkerEntityCapacity;
    markers.visitSquads = &MarkerVisitSquads;
    markers.findAnchor = &MarkerFindAnchor;
    markers.areFriends = &SightAreFriends;
    markers.aceKillIdle = &MarkerAceKillIdle;
    markers.slotEntity = &MarkerSlotEntity;
    markers.lineBlocked = &MarkerLineBlocked;
    markers.cloudLayersBetween = &MarkerCloudLayers;
    gfxObjectiveMarkers_SetWorld(markers);
}

// Undoes the installation by passing default-built tables. The view source goes first, so the
// attacker clocks are cleared after their feeder is detached, and no hold times carry over into
// the next mission.
void meHUD_RemoveSources()
{
    gfxHUD_SetPlayerViewSource(nullptr);
    s_attackers.Clear();
    gfxHUD_SetFeedbackHooks(gfxHUDFeedbackHooks());
    gfxCrosshair_SetWorld(gfxCrosshairWorld());
    gfxObjectiveMarkers_SetWorld(gfxObjectiveMarkerWorld());
    gfxMultiplayerTimer_SetWorld(gfxMultiplayerMatchWorld());
}
