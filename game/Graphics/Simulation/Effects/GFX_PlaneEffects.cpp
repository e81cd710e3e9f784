/*
 * Starts, moves and stops the particle effects, muzzle flares and wing-tip trails of a mission's
 * aircraft. The listener builds a handler per aircraft placement, subscribes static callbacks with
 * the event manager and routes an event by entity id to the matching handler, while UpdateAll
 * drives the handlers frame by frame. A handler keeps its running effects in fixed slots and
 * capped lists, fills them through StartEffectById and empties them through StopSlot, ReleaseSlot
 * or the OnEffectFinished callback. A live count gates the transform update and StopAllEffects, so
 * code that fills or empties a counted slot must keep it in step. OnEntitiesCreated has to run
 * once the entities exist, because it reads their plane types and weapons.
 */
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Damage/AI_PlaneDamageSettings.h"
#include "AI/Events/AI_SoundHooks.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_CloudIntersectionCache.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/World/AI_SoundEffectHandler.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "PHY_Actor.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "StandardGame/CS_SequenceData.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_GroundTurrets.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Optional hook told the entity id and effect name of a started effect. Null means no tracing, so
// the places that call it test it first.
gfxPlaneEffectsStartTrace s_startTrace = nullptr;
// Supplies the wing-tip trails. While it is null, StartTrail lays nothing.
gfxPlaneEffectsTrailCreator s_trailCreator = nullptr;
// Raised whenever the creator changes: trails laid under an earlier one belong to a pool that
// may be gone, and are forgotten without being touched.
uint32_t s_trailEpoch = 1;

// Hit location kinds the handler looks for.
constexpr int32_t kHitLocationCockpit = cnAKZTargetType_Cockpit;
constexpr int32_t kHitLocationEngine = cnAKZTargetType_Engine;
// The damage smoke's flag in the aircraft's flight flags.
constexpr uint16_t kFlightFlagSmoking = 0x400;
// Chunk types that are structural (their loss leaves the plane's damage display alone).
constexpr uint32_t kStructuralChunks =
    (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 23) | (1u << 24);

// The seven smoke levels' effects (level 1..7).
constexpr int32_t kSmokeLevelEffects[gfxPlaneEffects_SmokeLevelCount] = {
    -1,
    gfxLevelEffect_PlaneDeathLight,
    gfxLevelEffect_PlaneDeathMedium,
    gfxLevelEffect_PlaneDeathHeavy,
    gfxLevelEffect_PlaneDeathSmokeOnly,
    gfxLevelEffect_PlayerPlaneDeathLight,
    gfxLevelEffect_PlayerPlaneDeathMedium,
    gfxLevelEffect_PlayerPlaneDeathHeavy,
};

maVector3D Scaled(const maVector3D& v, float s)
{
    return maVector3D(v.x * s, v.y * s, v.z * s);
}

bool SamePoint(const maVector3D& a, const maVector3D& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Left squared to save the root, so limits compared with it are squared too: a limit of 10000
// stands for a distance of 100.
float DistanceSquared(const maVector3D& a, const maVector3D& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The point transformed by the world matrix (row vector).
maVector3D Apply(const maMatrix4x4& m, const maVector3D& p)
{
    // The translation sits in the fourth row, the same layout that Translation and TranslationOf
    // use. With a pure translation of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
    return maVector3D(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                      p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                      p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// Forward guns or cannon: in a weapon group or in the primary group, which is where a fighter's
// guns are (its load-out's secondary groups hold bombs and rockets).
bool HasGunsOrCannon(const aiEntity& entity)
{
    for (const int32_t kind : {int32_t(wsWeaponType_MachineGun), int32_t(wsWeaponType_Cannon)})
        if (entity.FindWeaponGroupOfKind(kind) != nullptr)
            return true;
    const wsWeaponGroup* primary = entity.GetPrimaryWeaponGroup();
    const wsWeaponGroupProperties* properties = primary != nullptr ? primary->GetProperties() : nullptr;
    if (properties == nullptr)
        return false;
    for (int32_t i = 0; i < properties->GetWeaponPointCount(); ++i)
    {
        const wsWeaponPoint& point = properties->GetWeaponPoint(i);
        // A weapon point may carry no spec. It then gets -1 instead of a read through a null
        // pointer.
        const int32_t type = point.WeaponSpec != nullptr ? int32_t(point.WeaponSpec->Type) : -1;
        if (type == wsWeaponType_MachineGun || type == wsWeaponType_Cannon)
            return true;
    }
    return false;
}

bool PlaneFlareWeapon(int32_t weaponKind)
{
    return weaponKind == wsWeaponType_MachineGun || weaponKind == wsWeaponType_Cannon ||
           weaponKind == wsWeaponType_Jazz;
}

// Takes the pointer by reference and clears it even when the manager is already gone, so a second
// call does nothing.
void ReleaseFlare(MuzzleFlareInstance*& flare)
{
    if (flare == nullptr)
        return;
    if (gfxMuzzleFlareManager* manager = gfxMuzzleFlareManager::GetInstance())
        manager->ReleaseInstance(flare);
    flare = nullptr;
}

aiAircraftEntity* AsAircraft(aiEntity* entity)
{
    return dynamic_cast<aiAircraftEntity*>(entity);
}

// Null both for a missing entity and for one that is not an aircraft, since dynamic_cast passes
// null through. Callers use this as their test for being a plane.
const gfxPlaneType* PlaneTypeOf(const aiEntity* entity)
{
    const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    return aircraft != nullptr ? aircraft->GetPlaneType() : nullptr;
}

// The comparison ignores case, so "V1Missile1" matches "v1missile1".
bool IsPlaneType(const aiEntity* entity, const char* name)
{
    const gfxPlaneType* type = PlaneTypeOf(entity);
    return type != nullptr && strcasecmp(type->name.c_str(), name) == 0;
}

// The scale stored with the plane type, which is a different source from ScaleOf, where the model
// instance is asked. The bomber exhausts are placed with this one, so code that looks for them
// again must use it as well.
float PlaneTypeScale(const aiEntity* entity)
{
    const gfxPlaneType* type = PlaneTypeOf(entity);
    return type != nullptr ? type->scale : 1.0f;
}

cnCollisionModel* ModelOf(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetCollisionModel() : nullptr;
}

// The hit location's kind (its ace-kill target type).
int32_t KindOf(const cnHitLocation* location)
{
    return location != nullptr && location->GetTemplate() != nullptr ? int32_t(location->GetTemplate()->AKZTargetType)
                                                                      : 0;
}

// The hit location's position in model space (unscaled).
maVector3D PositionOf(const cnHitLocation* location)
{
    // In the model's own units: callers that need the point at the plane's size multiply it by
    // ScaleOf. A missing location or template gives the origin.
    return location != nullptr && location->GetTemplate() != nullptr
               ? gfxPlaneEffectsHandler::TranslationOf(location->GetTemplate()->GetLocalMatrix())
               : maVector3D(0.0f, 0.0f, 0.0f);
}

// The lowest index wins when several locations share the kind. Null stands for no model and for no
// match alike.
cnHitLocation* FirstOfKind(const cnCollisionModel* model, int32_t kind)
{
    if (model == nullptr)
        return nullptr;
    for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
        if (KindOf(model->GetHitLocation(i)) == kind)
            return model->GetHitLocation(i);
    return nullptr;
}

maVector3D VelocityOf(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
}

// A missing entity gives the identity, so an effect started for one lands at its local point taken
// as a world position.
maMatrix4x4 WorldOf(const aiEntity* entity)
{
    return entity != nullptr ? entity->GetWorldMatrix() : maMatrix4x4_Identity;
}

bool HasEffectManager()
{
    return gfxParticleEffectManager::GetInstance() != nullptr;
}

const char* EffectName(slEffectID effect)
{
    return effect != nullptr ? effect->GetName() : "";
}

void Jolt(aiEntity* entity, float strength)
{
    if (entity != nullptr)
        aiEntityModify::Jolt(entity->GetId(), strength);
}

// The physics pointer is cast first but used only after the dynamic_cast has shown that the entity
// is an aircraft, since other kinds need not have this record.
void SetSmokingFlag(aiEntity* entity)
{
    if (aiFlightPhysics* physics = entity != nullptr ? static_cast<aiFlightPhysics*>(entity->GetPhysicsData()) : nullptr)
        if (dynamic_cast<aiAircraftEntity*>(entity) != nullptr)
        {
            // The planes batch reads the record's flags while it runs.
            if (aiEntityManager* manager = aiEntityManager::GetInstance())
                manager->WaitSwarmBatchOfType(entity->currentType);
            physics->m_flightFlags |= kFlightFlagSmoking;
        }
}

// Removes the entry at i (order kept).
void EraseAt(std::vector<slEffectInstance*>& list, size_t i)
{
    list.erase(list.begin() + std::ptrdiff_t(i));
}

// Empties the first slot of the run that holds the instance; true when one did.
bool EmptyIn(slEffectInstance** slots, int32_t count, slEffectInstance* instance)
{
    // Used as a condition in OnEffectFinished, where the search itself does the clearing. The
    // first run that holds the instance ends the search there.
    for (int32_t i = 0; i < count; ++i)
        if (slots[i] == instance)
        {
            slots[i] = nullptr;
            return true;
        }
    return false;
}
} // namespace

namespace
{
// The standard sound handler: plain and finished events go to the sound.
aiSoundEffectHandler* SoundHandler()
{
    // One instance shared by the handlers. Effects that need no bookkeeping when they end get it
    // directly as their event handler.
    static aiSoundEffectHandler s_sound;
    return &s_sound;
}
} // namespace

// Raising the epoch makes GetTrail answer null for trails recorded under the earlier creator, so
// no handler follows a pointer into the old pool.
void gfxPlaneEffects_SetTrailCreator(gfxPlaneEffectsTrailCreator creator)
{
    s_trailCreator = creator;
    ++s_trailEpoch;
}

// The one gate through which trails are read here. The epoch is compared before the handle is
// asked, so a handle from an earlier creator is not consulted.
gfxTrail* gfxPlaneEffectsHandler::GetTrail(int32_t i) const
{
    return m_trailEpoch == s_trailEpoch ? m_trails[i].Get() : nullptr;
}

// The handle is reset in either case, but Finish is called only on a trail that GetTrail still
// vouches for. The live count is left to the caller: StopTrail lowers it, while StopAllEffects
// sets it to zero afterwards.
void gfxPlaneEffectsHandler::ForgetTrail(int32_t i, bool finish)
{
    if (finish && GetTrail(i) != nullptr)
        m_trails[i].Finish();
    m_trails[i] = gfxTrailHandle();
}

void gfxPlaneEffects_SetStartTrace(gfxPlaneEffectsStartTrace trace)
{
    s_startTrace = trace;
}

// Hands the current level's effects to the chunk manager, so both that manager and the level's
// effect table must be ready before the call. Without the manager nothing is set.
void gfxPlaneEffects_SetChunkEffects()
{
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    if (chunks == nullptr)
        return;
    cnChunkEffects effects;
    effects.fireTrail = gfxLevelEffect_Get(gfxLevelEffect_PlaneDeathMedium);
    effects.burningGround = gfxLevelEffect_Get(gfxLevelEffect_FireSmall);
    effects.smokeTrail = gfxLevelEffect_Get(gfxLevelEffect_DebrisSmokeMedium);
    effects.splash = gfxLevelEffect_Get(gfxLevelEffect_WaterDeathImpact);
    chunks->SetEffects(effects);
    // A level may lack one of these effects, so the log shows "none" instead of reading a null
    // effect.
    auto name = [](slEffectID effect) { return effect != nullptr ? effect->GetName() : "none"; };
    crLog_Info("Plane chunk effects: fire trail %s, burning ground %s, smoke trail %s, splash %s",
               name(effects.fireTrail), name(effects.burningGround), name(effects.smokeTrail), name(effects.splash));
}

// Turns a plane type name into type bits, ignoring case. A heavy type also carries the plain
// bomber bit: "lancaster1" gives Lancaster, HeavyBomber and Bomber together, "HE111" gives Bomber
// alone. An unknown or null name gives 0.
uint32_t gfxPlaneEffects_TypeBits(const char* name)
{
    if (name == nullptr)
        return 0;
    for (const char* bomber : {"HE111", "DORNIER1", "JU881"})
        if (strcasecmp(name, bomber) == 0)
            return gfxPlaneEffectsBit_Bomber;
    if (strcasecmp(name, "LANCASTER1") == 0)
        return gfxPlaneEffectsBit_Lancaster | gfxPlaneEffectsBit_HeavyBomber | gfxPlaneEffectsBit_Bomber;
    if (strcasecmp(name, "FLYINGFORTRESS1") == 0 || strcasecmp(name, "FLYINGFORTRESS2") == 0)
        return gfxPlaneEffectsBit_HeavyBomber | gfxPlaneEffectsBit_FlyingFortress | gfxPlaneEffectsBit_Bomber;
    return 0;
}

// Null is a normal answer: there may be no listener, or the entity may have no handler.
// PlaneEventTo relies on that to drop events for other entities.
gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId)
{
    const gfxPlaneEffectsListener* listener = gfxPlaneEffectsListener::GetInstance();
    return listener != nullptr ? listener->GetHandler(entityId) : nullptr;
}

// ---------------------------------------------------------------------------
// Slots

bool gfxPlaneEffectsHandler::StartEffectById(slEffectInstance*& slot, slEffectID effect, slEffectEventHandler* handler,
                                             bool counted)
{
    // The old pointer is overwritten without being released, so the caller must have emptied the
    // slot first or the running effect is lost to this handler.
    slot = nullptr;
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (manager == nullptr || effect == nullptr)
        return false;
    // The result is judged by the slot, not by a return value: if the manager leaves it null,
    // nothing is counted or traced.
    manager->CreateEffect(&slot, effect, handler);
    if (slot == nullptr)
        return false;
    // Uncounted effects, the tyre smokes, are placed by their own update and must not be passed to
    // LowerLiveCount when they go.
    if (counted)
        ++m_liveCount;
    if (s_startTrace != nullptr)
        s_startTrace(m_entityId, EffectName(effect));
    return true;
}

// An effect id the level does not have resolves to null, which StartEffectById turns into a plain
// false.
bool gfxPlaneEffectsHandler::StartEffect(slEffectInstance*& slot, int32_t effect, slEffectEventHandler* handler,
                                         bool counted)
{
    return StartEffectById(slot, gfxLevelEffect_Get(effect), handler, counted);
}

// The local point stays with the instance as its local transform, so later updates need to pass
// only the plane's world matrix.
bool gfxPlaneEffectsHandler::StartEffectAt(slEffectInstance*& slot, int32_t effect, const maVector3D& localPoint,
                                           const maMatrix4x4& world, slEffectEventHandler* handler)
{
    if (!StartEffect(slot, effect, handler))
        return false;
    slot->SetLocalTransform(gfxPlaneEffectsHandler::Translation(localPoint));
    slot->SetTransform(world);
    return true;
}

namespace
{
// Tells the sound, cuts the instance loose from its handler and stops its emitters.
slEffectInstance* Detach(slEffectInstance*& slot)
{
    // The slot is cleared before anything else, so code reached from here cannot find the instance
    // in it. The sound is told while the instance is still held, and the handler is cut so that an
    // instance outliving this object has no pointer back to it.
    slEffectInstance* instance = slot;
    slot = nullptr;
    if (instance == nullptr)
        return nullptr;
    SoundHandler()->OnEffectFinished(instance);
    instance->handler = nullptr;
    instance->StopEmitting();
    return instance;
}

// The handle goes: the instance runs out on its own.
void DropHandle(slEffectInstance* instance)
{
    // The guard keeps the use count from going below zero.
    if (instance != nullptr && instance->useCount > 0)
        --instance->useCount;
}

// Works on its own copy of the pointer, which ReleaseEffect receives by address. The caller's slot
// was already cleared by Detach.
void ReleaseInstance(slEffectInstance* instance)
{
    if (instance == nullptr)
        return;
    if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        manager->ReleaseEffect(&instance);
    else
        DropHandle(instance);
}
} // namespace

// The soft stop: emission ends and the handle is dropped, so particles already out may finish. It
// does not touch the live count, so the caller follows it with LowerLiveCount or a reset to zero.
void gfxPlaneEffectsHandler::StopSlot(slEffectInstance*& slot)
{
    DropHandle(Detach(slot));
}

// The hard stop: the instance goes back to the manager at once instead of running out. With no
// manager left it falls back to dropping the handle. As with StopSlot, the live count is the
// caller's business.
void gfxPlaneEffectsHandler::ReleaseSlot(slEffectInstance*& slot)
{
    ReleaseInstance(Detach(slot));
}

// Gives up the handle without stopping anything: unlike StopSlot, the emitters keep running and
// the instance keeps its event handler.
void gfxPlaneEffectsHandler::LetGo(slEffectInstance*& slot)
{
    DropHandle(slot);
    slot = nullptr;
}

slEffectEventHandler* gfxEffects_GetSoundHandler()
{
    return SoundHandler();
}

void gfxEffects_TraceStart(int32_t entityId, slEffectID effect)
{
    if (s_startTrace != nullptr)
        s_startTrace(entityId, EffectName(effect));
}

// Stops at zero, so a late callback after StopAllEffects has reset the count cannot make it
// negative and hold the update gate open.
void gfxPlaneEffectsHandler::LowerLiveCount()
{
    if (m_liveCount > 0)
        --m_liveCount;
}

maMatrix4x4 gfxPlaneEffectsHandler::Translation(const maVector3D& point)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = point.x;
    m.m[3][1] = point.y;
    m.m[3][2] = point.z;
    return m;
}

maVector3D gfxPlaneEffectsHandler::TranslationOf(const maMatrix4x4& m)
{
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

// One generator for the handlers, seeded once with a fixed value. The sequence is thus the same
// from run to run, and the draws depend on the order in which handlers ask.
float gfxPlaneEffectsHandler::RandomUnit()
{
    static utlRandom s_random;
    static bool s_seeded = false;
    if (!s_seeded)
    {
        utlRandom_Initialise(&s_random, 15u);
        s_seeded = true;
    }
    return utlRandom_Float(&s_random);
}

gfxSwarmPlaneInstance* gfxPlaneEffectsHandler::InstanceOf(const aiEntity* entity)
{
    const aiAircraftEntity* aircraft = dynamic_cast<const aiAircraftEntity*>(entity);
    return aircraft != nullptr ? aircraft->GetPlaneInstance() : nullptr;
}

// Brings model-space points to the size of the drawn plane. Without an instance the factor is 1,
// which leaves points unchanged.
float gfxPlaneEffectsHandler::ScaleOf(const aiEntity* entity)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    return instance != nullptr ? instance->GetModelScale() : 1.0f;
}

// The time scale at the entity's own place, so slowed time near one plane need not slow the
// effects of another. A missing entity runs at 1.
float gfxPlaneEffectsHandler::TimeScaleOf(const aiEntity* entity)
{
    if (entity == nullptr)
        return 1.0f;
    return coTimeManager_GetLocalTimeScaleAt(entity->GetId(), entity->GetPosition(), 0u);
}

// Multiplies the frame step by the simulation's scale and then by the entity's local scale. A step
// of 0.02 with scales of 0.5 and 0.5 gives 0.005. Without a time manager the default step stands
// in for the first two factors.
float gfxPlaneEffectsHandler::ScaledStepOf(const aiEntity* entity)
{
    const coTimeManager* time = coTimeManager::GetInstance();
    const float step = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale_Simulation)
                                       : coTimeManager::DefaultTimeStep;
    return step * TimeScaleOf(entity);
}

