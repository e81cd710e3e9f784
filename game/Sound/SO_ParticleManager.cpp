/*
 * Turns schedule events of particle effects into playing samples and keeps those samples in step
 * with their effects. Registering a prototype looks up the record a sound event names and stores
 * its binding index in the event's userValue. When the event fires, the handler passes it to
 * PlayEvent, which finds the record by that index and adds an instance. Update then moves, stops,
 * restarts or releases instances, so finished sounds give their slots back only while it keeps
 * running. Bindings stay until the destructor, which keeps stored indices valid.
 */
#include "Sound/SO_ParticleManager.h"

#include <cstdio>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"

namespace
{
SNV::ReportCounter s_soBindingLimitCount;
SNV::ReportCounter s_soMissingEntryCount;
SNV::ReportCounter s_soInstanceLimitCount;
SNV::ReportCounter s_soInvalidSoundCount;

// A null prototype gives an empty string, so log lines can still print it.
const char* SoName(slEffectID prototype)
{
    return prototype != nullptr ? prototype->GetName() : "";
}

bool SoSoundEnabled()
{
    // Without a game state the sound counts as on.
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->IsSoundEnabled();
}

void SoPauseAndPlay(SNV::Sound* sound)
{
    sound->SetPaused(true);
    sound->Play();
}

maVector3D SoEffectPosition(const slEffectInstance* effect)
{
    const float* p = effect->GetPosition();
    return maVector3D(p[0], p[1], p[2]);
}

} // namespace

// ---- Handler ----

void soParticleManager::soStandardSolvaneEffectEventHandler::OnEffectFinished(slEffectInstance* instance)
{
    ++finishedCount;
    soParticleManager* manager = soParticleManager::GetInstance();
    if (manager != nullptr && SoSoundEnabled())
        manager->OnEffectFinished(instance);
}

void soParticleManager::soStandardSolvaneEffectEventHandler::OnEffectEvent(slEffectInstance* instance,
                                                                          const slEffectScheduleEvent* event)
{
    if (event == nullptr || IsPlainEvent(*event))
        return;
    ++soundEventCount;
    soParticleManager* manager = soParticleManager::GetInstance();
    if (manager != nullptr && SoSoundEnabled())
        manager->PlayEvent(instance, event);
}

// ---- Manager ----

soParticleManager::soParticleManager()
{
    crLog_Trace("audio", "soParticleManager allocated memory for <%i> particle properties and <%i> particle instances.",
                int32_t(kMaxBindings), int32_t(kMaxInstances));
}

soParticleManager::~soParticleManager()
{
    // Sounds go first, while the records they were created from are still registered.
    Reset();
    soSoundManager* manager = soSoundManager::GetInstance();
    for (uint32_t i = 0; i < m_bindingCount; ++i)
        if (manager != nullptr && m_bindings[i].properties != nullptr)
            manager->UnregisterSoundProperties(m_bindings[i].properties, soSoundPool_InGame);
    m_bindingCount = 0;
}

