/*
 * Shows muzzle flashes at gun muzzles, and glow and smoke on overheating guns, by keeping particle
 * effects placed on an aircraft's weapon points. The manager creates and owns the flare instances;
 * an instance that starts links its node into the manager's active list, and the manager's Update
 * and AddLights walk that list. Every call to the effect runtime, entities, camera and random
 * generator goes through the table s_flareHooks, whose entries are tested for null before use.
 * Simple instances place references to one shared effect, while the complex and overheat ones own
 * their effects. The manager must exist before an instance can start, and it must outlive the
 * instances because they reach it through GetInstance.
 */
#include "Graphics/Simulation/Effects/GFX_MuzzleFlare.h"

#include <strings.h>

#include "AI/Events/AI_SoundHooks.h"
#include "DevSupport/Messages/DS_ScratchPad.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "SL_EffectInstance.h"
#include "SL_EffectReference.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr int32_t kFlareEntityPlayerAircraft = 2;
constexpr int32_t kFlareMaxActiveSimple = 20; // starts above this show nothing (21 at most)
// Compared with a squared distance, which saves a square root: 1000 units squared.
constexpr float kFlareMaxDistanceSqr = 1000000.0f;

slEffectInstance* FlareCreateEffect(slEffectID effect, slEffectEventHandler* handler)
{
    // The result stays null without a manager or an effect id, so callers have to test it.
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    slEffectInstance* instance = nullptr;
    if (manager != nullptr && effect != nullptr)
        manager->CreateEffect(&instance, effect, handler);
    return instance;
}

// The manager is given the address of this function's own copy of the pointer, so the caller's
// pointer is not cleared and the caller must null it itself.
void FlareReleaseEffect(slEffectInstance* instance)
{
    if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        manager->ReleaseEffect(&instance);
}

slEffectReference* FlareCreateReference(slEffectInstance* instance)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    return manager != nullptr && instance != nullptr ? manager->CreateEffectReference(instance) : nullptr;
}

void FlareDestroyReference(slEffectReference* reference)
{
    if (gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        manager->DestroyEffectReference(reference);
}

// The flares' own generator on each thread (rendering randomness, never the simulation's).
uint32_t FlareRandom()
{
    // The state is per thread, so drawing needs no lock. Each thread initialises its generator
    // with the same value on its first draw.
    thread_local utlRandom generator;
    thread_local bool seeded = false;
    if (!seeded)
    {
        utlRandom_Initialise(&generator, 15u);
        seeded = true;
    }
    return utlRandom_UInt32(&generator);
}

gfxMuzzleFlareHooks MakeDefaultFlareHooks()
{
    gfxMuzzleFlareHooks hooks;
    hooks.createEffect = &FlareCreateEffect;
    hooks.releaseEffect = &FlareReleaseEffect;
    hooks.createReference = &FlareCreateReference;
    hooks.destroyReference = &FlareDestroyReference;
    hooks.random = &FlareRandom;
    gfxMuzzleFlare_SetEntityHooks(&hooks);
    return hooks;
}

// Filled during static initialisation. That works without a manager or a mission because building
// the table only stores function addresses.
gfxMuzzleFlareHooks s_flareHooks = MakeDefaultFlareHooks();

// Types 0 to 3 count as aircraft. A missing entityType hook gives -1, which falls outside that
// range.
bool FlareIsAircraft(const aiEntity* entity)
{
    const int32_t type = s_flareHooks.entityType != nullptr ? s_flareHooks.entityType(entity) : -1;
    return type >= 0 && type <= 3;
}

void FlareCheckAircraft(const aiEntity* entity)
{
    if (!FlareIsAircraft(entity))
        crLog_Fatal("Trying to create a MazzleFlareInstance for a non-aircraft entity");
}

std::vector<gfxWeaponPoint> FlarePoints(const aiEntity* entity, int32_t selector)
{
    std::vector<gfxWeaponPoint> points;
    if (s_flareHooks.weaponPoints != nullptr)
        s_flareHooks.weaponPoints(entity, selector, &points);
    return points;
}

gfxMuzzleFlareManager* FlareManager()
{
    return gfxMuzzleFlareManager::GetInstance();
}

// Sets a world matrix directly. The local transform is identity while SetTransform runs, so it
// adds nothing to the matrix passed in, and it is put back afterwards.
void FlareSetWorldMatrix(slEffectInstance* instance, const maMatrix4x4& matrix)
{
    const maMatrix4x4 local = instance->localTransform;
    instance->localTransform = maMatrix4x4_Identity;
    instance->SetTransform(matrix);
    instance->localTransform = local;
}

// Translation + up + 2.5 x forward of a flare's matrix.
void FlareLightAt(gfxPlaneInstanceLight* light, const maMatrix4x4& m, float e, float base)
{
    for (int32_t i = 0; i < 3; ++i)
        light->position[i] = m.m[3][i] + m.m[1][i] + 2.5f * m.m[2][i];
    // The random value e makes brightness and the first radius flicker together. With base 2 and e
    // = 0.5, v is 2.05, the colour is 2.05, 1.64, 1.23 and the first radius is 6.5. For e from -1
    // to 1 that radius runs from 2 to 8.
    const float v = base + 0.1f * e;
    light->colour[0] = v;
    light->colour[1] = 0.8f * v;
    light->colour[2] = 0.6f * v;
    light->specular[0] = v;
    light->specular[1] = 0.9f * v;
    light->specular[2] = 0.8f * v;
    light->radius[0] = 5.0f + 3.0f * e;
    light->radius[1] = 3.75f;
}

bool FlareHasPlaneInstance(const aiEntity* entity)
{
    // Only the return value matters here; the matrix is a throwaway. The default hook returns
    // false when the entity has no plane instance, and then there is nothing to light.
    maMatrix4x4 probe = maMatrix4x4_Identity;
    return s_flareHooks.weaponPointTransform != nullptr && s_flareHooks.weaponPointTransform(entity, 0, 0, &probe);
}
} // namespace