void gfxPlaneEffectsHandler::SetTransformOf(slEffectInstance* instance, const maMatrix4x4& world, float timeScale,
                                            const maVector3D& velocity)
{
    if (instance == nullptr)
        return;
    instance->SetTransform(world);
    instance->SetTimeScale(timeScale);
    instance->SetVelocity(velocity);
}

int32_t gfxPlaneEffectsHandler::CountStrikes() const
{
    return int32_t(std::count_if(std::begin(m_strikes), std::end(m_strikes), [](auto* s) { return s != nullptr; }));
}

// ---------------------------------------------------------------------------
// Life

gfxPlaneEffectsHandler::gfxPlaneEffectsHandler(int32_t entityId) : m_entityId(entityId)
{
    // The code that adds to the engine effects and one-shots stops at this capacity, so those two
    // lists do not reallocate during play.
    m_engineEffects.reserve(kVectorCapacity);
    m_backfires.reserve(kVectorCapacity);
    m_oneShots.reserve(kVectorCapacity);
    m_allPlanes = gfxSwarmActorPlaneAllProperties_Get();
}

// Releases the slots instead of letting them run out, because the instances hold this object as
// their event handler. The flares go back through the flare manager, so that manager has to
// outlive the handler; the listener's destructor keeps that order.
gfxPlaneEffectsHandler::~gfxPlaneEffectsHandler()
{
    for (slEffectInstance*& s : m_strikes)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_shellEjections)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_smokeTrails)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_cannonTrails)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_exhausts)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_v1Trails)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_tyreSmokes)
        ReleaseSlot(s);
    for (ChunkFire& fire : m_chunkFires)
        ReleaseSlot(fire.effect);
    for (std::vector<slEffectInstance*>* list : {&m_engineEffects, &m_backfires, &m_oneShots})
    {
        for (slEffectInstance*& s : *list)
            ReleaseSlot(s);
        list->clear();
    }
    for (slEffectInstance** s : {&m_damageSmoke, &m_groundExplosion, &m_waterImpact, &m_deadStateSmoke, &m_pilotKilled,
                                 &m_waterSpray})
        ReleaseSlot(*s);
    for (int32_t i = 0; i < 4; ++i)
        ForgetTrail(i, true);
    ReleaseFlare(m_gunFlare);
    ReleaseFlare(m_jazzFlare);
    for (MuzzleFlareInstance*& flare : m_turretFlares)
        ReleaseFlare(flare);
}

// Looked up afresh on each call instead of being stored, so a handler holds no pointer to an
// entity that may go away.
aiEntity* gfxPlaneEffectsHandler::FindEntity() const
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetEntity(m_entityId) : nullptr;
}

// Reads what depends on the living entity: the type bits from the plane type and the flares from
// the weapons. The type bits are cleared first, and a flare is created only where none exists, so
// a repeated call does not double them.
void gfxPlaneEffectsHandler::OnEntitiesCreated()
{
    m_bits &= ~uint32_t(gfxPlaneEffectsBit_HeavyBomber | gfxPlaneEffectsBit_FlyingFortress | gfxPlaneEffectsBit_Bomber);
    aiEntity* entity = FindEntity();
    if (entity == nullptr)
        return;
    if (const gfxPlaneType* type = PlaneTypeOf(entity))
        m_bits |= gfxPlaneEffects_TypeBits(type->name.c_str());
    gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance();
    if (flares == nullptr)
        return;
    // The number given to CreateInstance tells the flares apart: -1 for the guns, -2 for the jazz
    // weapon, 0 and up for the crew turrets.
    if (m_gunFlare == nullptr && HasGunsOrCannon(*entity))
        m_gunFlare = flares->CreateInstance(entity, -1);
    if (m_jazzFlare == nullptr && entity->FindWeaponGroupOfKind(wsWeaponType_Jazz) != nullptr)
        m_jazzFlare = flares->CreateInstance(entity, -2);
    // One per crew turret, by turret number (the turrets' firing events carry it).
    if (m_turretFlares.empty())
        for (int32_t turret = 0; turret < wsTurrets_Count(*entity); ++turret)
            m_turretFlares.push_back(flares->CreateInstance(entity, turret));
}

