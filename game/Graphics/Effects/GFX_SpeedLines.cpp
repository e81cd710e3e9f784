/*
 * Turns the camera's motion into a stream of particles, with all working data held in one
 * file-wide state and a set of module pointers. Each Update first measures speed and heading, then
 * derives opacity, spawn interval and particle speed from them, then spawns, then places what was
 * spawned. That order matters, because each step reads what the one before it wrote. Spawning and
 * placing are joined by a ring of slots: a spawn clears a slot's flag and placement sets it. Load
 * must run before the first Update, and Unload before the next Load.
 */
#include "Graphics/Effects/GFX_SpeedLines.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/Effects/GFX_EffectRecords.h"
#include "Graphics/Effects/GFX_GameEmitters.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Maths/MA_Random.h"
#include "Maths/MA_Scalar.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/Modules/Look/SL_ParticleModuleAlphaOverTime.h"
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"
#include "Particles/Modules/SL_ParticleModuleLifetime.h"
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "SL_Camera.h"
#include "SL_EffectInstance.h"
#include "Utility/UTL_Random.h"

namespace
{
gfxSpeedLinesState s_lines;

// The emitter prototype's modules the properties go into.
struct SpeedLineModules
{
    slParticleModuleAlphaOverTime* alpha = nullptr;
    slParticleModuleSize* size = nullptr;
    slParticleModuleLifetime* lifetime = nullptr;
    slParticleModuleColor* colour = nullptr;
};
// Borrowed pointers into the emitter prototype. A prototype may lack some of these modules, so
// ApplyProperties tests each one before use.
SpeedLineModules s_modules;

// Seeded again at each load, so that a restarted mission spreads its lines as a fresh one.
bool s_seeded = false;

// Seeding is lazy: Load only clears the flag, and the next call here restarts the sequence from
// the same seed.
utlRandom* SpeedLinesRandom()
{
    static utlRandom s_random;
    if (!s_seeded)
    {
        utlRandom_Seed(&s_random, 15u);
        s_seeded = true;
    }
    return &s_random;
}

// Returns the first module whose dynamic type matches, or null when there is none. The emitter
// itself must not be null.
template <class Module>
Module* FindModule(slParticleEmitterPrototype* emitter)
{
    for (int32_t i = 0; i < emitter->GetModuleCount(); ++i)
        if (auto* module = dynamic_cast<Module*>(emitter->GetModule(i)))
            return module;
    return nullptr;
}

// Falls back to the origin when there is no main camera.
maVector3D CameraPosition()
{
    maVector3D at(0.0f, 0.0f, 0.0f);
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        camera->GetPosition(&at);
    return at;
}

// A missing entity manager or player counts as airborne, so lines may still spawn.
bool PlayerOnGround()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    return player != nullptr && player->IsOnGround();
}

// Update calls this until a prototype is found, since only then is the configured flag set. The
// module pointers are cleared first so that none survives from an earlier prototype, and the
// properties are applied before the instance is created.
void ConfigureEmitter()
{
    const slEffectID effect = gfxLevelEffect_Get(gfxLevelEffect_SpeedLines);
    slParticleEmitterPrototype* emitter = gfxGameEmitter_Configure(effect, gfxSpeedLines_MaxParticles);
    s_modules = SpeedLineModules();
    if (emitter != nullptr)
    {
        s_modules.alpha = FindModule<slParticleModuleAlphaOverTime>(emitter);
        s_modules.size = FindModule<slParticleModuleSize>(emitter);
        s_modules.lifetime = FindModule<slParticleModuleLifetime>(emitter);
        s_modules.colour = FindModule<slParticleModuleColor>(emitter);
        s_lines.configured = true;
        gfxSpeedLines_ApplyProperties();
    }
    // The null test keeps a repeated set-up from creating a second instance over the first.
    if (s_lines.instance == nullptr && effect != nullptr)
        if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
            effects->CreateEffect(&s_lines.instance, effect, nullptr);
}
} // namespace

gfxSpeedLinesState& gfxSpeedLines_GetState()
{
    return s_lines;
}