// Gives out the live table for changing. Entries are read at each use, so an effect created
// through one table is released through whichever table is in place at that time.
gfxMuzzleFlareHooks& gfxMuzzleFlare_GetHooks()
{
    return s_flareHooks;
}

void gfxMuzzleFlare_ResetHooks()
{
    s_flareHooks = MakeDefaultFlareHooks();
}

void gfxMuzzleEventHandler::OnEffectFinished(slEffectInstance* instance)
{
    aiSound_EffectFinished(instance);
}

// ---- Base ----

MuzzleFlareInstance::MuzzleFlareInstance(aiEntity* entity, int32_t selector) : m_entity(entity), m_selector(selector)
{
    // The active list holds bare nodes; owner is how the manager gets from a node back to its
    // instance.
    m_node.owner = this;
    FlareCheckAircraft(entity);
}

// Does nothing to a node that is already linked, so repeated starts keep one list entry. Without a
// manager the node stays unlinked and m_inList stays 0.
void MuzzleFlareInstance::Link()
{
    if (!m_node.IsLinked())
        if (gfxMuzzleFlareManager* manager = FlareManager())
            manager->AddToActiveList(&m_node);
    m_inList = m_node.IsLinked() ? 1 : 0;
}

// Needs no manager, since a node carries the links required to take it out. On an unlinked node it
// changes nothing in the list.
void MuzzleFlareInstance::Unlink()
{
    gfxMuzzleFlareManager::RemoveFromList(&m_node);
    m_inList = 0;
}

void MuzzleFlareInstance::PointTransform(const gfxWeaponPoint& point, maMatrix4x4* out) const
{
    if (s_flareHooks.weaponPointTransform != nullptr)
        s_flareHooks.weaponPointTransform(m_entity, point.category, point.index, out);
}

float MuzzleFlareInstance::DrawRandom()
{
    // Scales 32 bits to the range: 0 gives -1 and 2147483648 gives 0. Without a random hook the
    // result is -1 each time.
    const uint32_t r = s_flareHooks.random != nullptr ? s_flareHooks.random() : 0u;
    return float(double(r) * (1.0 / 4294967296.0) * 2.0 - 1.0);
}

// ---- Simple ----

MuzzleFlareInstanceSimple::MuzzleFlareInstanceSimple(aiEntity* entity, int32_t selector)
    : MuzzleFlareInstance(entity, selector), m_points(FlarePoints(entity, selector)),
      m_references(m_points.size(), nullptr)
{
}

// Release can run again after an earlier Release: the references are null by then and m_counted is
// false, so nothing is given back twice.
MuzzleFlareInstanceSimple::~MuzzleFlareInstanceSimple()
{
    Release();
}