// The type decides what the payload is cast to, so each number here must match the one the
// callbacks at the end of the file send with that structure. Types inside the counter array are
// tallied even when no case handles them.
void gfxPlaneEffectsHandler::OnGameEvent(int32_t type, const void* payload)
{
    if (type >= 0 && type < kGameEventTypes)
        ++m_gameEvents[type];
    switch (type)
    {
    case 0:
        OnDamageEffect(*static_cast<const evEvent_DamageEffect*>(payload));
        break;
    case 1:
        OnEntityDying(*static_cast<const evEvent_EntityDying*>(payload));
        break;
    case 2:
        OnEntityDead(*static_cast<const evEvent_EntityDead*>(payload));
        break;
    case 3:
        OnEntityRespawned(*static_cast<const evEvent_EntityRespawn*>(payload));
        break;
    case 6:
        OnProjectileLaunched(*static_cast<const evEvent_ProjectileFired*>(payload));
        break;
    case 11:
        OnFiringStarted(*static_cast<const evEvent_FiringStarted*>(payload));
        break;
    case 12:
        OnFiringStopped(*static_cast<const evEvent_FiringStopped*>(payload));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Per frame

void gfxPlaneEffectsHandler::UpdateDetailLevel(aiEntity* entity)
{
    // Level 0 is the most detailed. Strikes and the cloud factor need a level below 2 and the
    // damage smoke below 3, so a plane without an instance, at 5, gets none of these.
    // ShowAllEffects forces 0 for all planes.
    if (m_allPlanes != nullptr && m_allPlanes->ShowAllEffects)
    {
        m_detailLevel = 0;
        return;
    }
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    m_detailLevel = instance != nullptr ? instance->currentLod : 5;
}

// Runs a frame for this plane. New effects are started first and UpdateTransforms comes after
// them, so an effect started with a placeholder matrix is put in its place within the same call.
// The controls must point to two 32-bit words or be null, which counts as no input.
void gfxPlaneEffectsHandler::Update(aiEntity* entity, const void* controls)
{
    ++m_updates;
    UpdateDetailLevel(entity);
    // A dead plane's effects are left alone here, as OnEntityDead has already stopped them. The
    // detail level is set before this test because damage events read it between frames.
    if (entity == nullptr || entity->IsDead())
        return;
    if (!entity->IsActive())
    {
        StopAllEffects(entity);
        return;
    }
    const float timeScale = TimeScaleOf(entity);
    const float scaledStep = ScaledStepOf(entity);
    gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    AdvanceDeathSequence(scaledStep);

    // V1 trails.
    if (IsPlaneType(entity, "v1missile1") && instance != nullptr &&
        instance->GetEffectPointCount(gfxPlaneEffectPoint_Engine) > 0 && !entity->IsDeadOrDying())
    {
        const int32_t engines = std::min(2, instance->GetEffectPointCount(gfxPlaneEffectPoint_Engine));
        for (int32_t i = 0; i < engines; ++i)
        {
            // A trail that is still running is kept, so the loop only refills empty slots, for
            // instance after a finished trail was cleared by OnEffectFinished.
            if (m_v1Trails[i] != nullptr)
                continue;
            // Stored in model units and scaled in UpdateTransforms. The identity matrix given on
            // the next lines is a placeholder, replaced there in this same update because the
            // start raised the live count.
            m_v1Positions[i] = GetSmokePoint(entity);
            if (StartEffect(m_v1Trails[i], gfxLevelEffect_V1RocketTrail, this))
                m_v1Trails[i]->SetTransform(maMatrix4x4_Identity);
        }
    }

    // Bomber exhaust on high-altitude levels.
    if (instance != nullptr && !m_bomberExhaustStarted && (m_bits & gfxPlaneEffectsBit_Bomber) != 0 &&
        gfxEnvironmentHandOver::IsHighAltitudeLevel())
    {
        StartBomberExhaust(gfxLevelEffect_B17Exhaust, entity);
        // Set even if no exhaust could be started, so the attempt is made once. StopAllEffects
        // clears it, which lets a respawned bomber get its exhausts again.
        m_bomberExhaustStarted = true;
    }

    // The pilot-killed effect follows the cockpit.
    if (m_pilotKilled != nullptr)
        if (const cnHitLocation* cockpit = FirstOfKind(ModelOf(entity), kHitLocationCockpit))
        {
            maMatrix4x4 shape;
            // The collision model's world matrix is used here instead of the entity's, since the
            // cockpit's local matrix belongs to that model.
            maMatrix4x4_Multiply(&shape, ModelOf(entity)->GetWorldMatrix(), cockpit->GetTemplate()->GetLocalMatrix());
            m_pilotKilled->SetTransform(shape);
        }

    // Wing-tip trails from the controls.
    const uint32_t* words = static_cast<const uint32_t*>(controls);
    // The first word carries start and hold bits, the second the stop bits.
    const uint32_t first = words != nullptr ? words[0] : 0u;
    const uint32_t second = words != nullptr ? words[1] : 0u;
    struct TrailBits
    {
        uint32_t bit;
        uint32_t hold;
        int32_t a, b;
    };
    // Each row links a start bit with its hold bit and a pair of trails: bit 0x1 drives trails 0
    // and 2, bit 0x2 drives 1 and 3. DetachChunkTypes stops the same pairs.
    for (const TrailBits& t : {TrailBits{0x1u, 0x200u, 0, 2}, TrailBits{0x2u, 0x400u, 1, 3}})
    {
        if ((first & t.bit) != 0)
        {
            StartTrail(entity, t.a);
            StartTrail(entity, t.b);
        }
        // A stop is ignored while the hold bit is set: a first word of 0x201 with a second word of
        // 0x1 keeps trails 0 and 2. With a first word of 0x1 they would be started and then
        // stopped in the same frame.
        if ((second & t.bit) != 0 && (first & t.hold) == 0)
        {
            StopTrail(t.a);
            StopTrail(t.b);
        }
    }

    // Spares a plane without counted effects the matrix work. An effect that forgot to raise the
    // count could be left standing in the air while the plane flies on.
    if (m_liveCount != 0)
        UpdateTransforms(entity, timeScale, scaledStep);

    // Fades the plane by the cloud in the way: a density of 0.25 gives 0.75. From detail level 2
    // on the cloud is not asked and the plane counts as fully visible.
    if (instance != nullptr)
        instance->visibilityFactor = m_detailLevel < 2 ? 1.0f - CloudDensityAt(entity) : 1.0f;
    // Outside the live count gate, because tyre smoke is not counted and must also be wound down
    // when nothing else runs.
    UpdateTyreSmoke(entity, scaledStep);
}

float gfxPlaneEffectsHandler::CloudDensityAt(const aiEntity* entity)
{
    // The cloud on the line of sight from the player's aircraft, read from the cloud cache without
    // storing: the simulation's own queries must find the table as they left it.
    const aiQueryManager* queries = aiQueryManager::GetInstance();
    const aiCloudIntersectionCache* cache = queries != nullptr ? queries->GetCloudCache() : nullptr;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (cache == nullptr || entities == nullptr || entity == nullptr)
        return 0.0f;
    const float density = cache->PeekOcclusion(entities->GetPlayerEntityId(), entity->GetId());
    // Keeps the caller's factor of one minus the density within 0 to 1. The missing cache or
    // entities above give 0, meaning a clear view.
    return std::clamp(density, 0.0f, 1.0f);
}

// Moves the attached effects with the plane. Strikes, the ground explosion, the water impact and
// the smoke of the wreck are absent here: they keep the place they were started at. World matrix,
// velocity and scale are read once, so the effects agree within a frame.
void gfxPlaneEffectsHandler::UpdateTransforms(aiEntity* entity, float timeScale, float scaledStep)
{
    const maMatrix4x4 world = WorldOf(entity);
    const maVector3D velocity = VelocityOf(entity);
    const float scale = ScaleOf(entity);

    // This number counts fires ever started and is not lowered here, so it merely spares planes
    // that never had one the loop.
    if (m_chunkFiresStarted > 0)
        for (ChunkFire& fire : m_chunkFires)
        {
            if (fire.effect == nullptr)
                continue;
            const cnPlaneChunk* chunk = fire.chunk;
            // Chunks are reused. A chunk that went inactive or now belongs to another plane no
            // longer carries this fire, and following it would make the fire jump to a foreign
            // piece.
            if (chunk == nullptr || !chunk->m_active || chunk->m_ownerId != fire.owner)
            {
                StopSlot(fire.effect);
                fire.chunk = nullptr;
                LowerLiveCount();
                continue;
            }
            fire.effect->SetTransform(chunk->GetMatrix());
            fire.effect->SetTimeScale(timeScale);
        }
    for (slEffectInstance* trail : m_cannonTrails)
        SetTransformOf(trail, world, timeScale, velocity);
    for (int32_t i = 0; i < 2; ++i)
        if (slEffectInstance* trail = m_v1Trails[i])
        {
            trail->SetTimeScale(timeScale);
            maMatrix4x4 placed;
            // The stored point is in model units, hence the scaling before it is placed under the
            // world matrix.
            maMatrix4x4_Multiply(&placed, world, gfxPlaneEffectsHandler::Translation(Scaled(m_v1Positions[i], scale)));
            trail->SetTransform(placed);
        }
    for (slEffectInstance* exhaust : m_exhausts)
        SetTransformOf(exhaust, world, timeScale, velocity);
    for (slEffectInstance* shot : m_oneShots)
    {
        // The plane's velocity is the fallback, kept when the effect did not move or the step is
        // zero. Otherwise it is replaced below by the measured one.
        shot->SetVelocity(velocity);
        const maVector3D before(shot->GetPosition()[0], shot->GetPosition()[1], shot->GetPosition()[2]);
        shot->SetTransform(world);
        const maVector3D after(shot->GetPosition()[0], shot->GetPosition()[1], shot->GetPosition()[2]);
        // Derives the velocity from the distance the effect itself moved, which includes the swing
        // of a point far from the centre of a turning plane. A move of 2 units in a step of 0.02
        // gives 100. The step test avoids a division by zero while time stands still.
        if (DistanceSquared(before, after) > 0.0f && scaledStep > 0.0f)
            shot->SetVelocity(Scaled(maVector3D(after.x - before.x, after.y - before.y, after.z - before.z),
                                     1.0f / scaledStep));
    }
    if (m_damageSmoke != nullptr && m_damageSmoke->HasPrototype())
        SetTransformOf(m_damageSmoke, world, timeScale, velocity);
    for (slEffectInstance* effect : m_engineEffects)
        SetTransformOf(effect, world, timeScale, velocity);
    for (slEffectInstance* effect : m_backfires)
        SetTransformOf(effect, world, timeScale, velocity);
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    for (int32_t i = 0; i < 4; ++i)
        if (gfxTrail* trail = GetTrail(i))
        {
            // Only the head's position is moved; the rotation set by StartTrail stays. GetTrail is
            // null for trails that ended or belong to an earlier creator, and those are passed
            // over.
            const maVector3D head = Apply(world, Scaled(GetTrailPoint(instance, i), scale));
            trail->headTransform.m[3][0] = head.x;
            trail->headTransform.m[3][1] = head.y;
            trail->headTransform.m[3][2] = head.z;
        }
    for (gfxAmmoBoxExplosion& explosion : m_wingExplosions)
        if (explosion.IsActive())
            explosion.Update(*this, world, velocity, timeScale, scaledStep);
    if (m_fuelTankExplosion.IsActive())
        m_fuelTankExplosion.Update(*this, world, velocity, timeScale);
    for (slEffectInstance* effect : m_shellEjections)
        SetTransformOf(effect, world, timeScale, velocity);
    for (slEffectInstance* effect : m_smokeTrails)
        SetTransformOf(effect, world, timeScale, velocity);
}

// ---------------------------------------------------------------------------
// Damage and death

void gfxPlaneEffectsHandler::OnDamageEffect(const evEvent_DamageEffect& damage)
{
    // Reacts to a hit in three parts: a strike at the point of impact, the engine explosion and
    // jolt, and lastly the smoke that matches the remaining health. The early returns apply to the
    // later parts, so the order decides what a distant or player plane still gets.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* target = entities != nullptr ? entities->GetEntity(damage.m_target) : nullptr;
    if (target == nullptr || PlaneTypeOf(target) == nullptr)
        return;
    const int32_t unit = int32_t(target->GetUnitType());
    if (unit != aiUnitType_Fighter && unit != aiUnitType_FighterBomber && unit != aiUnitType_DiveBomber &&
        unit != aiUnitType_Bomber && unit != aiUnitType_NightFighter)
    {
        crLog_Error("gfxPlaneEffectsListener_OnDamageEffect called on an entity that is not a plane");
        return;
    }
    // The first recorded hit location decides the kind. A negative index means none was hit, and
    // the kind is then 0.
    cnCollisionModel* model = ModelOf(target);
    cnHitLocation* location = model != nullptr && damage.m_hitLocations[0] >= 0
                                  ? model->GetHitLocation(damage.m_hitLocations[0])
                                  : nullptr;
    const int32_t kind = KindOf(location);
    const bool gunfire = damage.m_weaponType == wsWeaponType_MachineGun || damage.m_weaponType == wsWeaponType_Cannon ||
                         damage.m_weaponType == wsWeaponType_Jazz;
    if ((gunfire || (damage.m_flags & 0x2u) != 0) && m_detailLevel < 2)
        StartStrike(damage, target);

    if (target->type != aiEntityType_PlayerAircraft)
    {
        if (kind == kHitLocationEngine)
        {
            const maVector3D position = PositionOf(location);
            StartEngineExplosion(Scaled(position, ScaleOf(target)), target);
            if (IsPlaneType(target, "v1missile1"))
                StopV1Trails();
            ReplaceBomberExhaust(target, position);
        }
        Jolt(target, 0.8f);
    }
    else
    {
        // The player's plane gets no engine explosion here, and its jolt is held back while the
        // ace kill sequence is busy.
        const aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
        if (aceKill == nullptr || aceKill->IsIdle())
            Jolt(target, 0.8f);
    }

    const aiAircraftEntity* aircraft = AsAircraft(target);
    if (aircraft == nullptr || aircraft->m_placedType == aiEntityType_PlayerAircraft || m_detailLevel >= 3)
        return;
    const aiPlaneDamageSettings* settings = entities->GetPlaneDamageSettings();
    if (settings == nullptr)
        return;
    // The levels are health fractions (1 intact .. 0 destroyed): at or below the heavy level the
    // heavy smoke, at or below the medium level the medium one, below the light level the light.
    const float health = target->GetHealthFraction();
    const bool bomber = UsesBomberEffects();
    int32_t effect = -1;
    // The tests run from worst to best, so the first match is the heaviest smoke that applies.
    // With levels of 0.25, 0.5 and 0.75, a health of 0.5 gives the medium smoke, 0.6 the light
    // one, and exactly 0.75 none, because the light test is strict.
    if (health <= settings->HeavyDamageLevel)
        effect = bomber ? gfxLevelEffect_BomberDeathHeavy : gfxLevelEffect_PlaneDeathHeavy;
    else if (health <= settings->MediumDamageLevel)
        effect = bomber ? gfxLevelEffect_BomberDeathMedium : gfxLevelEffect_PlaneDeathMedium;
    else if (health < settings->LightDamageLevel)
        effect = bomber ? gfxLevelEffect_BomberDeathLight : gfxLevelEffect_PlaneDeathLight;
    if (effect < 0)
        return;
    const float radius = model != nullptr ? model->GetScaledRadius() : 0.0f;
    // A plane no higher than its own collision radius is at the ground, and no new smoke is hung
    // on it. Without a model the radius is 0.
    if (aircraft->GetHeightAboveTerrain() <= radius)
        return;
    // The smoke sits on the engine nearest to the impact instead of on the impact itself, so
    // repeated hits around one engine agree on one point.
    const maVector3D point = FindNearestEnginePoint(target, damage.m_localSpaceImpactPoint);
    SetDamageSmoke(effect, point, target);
    ReplaceBomberExhaust(target, point);
}

// Takes the first free slot and returns whether or not the start succeeded. When the slots are
// full the strike is dropped, which bounds the cost of sustained fire; OnEffectFinished frees them
// again. A null target is tolerated through the identity matrix and zero velocity.
void gfxPlaneEffectsHandler::StartStrike(const evEvent_DamageEffect& damage, aiEntity* target)
{
    for (slEffectInstance*& slot : m_strikes)
    {
        if (slot != nullptr)
            continue;
        const bool heavy = damage.m_weaponType == wsWeaponType_Cannon || damage.m_weaponType == wsWeaponType_Jazz ||
                           (damage.m_flags & 0x2u) != 0;
        if (StartEffectAt(slot, heavy ? gfxLevelEffect_CannonStrike : gfxLevelEffect_BulletStrike,
                          damage.m_localSpaceImpactPoint, WorldOf(target), this))
            slot->SetVelocity(VelocityOf(target));
        return;
    }
}

// Chooses the effects of a death from its type index and the flags of the fatal damage. The fatal
// damage is stored before the first return, because PlayDamageEvent later reads its hit location.
void gfxPlaneEffectsHandler::OnEntityDying(const evEvent_EntityDying& dying)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* entity = entities != nullptr ? entities->GetEntity(dying.m_target) : nullptr;
    const evEvent_DamageEffect& fatal = dying.m_fatalDamage;
    if (entity != nullptr && PlaneTypeOf(entity) != nullptr && IsPlaneType(entity, "v1missile1") &&
        (fatal.m_flags & 0x1u) != 0)
        StopV1Trails();
    m_lastFatalDamage = fatal;
    m_fatalDamagePosition = fatal.m_localSpaceImpactPoint;
    const int32_t deathType = dying.m_deathTypeIndex;
    // These two values end the handling with nothing but the stored damage. A value of -3 below
    // gives the strike and a ground explosion, and other values are used as an index into the
    // collision model's list of deaths.
    if (deathType == -1 || deathType == -2)
        return;
    StartStrike(fatal, entity);
    if (deathType == -3)
    {
        StartGroundExplosion(entity);
        return;
    }
    const cnCollisionModel* model = ModelOf(entity);
    cnCollisionModelPrototype* prototype = model != nullptr ? model->GetPrototype() : nullptr;
    const cnHitLocationDeath* death = prototype != nullptr ? prototype->GetDeath(deathType) : nullptr;
    if (death != nullptr)
    {
        // The entity needs no test here: a death is found only through a model, and ModelOf gives
        // none for a null entity. Owner and cutscene must be set before StartDeathSequence, which
        // reads both.
        m_deathSequenceTarget = entity->GetPlacementID();
        m_deathSequence = death->m_cutscene;
        StartDeathSequence();
    }
    // Heavy bombers have one big explosion whatever the death was, even if none was found. Their
    // death sequence has already been started above.
    if ((m_bits & gfxPlaneEffectsBit_HeavyBomber) != 0)
    {
        StartOneShot(entity, gfxLevelEffect_MegaExplosion, maVector3D(0.0f, 0.0f, 0.0f));
        return;
    }
    if (death == nullptr)
        return;
    // With bit 0x1 set and 0x100 clear, only the death named "pilotkilled" shows an effect. Other
    // flag combinations go on to the light debris below.
    if ((fatal.m_flags & 0x1u) != 0 && (fatal.m_flags & 0x100u) == 0)
    {
        if (strcasecmp(death->Name.c_str(), "pilotkilled") == 0)
            StartPilotKilledEffect(entity);
        return;
    }
    if (strcasecmp(death->Name.c_str(), "octopus1") != 0 && strcasecmp(death->Name.c_str(), "squid1") != 0)
        StartOneShot(entity, gfxLevelEffect_DebrisLight, maVector3D(0.0f, 0.0f, 0.0f));
}

// The cutscene is found by name. If it, the manager or the sequence is missing, the player is
// cleared, so a sequence left from an earlier death does not go on under the new one.
void gfxPlaneEffectsHandler::StartDeathSequence()
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    sequenceData* sequence = cutscenes != nullptr && m_deathSequence != nullptr
                                 ? cutscenes->FindSequence(m_deathSequence->name.c_str())
                                 : nullptr;
    if (sequence == nullptr)
    {
        m_deathSequencePlayer.ClearSequence();
        return;
    }
    m_deathSequencePlayer.SetSequence(sequence);
    m_deathSequencePlayer.ownerEntityId = m_deathSequenceTarget;
}