float gfxSpeedLines_Interpolate(float minValue, float minSpeed, float maxValue, float maxSpeed, float s)
{
    float value;
    // Equal speeds would divide by zero below, so they act as a step instead.
    if (maxSpeed == minSpeed)
        value = s > maxSpeed ? maxValue : minValue;
    else
        value = minValue + (s - minSpeed) * (maxValue - minValue) / (maxSpeed - minSpeed);
    // The bounds are sorted because the value may fall as speed rises, as a spawn delay can, and
    // std::clamp needs its low bound first. From 0.10 at speed 10 to 0.02 at speed 50, speed 30
    // gives 0.10 + 20 * -0.08 / 40 = 0.06.
    return std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

bool gfxSpeedLines_Load()
{
    // The multiplier is the one value carried over the reset. The reset also drops the instance
    // pointer without releasing it, which is why Unload has to come first.
    const float multiplier = s_lines.spawnDelayMultiplier;
    s_lines = gfxSpeedLinesState();
    s_lines.spawnDelayMultiplier = multiplier;
    s_lines.currentPosition = CameraPosition();
    s_lines.previousPosition = s_lines.currentPosition;
    s_seeded = false;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* found = objects != nullptr ? objects->FindObjectByPath("/global/effects/SpeedLines") : nullptr;
    // A missing object or one of another type leaves this null; ApplyProperties and
    // PlaceNewParticles then return early.
    s_lines.properties = dynamic_cast<const gfxSpeedLinesProperties*>(found);
    return true;
}

// Releases the instance while its pointer is still held, then clears whatever refers to level
// data. Motion, accumulated time and slots stay as they are until Load resets them.
void gfxSpeedLines_Unload()
{
    if (s_lines.instance != nullptr)
        if (gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance())
            effects->ReleaseEffect(&s_lines.instance);
    s_lines.instance = nullptr;
    s_lines.configured = false;
    s_lines.properties = nullptr;
    s_modules = SpeedLineModules();
}

void gfxSpeedLines_SetSpawnDelayMultiplier(float multiplier)
{
    s_lines.spawnDelayMultiplier = multiplier;
}

float gfxSpeedLines_GetCameraSpeed()
{
    return s_lines.speed;
}

// Reads the speed left by UpdateMotion and writes the interval used by Spawn and the particle
// speed used by PlaceNewParticles, so it runs between them. Without properties the earlier values
// stand.
void gfxSpeedLines_ApplyProperties()
{
    const gfxSpeedLinesProperties* p = s_lines.properties;
    if (p == nullptr)
        return;
    const float s = s_lines.speed;
    if (s_modules.alpha != nullptr)
    {
        const float peak = gfxSpeedLines_Interpolate(p->OpacityMin, p->OpacityMinSpeed, p->OpacityMax, p->OpacityMaxSpeed, s);
        // The points are given as value, then time: opacity climbs from 0 to the peak at half the
        // particle's life and returns to 0 at its end. Only the minimum curve is filled; the
        // maximum is left unset.
        slEvaluator<float> curve = slEvaluator<float>::Unset();
        curve.SetMethod(slEvaluatorMethod_Keys);
        curve.AddPoint(0.0f, 0.0f);
        curve.AddPoint(peak, 0.5f);
        curve.AddPoint(0.0f, 1.0f);
        s_modules.alpha->SetAlphaOverTimeMax(slEvaluator<float>::Unset());
        s_modules.alpha->SetAlphaOverTimeMin(curve);
    }
    if (s_modules.size != nullptr)
    {
        s_modules.size->SetSwizzle(slParticleSizeSwizzle_XY);
        const maVector3D size(p->ParticleWidth, p->ParticleLength, 1.0f);
        // Equal maximum and minimum leave no range, so the lines share one size; the lifetime
        // below is treated the same way.
        s_modules.size->SetSizeMax(size);
        s_modules.size->SetSizeMin(size);
    }
    if (s_modules.lifetime != nullptr)
    {
        s_modules.lifetime->SetLifetimeMax(p->ParticleLifeTime);
        s_modules.lifetime->SetLifetimeMin(p->ParticleLifeTime);
    }
    if (s_modules.colour != nullptr)
    {
        s_modules.colour->SetColorMax(p->Color2);
        s_modules.colour->SetColorMin(p->Color1);
    }
    // The multiplier scales both ends of the delay range: a delay of 0.025 becomes 0.0225 at 0.9.
    // The floor of 0.005 is applied last and keeps the interval above zero, without which the loop
    // in Spawn would not end by using up its time.
    const float m = s_lines.spawnDelayMultiplier;
    s_lines.spawnInterval = std::max(
        0.005f, gfxSpeedLines_Interpolate(p->SpawnDelayMin * m, p->SpawnDelayMinSpeed, p->SpawnDelayMax * m,
                                          p->SpawnDelayMaxSpeed, s));
    float speed = gfxSpeedLines_Interpolate(p->VelocityModifierMin, p->VelocityModifierMinSpeed, p->VelocityModifierMax,
                                            p->VelocityModifierMaxSpeed, s);
    // A speed near zero of either sign becomes a tiny positive one, so the velocity given to
    // particles keeps a direction.
    if (std::fabs(speed) < 0.0001f)
        speed = 0.0001f;
    s_lines.particleSpeed = speed;
}

void gfxSpeedLines_UpdateMotion(const maVector3D& cameraPosition, float timeStep)
{
    // The first update after a load starts from the camera where it is: the jump from wherever
    // the camera stood during the load (the last mission's end, on a restart) is no motion.
    s_lines.previousPosition = s_lines.moved ? s_lines.currentPosition : cameraPosition;
    s_lines.moved = true;
    s_lines.currentPosition = cameraPosition;
    // Turns the distance moved into a velocity: 0.5 units in a step of 0.05 s gives 10 units per
    // second. The fixed factor avoids dividing by a zero step.
    const float k = timeStep != 0.0f ? 1.0f / timeStep : 0.001f;
    const maVector3D& a = s_lines.currentPosition;
    const maVector3D& b = s_lines.previousPosition;
    const maVector3D v((a.x - b.x) * k, (a.y - b.y) * k, (a.z - b.z) * k);
    // A still camera keeps its last velocity, speed and heading, which also keeps a zero vector
    // out of the normalising call. GetCameraSpeed therefore reports the last speed in motion, not
    // zero.
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)
    {
        s_lines.velocity = v;
        s_lines.speed = maVector3D::Length(v);
        maVector3D::Normalised(&s_lines.heading, v);
    }
}

