// The ace-kill mode's world in the running game: entities through the entity manager, time
// through the time manager, events, statistics, scripts and cutscenes through their managers,
// and the camera blender.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_EnemyKillZone.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityStatistics.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/Combat/AI_Evasion.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_LogicProperties.h"
#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerLogic.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Mission/AI_Team.h"
#include "AI/Events/EV_EventQueue.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Core/CO_TimeManager.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Graphics/Scene/HUD/GFX_Crosshair.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_CollisionModelPrototype.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponSystem.h"

using namespace aiAceKillMaths;

namespace
{
// Shared lookup for the methods below. Null covers both a missing entity manager and an id with no
// entity, so callers need one test for the two cases.
aiEntity* Entity(int32_t id)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetEntity(id) : nullptr;
}

// The range test must come before GetHitLocation is called. For a model with 4 hit locations,
// indexes 0 to 3 are looked up, while -1 and 4 give null, as does an entity without a collision
// model.
cnHitLocation* HitLocation(int32_t id, int32_t index)
{
    const aiEntity* entity = Entity(id);
    const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
    return model != nullptr && index >= 0 && index < model->GetHitLocationCount() ? model->GetHitLocation(index)
                                                                                 : nullptr;
}

// Null when there is no entity manager, no player entity, or a player entity that is not an
// aiPlayerAircraftEntity. Methods that need only the plain entity use Entity(GetPlayerId())
// instead, which also works for other kinds of player entity.
aiPlayerAircraftEntity* PlayerAircraft()
{
    return dynamic_cast<aiPlayerAircraftEntity*>(Entity(aiEntityManager::GetInstance() != nullptr
                                                            ? aiEntityManager::GetInstance()->GetPlayerEntityId()
                                                            : -1));
}

// No entity pointer is kept between calls: methods take ids and look the entity up again, so one
// that has gone is found missing instead of being reached through a stale pointer. The only state
// of its own is m_engineFlags.
class aiAceKillGameWorld final : public aiAceKillWorld
{
public:
    // ---- Game ----
    bool IsNetworkGame() const override
    {
        const meGameState* state = meGameState::GetInstance();
        return state != nullptr && state->IsNetworkGame();
    }
    bool IsLocalPlayerTakingPart() const override { return true; }
    bool IsCheatActive(int32_t bit) const override { return meGameState::IsCheatActiveNow(bit); }
    // The multipliers are copied from the current difficulty record on each call, so a caller that
    // keeps the result does not see a later change of difficulty until it asks again.
    aiAceKillDifficulty GetDifficulty() const override
    {
        const meDifficulty& record = meDifficulty_GetCurrent();
        aiAceKillDifficulty difficulty;
        difficulty.coneMultiplier = record.AKConeMultiplier;
        difficulty.fillTimeMultiplier = record.AKFillTimeMultiplier;
        difficulty.timeDilationMultiplier = record.AKTimeDilationMultiplier;
        difficulty.crosshairSpeedMultiplier = record.AKCrosshairSpeedMultiplier;
        return difficulty;
    }
    bool IsEnemyKillZoneActive() const override { return aiEKZManager::IsAnyActive(); }
    // No clock is read here. The answer is fixed, so the difference between two calls is 0 and
    // cannot be used to measure time.
    float GetNetworkTime() const override { return -1.0f; }
    bool UsesSphereSlowDown() const override { return false; }