void gfxPlaneEffectsHandler::AdvanceDeathSequence(float scaledStep)
{
    if (m_deathSequencePlayer.currentSequence == nullptr)
        return;
    aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    if (cutscenes == nullptr)
    {
        m_deathSequencePlayer.ClearSequence();
        return;
    }
    // An aircraft's death sequence never takes the view: its camera changes are for the death
    // cutscene of the player's kill, which plays the sequence itself. While a story cutscene runs
    // the sequence only keeps its time (its keyframes would move that cutscene's camera).
    bool finished;
    if (cutscenes->IsRunning())
        finished = m_deathSequencePlayer.Update(scaledStep, nullptr, false);
    else
    {
        // The earlier value is saved and put back instead of being set to false, since other code
        // may have had camera changes suppressed already.
        const bool suppressed = cutscenes->cameraChangesSuppressed;
        cutscenes->cameraChangesSuppressed = true;
        finished = m_deathSequencePlayer.Update(scaledStep, cutscenes, false);
        cutscenes->cameraChangesSuppressed = suppressed;
    }
    // Clearing the player makes the first test of this method end the call on later frames.
    if (finished)
        m_deathSequencePlayer.ClearSequence();
}

// The entity may already be gone from the manager. That does no harm, because StopAllEffects does
// not use its argument.
void gfxPlaneEffectsHandler::OnEntityDead(const evEvent_EntityDead& dead)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    StopAllEffects(entities != nullptr ? entities->GetEntity(dead.entityId) : nullptr);
}

// Undoes the marks of the previous life: effects, broken-off chunks, the damage shown on the
// model, hit location states and the record of lost chunks. The effects go first, since chunk
// fires point at the chunks released next.
void gfxPlaneEffectsHandler::OnEntityRespawned(const evEvent_EntityRespawn& respawn)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* entity = entities != nullptr ? entities->GetEntity(respawn.entityId) : nullptr;
    StopAllEffects(entity);
    if (cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance())
        if (cnPlaneChunkSlot* slots = chunks->GetEntityChunkSlots(respawn.entityId))
            for (int32_t i = 0; i < cnPlaneChunk_ChunkCount; ++i)
                chunks->ReleaseEntityChunk(&slots[i]);
    if (gfxSwarmPlaneInstance* instance = InstanceOf(entity))
        instance->ResetDamageState();
    if (const cnCollisionModel* model = ModelOf(entity))
        for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
            if (cnHitLocation* location = model->GetHitLocation(i))
                location->Reset();
    m_detachedChunks = 0;
}