void gfxSpeedLines_Spawn(slParticleEmitterInstance* emitter, float timeStep, bool playerOnGround)
{
    // Returning here adds no time, so landing or a full group builds up no burst of spawns for
    // later.
    if (emitter == nullptr || playerOnGround || gfxGameEmitter_IsFull(emitter))
        return;
    s_lines.accumulated += timeStep;
    // A long step can owe several particles: with an interval of 0.025 and 0.06 accumulated, two
    // spawn and 0.01 carries over. Time not used when the group fills also stays.
    while (s_lines.accumulated >= s_lines.spawnInterval && !gfxGameEmitter_IsFull(emitter))
    {
        // Taken off before the spawn, so a failed spawn still costs its interval.
        s_lines.accumulated -= s_lines.spawnInterval;
        const int32_t particle = gfxGameEmitter_Spawn(emitter, timeStep);
        if (particle < 0)
            break;
        // The slot number is stored in the particle's own user word, so placement finds its flag
        // without relying on the particle's index. Clearing the flag marks it as waiting, and slot
        // 249 is followed by slot 0.
        const int32_t slot = s_lines.nextSlot;
        s_lines.placed[slot] = 0;
        s_lines.nextSlot = slot + 1 < gfxSpeedLines_MaxParticles ? slot + 1 : 0;
        *gfxGameEmitter_UserWord(emitter->GetGroup(), uint32_t(particle)) = uint32_t(slot);
    }
}

