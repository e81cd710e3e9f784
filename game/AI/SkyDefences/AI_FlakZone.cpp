/*
 * Plays burst effects at random points of a box of sky at a set rate. Update turns the frame's
 * time into a step for Advance, which runs the countdown and calls Burst when it falls below zero;
 * an effect started there reports back through OnEffectFinished. Loaded effects sit in one map
 * keyed by placement, filled and emptied through hooks given to the mission specification. The
 * zones share the count of running effects and the sound handler, but each has its own random
 * generator.
 */
#include "AI/SkyDefences/AI_FlakZone.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_Registration.h"
#include "Graphics/Scene/Effects/GFX_PreloadedEffects.h"
#include "Metagame/State/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "AI/World/AI_SoundEffectHandler.h"
#include "Tracing/CR_Log.h"

namespace
{
// Goes up in Burst once an effect exists and down in OnEffectFinished; the two must stay paired or
// the count drifts.
int32_t s_activeEffects = 0;
aiSoundEffectHandler s_flakZoneSoundHandler;

// Each placement's burst effect; a placement not yet loaded is loaded at its first burst.
std::unordered_map<const aiFlakZonePlacement*, slEffectID>& LoadedEffects()
{
    static std::unordered_map<const aiFlakZonePlacement*, slEffectID> effects;
    return effects;
}

// "SetActive" with exactly one Boolean argument.
class SetActiveMethodType : public dbMethodType
{
public:
    SetActiveMethodType() : dbMethodType("SetActive", 1) { SetParameterKinds(s_kinds); }
    bool Invoke(dbNamedObject* object, const dbMethodArguments& arguments) const override
    {
        auto* zone = dynamic_cast<aiFlakZone*>(object);
        return zone != nullptr && zone->SetActiveMethod(arguments);
    }

private:
    static constexpr int32_t s_kinds[1] = {dbAttributeKind_Bool};
};

// The mission specification loads and releases the zones' effects through these hooks.
struct InstallEffectHooks
{
    InstallEffectHooks()
    {
        // Changes a copy of the current services and writes it back whole, so the other services
        // keep their values and a flak zone hook that is already set is not replaced.
        aiMissionSpecServices services = aiMissionSpec::GetServices();
        if (services.loadFlakZoneEffect == nullptr)
            services.loadFlakZoneEffect = &aiFlakZonePlacement_LoadEffect;
        if (services.shutdownFlakZone == nullptr)
            services.shutdownFlakZone = &aiFlakZonePlacement_UnloadEffect;
        aiMissionSpec::SetServices(services);
    }
} s_installEffectHooks;
} // namespace

DB_REGISTER_CLASS(aiFlakZone, dbNamedObject)
{
    dbReg.GetType()->AddMethod(new SetActiveMethodType());
}

dbObjectType* aiFlakZone::GetStaticObjectType()
{
    return dbClassTypeCache<aiFlakZone>::Get();
}

aiFlakZone::aiFlakZone() : dbNamedObject("aiFlakZone")
{
    utlRandom_Seed(&m_random, 0);
}

aiFlakZone::aiFlakZone(const aiFlakZone& other) = default;
aiFlakZone& aiFlakZone::operator=(const aiFlakZone& other) = default;
aiFlakZone::~aiFlakZone() = default;

// The base call goes first because the seed reads placementId. The seed multiplies that id by an
// odd number modulo 2^32, so two different ids never share a seed. With the countdown at 0, the
// first active step takes it below 0 and bursts at once if the rate is positive. Only the
// placement's address is kept, so the placement must outlive its use here.
void aiFlakZone::InitFromPlacement(const aiFlakZonePlacement& placement)
{
    aiScriptedObject::InitFromPlacement(placement);
    m_placement = &placement;
    m_rateOfFire = placement.RateOfFire;
    m_countdown = 0.0f;
    m_centreEntity = -1;
    m_liveBursts = 0;
    m_quietTime = kQuietReset;
    // Each zone draws from its own generator, so that zones do not depend on each other.
    utlRandom_Seed(&m_random, uint32_t(placementId) * 2654435761u + 1u);
}