// The cockpit location is required because Update uses it to place the effect; the identity matrix
// set here is only a start value. The sound handler receives its events, so the slot stays filled
// until StopAllEffects or the destructor, which keeps the effect from starting twice.
void gfxPlaneEffectsHandler::StartPilotKilledEffect(aiEntity* entity)
{
    if (m_pilotKilled != nullptr || FirstOfKind(ModelOf(entity), kHitLocationCockpit) == nullptr)
        return;
    if (StartEffect(m_pilotKilled, gfxLevelEffect_AceKillPilot, SoundHandler()))
        m_pilotKilled->SetTransform(maMatrix4x4_Identity);
}

// ---------------------------------------------------------------------------
// Firing

MuzzleFlareInstance* gfxPlaneEffectsHandler::FlareFor(int32_t weaponKind) const
{
    // Null covers both a weapon kind without a plane flare and a plane for which no flare was
    // created, so callers test the result.
    if (!PlaneFlareWeapon(weaponKind))
        return nullptr;
    return weaponKind == wsWeaponType_Jazz ? m_jazzFlare : m_gunFlare;
}

void gfxPlaneEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    if (!PlaneFlareWeapon(event.weaponKind))
        return;
    // One bit shared by guns, jazz weapon and turrets.
    m_bits |= gfxPlaneEffectsBit_Firing;
    const bool overheated = (event.flags & aiFiringEvent_Overheating) != 0;
    // For a turret the weapon index picks the flare, as the list was filled in turret order. Both
    // ends are checked before the cast to size_t, where a negative index would turn into a huge
    // one. The overheat bits are not touched on this path.
    if ((event.flags & aiFiringEvent_Turret) != 0)
    {
        if (event.weaponIndex >= 0 && size_t(event.weaponIndex) < m_turretFlares.size())
            if (MuzzleFlareInstance* flare = m_turretFlares[size_t(event.weaponIndex)])
            {
                if (overheated)
                    flare->Stop();
                else
                    flare->Start();
            }
        return;
    }
    // The jazz weapon and the guns overheat separately, so each has its own bit and one does not
    // clear the other's.
    const uint32_t bit =
        event.weaponKind == wsWeaponType_Jazz ? gfxPlaneEffectsBit_JazzOverheated : gfxPlaneEffectsBit_GunsOverheated;
    MuzzleFlareInstance* flare = FlareFor(event.weaponKind);
    // A start event that reports overheating silences the flare instead of lighting it. The next
    // start without that flag clears the bit again.
    if (overheated)
    {
        if (flare != nullptr)
            flare->Stop();
        m_bits |= bit;
    }
    else
    {
        if (flare != nullptr)
            flare->Start();
        m_bits &= ~bit;
    }
}

void gfxPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    if (!PlaneFlareWeapon(event.weaponKind))
        return;
    m_bits &= ~uint32_t(gfxPlaneEffectsBit_Firing);
    if ((event.flags & aiFiringEvent_Turret) != 0)
    {
        if (event.weaponIndex >= 0 && size_t(event.weaponIndex) < m_turretFlares.size())
            if (MuzzleFlareInstance* flare = m_turretFlares[size_t(event.weaponIndex)])
                flare->Stop();
        return;
    }
    if (MuzzleFlareInstance* flare = FlareFor(event.weaponKind))
        flare->Stop();
    const uint32_t bit =
        event.weaponKind == wsWeaponType_Jazz ? gfxPlaneEffectsBit_JazzOverheated : gfxPlaneEffectsBit_GunsOverheated;
    // A burst can end because the weapon overheated, so the bit follows the flag of the stop event
    // instead of simply being cleared.
    if ((event.flags & aiFiringEvent_Overheating) != 0)
        m_bits |= bit;
    else
        m_bits &= ~bit;
}

// ---------------------------------------------------------------------------
// Effect callbacks

void gfxPlaneEffectsHandler::OnEffectFinished(slEffectInstance* instance)
{
    // The sound hears of the end before the handle is dropped. After that the instance is looked
    // up in the slots, and a match empties the slot, drops the handle and lowers the count, each
    // once.
    SoundHandler()->OnEffectFinished(instance);
    bool found = true;
    if (instance == m_groundExplosion)
    {
        m_groundExplosion = nullptr;
        // The burnt-out crash explosion hands over to the lasting smoke of the wreck. This branch
        // does its own bookkeeping and returns, so the common part at the end must not run again
        // for the same instance.
        if (m_deadStateSmoke == nullptr && HasEffectManager())
        {
            DropHandle(instance);
            LowerLiveCount();
            StartEffect(m_deadStateSmoke, gfxLevelEffect_DeadStateSmokeSmall, this);
            if (m_deadStateSmoke != nullptr)
                m_deadStateSmoke->SetTransform(WorldOf(FindEntity()));
            return;
        }
    }
    else if (instance == m_waterImpact)
        m_waterImpact = nullptr;
    else if (instance == m_deadStateSmoke)
        m_deadStateSmoke = nullptr;
    else if (EmptyIn(m_v1Trails, 2, instance) || EmptyIn(m_exhausts, kExhausts, instance) ||
             EmptyIn(m_cannonTrails, kCannonTrails, instance))
    {
    }
    else if (auto shot = std::find(m_oneShots.begin(), m_oneShots.end(), instance); shot != m_oneShots.end())
    {
        *shot = m_oneShots.back();
        // The last entry was moved over the finished one, so removal needs no shifting but changes
        // the order. When the finished one is itself the last, the copy is harmless.
        m_oneShots.pop_back();
    }
    else if (EmptyIn(m_strikes, kStrikes, instance) || EmptyIn(m_shellEjections, kShellEjections, instance) ||
             EmptyIn(m_smokeTrails, kSmokeTrails, instance))
    {
    }
    else if (auto backfire = std::find(m_backfires.begin(), m_backfires.end(), instance); backfire != m_backfires.end())
        m_backfires.erase(backfire);
    else
        found = false;
    // An instance in none of the searched places, such as an engine effect or the damage smoke,
    // keeps its slot, handle and count until code here stops it.
    if (found)
    {
        DropHandle(instance);
        LowerLiveCount();
    }
}

// Lets an effect's own schedule start another one. Sound events go to the sound handler, and a
// text event naming an effect starts that effect at the local point of the one that sent it.
void gfxPlaneEffectsHandler::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    if (event == nullptr)
        return;
    if (event->eventType == 0)
    {
        SoundHandler()->OnEffectEvent(instance, event);
        return;
    }
    const char* text = event->eventString.c_str();
    // "StartEffect", a separator and the effect's name.
    constexpr size_t kNameStart = 12;
    // "StartEffect" has 11 characters and the separator is the twelfth, so the name begins at
    // index 12: "StartEffect abc" gives "abc". Requiring a length above 12 rules out an empty
    // name.
    if (event->eventType != 2 || std::strstr(text, "StartEffect") == nullptr || std::strlen(text) <= kNameStart)
        return;
    slEffectID effect = gfxParticleEffectManager_GetEffect(text + kNameStart, true);
    if (effect == nullptr || instance == nullptr)
        return;
    // The point is copied out before the call. That matters because StartEngineEffectById stops an
    // engine effect at the same point, which may be the very instance that sent this event.
    StartEngineEffectById(effect, gfxPlaneEffectsHandler::TranslationOf(instance->localTransform), FindEntity());
}

// ---------------------------------------------------------------------------
// Stopping

void gfxPlaneEffectsHandler::StopV1Trails()
{
    for (slEffectInstance*& trail : m_v1Trails)
        if (trail != nullptr)
        {
            ReleaseSlot(trail);
            LowerLiveCount();
        }
}

// Ends the counted effects in one sweep. The count is not lowered slot by slot but set to zero at
// the end, so a new kind of counted slot has to be added here or its effect would run on
// uncounted. The argument is unused, and callers may pass null.
void gfxPlaneEffectsHandler::StopAllEffects(aiEntity*)
{
    if (m_liveCount == 0)
        return;
    for (slEffectInstance*& s : m_strikes)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_shellEjections)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_smokeTrails)
        ReleaseSlot(s);
    for (ChunkFire& fire : m_chunkFires)
    {
        ReleaseSlot(fire.effect);
        fire.chunk = nullptr;
    }
    for (slEffectInstance*& s : m_cannonTrails)
        ReleaseSlot(s);
    // One-shots and the damage smoke are stopped softly and fade out, while the other slots are
    // handed back to the manager at once.
    for (slEffectInstance*& s : m_oneShots)
        StopSlot(s);
    m_oneShots.clear();
    ReleaseSlot(m_deadStateSmoke);
    StopSlot(m_damageSmoke);
    for (std::vector<slEffectInstance*>* list : {&m_engineEffects, &m_backfires})
    {
        for (slEffectInstance*& s : *list)
            ReleaseSlot(s);
        list->clear();
    }
    for (slEffectInstance*& s : m_exhausts)
        ReleaseSlot(s);
    ReleaseSlot(m_groundExplosion);
    ReleaseSlot(m_waterImpact);
    for (int32_t i = 0; i < 4; ++i)
        ForgetTrail(i, true);
    for (gfxAmmoBoxExplosion& explosion : m_wingExplosions)
        explosion.Stop();
    m_fuelTankExplosion.Stop();
    for (slEffectInstance*& s : m_v1Trails)
        ReleaseSlot(s);
    for (slEffectInstance*& s : m_tyreSmokes)
        ReleaseSlot(s);
    ReleaseSlot(m_pilotKilled);
    // The flares are released through the instances themselves and the pointers are kept, as later
    // firing events still use them. ReleaseFlare, by contrast, returns them to the manager.
    for (MuzzleFlareInstance* flare : {m_gunFlare, m_jazzFlare})
        if (flare != nullptr)
            flare->Release();
    for (MuzzleFlareInstance* flare : m_turretFlares)
        if (flare != nullptr)
            flare->Release();
    m_bomberExhaustStarted = false;
    m_liveCount = 0;
}

void gfxPlaneEffectsHandler::OnEntityDeactivated()
{
    ++m_deactivations;
    StopAllEffects(FindEntity());
}

// ---------------------------------------------------------------------------
// Smoke, engines and exhausts

void gfxPlaneEffectsHandler::SetDamageSmoke(int32_t effect, const maVector3D& localPoint, aiEntity* entity)
{
    if (HasEffectManager())
    {
        // A smoke that already has the wanted effect goes on undisturbed at its old point, so
        // repeated hits within one health range do not restart it. If the level lacks the new
        // effect, the old one is still stopped and nothing follows it.
        if (m_damageSmoke != nullptr && m_damageSmoke->GetPrototype() != gfxLevelEffect_Get(effect))
        {
            StopSlot(m_damageSmoke);
            LowerLiveCount();
        }
        if (m_damageSmoke == nullptr && gfxLevelEffect_Get(effect) != nullptr)
            StartEffectAt(m_damageSmoke, effect, localPoint, WorldOf(entity), this);
    }
    // Set even when no smoke could be started: the flag is simulation state and must not depend on
    // the effect manager being there.
    SetSmokingFlag(entity);
}

void gfxPlaneEffectsHandler::StopDamageSmoke()
{
    if (m_damageSmoke == nullptr)
        return;
    StopSlot(m_damageSmoke);
    LowerLiveCount();
}