void MuzzleFlareInstanceSimple::Start()
{
    // Stopping first gives back this instance's own place in the active count, so a restart is not
    // refused because of itself.
    if (IsPlaying())
        Stop();
    gfxMuzzleFlareManager* manager = FlareManager();
    // With 20 active the start goes ahead and makes 21; the next one sees 21 and returns. A
    // refused start leaves the instance unlinked and not playing.
    if (manager == nullptr || manager->GetActiveSimpleCount() > kFlareMaxActiveSimple)
        return;
    maVector3D camera(0.0f, 0.0f, 0.0f);
    if (s_flareHooks.cameraPosition != nullptr && s_flareHooks.cameraPosition(&camera))
    {
        // Without a position hook the camera's own position is used, so the distance is 0 and the
        // flare is shown. Without a camera the distance test is skipped altogether.
        const maVector3D at = s_flareHooks.entityPosition != nullptr ? s_flareHooks.entityPosition(m_entity) : camera;
        const float dx = at.x - camera.x, dy = at.y - camera.y, dz = at.z - camera.z;
        if (dx * dx + dy * dy + dz * dz > kFlareMaxDistanceSqr)
            return;
    }
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        // One reference per weapon point, all made from the manager's shared effect. A slot whose
        // reference could not be made stays null, and Update and Release skip it.
        slEffectReference* reference = s_flareHooks.createReference != nullptr
                                           ? s_flareHooks.createReference(manager->GetSimpleEffect())
                                           : nullptr;
        if (reference == nullptr)
            continue;
        PointTransform(m_points[i], &reference->matrix);
        m_references[i] = reference;
    }
    // Counted also without references; only what counted itself is given back.
    ++manager->ActiveSimpleCount();
    m_counted = true;
    m_playing = 1;
    Link();
}

// Undoes Start completely: references, active count, playing flag and list entry. Stop is the same
// operation for this class, so the next Start makes new references.
void MuzzleFlareInstanceSimple::Release()
{
    for (slEffectReference*& reference : m_references)
        if (reference != nullptr)
        {
            if (s_flareHooks.destroyReference != nullptr)
                s_flareHooks.destroyReference(reference);
            reference = nullptr;
        }
    if (m_counted)
        if (gfxMuzzleFlareManager* manager = FlareManager())
            --manager->ActiveSimpleCount();
    m_counted = false;
    m_playing = 0;
    Unlink();
}

// Moves the references along with the guns. The shared effect itself is left alone, and the time
// step is not needed.
void MuzzleFlareInstanceSimple::Update(float)
{
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_references[i] != nullptr)
            PointTransform(m_points[i], &m_references[i]->matrix);
}

// ---- Complex ----

MuzzleFlareInstanceComplex::MuzzleFlareInstanceComplex(aiEntity* entity, int32_t selector)
    : MuzzleFlareInstance(entity, selector)
{
    // Deals the points out in turn. With six points, group 0 takes 0, 2 and 4 and group 1 takes 1,
    // 3 and 5, the first of each being its primary. A group holds five at most, so points from the
    // eleventh on are dropped. With a single point, group 1 keeps primary index -1 and Start
    // passes over it.
    const std::vector<gfxWeaponPoint> points = FlarePoints(entity, selector);
    int32_t filled[2] = {0, 0};
    for (size_t k = 0; k < points.size(); ++k)
    {
        Group& group = m_groups[k % 2];
        int32_t& n = filled[k % 2];
        if (n == 0)
            group.primary = points[k];
        else if (n <= 4)
            group.further[n - 1] = points[k];
        else
            continue;
        ++n;
    }
}

MuzzleFlareInstanceComplex::~MuzzleFlareInstanceComplex()
{
    Release();
}

void MuzzleFlareInstanceComplex::Place(Group& group)
{
    // Starts from the current matrix because PointTransform may leave it untouched; without a
    // plane instance the effect then stays where it was.
    maMatrix4x4 matrix = group.effect->worldTransform;
    PointTransform(group.primary, &matrix);
    FlareSetWorldMatrix(group.effect, matrix);
    // The same test as in Start: turret points beyond the primary get no reference, so a turret
    // group shows its primary point only.
    for (int32_t f = 0; f < 4; ++f)
        if (group.further[f].index != -1 && group.further[f].category != gfxWeaponPoint_Turret &&
            group.references[f] != nullptr)
            PointTransform(group.further[f], &group.references[f]->matrix);
}