void soParticleManager::RegisterEffectPrototype(slEffectID prototype)
{
    if (prototype == nullptr)
        return;
    const auto limit = [this] {
        crLog_WarningRepeated(s_soBindingLimitCount.Next(),
                              "soParticleManager has reached the maximum number of particle effect properties <%i>.",
                              int32_t(kMaxBindings));
    };
    if (m_bindingCount >= kMaxBindings)
    {
        limit();
        return;
    }
    soSoundManager* manager = soSoundManager::GetInstance();
    dbObjectManager* objects = dbObjectManager::GetInstance();
    const slEffectSchedule& schedule = prototype->GetSchedule();
    for (int32_t e = 0; e < schedule.GetEventCount(); ++e)
    {
        const slEffectScheduleEvent& event = schedule.GetEvent(e);
        if (IsPlainEvent(event))
            continue;
        char path[256];
        // An eventString of "fire/loop" gives "/global/sound/fire/loop"; a path keeps at most 255
        // characters.
        std::snprintf(path, sizeof(path), "/global/sound/%s", event.eventString.c_str());
        dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
        auto* properties = dynamic_cast<SNV::SoundProperties*>(object);
        if (properties == nullptr)
        {
            crLog_WarningRepeated(s_soMissingEntryCount.Next(), "Failed to find database entry <%s> for effect <%s>.",
                                  path, prototype->GetName());
            continue;
        }
        // Events that name the same record share one binding. With two records bound at 0 and 1,
        // an event naming the second gets userValue 1 and adds nothing; a new record ends the
        // search at index 2, equal to the count, and is appended there.
        uint32_t index = 0;
        while (index < m_bindingCount && m_bindings[index].properties != properties)
            ++index;
        if (index == m_bindingCount)
        {
            if (manager != nullptr)
                manager->RegisterSoundProperties(properties, soSoundPool_InGame);
            m_bindings[m_bindingCount++] = Binding{properties, prototype};
        }
        event.userValue = int32_t(index);
        crLog_Trace("audio", "soParticleManager has registered properties <%s> for effect <%s>.",
                    properties->GetName(), prototype->GetName());
        if (m_bindingCount >= kMaxBindings)
        {
            limit();
            return;
        }
    }
}

// The value -1 fails the index test in PlayEvent, so a later event of this prototype starts
// nothing. The binding itself stays, since events of other prototypes may hold the same index.
void soParticleManager::UnregisterEffectPrototype(slEffectID prototype)
{
    if (prototype == nullptr)
        return;
    const slEffectSchedule& schedule = prototype->GetSchedule();
    for (int32_t e = 0; e < schedule.GetEventCount(); ++e)
        if (!IsPlainEvent(schedule.GetEvent(e)))
            schedule.GetEvent(e).userValue = -1;
}

void soParticleManager::PlayEvent(slEffectInstance* effect, const slEffectScheduleEvent* event)
{
    if (effect == nullptr || event == nullptr)
        return;
    if (m_instanceCount >= kMaxInstances)
    {
        crLog_WarningRepeated(s_soInstanceLimitCount.Next(), "soParticleManager has received too many sound events.");
        return;
    }
    // The index is tested at both ends: -1 from unregistering and anything at or above the binding
    // count give no record.
    const int32_t index = event->userValue;
    SNV::SoundProperties* properties =
        index >= 0 && uint32_t(index) < m_bindingCount ? m_bindings[index].properties : nullptr;
    if (properties == nullptr)
    {
        crLog_WarningRepeated(s_soInvalidSoundCount.Next(), "soParticleManager was passed an invalid sound for effect <%s>.",
                              SoName(effect->GetPrototype()));
        return;
    }
    const soSoundManager* manager = soSoundManager::GetInstance();
    const maVector3D listener = manager != nullptr ? manager->GetListenerPosition() : maVector3D(0.0f, 0.0f, 0.0f);
    const float distance = maVector3D::Distance(listener, SoEffectPosition(effect));
    // Strictly nearer than the range: with a range of 40, a distance of 39 is in range and 40 is
    // not.
    const bool inRange = properties->GetAudibleRange() > distance;
    SNV::Sample* sample = nullptr;
    if (properties->Looped)
    {
        // A looped sample is made even out of range and takes an instance slot, so that Update can
        // start it once the listener comes near.
        sample = SNV::SoundSystem::CreateSample(properties);
        if (sample != nullptr && inRange)
            SoPauseAndPlay(sample);
    }
    else if (inRange || aiCutsceneManager::IsAnyRunning())
    {
        // A running cutscene lets a one-shot start whatever its distance.
        sample = SNV::SoundSystem::CreateSample(properties);
        if (sample != nullptr)
            SoPauseAndPlay(sample);
    }
    // Neither a skipped one-shot nor a failed creation takes a slot, so a stored instance has a
    // sample and Update can use it without a null test.
    if (sample == nullptr)
        return;
    sample->Set3DAttributes(SoEffectPosition(effect), effect->velocity);
    m_instances[m_instanceCount++] = Instance{sample, effect, effect->GetPrototype()};
    if (properties->Watch)
        crLog_Trace("audio", "soParticleManager playing sound properties <%s> for effect prototype <%s>.",
                    properties->GetName(), SoName(effect->GetPrototype()));
}