// Prefers an engine hit location, then a random engine point of the model, then the origin. The
// result is in model units and not yet scaled.
maVector3D gfxPlaneEffectsHandler::GetSmokePoint(aiEntity* entity)
{
    if (const cnHitLocation* engine = FirstOfKind(ModelOf(entity), kHitLocationEngine))
        return PositionOf(engine);
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    const int32_t engines = instance != nullptr ? instance->GetEffectPointCount(gfxPlaneEffectPoint_Engine) : 0;
    if (engines > 0)
    {
        // With 4 engines a draw of 0.6 gives 2.4, hence engine 2. The minimum catches a draw of
        // exactly 1, which would otherwise give index 4.
        const int32_t pick = std::min(engines - 1, int32_t(RandomUnit() * float(engines)));
        return gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Engine, pick, false));
    }
    return maVector3D(0.0f, 0.0f, 0.0f);
}

// The returned point is already scaled by ScaleOf, and the given point must be in that same space.
// Without an engine location it falls back to the first hit location, and without a model or
// locations to the origin.
maVector3D gfxPlaneEffectsHandler::FindNearestEnginePoint(aiEntity* entity, const maVector3D& point) const
{
    const cnCollisionModel* model = ModelOf(entity);
    if (model == nullptr || model->GetHitLocationCount() == 0)
        return maVector3D(0.0f, 0.0f, 0.0f);
    const float scale = ScaleOf(entity);
    float best = 99999.9f;
    bool found = false;
    maVector3D nearest(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < model->GetHitLocationCount(); ++i)
    {
        const cnHitLocation* location = model->GetHitLocation(i);
        if (KindOf(location) != kHitLocationEngine)
            continue;
        const maVector3D position = Scaled(PositionOf(location), scale);
        const float d = DistanceSquared(position, point);
        // The first engine is accepted at any distance; the start value of best never rules one
        // out.
        if (!found || d < best)
        {
            best = d;
            nearest = position;
            found = true;
        }
    }
    return found ? nearest : Scaled(PositionOf(model->GetHitLocation(0)), scale);
}

// Swaps the running exhaust of the engine nearest to the point for the one of a dead engine. It
// concerns Flying Fortresses alone, and does nothing if their exhausts are not running.
void gfxPlaneEffectsHandler::ReplaceBomberExhaust(aiEntity* entity, const maVector3D& point)
{
    if ((m_bits & gfxPlaneEffectsBit_FlyingFortress) == 0)
        return;
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (instance == nullptr)
        return;
    const float scale = ScaleOf(entity);
    // A squared limit: exhaust points 100 units away or farther are not considered.
    float best = 10000.0f;
    int32_t nearest = -1;
    for (int32_t i = 0; i < instance->GetEffectPointCount(gfxPlaneEffectPoint_Exhaust); ++i)
    {
        const maVector3D p =
            Scaled(gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Exhaust, i, false)), scale);
        const float d = DistanceSquared(p, point);
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0)
        return;
    // Worked out again with the plane type's scale, because StartBomberExhaust placed the exhausts
    // with it. The comparison below looks for those very positions, within 1 unit on each axis.
    const maVector3D exhaust =
        Scaled(gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Exhaust, nearest, false)),
               PlaneTypeScale(entity));
    const slEffectID live = gfxLevelEffect_Get(gfxLevelEffect_B17Exhaust);
    for (slEffectInstance*& effect : m_engineEffects)
    {
        if (effect == nullptr || live == nullptr || effect->GetPrototype() != live)
            continue;
        const maVector3D at = gfxPlaneEffectsHandler::TranslationOf(effect->localTransform);
        if (std::fabs(at.x - exhaust.x) > 1.0f || std::fabs(at.y - exhaust.y) > 1.0f ||
            std::fabs(at.z - exhaust.z) > 1.0f)
            continue;
        StopSlot(effect);
        LowerLiveCount();
        StartEffectAt(effect, gfxLevelEffect_DeadB17Exhaust, exhaust, WorldOf(entity), this);
        // If the replacement failed to start, the emptied entry is taken out, since the list is
        // kept free of nulls. The loop's iterators are then invalid, so the return that follows is
        // necessary.
        if (effect == nullptr)
            m_engineEffects.erase(std::find(m_engineEffects.begin(), m_engineEffects.end(), nullptr));
        return;
    }
}

// Starts one effect per exhaust point until the list is full. The engine explosions share that
// list and its capacity.
void gfxPlaneEffectsHandler::StartBomberExhaust(int32_t effect, aiEntity* entity)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (instance == nullptr)
        return;
    const float scale = PlaneTypeScale(entity);
    for (int32_t i = 0; i < instance->GetEffectPointCount(gfxPlaneEffectPoint_Exhaust) &&
                        m_engineEffects.size() < size_t(kVectorCapacity);
         ++i)
    {
        slEffectInstance* started = nullptr;
        const maVector3D at =
            Scaled(gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Exhaust, i, false)), scale);
        if (StartEffectAt(started, effect, at, WorldOf(entity), this))
            m_engineEffects.push_back(started);
    }
}

void gfxPlaneEffectsHandler::StartEngineExplosion(const maVector3D& localPoint, aiEntity* entity)
{
    StartEngineEffectAt(UsesBomberEffects() ? gfxLevelEffect_BomberEngineExplosion : gfxLevelEffect_EngineExplosion,
                        localPoint, entity);
}

void gfxPlaneEffectsHandler::StartEngineEffectAt(int32_t effect, const maVector3D& localPoint, aiEntity* entity)
{
    StartEngineEffectById(gfxLevelEffect_Get(effect), localPoint, entity);
}

// Holds at most one effect per local point: an effect already there is stopped and replaced. The
// old entry is removed before the size test, so a replacement still works when the list is full.
void gfxPlaneEffectsHandler::StartEngineEffectById(slEffectID effect, const maVector3D& localPoint, aiEntity* entity)
{
    if (!HasEffectManager())
        return;
    // The comparison is exact. It works because effects for the same engine are given a point
    // computed from the same location and scale.
    for (size_t i = 0; i < m_engineEffects.size(); ++i)
        if (m_engineEffects[i] != nullptr && SamePoint(gfxPlaneEffectsHandler::TranslationOf(m_engineEffects[i]->localTransform), localPoint))
        {
            StopSlot(m_engineEffects[i]);
            EraseAt(m_engineEffects, i);
            LowerLiveCount();
            break;
        }
    if (m_engineEffects.size() >= size_t(kVectorCapacity))
        return;
    slEffectInstance* started = nullptr;
    if (StartEffectById(started, effect, this, true))
    {
        started->SetLocalTransform(gfxPlaneEffectsHandler::Translation(localPoint));
        started->SetTransform(WorldOf(entity));
        m_engineEffects.push_back(started);
    }
}

// A null or unknown name, or a plane without a model, starts nothing.
void gfxPlaneEffectsHandler::StartEngineFireAt(const char* hitLocationName)
{
    aiEntity* entity = FindEntity();
    const cnCollisionModel* model = ModelOf(entity);
    const cnHitLocation* location =
        model != nullptr && hitLocationName != nullptr ? model->FindHitLocation(hitLocationName) : nullptr;
    if (location != nullptr)
        StartEngineExplosion(Scaled(PositionOf(location), ScaleOf(entity)), entity);
}

// Starts an effect that belongs to no engine. The list refills through OnEffectFinished; while it
// is full, further requests are dropped.
void gfxPlaneEffectsHandler::StartOneShot(aiEntity* entity, int32_t effect, const maVector3D& localPoint)
{
    if (!HasEffectManager() || m_oneShots.size() >= size_t(kVectorCapacity))
        return;
    slEffectInstance* started = nullptr;
    if (StartEffectAt(started, effect, localPoint, WorldOf(entity), this))
    {
        started->SetVelocity(VelocityOf(entity));
        m_oneShots.push_back(started);
    }
}

// Picks out the death effects by a piece of their name, so an effect whose name lacks
// "plane_death" stays. The index advances only when nothing was erased, because the next entry
// moves into the freed place.
void gfxPlaneEffectsHandler::StopDeathEffects()
{
    for (size_t i = 0; i < m_oneShots.size();)
    {
        slEffectInstance* shot = m_oneShots[i];
        if (shot != nullptr && std::strstr(EffectName(shot->GetPrototype()), "plane_death") != nullptr)
        {
            StopSlot(m_oneShots[i]);
            EraseAt(m_oneShots, i);
            LowerLiveCount();
        }
        else
            ++i;
    }
}

void gfxPlaneEffectsHandler::StartSmokeTrails(int32_t effect, aiEntity* entity)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (!HasEffectManager() || instance == nullptr)
        return;
    const float scale = ScaleOf(entity);
    const int32_t points = std::min(kSmokeTrails, instance->GetEffectPointCount(gfxPlaneEffectPoint_SmokeTrail));
    for (int32_t i = 0; i < points; ++i)
    {
        // A running trail is replaced, with its count lowered first, as the start below raises the
        // count again. StartEffectAt would otherwise overwrite the pointer.
        if (m_smokeTrails[i] != nullptr)
        {
            StopSlot(m_smokeTrails[i]);
            LowerLiveCount();
        }
        const maVector3D at =
            Scaled(gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_SmokeTrail, i, false)), scale);
        StartEffectAt(m_smokeTrails[i], effect, at, WorldOf(entity), this);
    }
}

void gfxPlaneEffectsHandler::StopSmokeTrails()
{
    for (slEffectInstance*& trail : m_smokeTrails)
        if (trail != nullptr)
        {
            StopSlot(trail);
            LowerLiveCount();
        }
}

// ---------------------------------------------------------------------------
// Scripted damage, crashes

void gfxPlaneEffectsHandler::PlayDamageEvent(aiEntity* entity, int32_t kind, const maVector3D& localPoint)
{
    // The kinds are plain numbers from the caller. Kind 4 does nothing on purpose of the case, and
    // a number outside 1 to 5 gives a fuel explosion at the plane's origin.
    switch (kind)
    {
    case 1:
        StartWingDetachExplosion(localPoint, entity);
        Jolt(entity, 2.0f);
        break;
    case 2:
        StartOneShot(entity, gfxLevelEffect_PlaneFuelExplosion, localPoint);
        Jolt(entity, 2.0f);
        PushFromFuelExplosion(entity, localPoint);
        break;
    case 3:
        StartFuelTankExplosion(localPoint, entity);
        Jolt(entity, 2.0f);
        break;
    case 4:
        break;
    case 5:
    {
        const cnCollisionModel* model = ModelOf(entity);
        // Kind 5 ignores the given point and uses the location stored by OnEntityDying, so it
        // depends on that event having come first. A negative index means there is none, and
        // nothing happens.
        const int32_t first = m_lastFatalDamage.m_hitLocations[0];
        cnHitLocation* location = model != nullptr && first >= 0 ? model->GetHitLocation(first) : nullptr;
        if (location != nullptr)
        {
            StartEngineExplosion(Scaled(PositionOf(location), ScaleOf(entity)), entity);
            location->SetStateFlag(0x01);
        }
        break;
    }
    default:
        StartOneShot(entity, gfxLevelEffect_PlaneFuelExplosion, maVector3D(0.0f, 0.0f, 0.0f));
        break;
    }
}

void gfxPlaneEffectsHandler::PushFromFuelExplosion(aiEntity* entity, const maVector3D& localPoint)
{
    const cnCollisionModel* model = ModelOf(entity);
    phyActor* actor = model != nullptr ? model->GetActor() : nullptr;
    if (actor == nullptr)
        return;
    // Lifted at the blast, and pushed away from it.
    actor->body.awake = true;
    actor->body.AddForceAtPoint(maVector3D(0.0f, 500.0f, 0.0f), localPoint);
    // Pushes against the direction of the blast point, with a constant lift of 100. A blast at (2,
    // 0, 0) gives a force of (-300, 100, 0), and one at (0, 0.5, 0) gives (0, 25, 0).
    actor->body.AddForce(
        maVector3D(-150.0f * localPoint.x, 100.0f - 150.0f * localPoint.y, -150.0f * localPoint.z));
}

