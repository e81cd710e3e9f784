/*
 * Gives firing simple vehicles their turret sound from a fixed set of wrappers. StartFiring and
 * StopFiring only record a request in a wrapper; Update does the rest, creating, playing, moving
 * and releasing the sample. A wrapper therefore outlives the stop request until its sample has
 * fallen silent, and Update then frees it. The free functions at the end reach the manager through
 * its singleton and report false while there is none.
 */
#include "Sound/SO_SimpleVehicleEffectsManager.h"

#include "AI/Mission/AI_Enumerations.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/Records/SO_WeaponType.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
SNV::ReportCounter s_soNoWrapperCount;
SNV::ReportCounter s_soBadIndexCount;

// SoundWeaponType is cast without a check, so it must point to a soWeaponType. The gun subtype is
// tested at run time, and a weapon type that is not a gun gives null, as a missing spec does.
SNV::SoundProperties* SoFireProperties(const wsWeaponSpec* spec)
{
    if (spec == nullptr || spec->SoundWeaponType == nullptr)
        return nullptr;
    const auto* type = static_cast<const soWeaponType*>(spec->SoundWeaponType);
    const auto* gun = dynamic_cast<const soGunWeaponType*>(type);
    return gun != nullptr ? gun->Fire_Properties : nullptr;
}
} // namespace

soSimpleVehicleEffectsManager::soSimpleVehicleEffectsManager() = default;

soSimpleVehicleEffectsManager::~soSimpleVehicleEffectsManager()
{
    Reset();
}

bool soSimpleVehicleEffectsManager::StartFiring(int32_t entityId, const wsWeaponSpec* spec)
{
    Wrapper* wrapper = nullptr;
    for (Wrapper& w : m_wrappers)
        if (w.entityId == -1 || w.entityId == entityId)
        {
            wrapper = &w;
            break;
        }
    if (wrapper == nullptr)
    {
        crLog_WarningRepeated(s_soNoWrapperCount.Next(),
                              "Could not find a free sound wrapper to use. No turret sound will play for entity %d. "
                              "Maybe increase max (max currently: %d)",
                              entityId, kWrapperCount);
        return false;
    }
    wrapper->entityId = entityId;
    wrapper->firing = 1;
    if (wrapper->sample != nullptr)
        crLog_Trace("audio", "Entity %d is already firing (sample: %p)! Ignoring this request.", entityId,
                    static_cast<void*>(wrapper->sample));
    else
    {
        // Looked up only while the wrapper has no record: one that is reused before it was cleared
        // keeps the record of its earlier spec. Without a record the wrapper is still taken and
        // true returned, but it stays silent.
        if (wrapper->properties == nullptr)
            wrapper->properties = SoFireProperties(spec);
        if (wrapper->properties != nullptr)
        {
            const float range = wrapper->properties->GetAudibleRange();
            wrapper->audibleRangeSquared = range * range;
        }
    }
    return true;
}

// Only drops the flag. The sample is left to Update, which lets it run out.
bool soSimpleVehicleEffectsManager::StopFiring(int32_t entityId)
{
    for (Wrapper& w : m_wrappers)
        if (w.entityId == entityId)
        {
            w.firing = 0;
            return true;
        }
    return false;
}

void soSimpleVehicleEffectsManager::ClearWrapper(int32_t index)
{
    if (index < 0 || index >= kWrapperCount)
    {
        crLog_WarningRepeated(s_soBadIndexCount.Next(), "Bad index passed (%d >= %d !). Doing nothing..", index,
                              kWrapperCount);
        return;
    }
    Wrapper& w = m_wrappers[index];
    // Released before the reset below, which overwrites the wrapper's pointer to the sample.
    if (w.sample != nullptr)
        w.sample->Release();
    w = Wrapper();
}

void soSimpleVehicleEffectsManager::Update()
{
    const soEffectContext context = soEffectContext::Read();
    const maVector3D& listener = SNV::System::GetListenerPosition(0);
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    for (int32_t i = 0; i < kWrapperCount; ++i)
    {
        Wrapper& w = m_wrappers[i];
        if (w.entityId == -1)
            continue;
        const aiEntity* entity = entities != nullptr ? entities->GetEntity(w.entityId) : nullptr;
        if (entity == nullptr)
        {
            crLog_Warning("Somehow this entity doesn't exist! Clearing this wrapper..");
            ClearWrapper(i);
            continue;
        }
        if (entity->type != aiEntityType_SimpleVehicle || entity->IsDead() || !entity->IsActive())
        {
            crLog_Trace("audio", "Entity (%d) no longer needs simple vehicle sounds, stopping it's sounds.", w.entityId);
            // The pass goes on after this, so the sample still follows the vehicle while it runs
            // out.
            StopFiring(w.entityId);
        }
        const maVector3D position = entity->GetPosition();
        const maVector3D velocity = entity->GetVelocity();
        maVector3D offset;
        maVector3D::Subtract(&offset, position, listener);
        const float d2 = maVector3D::LengthSquared(offset);
        if (w.firing != 0)
        {
            if (w.properties != nullptr)
            {
                // A record that is not looped uses up its request in this pass: within hearing it
                // is played once, out of hearing the wrapper is freed below without a sound.
                if (!w.properties->Looped)
                    w.firing = 0;
                // Both sides are squared, which saves the square root. With a range of 100 the
                // limit is 10000; a vehicle 60 and 80 away on two axes gives 3600 + 6400 = 10000
                // and is just out of hearing.
                if (w.audibleRangeSquared > d2)
                {
                    if (w.sample == nullptr)
                        w.sample = SNV::SoundSystem::CreateSample(w.properties);
                    // Played again only when silent: playing restarts a sound that plays.
                    if (w.sample != nullptr && !w.sample->HasState(SNV::SoundState_Playing))
                    {
                        // Paused before it starts, so that it is not heard before its position and
                        // the context are applied further down.
                        w.sample->SetPaused(true);
                        w.sample->Play();
                    }
                }
                else if (w.sample != nullptr)
                    w.sample->Stop();
            }
        }
        else if (w.sample != nullptr)
            w.sample->SetLoopCount(0);

        if (w.sample != nullptr)
        {
            if (w.sample->HasState(SNV::SoundState_Playing))
            {
                w.sample->Set3DAttributes(position, velocity);
                context.Apply(w.sample);
            }
            else
            {
                // A sample stopped out of hearing ends here too, but the wrapper stays while its
                // flag is set, so a vehicle that comes back within hearing gets a new sample.
                w.sample->Release();
                w.sample = nullptr;
            }
        }
        if (w.firing == 0 && w.sample == nullptr)
            ClearWrapper(i);
    }
}

void soSimpleVehicleEffectsManager::Reset()
{
    for (int32_t i = 0; i < kWrapperCount; ++i)
        ClearWrapper(i);
}

bool soSimpleVehicle_StartFiring(int32_t entityId, const wsWeaponSpec* spec)
{
    soSimpleVehicleEffectsManager* manager = soSimpleVehicleEffectsManager::GetInstance();
    return manager != nullptr && manager->StartFiring(entityId, spec);
}

bool soSimpleVehicle_StopFiring(int32_t entityId)
{
    soSimpleVehicleEffectsManager* manager = soSimpleVehicleEffectsManager::GetInstance();
    return manager != nullptr && manager->StopFiring(entityId);
}