bool aiFlakZone::SetActiveMethod(const dbMethodArguments& arguments)
{
    if (arguments.count != 1 || arguments.entries[0].kind != dbAttributeKind_Bool ||
        arguments.entries[0].value == nullptr)
        return false;
    SetActive(*static_cast<const bool*>(arguments.entries[0].value));
    return true;
}

void aiFlakZone::Update()
{
    const coTimeManager* time = coTimeManager::GetInstance();
    if (time == nullptr)
        return;
    Advance(time->GetTimeStep() * time->GetCurrentScale(coTimeScale_World));
}

maVector3D aiFlakZone::GetBoxCentre() const
{
    // When the followed entity cannot be found, the box goes back to its placement; the id is
    // kept, so the lookup is tried again at the next call.
    if (m_centreEntity != -1)
        if (const aiEntityManager* entities = aiEntityManager::GetInstance())
            if (const aiEntity* entity = entities->GetEntity(m_centreEntity))
                return entity->GetPosition();
    return m_placement != nullptr ? m_placement->position : maVector3D(0.0f, 0.0f, 0.0f);
}

void aiFlakZone::Advance(float step)
{
    // An inactive zone, or one with the defences switched off, stands still: neither the countdown
    // nor the quiet time moves, and both carry on from there later.
    if (!IsActive() || !aiFlakZone_AADefencesEnabled())
        return;
    m_quietTime += step;
    m_countdown -= step;
    if (m_countdown < 0.0f)
    {
        // A rate of 0 or less fires nothing and keeps the countdown where it is.
        if (!(m_rateOfFire > 0.0f))
            return;
        Burst();
        // The countdown is set afresh, not added to, so one long step gives one burst and leaves
        // no backlog. At a rate of 2 the interval is 0.5 s and the jitter at most 0.05 s either
        // way, so the next burst is due in 0.45 to 0.55 s.
        const float interval = 1.0f / m_rateOfFire;
        m_countdown = interval + utlRandom_FloatRange(&m_random, -0.1f * interval, 0.1f * interval);
    }
    if (m_quietTime > kQuietReset)
        m_liveBursts = 0;
}

void aiFlakZone::Burst()
{
    const maVector3D centre = GetBoxCentre();
    const maVector3D half = m_placement != nullptr ? m_placement->HalfDimensions : maVector3D(1.0f, 1.0f, 1.0f);
    // Each axis is drawn separately, half a box to either side: a centre of 100 and a half size of
    // 50 give 50 to 150. The point is stored before the effect is looked up, so
    // GetLastBurstPosition moves on even when no effect can be played.
    const maVector3D at(utlRandom_FloatRange(&m_random, centre.x - half.x, centre.x + half.x),
                        utlRandom_FloatRange(&m_random, centre.y - half.y, centre.y + half.y),
                        utlRandom_FloatRange(&m_random, centre.z - half.z, centre.z + half.z));
    m_lastBurst = at;
    const slEffectID effect = aiFlakZonePlacement_GetEffect(m_placement);
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    if (effect == nullptr || effects == nullptr)
        return;
    slEffectInstance* instance = nullptr;
    if (effects->CreateEffect(&instance, effect, this) == nullptr)
        return;
    // Counted only now that the effect exists. OnEffectFinished does not lower m_liveBursts;
    // Advance sets it to 0 after more than 20 seconds without a new burst, and that wait restarts
    // here.
    ++m_liveBursts;
    m_quietTime = 0.0f;
    ++s_activeEffects;
    instance->SetPosition(at.x, at.y, at.z);
    // The burst runs on; its end arrives through OnEffectFinished. Only the hold goes: a release
    // would end the burst at once.
    slEffectPointer{instance}.Release();
}

void aiFlakZone::OnEffectFinished(slEffectInstance* instance)
{
    --s_activeEffects;
    s_flakZoneSoundHandler.OnEffectFinished(instance);
}

void aiFlakZone::OnEffectEvent(slEffectInstance* instance, const slEffectScheduleEvent* event)
{
    s_flakZoneSoundHandler.OnEffectEvent(instance, event);
}