void MuzzleFlareInstanceComplex::Start()
{
    gfxMuzzleFlareManager* manager = FlareManager();
    for (Group& group : m_groups)
    {
        if (group.primary.index == -1)
            continue;
        // An effect left from an earlier start is restarted and keeps its references. Only a group
        // without one creates it, so a failed creation is tried again on the next Start.
        if (group.effect != nullptr)
            group.effect->Restart();
        else
        {
            if (manager == nullptr || s_flareHooks.createEffect == nullptr)
                continue;
            group.effect = s_flareHooks.createEffect(manager->GetEffects().complex, manager->GetEventHandler());
            if (group.effect == nullptr)
                continue;
            for (int32_t f = 0; f < 4; ++f)
                if (group.further[f].index != -1 && group.further[f].category != gfxWeaponPoint_Turret &&
                    s_flareHooks.createReference != nullptr)
                    group.references[f] = s_flareHooks.createReference(group.effect);
        }
        // Placed at once, so that the flare does not wait at an old position for the next Update.
        Place(group);
    }
    Link();
    m_playing = 1;
}

// Keeps the effects, the references and the list entry, so Update goes on moving them with the
// guns and the next Start can reuse them. Clearing m_playing ends the lights.
void MuzzleFlareInstanceComplex::Stop()
{
    for (Group& group : m_groups)
        if (group.effect != nullptr)
            group.effect->StopEmitting();
    m_playing = 0;
}

void MuzzleFlareInstanceComplex::Release()
{
    for (Group& group : m_groups)
    {
        // References go before the effect they were made from. Pointers are nulled as they are
        // given back, so a second call finds nothing to release.
        for (slEffectReference*& reference : group.references)
            if (reference != nullptr)
            {
                if (s_flareHooks.destroyReference != nullptr)
                    s_flareHooks.destroyReference(reference);
                reference = nullptr;
            }
        if (group.effect != nullptr && s_flareHooks.releaseEffect != nullptr)
            s_flareHooks.releaseEffect(group.effect);
        group.effect = nullptr;
    }
    m_playing = 0;
}

void MuzzleFlareInstanceComplex::Update(float)
{
    for (Group& group : m_groups)
        if (group.effect != nullptr)
        {
            Place(group);
            // Drawn once per update and kept in the group, so the light flickers at the update
            // rate however often AddLights runs.
            group.random = DrawRandom();
        }
}

void MuzzleFlareInstanceComplex::AddLights()
{
    if (!FlareHasPlaneInstance(m_entity) || s_flareHooks.addLight == nullptr)
        return;
    const float* groupZeroPosition = nullptr;
    for (int32_t g = 0; g < 2; ++g)
    {
        Group& group = m_groups[g];
        // Leaves the loop instead of skipping the group: without a live group 0 there is no light
        // for group 1 either. This also guarantees that groupZeroPosition is set whenever group 1
        // is reached.
        if (group.effect == nullptr || group.effect->IsFinished())
            break;
        maMatrix4x4 m = group.effect->worldTransform;
        bool found = g == 0;
        // Group 1 is lit from its last reference, not from its primary point. With four points
        // that is point 3. If it has no reference, its light takes group 0's position and keeps
        // its own brightness.
        if (g == 1)
            for (int32_t f = 3; f >= 0 && !found; --f)
                if (group.references[f] != nullptr)
                {
                    m = group.references[f]->matrix;
                    found = true;
                }
        if (found)
            FlareLightAt(&group.light, m, group.random, 2.0f);
        else
        {
            FlareLightAt(&group.light, m, group.random, 2.0f);
            for (int32_t i = 0; i < 3; ++i)
                group.light.position[i] = groupZeroPosition[i];
        }
        if (g == 0)
            groupZeroPosition = group.light.position;
        // Passes a pointer to a light stored in the group, not to a local, because the plane
        // instance reads it later when it draws.
        s_flareHooks.addLight(m_entity, &group.light);
    }
}

// ---- Overheat ----