    // ---- Entities ----
    int32_t GetPlayerId() const override
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        return manager != nullptr ? manager->GetPlayerEntityId() : -1;
    }
    // Replaces the contents of the list with the ids in use, in ascending order. Without an entity
    // manager the list comes back empty instead of keeping its old contents.
    void GetEntityIds(std::vector<int32_t>& ids) override
    {
        ids.clear();
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const int32_t count = manager != nullptr ? manager->GetEntityCount() : 0;
        // Ids are treated as slots from 0 to the count less one, and some may be empty. With a
        // count of 5 and nothing in slot 2, the result is 0, 1, 3, 4.
        for (int32_t id = 0; id < count; ++id)
            if (manager->GetEntity(id) != nullptr)
                ids.push_back(id);
    }
    // Fills a snapshot of the entity, which does not follow later changes. On false the output is
    // left as it was, so the caller must test the result before reading it.
    bool GetEntity(int32_t id, aiAceKillEntity& out) const override
    {
        aiEntity* entity = Entity(id);
        if (entity == nullptr)
            return false;
        // The reset matters when the caller reuses one record for several entities:
        // experienceLevel is written only in some cases, and would otherwise carry over from the
        // entity before.
        out = aiAceKillEntity();
        out.id = id;
        out.placementId = entity->m_placementID;
        out.active = entity->IsActive();
        out.dying = entity->IsDying();
        out.dead = entity->IsDead();
        out.invulnerableToAceKill = (entity->m_stateFlags & aiEntityFlag_InvulnerableToAceKill) != 0;
        // Friendship is judged against the player's team at this moment. Without a player entity,
        // nobody counts as a friend.
        const aiEntity* player = Entity(GetPlayerId());
        out.friendOfPlayer = player != nullptr && aiTeam_AreFriends(entity->team, player->team);
        const aiPhysics* physics = static_cast<const aiPhysics*>(entity->GetPhysicsData());
        out.hasPhysics = physics != nullptr;
        out.networkDriven = physics != nullptr && (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0;
        const cnCollisionModel* model = entity->GetCollisionModel();
        out.hasHitLocations = model != nullptr && model->GetHitLocationCount() > 0;
        out.scaledRadius = model != nullptr ? model->GetScaledRadius() : 0.0f;
        out.hasKnowledge = entity->GetKnowledgeData() != nullptr;
        out.unitType = entity->GetUnitType();
        // Only a complex AI aircraft whose logic properties can be found gets an experience level;
        // for the rest the default from the reset above stands.
        if (const aiLogicHead* logic = static_cast<const aiLogicHead*>(entity->GetLogicData()))
            if (entity->type == aiEntityType_ComplexAIAircraft)
                if (const aiLogicProperties* properties = aiLogic_FindProperties(*logic))
                    out.experienceLevel = properties->ExpLevel;
        out.position = entity->GetPosition();
        out.forward = entity->GetForwardVector();
        out.velocity = entity->GetVelocity();
        // The speed held in the physics trajectory is preferred. Without physics it is the length
        // of the velocity vector, so a velocity of (3, 0, 4) gives 5.
        out.speed = physics != nullptr ? physics->m_trajectory.m_speed : Length(out.velocity);
        out.health = entity->currentHealth;
        return true;
    }
    // An unknown id gives the identity matrix, which reads as an unrotated entity at the origin. A
    // caller for whom that matters has to check that the entity exists.
    maMatrix4x4 GetWorldMatrix(int32_t id) const override
    {
        const aiEntity* entity = Entity(id);
        return entity != nullptr ? entity->GetWorldMatrix() : maMatrix4x4_Identity;
    }
    // A missing entity gives 0, the same answer as two surfaces that touch. GetSegmentDistance
    // does the reverse and answers the largest float, so the two cannot be treated alike in a
    // search for the nearest.
    float GetSurfaceDistance(int32_t a, int32_t b) const override
    {
        const aiEntity* first = Entity(a);
        const aiEntity* second = Entity(b);
        return first != nullptr && second != nullptr ? first->GetSurfaceDistance(*second) : 0.0f;
    }
    // Distance from the segment to a sphere around the entity, never below 0. With the segment
    // from (0,0,0) to (10,0,0) and a centre at (4,3,0), t is 40 / 100 = 0.4 and the nearest point
    // is (4,0,0), 3 away. A radius of 1 leaves 2, and a radius of 5 gives 0. A missing entity
    // answers the largest float, so it loses any search for the nearest.
    float GetSegmentDistance(int32_t id, const maVector3D& start, const maVector3D& end) const override
    {
        const aiEntity* entity = Entity(id);
        if (entity == nullptr)
            return 3.4028235e38f;
        const maVector3D centre = entity->GetPosition();
        const maVector3D segment = Sub(end, start);
        const float lengthSquared = Dot(segment, segment);
        // When both ends coincide the squared length is 0, and the test avoids dividing by it; the
        // distance is then taken from the start point. The clamp keeps the nearest point on the
        // segment: a centre level with 1.5 times its length is measured from the end.
        const float t = lengthSquared > 0.0f ? std::clamp(Dot(Sub(centre, start), segment) / lengthSquared, 0.0f, 1.0f)
                                             : 0.0f;
        const cnCollisionModel* model = entity->GetCollisionModel();
        const float radius = model != nullptr ? model->GetScaledRadius() : 0.0f;
        return std::max(Length(Sub(centre, Add(start, Mul(segment, t)))) - radius, 0.0f);
    }
    // How far the model extends from the given point along the axis, taking the longer of the two
    // directions. If the extremes lie at -4 and 6 along the axis, a point at 0 gives max(6, 4) = 6
    // and a point at 5 gives max(1, 9) = 9. The result is a true distance only when the axis has
    // length 1.
    float GetBoundingReach(int32_t id, const maVector3D& axis, const maVector3D& from) const override
    {
        const aiEntity* entity = Entity(id);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        if (model == nullptr)
            return 0.0f;
        maVector3D nearest;
        maVector3D farthest;
        model->GetExtremes(axis, &nearest, &farthest, true);
        return std::max(Dot(Sub(farthest, from), axis), Dot(Sub(from, nearest), axis));
    }
    void SetBeingAceKilled(int32_t id, bool on) override
    {
        const aiEntity* entity = Entity(id);
        // This type test is what justifies the unchecked cast to aiKnowledgeComplex below.
        // Widening it to other entity types would need a different cast.
        if (entity == nullptr || entity->type != aiEntityType_ComplexAIAircraft)
            return;
        // Only the lowest bit changes and the other knowledge flags are kept: 6 becomes 7 when
        // switched on and 6 again when switched off.
        if (auto* knowledge = static_cast<aiKnowledgeComplex*>(entity->GetKnowledgeData()))
            knowledge->knowledgeFlags = on ? (knowledge->knowledgeFlags | 1u) : (knowledge->knowledgeFlags & ~1u);
    }
    void SetSwarmInZone(int32_t) override {}
    // The text belongs to the plane type and is not copied, so a caller that wants to keep it
    // should make its own copy. Anything that is not an aircraft, or has no plane type, gives an
    // empty string and not null.
    const char* GetPlaneTypeName(int32_t id) const override
    {
        const auto* aircraft = dynamic_cast<const aiAircraftEntity*>(Entity(id));
        const gfxPlaneType* planeType = aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
        return planeType != nullptr ? planeType->name.c_str() : "";
    }
    const char* GetAircraftName(int32_t id) const override
    {
        const aiEntity* entity = Entity(id);
        const aiEntity* prototype = entity != nullptr ? entity->GetPrototype() : nullptr;
        // An entity made from a prototype is named after the prototype's plane type, so its copies
        // share one name. An unknown id has no prototype either and ends as an empty string
        // through GetPlaneTypeName.
        return GetPlaneTypeName(prototype != nullptr ? prototype->GetId() : id);
    }

    // ---- Player aircraft ----
    bool IsPlayerTaxiing() const override
    {
        const aiPlayerAircraftEntity* player = PlayerAircraft();
        return player != nullptr && player->IsTaxiing;
    }
    bool IsPlayerFiringPrimary() const override
    {
        const aiEntity* player = Entity(GetPlayerId());
        const wsWeaponGroup* group = player != nullptr ? player->GetPrimaryWeaponGroup() : nullptr;
        return group != nullptr && group->IsFiring();
    }
    void GetPlayerDemands(float* pitch, float* roll) const override
    {
        *pitch = 0.0f;
        *roll = 0.0f;
        // Both outputs are already 0 at this point, so a player without logic reads as a centred
        // stick and the caller never sees unset values.
        if (const aiPlayerLogic* logic = aiPlayerInput::GetPlayerLogic())
        {
            const aiPlayerStickInput input = aiPlayerLogic_ReadInput(*logic);
            *pitch = input.pitch;
            *roll = input.roll;
        }
    }
    // Without a player the answer is the world origin, which the caller cannot tell apart from a
    // real aim point there.
    maVector3D GetPlayerAimPoint() const override
    {
        const aiEntity* player = Entity(GetPlayerId());
        return player != nullptr ? player->GetAimPoint() : maVector3D(0.0f, 0.0f, 0.0f);
    }
    float GetLocalTimeStep(int32_t id, const maVector3D& position) const override
    {
        return coTimeManager_GetLocalTimeStepAt(id, position, 0);
    }
    // Replaces the player's whole trajectory state with one built from the pose, not just its
    // position. The matrix is used for rotation alone; the position comes from its own argument.
    // Nothing happens without a player or without physics.
    void SetPlayerPose(const maVector3D& position, const maMatrix4x4& orientation, float speed) override
    {
        aiEntity* player = Entity(GetPlayerId());
        auto* physics = player != nullptr ? static_cast<aiPhysics*>(player->GetPhysicsData()) : nullptr;
        if (physics == nullptr)
            return;
        maQuaternion rotation;
        maQuaternion_FromMatrix(&rotation, orientation);
        physics->m_trajectory = aiPhysicsState_Make(position, rotation, speed);
    }
    void SetFireAllowed(bool allowed) override
    {
        aiPlayerAircraftEntity* player = PlayerAircraft();
        if (player != nullptr && player->m_input != nullptr)
            player->m_input->SetFireAllowed(allowed);
    }

    // ---- Hit locations ----
    int32_t GetHitLocationCount(int32_t id) const override
    {
        const aiEntity* entity = Entity(id);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        return model != nullptr ? model->GetHitLocationCount() : 0;
    }
    // Joins fixed data from the template (kind, target type, centre) with the live state and
    // health of this entity's own hit location. On false the output is untouched.
    bool GetHitLocation(int32_t id, int32_t index, aiAceKillHitLocation& out) const override
    {
        const cnHitLocation* location = HitLocation(id, index);
        const cnHitLocationTemplate* hitTemplate = location != nullptr ? location->GetTemplate() : nullptr;
        if (hitTemplate == nullptr)
            return false;
        out = aiAceKillHitLocation();
        out.index = index;
        // Ace-kill targets are the boxes of query key 1.
        out.kind = hitTemplate->GetHitBox() != nullptr ? int32_t(hitTemplate->GetHitBox()->queryKey) : 0;
        out.targetType = hitTemplate->AKZTargetType;
        // This is a point in the model's own space. It must be taken through the entity's world
        // matrix before it is compared with world positions such as the camera's.
        out.localPoint = hitTemplate->GetCentre();
        out.state = location->GetState();
        out.health = location->GetHealth();
        return true;
    }
    // Sets or clears the given flag and leaves the choice of bits to the caller. An index out of
    // range or a missing entity is ignored.
    void SetHitLocationFlag(int32_t id, int32_t index, uint8_t flag, bool on) override
    {
        if (cnHitLocation* location = HitLocation(id, index))
        {
            if (on)
                location->SetStateFlag(flag);
            else
                location->ClearStateFlag(flag);
        }
    }
    // The start point is in world space, which is why the model's world matrix and scale go along
    // with it. A missing entity or hit location answers false, the same as a clear view.
    bool IsHitLocationOccluded(int32_t id, int32_t index, const maVector3D& from) const override
    {
        const aiEntity* entity = Entity(id);
        const cnHitLocation* location = HitLocation(id, index);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        return location != nullptr && model != nullptr &&
               location->IsRayStartOccluded(from, model->GetWorldMatrix(), model->GetScale());
    }
    void ApplyDamage(const evEvent_DamageEffect& damage) override
    {
        // The target comes from the event itself. If that entity has gone by now, the damage is
        // dropped.
        if (aiEntity* target = Entity(damage.m_target))
            target->TakeDamage(damage);
    }
    // Reads the flags kept in this object, not in the entity's physics record. An id that was
    // never set answers 0, and the lookup adds no entry for it.
    uint32_t GetPhysicsFlags(int32_t id) const override
    {
        const auto found = m_engineFlags.find(id);
        return found != m_engineFlags.end() ? found->second : 0u;
    }
    // The whole word is replaced, so a caller adding a bit has to read the old flags first: with 1
    // stored, adding bit 2 means writing 3, since writing 2 alone would lose the 1.
    void SetPhysicsFlags(int32_t id, uint32_t flags) override { m_engineFlags[id] = flags; }
    void StartHitLocationEffects(int32_t, int32_t) override {}
    // Finds the turret nearest to a point in the entity's own space and switches it off. The
    // squared distance lets the caller judge how near it was. When false is returned that output
    // is not written.
    bool ShutDownClosestTurret(int32_t id, const maVector3D& localPoint, float* squaredDistance) override
    {
        const aiEntity* entity = Entity(id);
        if (entity == nullptr)
            return false;
        aiTurret* closest = nullptr;
        float best = 3.4028235e38f;
        const int32_t count = wsTurrets_Count(*entity);
        for (int32_t index = 0; index < count; ++index)
        {
            aiTurret* turret = wsTurrets_Get(*entity, index);
            if (turret == nullptr)
                continue;
            // Axis 3 of the turret's local matrix is its position, so both points are in the same
            // space and no world transform is needed.
            const maVector3D offset = Sub(maMatrix4x4_GetAxis(turret->local, 3), localPoint);
            const float squared = Dot(offset, offset);
            // Squared lengths order the turrets just as true lengths would, without a square root.
            // Offsets of (1,2,2) and (0,0,4) give 9 and 16, so the first one wins; on a tie the
            // earlier turret is kept.
            if (squared < best)
            {
                best = squared;
                closest = turret;
            }
        }
        if (closest == nullptr)
            return false;
        *squaredDistance = best;
        // Both bits are cleared together, so a turret that was about to fire does not keep its
        // request once it is disabled. Its other flags stay as they are.
        closest->flags &= ~(aiTurretFlag_Enabled | aiTurretFlag_WantsToFire);
        // The weapon system is told that the turret groups have changed. The turret is already off
        // by then, so a missing weapon system affects only this notice.
        if (wsWeaponSystem* weapons = wsWeaponSystem::GetInstance())
            weapons->turretGroupsChanged = 1;
        return true;
    }

    // ---- Camera, crosshair and screen effects ----
    aiAceKillCameraFrame GetCameraFrame() const override
    {
        // All four vectors are taken from one copy of the transform, so they describe the same
        // moment even if the camera moves afterwards.
        const maMatrix4x4 transform = gfxCamera_GetCameraTransform();
        aiAceKillCameraFrame frame;
        frame.right = maMatrix4x4_GetAxis(transform, 0);
        frame.up = maMatrix4x4_GetAxis(transform, 1);
        frame.forward = maMatrix4x4_GetAxis(transform, 2);
        frame.position = maMatrix4x4_GetAxis(transform, 3);
        return frame;
    }
    float GetCameraWeight(int32_t slot) const override { return gfxCamera_GetManipulatorWeight(slot); }
    void BlendCamera(int32_t slot, float time, int32_t mode) override
    {
        gfxCameraBlend view;
        // The blend follows the player as its subject, or -1 when there is no entity manager.
        view.subject = GetPlayerId();
        gfxCamera_BlendToManipulator(slot, time, mode, view);
    }
    void SelectHandHeldMode(const char* name) override { gfxCamera_GetHandyCamManipulator()->SetModeByName(name); }
    void GetCrosshairRay(maVector3D* start, maVector3D* end) const override
    {
        const gfxCrosshair* crosshair = gfxCrosshair_Find();
        // GetAimRay is called only on a crosshair that exists. When it answers false, both ends
        // are written again below, so nothing it may have left in them survives. A camera at
        // (0,50,0) that looks along (0,0,1) then gives a ray ending at (0,50,1000).
        if (crosshair != nullptr && crosshair->GetAimRay(start, end))
            return;
        // Without a crosshair: straight ahead of the camera.
        const aiAceKillCameraFrame frame = GetCameraFrame();
        *start = frame.position;
        *end = Add(frame.position, Mul(frame.forward, 1000.0f));
    }
    // Turns the hit location pointer from the crosshair into an index, the form the hit location
    // methods of this class take. With no crosshair, no location, or an entity without a collision
    // model, the answer keeps its default values.
    aiAceKillCrosshairHit QueryCrosshairHit() override
    {
        aiAceKillCrosshairHit answer;
        const gfxCrosshair* crosshair = gfxCrosshair_Find();
        if (crosshair == nullptr)
            return answer;
        const gfxCrosshairHit hit = crosshair->QueryHit();
        const aiEntity* entity = Entity(hit.entityId);
        const cnCollisionModel* model = entity != nullptr ? entity->GetCollisionModel() : nullptr;
        if (hit.location == nullptr || model == nullptr)
            return answer;
        for (int32_t index = 0; index < model->GetHitLocationCount(); ++index)
            if (model->GetHitLocation(index) == hit.location)
            {
                answer.entityId = hit.entityId;
                answer.hitLocation = index;
                answer.value = hit.locationId;
            }
        return answer;
    }
    void SetBlurMode(int32_t mode) override { gfxFullScreenEffects_SetBlurMode(mode); }
    void FocusDepthOfField(int32_t entityId, float overshoot, float range, float blur, float time) override
    {
        gfxFullScreenEffects_StartDepthOfFieldMove(gfxDepthOfFieldFocus::Entity(entityId, overshoot), range, blur, time);
    }
    void RestoreDepthOfField(float time) override { gfxFullScreenEffects_ResetDepthOfField(time); }
    bool IsDepthOfFieldMoving() const override { return gfxFullScreenEffects_IsDepthOfFieldMoveRunning(); }
    void GetVignetteBase(float* opacity, float* size) const override
    {
        *opacity = gfxFullScreenVignetting_GetBaseOpacity();
        *size = gfxFullScreenVignetting_GetBaseSize();
    }
    void SetVignette(float opacity, float size) override
    {
        gfxFullScreenVignetting_SetOpacity(opacity);
        gfxFullScreenVignetting_SetSize(size);
    }
    void SetRedMist(const maVector3D& centre, float opacity) override
    {
        gfxFullScreenAKZ_SetCentre(centre);
        gfxFullScreenAKZ_SetOpacity(opacity);
    }
    // The two effects end differently: the vignette returns to its base values, while the red mist
    // fades to an opacity of 0. They share one time, so they run side by side.
    void ResetVignetteAndRedMist(float time) override
    {
        gfxFullScreenVignetting_BlendToBase(time);
        gfxFullScreenAKZ_BlendOpacity(0.0f, time, 0);
    }

    // ---- Time ----
    void SetGlobalTimeScale(float scale) override
    {
        if (coTimeManager* time = coTimeManager::GetInstance())
            time->SetRequestedScale(coTimeScale_World, scale);
    }
    float GetPlayerEventScale() const override
    {
        const coTimeManager* time = coTimeManager::GetInstance();
        const int32_t player = GetPlayerId();
        // Temporal events are indexed by entity id, so the player's id must lie below the event
        // count: with 3 events, id 3 is already out of range. The answer is then 1, which leaves
        // time unscaled. The test for a negative id comes before the conversion to unsigned.
        if (time == nullptr || player < 0 || uint32_t(player) >= time->GetEventCount())
            return 1.0f;
        return time->GetEvent(uint32_t(player)).scale;
    }
    void SetPlayerEvent(const aiAceKillTemporalEvent& event) override
    {
        coTimeManager* time = coTimeManager::GetInstance();
        const int32_t player = GetPlayerId();
        if (time == nullptr || player < 0 || uint32_t(player) >= time->GetEventCount())
            return;
        // Starting from the default record gives a known value to every field that is not assigned
        // below.
        coTemporalEvent record = coTemporalEvent_Default;
        record.scale = event.scale;
        record.rate = event.rate;
        record.target = event.target;
        record.type = event.kind;
        // For kind 0 the two words are converted to ids by value; for other kinds their 32 bits
        // are copied unchanged. The difference matters for a float: 5.0 converts to 5, but its
        // bits copied as an integer are 0x40A00000.
        if (event.kind == 0)
        {
            record.ids[0] = int32_t(event.words[0]);
            record.ids[1] = int32_t(event.words[1]);
        }
        else
        {
            record.ids[0] = std::bit_cast<int32_t>(event.words[0]);
            record.ids[1] = std::bit_cast<int32_t>(event.words[1]);
        }
        // The centre is stored as the bits of its floats, so 1.0 becomes 0x3F800000. A plain
        // conversion would lose the fraction, and a reader has to turn the values back in the same
        // way.
        record.values[0] = std::bit_cast<uint32_t>(event.centre.x);
        record.values[1] = std::bit_cast<uint32_t>(event.centre.y);
        record.values[2] = std::bit_cast<uint32_t>(event.centre.z);
        time->SetEvent(uint32_t(player), record);
    }

    // ---- Events, statistics, scripts, cutscenes ----
    void RaiseActivated(const evEvent_AceKillActivated& event) override
    {
        // Without an event manager the event is lost; it is not held for later, and the caller is
        // not told.
        if (evEventManager* events = evEventManager::GetInstance())
            events->RaiseAceKillActivated(event);
    }
    void RaiseStateChange(const evEvent_AceKillStateChange& event) override
    {
        if (evEventManager* events = evEventManager::GetInstance())
            events->RaiseAceKillStateChange(event);
    }
    void AddStatistic(int32_t statistic, float amount) override
    {
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
            statistics->AddToLocalPlayerStatistic(statistic, amount);
    }
    float GetStatistic(int32_t statistic) const override
    {
        const meStatisticsCollector* statistics = meGameState::GetStatistics();
        return statistics != nullptr ? statistics->GetLocalPlayerStatistic(statistic) : 0.0f;
    }
    // Lifts a statistic to at least the given value and never lowers it, as suits a best score.
    void RaiseStatisticTo(int32_t statistic, float value) override
    {
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        {
            const float current = statistics->GetLocalPlayerStatistic(statistic);
            // The change is made by adding the difference: from 12, a value of 20 adds 8, while a
            // value of 10 adds nothing. A missing statistics collector skips the whole step.
            if (value > current)
                statistics->AddToLocalPlayerStatistic(statistic, value - current);
        }
    }
    void RaiseScriptEvent(const char* name) override
    {
        if (aiScriptManager* scripts = aiScriptManager::GetInstance())
            scripts->FireScriptEvent(name);
    }
    bool IsCutsceneRunning() const override { return aiCutsceneManager::IsAnyRunning(); }
    bool HasCutsceneSequence(const char* name) const override
    {
        const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
        return cutscenes != nullptr && cutscenes->HasSequence(name);
    }
    // The last argument is not used in this world. Without a cutscene manager nothing plays and
    // the caller gets no sign of it, though HasCutsceneSequence answers false in that case.
    void PlayAceKillCutscene(const char* name, int32_t entityId, int32_t) override
    {
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->PlaySequenceOnEntity(name, entityId, false, nullptr, true);
    }
    // The name is passed on as it is, so the caller must have put it in lower case already.
    void AddAceKilledAircraft(const char* lowerCaseName) override
    {
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->GetProfile()->AddAceKilledAircraft(lowerCaseName);
    }
    // Adds one record to the player's token statistics, with the hit types in the order given. The
    // values are copied, so the caller keeps its array. A count of 0 still adds a record, with an
    // empty list, while a player aircraft without token statistics adds none.
    void AppendAceKillDetails(const int32_t* hitTypes, int32_t count, const char* planeType, double time) override
    {
        aiPlayerAircraftEntity* player = PlayerAircraft();
        if (player == nullptr || player->m_tokenStatistics == nullptr)
            return;
        aiAceKillStatistics record;
        for (int32_t i = 0; i < count; ++i)
            record.HitLocations.push_back(hitTypes[i]);
        record.PlaneType = crString(planeType);
        record.Time = time;
        player->m_tokenStatistics->AceKillDetails.push_back(record);
    }

    // ---- Tutorial presentation ----
    int32_t FindEntityByPlacement(int32_t placementId) const override
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(placementId) : nullptr;
        return entity != nullptr ? entity->GetId() : -1;
    }
    float GetFieldOfView() const override { return gfxCamera_GetFieldOfView(); }
    void BlendFieldOfView(float fromDegrees, float toDegrees, float time, int32_t mode) override
    {
        gfxCamera_BlendFieldOfView(fromDegrees, toDegrees, time, mode);
    }
    // Opacity and size are blended over the same time, so they arrive together. SetVignette is the
    // counterpart that takes no time.
    void BlendVignette(float opacity, float size, float time) override
    {
        gfxFullScreenVignetting_BlendOpacity(opacity, time, 0);
        gfxFullScreenVignetting_BlendSize(size, time, 0);
    }
    void BlendRedMist(float opacity, float time) override { gfxFullScreenAKZ_BlendOpacity(opacity, time, 0); }
    // Asks for the player's own time scale, a separate channel from the world scale that
    // SetGlobalTimeScale requests. Setting one does not overwrite the request for the other.
    void SetPlayerTimeScale(float scale) override
    {
        if (coTimeManager* time = coTimeManager::GetInstance())
            time->SetRequestedScale(coTimeScale_Player, scale);
    }
    void SetCrosshairForced(bool forced, int32_t entityId) override
    {
        if (gfxCrosshair* crosshair = gfxCrosshair_Find())
            crosshair->SetForced(forced, entityId);
    }
    void SetCrosshairTutorialGauge(bool on) override
    {
        if (gfxCrosshair* crosshair = gfxCrosshair_Find())
            crosshair->SetTutorialGauge(on);
    }
    void SetCutscenesSkippable(bool skippable) override
    {
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->SetSkippable(skippable);
    }
    // This only switches the suppression on; no method of this class switches it off again.
    void SuppressWidescreenBars() override
    {
        if (aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
            cutscenes->barsSuppressed = true;
    }
    // Sets or clears the complex flight flag of an aircraft. True means that the flag was written,
    // even if it already had that value; false means that the entity is missing, of another type
    // or without physics.
    bool SetSwaying(int32_t id, bool on) override
    {
        const aiEntity* entity = Entity(id);
        // As in SetBeingAceKilled, the type test has to come first, because the cast to
        // aiFlightPhysics below is unchecked.
        if (entity == nullptr || entity->type != aiEntityType_ComplexAIAircraft)
            return false;
        auto* physics = static_cast<aiFlightPhysics*>(entity->GetPhysicsData());
        if (physics == nullptr)
            return false;
        // The bit operations work on int, so the result is cast back to 16 bits. Only the one flag
        // changes and the others are kept.
        physics->m_flightFlags = on ? uint16_t(physics->m_flightFlags | aiFlightFlag_Complex)
                                    : uint16_t(physics->m_flightFlags & ~aiFlightFlag_Complex);
        return true;
    }

private:
    // Engine-out bits by entity id (the physics record keeps none).
    std::map<int32_t, uint32_t> m_engineFlags;
};
} // namespace

aiAceKillWorld& aiAceKillWorld_GetGame()
{
    // Built on the first call and shared by every later one, so the flags in m_engineFlags last as
    // long as the program runs and callers may keep the reference.
    static aiAceKillGameWorld world;
    return world;
}