void gfxSpeedLines_PlaceNewParticles(slParticleEmitterInstance* emitter)
{
    const gfxSpeedLinesProperties* p = s_lines.properties;
    const maVector3D& h = s_lines.heading;
    float a = s_lines.previousAngles[0];
    float b = s_lines.previousAngles[1];
    if (h.x != 0.0f || h.y != 0.0f || h.z != 0.0f)
    {
        // Splits the heading into a, the angle from +Y, and b, the angle about Y from +Z, negative
        // for negative x. A heading of (1, 0, 0) gives 90 degrees for both, and the sines and
        // cosines further down turn that back into (1, 0, 0).
        const float horizontal = std::sqrt(h.x * h.x + h.z * h.z);
        const float pair = std::sqrt(horizontal * horizontal + h.y * h.y);
        a = maFastArcCos(pair > 0.0f ? h.y / pair : 1.0f);
        // A nearly vertical heading has no useful angle about Y, and the test avoids dividing by a
        // horizontal length near zero.
        if (std::fabs(h.x) > 0.001f || std::fabs(h.z) > 0.001f)
        {
            b = maFastArcCos(h.z / horizontal);
            if (h.x < 0.0f)
                b = -b;
        }
    }
    // The angle history moves on before the null test, so it advances even when there is nothing
    // to place.
    s_lines.previousAngles[0] = s_lines.currentAngles[0];
    s_lines.previousAngles[1] = s_lines.currentAngles[1];
    s_lines.currentAngles[0] = a;
    s_lines.currentAngles[1] = b;
    if (p == nullptr || emitter == nullptr)
        return;
    // Scales the last change of angle: 0 gives the previous heading, 1 the current one, and more
    // looks further along the turn. Angles of 1.0 then 1.1 with c = 3 predict 1.3.
    const float c = p->ParticleLifeTime * (p->SpawnPositionBias * 30.0f) * p->PredictionBias;
    const float pa = s_lines.previousAngles[0] + (s_lines.currentAngles[0] - s_lines.previousAngles[0]) * c;
    const float pb = s_lines.previousAngles[1] + (s_lines.currentAngles[1] - s_lines.previousAngles[1]) * c;
    const maVector3D predicted(std::sin(pa) * std::sin(pb), std::cos(pa), std::sin(pa) * std::cos(pb));
    // The lead is the closing speed times a share of the lifetime. At camera speed 60, particle
    // speed 10, bias 0.5 and lifetime 1 it is 25 units, which the camera closes in half the
    // particle's life.
    const float ahead = (s_lines.speed - s_lines.particleSpeed) * p->SpawnPositionBias * p->ParticleLifeTime;
    const float v = s_lines.particleSpeed;
    const maVector3D w(predicted.x * v, predicted.y * v, predicted.z * v);
    // The random box call takes no generator, so the lines' own is made current for the loop and
    // the old one is put back after it. A new early return in between would have to restore it
    // too.
    utlRandom* previous = utlRandom_SetCurrent(SpeedLinesRandom());
    const slParticleGroup& group = emitter->GetGroup();
    for (uint32_t i = 0; i < group.GetCount(); ++i)
    {
        if (!(*gfxGameEmitter_Age(group, i) < 1.0f))
            continue;
        // The range test guards the array index. The flag lets a particle be placed once, after
        // which it is left to move by its velocity.
        const uint32_t slot = *gfxGameEmitter_UserWord(group, i);
        if (slot >= uint32_t(gfxSpeedLines_MaxParticles) || s_lines.placed[slot] != 0)
            continue;
        if (maVector3D* velocity = gfxGameEmitter_Velocity(group, i))
            *velocity = w;
        // Starts the particle at zero opacity, matching the first point of the alpha curve.
        if (float* colour = static_cast<float*>(group.GetElement(2, i)))
            colour[3] = 0.0f;
        // The radius is drawn before the direction; swapping the two draws would change the
        // pattern that follows a given seed.
        const float r = utlRandomRange(SpeedLinesRandom(), p->SpreadMin, p->SpreadMax);
        maVector3D d;
        // A random vector too short to normalise falls back to +Z, so the offset still has the
        // length r.
        maVector3D::SafeNormalised(&d, maVector3_RandomInBox(maVector3D(1.0f, 1.0f, 1.0f)), maVector3D(0.0f, 0.0f, 1.0f));
        const maVector3D& at = s_lines.currentPosition;
        *gfxGameEmitter_Position(group, i) = maVector3D(at.x + d.x * r + predicted.x * ahead,
                                                        at.y + d.y * r + predicted.y * ahead,
                                                        at.z + d.z * r + predicted.z * ahead);
        s_lines.placed[slot] = 1;
    }
    utlRandom_SetCurrent(previous);
}

void gfxSpeedLines_Update(float timeStep)
{
    gfxSpeedLines_UpdateMotion(CameraPosition(), timeStep);
    // War speed shortens the spawn delay while it is engaged.
    gfxSpeedLines_SetSpawnDelayMultiplier(gfxFullScreenEffects_GetState().warSpeedBoosting ? 0.9f : 1.0f);
    if (!s_lines.configured)
    {
        ConfigureEmitter();
        if (s_lines.instance == nullptr)
            return;
    }
    else if (s_lines.instance == nullptr)
        return;
    // Looked up again each frame rather than kept, so there is no emitter pointer to clear on
    // unload.
    slParticleEmitterInstance* emitter = gfxGameEmitter_Of(s_lines.instance);
    if (emitter == nullptr)
        return;
    gfxSpeedLines_ApplyProperties();
    gfxSpeedLines_Spawn(emitter, timeStep, PlayerOnGround());
    gfxSpeedLines_PlaceNewParticles(emitter);
}