MuzzleFlareInstanceOverheat::MuzzleFlareInstanceOverheat(aiEntity* entity, int32_t selector)
    : MuzzleFlareInstance(entity, selector)
{
    // Only the two fixed-gun selectors have overheat points. The vectors below run parallel to
    // m_points, so one index names a point with its glow, smoke, timer and pending flag.
    if (selector == -1 || selector == -2)
        m_points = FlarePoints(entity, selector);
    else
        crLog_Fatal("Turret support not needed for overheat effect");
    m_glow.assign(m_points.size(), nullptr);
    m_smoke.assign(m_points.size(), nullptr);
    m_timers.assign(m_points.size(), 0.0f);
    m_pending.assign(m_points.size(), false);
}

MuzzleFlareInstanceOverheat::~MuzzleFlareInstanceOverheat()
{
    Release();
}

// Bursts belong to a single gun, which this signature cannot name, so starting goes through
// PlayBurst.
void MuzzleFlareInstanceOverheat::Start()
{
    crLog_Fatal("Use MuzzleFlareInstanceOverheat::PlayBurst()");
}

// Starts smoke at once and glow after a short random delay on the first point that matches. If no
// point matches, nothing changes.
void MuzzleFlareInstanceOverheat::PlayBurst(int32_t category, int32_t index)
{
    gfxMuzzleFlareManager* manager = FlareManager();
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_points[i].category != category || m_points[i].index != index)
            continue;
        // Smoke that is still running is left alone, so rapid bursts do not restart it.
        if (m_smoke[i] == nullptr)
        {
            if (manager != nullptr && s_flareHooks.createEffect != nullptr)
                m_smoke[i] = s_flareHooks.createEffect(manager->GetEffects().smoke, manager->GetEventHandler());
        }
        else if (m_smoke[i]->IsFinished())
            m_smoke[i]->Restart();
        if (m_glow[i] == nullptr)
        {
            if (manager != nullptr && s_flareHooks.createEffect != nullptr)
                m_glow[i] = s_flareHooks.createEffect(manager->GetEffects().overheat, manager->GetEventHandler());
            // A new glow is stopped straight away; it must stay dark until Update restarts it at
            // the end of the delay.
            if (m_glow[i] != nullptr)
                m_glow[i]->StopEmitting();
        }
        else if (!m_pending[i])
            m_glow[i]->StopEmitting();
        m_pending[i] = true;
        // A delay in [-0.25, 0) before the glow starts.
        m_timers[i] = -0.25f + 0.25f * (DrawRandom() * 0.5f + 0.5f);
        m_playing = 1;
        Link();
        return;
    }
}

void MuzzleFlareInstanceOverheat::Update(float dt)
{
    bool alive = false;
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_smoke[i] != nullptr)
        {
            maMatrix4x4 m = m_smoke[i]->worldTransform;
            PointTransform(m_points[i], &m);
            FlareSetWorldMatrix(m_smoke[i], m);
        }
        if (m_glow[i] == nullptr)
            continue;
        maMatrix4x4 m = m_glow[i]->worldTransform;
        PointTransform(m_points[i], &m);
        FlareSetWorldMatrix(m_glow[i], m);
        // A glow that has finished and is not waiting no longer keeps the instance alive. A
        // waiting glow must pass this test even if its effect reports finished, or its timer would
        // not advance.
        if (!m_pending[i] && m_glow[i]->IsFinished())
            continue;
        m_timers[i] += dt;
        if (m_pending[i] && m_timers[i] > 0.0f)
        {
            m_pending[i] = false;
            m_glow[i]->Restart();
            m_playing = 1;
        }
        alive = true;
    }
    // The instance stays listed while a glow is waiting or running, or until Stop or Release
    // clears m_playing. After Stop, this is where it leaves the list, once the last glow has
    // finished.
    if (alive || IsPlaying())
        m_random = DrawRandom();
    else if (m_node.IsLinked())
        Unlink();
}

void MuzzleFlareInstanceOverheat::Stop()
{
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_glow[i] != nullptr)
            m_glow[i]->StopEmitting();
        // Clearing the pending flag cancels a glow that is still in its delay. The node stays
        // linked so that Update can follow the remaining effects until they end.
        m_timers[i] = 0.0f;
        m_pending[i] = false;
        if (m_smoke[i] != nullptr)
            m_smoke[i]->StopEmitting();
    }
    m_playing = 0;
}