// Placed at the terrain height below the plane and fixed in the world, since UpdateTransforms does
// not move it. A filled slot blocks a second explosion for the same crash, and its end starts the
// smoke of the wreck.
void gfxPlaneEffectsHandler::StartGroundExplosion(aiEntity* entity)
{
    if (m_groundExplosion != nullptr || !HasEffectManager() || entity == nullptr)
        return;
    maVector3D at = entity->GetPosition();
    if (const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance())
        at.y = scene->GetTerrainHeight(at, nullptr);
    if (StartEffect(m_groundExplosion, gfxLevelEffect_ExplosionAircraft, this))
        m_groundExplosion->SetTransform(gfxPlaneEffectsHandler::Translation(at));
}

void gfxPlaneEffectsHandler::StartWaterImpact(aiEntity* entity)
{
    if (m_waterImpact != nullptr || !HasEffectManager() || entity == nullptr)
        return;
    maVector3D at = entity->GetPosition();
    if (const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance())
        at.y = scene->GetGroundHeight(at, nullptr);
    const maVector3D forward = entity->GetForwardVector();
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    // The heading is levelled so that the splash stands upright whatever the dive angle. A forward
    // vector of (0.6, -0.8, 0) has a level length of 0.6 and gives (1, 0, 0). A plane falling
    // exactly straight down has length 0, and the z axis replaces the division by zero.
    const maVector3D heading = length > 0.0f ? maVector3D(forward.x / length, 0.0f, forward.z / length)
                                             : maVector3D(0.0f, 0.0f, 1.0f);
    maMatrix4x4 placed;
    gfxMatrix_FromPositionAndDirection(&placed, at, heading);
    if (StartEffect(m_waterImpact, gfxLevelEffect_WaterDeathImpact, this))
        m_waterImpact->SetTransform(placed);
}

// Uses the first idle explosion and drops the request when none is idle. The live count is raised
// by hand, because UpdateTransforms, which advances the explosion, does not run at zero.
void gfxPlaneEffectsHandler::StartWingDetachExplosion(const maVector3D& localPoint, aiEntity* entity)
{
    for (gfxAmmoBoxExplosion& explosion : m_wingExplosions)
        if (!explosion.IsActive())
        {
            explosion.Start(localPoint, entity);
            ++m_liveCount;
            return;
        }
}

// There is one such explosion per plane; a request while it is active is ignored, which also
// avoids counting it twice.
void gfxPlaneEffectsHandler::StartFuelTankExplosion(const maVector3D& localPoint, aiEntity* entity)
{
    if (m_fuelTankExplosion.IsActive())
        return;
    m_fuelTankExplosion.Start(localPoint, entity);
    ++m_liveCount;
}

// ---------------------------------------------------------------------------
// Chunks

bool gfxPlaneEffectsHandler::DetachChunks(uint32_t mask, int32_t entityId, bool structuralOnly, uint32_t fireMask)
{
    return DetachChunkTypes(mask, entityId, structuralOnly, fireMask, false);
}

// Breaks off the chunk types whose bits are set in the mask, type t being bit t, and returns true
// if at least one came off. With a mask of 0x6 the types 1 and 2 are asked for; with
// structuralOnly just type 2 remains, as bit 1 is not among the structural ones.
bool gfxPlaneEffectsHandler::DetachChunkTypes(uint32_t mask, int32_t entityId, bool structuralOnly, uint32_t fireMask,
                                              bool collision)
{
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    if (chunks == nullptr)
        return false;
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
    bool cameOff = false;
    for (int32_t t = 0; t < cnPlaneChunk_ChunkCount; ++t)
    {
        const uint32_t bit = 1u << t;
        if ((mask & bit) == 0 || (structuralOnly && (kStructuralChunks & bit) == 0))
            continue;
        cnPlaneChunk* chunk = chunks->DetachPlaneChunk(cnPlaneChunkRequest{t, entityId, collision});
        // Null means that the piece did not come off, so neither fire nor damage display nor
        // trails are touched for it.
        if (chunk == nullptr)
            continue;
        cameOff = true;
        DetachChunk(bit);
        if ((fireMask & bit) != 0)
            StartChunkFire(chunk, entity);
        if ((kStructuralChunks & bit) == 0)
            if (gfxSwarmPlaneInstance* instance = InstanceOf(entity))
                instance->damageDisplayState = 2;
        // These pieces carry the wing-tip trails, so a trail must not go on from a tip that is no
        // longer there. Types 0 and 21 end one side's pair, 1 and 22 the other's.
        if (t == 0 || t == 21)
        {
            StopTrail(0);
            StopTrail(2);
        }
        else if (t == 1 || t == 22)
        {
            StopTrail(1);
            StopTrail(3);
        }
    }
    return cameOff;
}

// The chunk's owner is remembered beside the pointer, so that UpdateTransforms can tell when the
// chunk has been given to another plane. When no slot is free the piece falls without fire.
void gfxPlaneEffectsHandler::StartChunkFire(cnPlaneChunk* chunk, aiEntity*)
{
    for (ChunkFire& fire : m_chunkFires)
    {
        if (fire.effect != nullptr)
            continue;
        if (StartEffect(fire.effect, gfxLevelEffect_PlaneDeathMedium, this))
        {
            fire.effect->SetTransform(chunk->GetMatrix());
            fire.chunk = chunk;
            fire.owner = chunk->m_ownerId;
            ++m_chunkFiresStarted;
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// Wing-tip trails and tyre smoke

maVector3D gfxPlaneEffectsHandler::GetTrailPoint(const gfxSwarmPlaneInstance* instance, int32_t i)
{
    // Gives the point in model units for trail i from the model's wing-tip points, with fixed
    // points for trails 0 and 1 if the model has neither two nor four.
    const int32_t points = instance != nullptr ? instance->GetEffectPointCount(gfxPlaneEffectPoint_WingTip) : 0;
    if (points == 2)
        return gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_WingTip, i, false));
    if (points == 4)
    {
        // Maps the trails to the model's order: trails 0 and 2, which start together, use points 0
        // and 1, while trails 1 and 3 use points 2 and 3.
        static constexpr int32_t kOrder[4] = {0, 2, 1, 3};
        return gfxPlaneEffectsHandler::TranslationOf(instance->GetEffectPointTransform(gfxPlaneEffectPoint_WingTip, kOrder[i & 3], false));
    }
    if (i == 0)
        return maVector3D(5.5f, -0.25f, 2.0f);
    if (i == 1)
        return maVector3D(-5.5f, -0.25f, 2.0f);
    return maVector3D(0.0f, 0.0f, 0.0f);
}

// Does nothing if the trail already runs, so a start bit held over many frames lays one trail. The
// index test also keeps trails 2 and 3 from being started on a model with two wing tips.
void gfxPlaneEffectsHandler::StartTrail(aiEntity* entity, int32_t i)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    if (instance == nullptr || s_trailCreator == nullptr || GetTrail(i) != nullptr ||
        i >= instance->GetEffectPointCount(gfxPlaneEffectPoint_WingTip))
        return;
    const maMatrix4x4 world = WorldOf(entity);
    const maVector3D at = Apply(world, Scaled(GetTrailPoint(instance, i), ScaleOf(entity)));
    const float position[3] = {at.x, at.y, at.z};
    gfxTrail* trail = s_trailCreator(0, position);
    if (trail == nullptr)
        return;
    ++m_liveCount;
    m_trails[i] = gfxTrailHandle(trail);
    // Without this stamp GetTrail would treat the new trail as belonging to an earlier creator and
    // answer null.
    m_trailEpoch = s_trailEpoch;
    trail->SetTransform(world);
    for (int32_t k = 0; k < 3; ++k)
    {
        trail->velocity[k] = 0.0f;
        trail->acceleration[k] = 0.0f;
    }
}

// The test comes first so that the count is lowered only for a trail that was running; callers may
// stop trails freely.
void gfxPlaneEffectsHandler::StopTrail(int32_t i)
{
    if (GetTrail(i) == nullptr)
        return;
    ForgetTrail(i, true);
    LowerLiveCount();
}