// Four 4-byte fields make up the 16 bytes of GetCheckpointSize. CheckCheckpoint and LoadCheckpoint
// read them in this same order, so a new or moved field has to change in all of these places. The
// random generator and the burst counts are not saved.
void aiFlakZone::SaveCheckpoint(aiCheckpointWriter& out) const
{
    out.WriteInt(state);
    out.WriteFloat(m_rateOfFire);
    out.WriteFloat(m_countdown);
    out.WriteInt(m_centreEntity);
}

const char* aiFlakZone::CheckCheckpoint(aiCheckpointReader in) const
{
    // The size test comes before the first read, so that the four reads below have their 16 bytes.
    if (in.GetRemaining() != GetCheckpointSize())
        return "the flak zone's fields are not 16 bytes";
    const int32_t savedState = in.ReadInt();
    const float rate = in.ReadFloat();
    const float countdown = in.ReadFloat();
    const int32_t centre = in.ReadInt();
    if (savedState != 0 && savedState != 1)
        return "the flak zone's state is not 0 or 1";
    if (!std::isfinite(rate) || !std::isfinite(countdown))
        return "the flak zone's rate or countdown is not a number";
    if (centre < -1)
        return "the flak zone's centre entity is not an entity id";
    return nullptr;
}

void aiFlakZone::LoadCheckpoint(aiCheckpointReader in)
{
    // Values are taken as they come, without the range tests of CheckCheckpoint.
    state = in.ReadInt();
    m_rateOfFire = in.ReadFloat();
    m_countdown = in.ReadFloat();
    m_centreEntity = in.ReadInt();
}

int32_t aiFlakZone_GetActiveEffectCount()
{
    return s_activeEffects;
}

void aiFlakZonePlacement_LoadEffect(aiFlakZonePlacement* placement)
{
    if (placement == nullptr)
        return;
    const char* name = placement->EffectName.c_str();
    slEffectID effect = nullptr;
    if (name[0] == '\0' || strcasecmp(name, "flak") == 0)
        effect = gfxPreloadedEffect_Get(gfxPreloadedEffect_Flak);
    else
        effect = gfxParticleEffectManager_GetEffect(name, true);
    // Without an effect library (no particle system in this run) no name can be found.
    if (effect == nullptr && gfxParticleEffectManager_GetPrototypeLibrary() != nullptr)
        crLog_Error("Failed to load aiFlakZonePlacement [pID=%d] effect [%s]", placement->GetPlacementID(), name);
    const meGameState* game = meGameState::GetInstance();
    if (effect != nullptr && game != nullptr && game->IsSoundEnabled())
        aiSound_RegisterEffectPrototype(effect);
    // Stored even when null, so a failed load is remembered: aiFlakZonePlacement_GetEffect then
    // finds the entry and does not load, or log the error, at every burst.
    LoadedEffects()[placement] = effect;
}

void aiFlakZonePlacement_UnloadEffect(aiFlakZonePlacement* placement)
{
    auto& loaded = LoadedEffects();
    const auto found = loaded.find(placement);
    if (found == loaded.end())
        return;
    const meGameState* game = meGameState::GetInstance();
    if (found->second != nullptr && game != nullptr && game->IsSoundEnabled())
        aiSound_UnregisterEffectPrototype(found->second);
    loaded.erase(found);
    // The last one out frees the buckets: they live in the mission's pool.
    if (loaded.empty())
        std::unordered_map<const aiFlakZonePlacement*, slEffectID>().swap(loaded);
}

slEffectID aiFlakZonePlacement_GetEffect(const aiFlakZonePlacement* placement)
{
    if (placement == nullptr)
        return nullptr;
    auto& loaded = LoadedEffects();
    auto found = loaded.find(placement);
    if (found == loaded.end())
    {
        // Loading stores an entry for a non-null placement even on failure, so the second find
        // succeeds and the iterator can be dereferenced below.
        aiFlakZonePlacement_LoadEffect(const_cast<aiFlakZonePlacement*>(placement));
        found = loaded.find(placement);
    }
    return found->second;
}

aiFlakZone* aiFlakZone_Find(int32_t placementId)
{
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    return scripts != nullptr ? scripts->FindFlakZone(placementId) : nullptr;
}

bool aiFlakZone_AADefencesEnabled()
{
    const meGameState* game = meGameState::GetInstance();
    return game == nullptr || game->IsAADefencesEnabled();
}