// Unlike Stop, this gives the effects back and leaves the list at once. The vectors keep their
// size, so PlayBurst can create the effects anew.
void MuzzleFlareInstanceOverheat::Release()
{
    for (size_t i = 0; i < m_points.size(); ++i)
    {
        if (m_glow[i] != nullptr && s_flareHooks.releaseEffect != nullptr)
            s_flareHooks.releaseEffect(m_glow[i]);
        m_glow[i] = nullptr;
        m_timers[i] = 0.0f;
        m_pending[i] = false;
        if (m_smoke[i] != nullptr && s_flareHooks.releaseEffect != nullptr)
            s_flareHooks.releaseEffect(m_smoke[i]);
        m_smoke[i] = nullptr;
    }
    m_playing = 0;
    Unlink();
}

// Adds at most two lights, at the first and the last live glow. With glows 1, 2 and 3 live, 1 and
// 3 are lit; with only 2 live there is a single light.
void MuzzleFlareInstanceOverheat::AddLights()
{
    if (!FlareHasPlaneInstance(m_entity) || s_flareHooks.addLight == nullptr)
        return;
    auto live = [&](size_t i) { return m_glow[i] != nullptr && !m_glow[i]->IsFinished(); };
    size_t a = 0;
    while (a < m_points.size() && !live(a))
        ++a;
    if (a == m_points.size())
        return;
    FlareLightAt(&m_lights[0], m_glow[a]->worldTransform, m_random, 1.0f);
    s_flareHooks.addLight(m_entity, &m_lights[0]);
    // At least one point exists here, since a is a valid index, so size() - 1 cannot wrap around.
    for (size_t b = m_points.size() - 1; b > a; --b)
        if (live(b))
        {
            FlareLightAt(&m_lights[1], m_glow[b]->worldTransform, m_random, 1.0f);
            s_flareHooks.addLight(m_entity, &m_lights[1]);
            return;
        }
}

// ---- Manager ----

gfxMuzzleFlareManager::gfxMuzzleFlareManager()
    : gfxMuzzleFlareManager(Effects{gfxLevelEffect_Get(gfxLevelEffect_AiMuzzleFlash),
                                    gfxLevelEffect_Get(gfxLevelEffect_MuzzleFlash),
                                    gfxLevelEffect_Get(gfxLevelEffect_Overheat),
                                    gfxLevelEffect_Get(gfxLevelEffect_OverheatSmoke)})
{
}

gfxMuzzleFlareManager::gfxMuzzleFlareManager(const Effects& effects) : m_effects(effects)
{
    if (GetInstance() != nullptr)
        crSingleton_ReportCreatedTwice();
    // Set before any instance exists, because instances find the manager through GetInstance.
    SetInstance(this);
    m_instances.reserve(500);
    if (s_flareHooks.createEffect != nullptr)
        m_simpleEffect = s_flareHooks.createEffect(m_effects.simple, &m_handler);
    if (m_simpleEffect == nullptr)
    {
        crLog_Fatal("gfxMuzzleFlareManager unable to create it's simple effect - this is going to end bad");
        return;
    }
    // The shared effect itself is parked at (0, -100, 0); what shows at the guns are its
    // references, each with a matrix of its own.
    maMatrix4x4 away = maMatrix4x4_Identity;
    away.m[3][1] = -100.0f;
    FlareSetWorldMatrix(m_simpleEffect, away);
}

// A count other than 0 means that instances were created and not handed back through
// ReleaseInstance. Reset deletes them in either case.
gfxMuzzleFlareManager::~gfxMuzzleFlareManager()
{
    if (m_allocationCount != 0)
        crLog_Fatal("gfxMuzzleFlareManager being destroyed when alloc count is [%d]", m_allocationCount);
    Reset();
    // Cleared only after Reset, because simple instances lower the active count through
    // GetInstance while they are being deleted.
    if (GetInstance() == this)
        SetInstance(nullptr);
}

void gfxMuzzleFlareManager::Reset()
{
    // The active list is taken apart first: an instance deleted while linked would leave its
    // neighbours pointing into it, and their own unlinking would write there.
    for (gfxMuzzleFlareListNode* node = m_activeList; node != nullptr;)
    {
        gfxMuzzleFlareListNode* next = node->next;
        node->next = nullptr;
        node->previous = nullptr;
        node = next;
    }
    m_activeList = nullptr;
    // The instances give back their effects through the manager's hooks while it still stands.
    for (MuzzleFlareInstance* instance : m_instances)
        delete instance;
    std::vector<MuzzleFlareInstance*>().swap(m_instances);
    m_activeList = nullptr;
    // The shared effect goes last, after the deleted instances have destroyed the references made
    // from it.
    if (m_simpleEffect != nullptr && s_flareHooks.releaseEffect != nullptr)
        s_flareHooks.releaseEffect(m_simpleEffect);
    m_simpleEffect = nullptr;
}