// Runs the smoke while the plane rolls faster than 20 on the ground, and otherwise lets it fade
// before giving the instances back.
void gfxPlaneEffectsHandler::UpdateTyreSmoke(aiEntity* entity, float scaledStep)
{
    const gfxSwarmPlaneInstance* instance = InstanceOf(entity);
    const aiFlightPhysics* physics =
        entity != nullptr ? static_cast<const aiFlightPhysics*>(entity->GetPhysicsData()) : nullptr;
    const float speed = physics != nullptr ? physics->m_common.m_trajectory.m_speed : 0.0f;
    // The instance test also covers the entity, as a null entity has no instance.
    if (instance != nullptr && entity->IsOnGround() && speed > 20.0f)
    {
        const maMatrix4x4 world = WorldOf(entity);
        const int32_t wheels = std::min(kTyreSmokes, instance->GetEffectPointCount(gfxPlaneEffectPoint_Wheel));
        for (int32_t i = 0; i < wheels; ++i)
        {
            slEffectInstance*& smoke = m_tyreSmokes[i];
            // Started uncounted and with the sound handler, so this method alone looks after the
            // slots in play.
            if (smoke == nullptr)
                StartEffect(smoke, gfxLevelEffect_TyreSmokeDirt, SoundHandler(), false);
            else if (m_tyreSmokeTimer > 0.0f)
                smoke->Restart();
            if (smoke != nullptr)
            {
                smoke->SetLocalTransform(instance->GetEffectPointTransform(gfxPlaneEffectPoint_Wheel, i, false));
                smoke->SetTransform(world);
            }
        }
        // A timer above zero marks smoke that had stopped emitting, which is why the loop above
        // restarts it. Resetting it here keeps the restart from repeating each frame.
        m_tyreSmokeTimer = 0.0f;
        return;
    }
    // Slots are filled from index 0, so the first one tells whether smoke has been started.
    if (m_tyreSmokes[0] == nullptr)
        return;
    for (slEffectInstance* smoke : m_tyreSmokes)
        if (smoke != nullptr)
            smoke->StopEmitting();
    m_tyreSmokeTimer += scaledStep;
    // The instances are kept for 3 units of scaled time after the last contact, so that a bounce
    // on landing can reuse them. With steps of 0.5 the sixth update reaches exactly 3.0 and the
    // seventh releases them.
    if (m_tyreSmokeTimer > 3.0f)
    {
        for (slEffectInstance*& smoke : m_tyreSmokes)
            ReleaseSlot(smoke);
        m_tyreSmokeTimer = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// The entity side's requests

bool gfxPlaneEffectsHandler::SetSmoke(int32_t level)
{
    // Rejects a level outside the table before it is used as an index. Level 0 is valid and means
    // no smoke.
    if (level < 0 || level >= gfxPlaneEffects_SmokeLevelCount)
        return false;
    m_smokeLevel = level;
    aiEntity* entity = FindEntity();
    const maVector3D point = m_smokePointGiven ? m_smokePoint : GetSmokePoint(entity);
    // A point given beforehand serves one request. It is used up even when the level is 0, so it
    // cannot turn up in a later smoke.
    m_smokePointGiven = false;
    if (level == 0)
    {
        StopDamageSmoke();
        return true;
    }
    // The range test below relies on the numbering of the effect ids, with the heavy smoke lowest,
    // the light one highest and the medium one between them. The smoke-only and player levels keep
    // their effects for bombers too.
    int32_t effect = kSmokeLevelEffects[level];
    // The aircraft smokes of the bombers have their own forms.
    if (UsesBomberEffects() && effect >= gfxLevelEffect_PlaneDeathHeavy && effect <= gfxLevelEffect_PlaneDeathLight)
        effect = effect == gfxLevelEffect_PlaneDeathHeavy    ? gfxLevelEffect_BomberDeathHeavy
                 : effect == gfxLevelEffect_PlaneDeathMedium ? gfxLevelEffect_BomberDeathMedium
                                                             : gfxLevelEffect_BomberDeathLight;
    SetDamageSmoke(effect, point, entity);
    return true;
}

// The name is recorded even if it is null or matches no location, in which case no effect starts.
void gfxPlaneEffectsHandler::StartEngineSmoke(const char* engine)
{
    m_engineSmoke.emplace_back(engine != nullptr ? engine : "");
    StartEngineFireAt(engine);
}

// Despite its name the first argument is used as a bit mask, not as an index: a value of 4 asks
// for type 2. Breaking off this way starts no chunk fires.
bool gfxPlaneEffectsHandler::StartBreakOff(int32_t chunkType, bool collision, bool)
{
    return DetachChunkTypes(uint32_t(chunkType), m_entityId, false, 0u, collision);
}

// Recorded as "#" and the number, so kind 2 appears as "#2" beside the names from
// PlayNamedDeathEffect.
void gfxPlaneEffectsHandler::PlayDeathEffect(int32_t kind, const maVector3D& point)
{
    m_deathEffects.push_back("#" + std::to_string(kind));
    m_fatalDamagePosition = point;
    PlayDamageEvent(FindEntity(), kind, point);
}

// The counterpart of StartOneShot for an effect given by name, sharing its list and capacity. The
// name and the position are recorded first, so they are kept even when the effect is unknown or
// the list is full.
void gfxPlaneEffectsHandler::PlayNamedDeathEffect(const char* name, const maVector3D& point)
{
    m_deathEffects.emplace_back(name != nullptr ? name : "");
    m_fatalDamagePosition = point;
    slEffectID effect = name != nullptr && HasEffectManager() ? gfxParticleEffectManager_GetEffect(name, true) : nullptr;
    if (effect == nullptr || m_oneShots.size() >= size_t(kVectorCapacity))
        return;
    aiEntity* entity = FindEntity();
    slEffectInstance* started = nullptr;
    if (StartEffectById(started, effect, this, true))
    {
        started->SetLocalTransform(gfxPlaneEffectsHandler::Translation(point));
        started->SetTransform(WorldOf(entity));
        started->SetVelocity(VelocityOf(entity));
        m_oneShots.push_back(started);
    }
}

// The count goes up per request, while StartGroundExplosion may decline because an explosion is
// already running.
void gfxPlaneEffectsHandler::StartGroundCrash()
{
    ++m_groundCrashes;
    StartGroundExplosion(FindEntity());
}

void gfxPlaneEffectsHandler::StartWaterCrash()
{
    ++m_waterCrashes;
    StartWaterImpact(FindEntity());
}

void gfxPlaneEffectsHandler::StartSmokeTrail(const char* effect)
{
    m_smokeTrail = effect != nullptr ? effect : "";
    if (m_smokeTrail.empty() || !HasEffectManager())
        return;
    const slEffectID id = gfxParticleEffectManager_GetEffect(m_smokeTrail.c_str(), false);
    // The level's slot when it is that effect; else the effect by name through the same path.
    if (id != nullptr && id == gfxLevelEffect_Get(gfxLevelEffect_SmokeTrailRed))
        StartSmokeTrails(gfxLevelEffect_SmokeTrailRed, FindEntity());
}

void gfxPlaneEffectsHandler::StopSmokeTrail()
{
    m_smokeTrail.clear();
    StopSmokeTrails();
}

void gfxPlaneEffectsHandler::OnHit()
{
    aiEntityModify::Jolt(m_entityId, 0.8f);
}

// ---------------------------------------------------------------------------
// The plane monitor

namespace
{
// "-tracePlaneEffects": every effect a handler starts is logged.
void LogPlaneEffectStart(int32_t entityId, const char* effectName)
{
    // Matches the signature of the start trace hook, through which the listener installs it.
    crLog_Info("gfxPlaneEffects - entity %d starts \"%s\"\n", entityId, effectName);
}
} // namespace

// Sets up tracing, the flare manager and the event callbacks, then builds the handlers from the
// mission's placements. Their flares come later, in OnEntitiesCreated, so the manager made here
// has to exist by then.
gfxPlaneEffectsListener::gfxPlaneEffectsListener(const aiMissionSpec* spec)
{
    if (enEnvironment_HasOption("tracePlaneEffects"))
    {
        gfxPlaneEffects_SetStartTrace(&LogPlaneEffectStart);
        m_tracing = true;
    }
    // The flares' manager lives as long as the monitor (a second one is the singleton fatal).
    // It needs the shared flare effect: a level whose effects lack it shows no flares.
    if (gfxParticleEffectManager::GetInstance() != nullptr)
    {
        if (gfxMuzzleFlareManager::GetInstance() != nullptr)
            crSingleton_ReportCreatedTwice();
        else if (gfxLevelEffect_Get(gfxLevelEffect_AiMuzzleFlash) == nullptr)
            crLog_Error("gfxPlaneEffectsListener - the level has no \"ai_planemuzzleflash\" effect: no muzzle flares");
        else
        {
            new gfxMuzzleFlareManager();
            // Remembered so that the destructor deletes the manager only if this listener made it.
            m_ownsFlares = true;
        }
    }
    // Comes before the test for a mission: without one there are no handlers, and PlaneEventTo
    // drops what arrives.
    StartEvents();
    if (spec == nullptr)
        return;
    // Counts the same three placement types that get a handler in the loop below. A type added
    // there should be added here, so that the reserved room still fits.
    const size_t planes = size_t(spec->GetEntityTypeCount(aiEntityType_SimpleAIAircraft)) +
                          spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft) +
                          spec->GetEntityTypeCount(aiEntityType_PlayerAircraft);
    m_pool.Reserve(planes);
    m_updateList.reserve(planes);
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        if (placement == nullptr)
            continue;
        const int32_t id = int32_t(placement->entityID);
        gfxPlaneEffectsHandler* handler = nullptr;
        if (placement->type == aiEntityType_PlayerAircraft)
            handler = m_pool.Create<gfxPlayerPlaneEffectsHandler>(id);
        else if (placement->type == aiEntityType_SimpleAIAircraft || placement->type == aiEntityType_ComplexAIAircraft)
            handler = m_pool.Create(id);
        if (handler == nullptr)
            continue;
        // The handler is entered under its id for event lookup and also listed for the frame
        // update. The list holds plain pointers, while the pool is what destroys the handlers.
        m_pool.Enter(id, handler);
        m_updateList.push_back(UpdateEntry{id, handler});
    }
}

gfxPlaneEffectsListener::~gfxPlaneEffectsListener()
{
    // Events stop first, so none can reach a handler while the pool is being cleared.
    StopEvents();
    if (m_tracing)
        gfxPlaneEffects_SetStartTrace(nullptr);
    // The handlers give their flares back before the manager goes.
    m_pool.Clear();
    if (m_ownsFlares)
        delete gfxMuzzleFlareManager::GetInstance();
    // Swapping with an empty vector gives the memory back as well, where clear would keep the
    // capacity.
    std::vector<UpdateEntry>().swap(m_updateList);
}

void gfxPlaneEffectsListener::UpdateAll()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    // Update reads two words through the controls pointer, so an entity without controls gets two
    // zero words, which neither start nor stop a trail.
    static const uint32_t kNoControls[2] = {0u, 0u};
    for (const UpdateEntry& entry : m_updateList)
    {
        aiEntity* entity = entities->GetEntity(entry.entityId);
        if (entity == nullptr || !entity->IsActive())
            continue;
        const void* controls = entity->GetControlsData();
        entry.handler->Update(entity, controls != nullptr ? controls : kNoControls);
    }
}

// Goes through the pool's lookup, so it reaches the same handlers that events do. Call it after
// the entities exist, because a handler that finds no entity ends without flares or type bits.
void gfxPlaneEffectsListener::OnEntitiesCreated()
{
    for (const auto& [id, handler] : m_pool.GetLookup())
        handler->OnEntitiesCreated();
}

namespace
{
// Routes an event to the handler of the entity it names; entities without one (other kinds,
// planes the level did not list) are ignored.
void PlaneEventTo(int32_t entityId, int32_t type, const void* payload)
{
    if (gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(entityId))
        handler->OnGameEvent(type, payload);
}

// The callbacks from here on have no object: each takes the entity id out of its own payload type
// and passes the number that OnGameEvent uses to cast it back.
void PlaneOnDamageEffect(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_DamageEffect*>(payload)->m_target, 0, payload);
}
void PlaneOnEntityDying(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityDying*>(payload)->m_target, 1, payload);
}
void PlaneOnEntityDead(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityDead*>(payload)->entityId, 2, payload);
}
void PlaneOnEntityRespawn(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityRespawn*>(payload)->entityId, 3, payload);
}
void PlaneOnFiringStarted(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_FiringStarted*>(payload)->entityId, 11, payload);
}
void PlaneOnFiringStopped(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_FiringStopped*>(payload)->entityId, 12, payload);
}
// A launch reaches the projectile's owner while its slot is still in use.
void PlaneOnProjectileFired(const void* payload)
{
    // The event names a projectile slot, not a plane, so the owner is read from the pool. An idle
    // slot is rejected, as its owner would be left over from an earlier shot, and a projectile
    // without an owner is ignored.
    const int32_t slot = static_cast<const evEvent_ProjectileFired*>(payload)->projectileIndex;
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    if (pool == nullptr || slot < 0 || !pool->IsActive(slot))
        return;
    const uint16_t owner = pool->GetProjectile(slot)->sourceEntity;
    if (owner != wsProjectile_NoEntity)
        PlaneEventTo(int32_t(owner), 6, payload);
}

// Ties an event number to its callback. The number must equal the one the callback passes on, as
// the cast in OnGameEvent depends on it.
struct PlaneEventCallback
{
    int32_t type;
    evEventListener listener;
};
constexpr PlaneEventCallback kPlaneEventCallbacks[] = {
    {0, &PlaneOnDamageEffect},   {1, &PlaneOnEntityDying},    {2, &PlaneOnEntityDead},
    {3, &PlaneOnEntityRespawn},  {11, &PlaneOnFiringStarted}, {12, &PlaneOnFiringStopped},
    {6, &PlaneOnProjectileFired},
};
} // namespace

// Registers once: the flag makes a second call harmless. Without an event manager it stays false,
// so a later call can still register.
void gfxPlaneEffectsListener::StartEvents()
{
    evEventManager* events = evEventManager::GetInstance();
    if (m_eventsStarted || events == nullptr)
        return;
    for (const PlaneEventCallback& callback : kPlaneEventCallbacks)
        events->AddListener(callback.type, callback.listener);
    m_eventsStarted = true;
}

// Walks the same table as StartEvents, so an entry added there is removed here without further
// work. The flag is cleared even if the event manager has already gone, since nothing is then left
// to remove.
void gfxPlaneEffectsListener::StopEvents()
{
    evEventManager* events = evEventManager::GetInstance();
    if (m_eventsStarted && events != nullptr)
        for (const PlaneEventCallback& callback : kPlaneEventCallbacks)
            events->RemoveListener(callback.type, callback.listener);
    m_eventsStarted = false;
}