void soParticleManager::OnEffectFinished(slEffectInstance* effect)
{
    // One effect may own several instances, so the scan covers the whole table. Only the link is
    // cleared here; Update winds the sounds down and releases them.
    for (uint32_t i = 0; i < m_instanceCount; ++i)
        if (m_instances[i].effect == effect)
            m_instances[i].effect = nullptr;
}

void soParticleManager::Update()
{
    const soEffectContext context = soEffectContext::Read();
    const maVector3D& listener = SNV::System::GetListenerPosition(0);
    uint32_t i = 0;
    while (i < m_instanceCount)
    {
        Instance& instance = m_instances[i];
        SNV::Sample* sound = instance.sound;
        const bool playing = sound->HasState(SNV::SoundState_Playing);
        if (instance.effect == nullptr)
        {
            if (playing)
            {
                // With its effect gone a loop may finish the current pass but not start another;
                // the sample keeps its last position.
                sound->SetLoopCount(0);
                context.Apply(sound);
            }
            else
            {
                sound->Release();
                // The last instance fills the gap and i stays put, so the moved one is handled in
                // this same pass. With 3 instances and i at 0, slot 2 moves to slot 0 and the
                // count drops to 2.
                instance = m_instances[--m_instanceCount];
                m_instances[m_instanceCount] = Instance();
                continue;
            }
        }
        else
        {
            const SNV::SoundProperties* properties = sound->GetProperties();
            const float range = properties != nullptr ? properties->GetAudibleRange() : 0.0f;
            const maVector3D position = SoEffectPosition(instance.effect);
            // A loop count of -1 marks an endless loop, which distance may stop and restart. Any
            // other sample that no longer plays is done: it loses its link below and the next
            // Update releases it.
            const bool forever = sound->GetLoopCount() == -1;
            if (playing)
            {
                if (instance.effect->GetPrototype() != instance.prototype)
                    crLog_Error("The prototype <%s> has changed to <%s> since the last update! Sync has been lost.",
                                SoName(instance.prototype), SoName(instance.effect->GetPrototype()));
                if (forever && maVector3D::Distance(position, listener) > range)
                    sound->Stop();
                sound->Set3DAttributes(position, instance.effect->velocity);
                context.Apply(sound);
            }
            else if (forever)
            {
                // At exactly the range a waiting loop starts and a playing one goes on, since only
                // a greater distance stops it.
                if (maVector3D::Distance(position, listener) <= range)
                    SoPauseAndPlay(sound);
            }
            else
                instance.effect = nullptr;
        }
        ++i;
    }
}

void soParticleManager::Reset()
{
    // Takes every instance, whether or not its effect still lives. Bindings are kept, so events
    // registered earlier can start sounds again afterwards.
    for (uint32_t i = 0; i < m_instanceCount; ++i)
    {
        if (m_instances[i].sound != nullptr)
            m_instances[i].sound->Release();
        m_instances[i] = Instance();
    }
    m_instanceCount = 0;
}

void soParticleManager_RegisterEffectPrototype(slEffectID prototype)
{
    if (soParticleManager* manager = soParticleManager::GetInstance())
        manager->RegisterEffectPrototype(prototype);
}

void soParticleManager_UnregisterEffectPrototype(slEffectID prototype)
{
    if (soParticleManager* manager = soParticleManager::GetInstance())
        manager->UnregisterEffectPrototype(prototype);
}