// The player's aircraft, and those whose name starts with "CS_" in upper or lower case, get the
// complex flare; others get the simple one. The manager keeps ownership, so callers must not
// delete the result: Reset would delete it again.
MuzzleFlareInstance* gfxMuzzleFlareManager::CreateInstance(aiEntity* entity, int32_t selector)
{
    const int32_t type = s_flareHooks.entityType != nullptr ? s_flareHooks.entityType(entity) : -1;
    const char* name = s_flareHooks.entityName != nullptr ? s_flareHooks.entityName(entity) : nullptr;
    MuzzleFlareInstance* instance;
    if (type == kFlareEntityPlayerAircraft || (name != nullptr && strncasecmp(name, "CS_", 3) == 0))
        instance = new MuzzleFlareInstanceComplex(entity, selector);
    else
        instance = new MuzzleFlareInstanceSimple(entity, selector);
    m_instances.push_back(instance);
    ++m_allocationCount;
    return instance;
}

// Returns null for other entity types, so callers must be ready for that. A created instance is
// owned and counted like those from CreateInstance.
MuzzleFlareInstanceOverheat* gfxMuzzleFlareManager::CreateOverheatInstance(aiEntity* entity, int32_t selector)
{
    const int32_t type = s_flareHooks.entityType != nullptr ? s_flareHooks.entityType(entity) : -1;
    if (type != kFlareEntityPlayerAircraft)
    {
        crLog_Fatal("MuzzleFlareOverheat is only for the player plane");
        return nullptr;
    }
    MuzzleFlareInstanceOverheat* instance = new MuzzleFlareInstanceOverheat(entity, selector);
    m_instances.push_back(instance);
    ++m_allocationCount;
    return instance;
}

// Only lowers the count that the destructor checks. The object stays in m_instances and is deleted
// by Reset, so call this once per created instance.
void gfxMuzzleFlareManager::ReleaseInstance(MuzzleFlareInstance* instance)
{
    if (instance != nullptr)
        --m_allocationCount;
}

void gfxMuzzleFlareManager::RemoveFromList(gfxMuzzleFlareListNode* node)
{
    // previous points at whatever pointer leads to this node, the head or a neighbour's next, so
    // removing the first node needs no special case. Removing A from head, A, B makes the head
    // point at B and B's previous point at the head.
    if (node->previous != nullptr)
        *node->previous = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->next = nullptr;
    node->previous = nullptr;
}

void gfxMuzzleFlareManager::AddToActiveList(gfxMuzzleFlareListNode* node)
{
    if (node->IsLinked())
    {
        crLog_Error("gfxMuzzleFlareManager::AddToActiveList() called on a node already in a list? Logic error somewhere");
        RemoveFromList(node);
    }
    // Inserts at the front. The old first node's previous must move from the head to this node's
    // next field, or removing it later would overwrite the head.
    node->next = m_activeList;
    if (m_activeList != nullptr)
        m_activeList->previous = &node->next;
    node->previous = &m_activeList;
    m_activeList = node;
}

void gfxMuzzleFlareManager::Update(float dt)
{
    dpScratchPad_Printf("Active Simple Muzzles: %d", m_activeSimpleCount);
    for (gfxMuzzleFlareListNode* node = m_activeList; node != nullptr;)
    {
        // Read before the call, because an overheat instance may unlink itself in Update, which
        // clears its node's next.
        gfxMuzzleFlareListNode* next = node->next;
        node->owner->Update(dt);
        node = next;
    }
}

void gfxMuzzleFlareManager::AddLights()
{
    // Only playing instances that serve the forward guns light the plane; those for upward guns
    // and crew turrets are skipped.
    for (gfxMuzzleFlareListNode* node = m_activeList; node != nullptr; node = node->next)
        if (node->owner->IsPlaying() && node->owner->GetSelector() == -1)
            node->owner->AddLights();
}

int32_t gfxMuzzleFlareManager::GetActiveListLength() const
{
    int32_t n = 0;
    for (const gfxMuzzleFlareListNode* node = m_activeList; node != nullptr; node = node->next)
        ++n;
    return n;
}
