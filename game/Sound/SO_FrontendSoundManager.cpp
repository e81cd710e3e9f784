/*
 * Keeps numbered slots, each pairing sound properties from the database with at most one live
 * sound, and fills or empties them as phases come and go. MetaGame must be entered first and left
 * last, because it looks up the properties and the sound manager that the other phases and
 * PlayActionSound draw on. EnterPhase and LeavePhase guard with a flag and pass on to Enter and
 * Leave, whose cases have to mirror each other. Action sounds are made on demand, and Update drops
 * the finished ones and carries volume changes to the music.
 */
#include "Sound/SO_FrontendSoundManager.h"

#include <cstdio>
#include <cstring>

#include "Core/CO_LocalisedStrings.h"
#include "Database/FW_MetaValues.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// One counter for each warning, so that repeats of one do not use up the count of another.
SNV::ReportCounter s_feStillActiveCount;
SNV::ReportCounter s_feNonActionCount;
SNV::ReportCounter s_fePhaseActiveCount;

// Indexed by Phase, so the order has to follow the enum.
const char* const k_fePhaseNames[soFrontendSoundManager::Phase_Count] = {
    "None",          "MetaGame",     "StartScreen", "Options",       "Multiplayer",
    "MissionSelect", "RewardViewer", "PlaneSelect", "MissionResult", "MissionDebriefing",
};

// The index is the slot number that Enter, Leave, Update and PlayActionSound use as plain
// literals, so moving an entry means changing those too. Entry 4 is a format string and becomes a
// real path once MetaGame has put the language in.
const char* const k_feSlotPaths[soFrontendSoundManager::SlotCount] = {
    "Global/Sound/Interface/Activate",
    "Global/Sound/Interface/Move",
    "Global/Sound/Interface/Cancel",
    "Global/Sound/Interface/SelectSquadron",
    "Global/Sound/Interface/SpeechVolumeIndicator_%s",
    "Global/Sound/Music/Screens/PlaneSelect",
    "Global/Sound/Music/Screens/MissionSelect",
    "Global/Sound/Music/Screens/MissionComplete",
    "Global/Sound/Music/Screens/MissionFailed",
    "Global/Sound/Music/Screens/MissionDebriefing",
    "Global/Sound/Music/Screens/Title",
    "Global/Sound/Music/Screens/PressStartSFX",
    "Global/Sound/Music/Screens/Start",
    "Global/Sound/Interface/PlaneSelectScreenJet",
    "Global/Sound/Interface/PlaneSelectScreenFighter",
    "Global/Sound/Interface/PlaneSelectScreenBomber",
    "Global/Sound/Interface/PlaneSelectScreenWind",
};

// The order MetaGame looks the slots up in (slot 4 last, with the language).
const int32_t k_feLookupOrder[] = {6, 5, 0, 1, 2, 3, 10, 11, 12, 15, 14, 13, 16, 7, 8, 9};

// Guards the public getters. The private helpers index m_slots directly and rely on their callers
// for a valid slot.
bool FeValidSlot(int32_t slot)
{
    return slot >= 0 && slot < soFrontendSoundManager::SlotCount;
}

// An action sound replaced while it still plays ends muted and releases itself.
int32_t FeReleaseAtEnd(SNV::Sound* sound, void*)
{
    // By now PlayActionSound has cleared the slot, so this callback holds the last use of the
    // sound and has to release it.
    sound->Release();
    return 0;
}

// With no meta values, or no such value, the mission counts as failed and the failure music is
// chosen.
bool FeLastMissionSucceeded()
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* status = values != nullptr ? values->GetMetaValue("feLastMissionStatus") : nullptr;
    return status != nullptr && std::strcmp(status, "Complete") == 0;
}

// Never null, because SetMissionSucceededQuery turns null into the default; MissionResult can call
// it unchecked.
soFrontendSoundManager::MissionSucceededQuery s_feMissionSucceeded = &FeLastMissionSucceeded;

// Without a sound manager the sounds play at full volume, 1.0.
float FeCategoryVolume(int32_t category)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetCategoryVolume(category) : 1.0f;
}
} // namespace

soFrontendSoundManager::~soFrontendSoundManager()
{
    // The autotest option silences the warning below; the phases are left all the same.
    const bool quiet = enEnvironment_HasOption("autotest");
    for (int32_t phase = 0; phase < Phase_Count; ++phase)
    {
        if (!m_phases[phase])
            continue;
        if (!quiet)
            crLog_WarningRepeated(s_fePhaseActiveCount.Next(), "soFrontendSoundManager: Phase <%s> is still active!",
                                  GetPhaseName(phase));
        LeavePhase(phase);
    }
}

void soFrontendSoundManager::SetMissionSucceededQuery(MissionSucceededQuery query)
{
    s_feMissionSucceeded = query != nullptr ? query : &FeLastMissionSucceeded;
}

const char* soFrontendSoundManager::GetPhaseName(int32_t phase)
{
    return phase >= 0 && phase < Phase_Count ? k_fePhaseNames[phase] : "Unknown";
}

const char* soFrontendSoundManager::GetSlotPath(int32_t slot)
{
    return FeValidSlot(slot) ? k_feSlotPaths[slot] : "";
}

bool soFrontendSoundManager::IsInPhase(int32_t phase) const
{
    return phase >= 0 && phase < Phase_Count && m_phases[phase];
}

SNV::Sound* soFrontendSoundManager::GetSound(int32_t slot) const
{
    return FeValidSlot(slot) ? m_slots[slot].sound : nullptr;
}

SNV::SoundProperties* soFrontendSoundManager::GetSoundProperties(int32_t slot) const
{
    return FeValidSlot(slot) ? m_slots[slot].properties : nullptr;
}

// Phases are flags and not counts: entering one twice does nothing the second time, and a single
// LeavePhase ends it.
void soFrontendSoundManager::EnterPhase(int32_t phase)
{
    // Phases outside the table have no flag to keep: they are only reported.
    if (phase >= 0 && phase < Phase_Count && m_phases[phase])
        return;
    soSoundMemoryScope pool;
    crLog_Trace("audio", "soFrontendSoundManager entering phase <%s>.\n", GetPhaseName(phase));
    if (phase >= 0 && phase < Phase_Count)
        m_phases[phase] = true;
    // Phase_None has a flag and a name but no sounds, so it is reported here like a number outside
    // the table. Phase 12, for example, is reported as "Unknown".
    if (phase < Phase_MetaGame || phase >= Phase_Count)
    {
        crLog_Error("Could not enter phase <%s>.", GetPhaseName(phase));
        return;
    }
    Enter(phase);
}

// Leaving a phase that was not entered does nothing, so nothing is released or unregistered twice.
void soFrontendSoundManager::LeavePhase(int32_t phase)
{
    if (!IsInPhase(phase))
        return;
    soSoundMemoryScope pool;
    crLog_Trace("audio", "soFrontendSoundManager leaving phase <%s>.\n", GetPhaseName(phase));
    // Cleared before Leave runs, so IsInPhase already answers false while the sounds are being
    // released.
    m_phases[phase] = false;
    if (phase < Phase_MetaGame)
    {
        crLog_Error("Could not leave phase <%s>.", GetPhaseName(phase));
        return;
    }
    Leave(phase);
}

void soFrontendSoundManager::Release(int32_t slot)
{
    if (m_slots[slot].sound != nullptr)
        m_slots[slot].sound->Release();
    // The null marks the slot as empty for Update, PlayActionSound and later releases; the old
    // pointer must not be used after its release.
    m_slots[slot].sound = nullptr;
}

// Each call in Enter needs its Uninitialise in Leave. A slot whose properties were not found is
// passed over in both.
void soFrontendSoundManager::Initialise(int32_t slot)
{
    if (m_slots[slot].properties != nullptr)
        m_slots[slot].properties->Initialise();
}

void soFrontendSoundManager::Uninitialise(int32_t slot)
{
    if (m_slots[slot].properties != nullptr)
        m_slots[slot].properties->Uninitialise();
}

void soFrontendSoundManager::StartStream(int32_t slot, bool doubledBuffer, bool play)
{
    // Properties that were not found leave the slot silent and the rest of the phase goes on.
    if (m_slots[slot].properties == nullptr)
        return;
    SNV::Stream* stream = SNV::SoundSystem::CreateStream(m_slots[slot].properties);
    if (stream == nullptr)
        return;
    if (doubledBuffer)
    {
        const SNV::Configuration* configuration = SNV::System::GetConfiguration();
        const uint32_t buffer = configuration != nullptr ? configuration->StreamBufferSize : 0;
        // Set before Load, which is when the stream begins to use its buffers. A configured size
        // of 65536, for instance, gives 131072 here.
        stream->SetBufferSizes(buffer * 2, MusicDecodeBuffer);
    }
    // From here the slot holds the stream until Release.
    m_slots[slot].sound = stream;
    stream->Load();
    if (play)
        stream->Play();
}

// Callers unlock the pool before this and lock it again afterwards. With onlyWhenAbsent,
// properties that are already in the pool are not registered a second time.
void soFrontendSoundManager::Register(int32_t slot, int32_t pool, bool onlyWhenAbsent)
{
    SNV::SoundProperties* properties = m_slots[slot].properties;
    if (properties == nullptr || m_soundManager == nullptr)
        return;
    if (onlyWhenAbsent && m_soundManager->IsSoundPropertiesRegistered(properties, pool))
        return;
    m_soundManager->RegisterSoundProperties(properties, pool);
}

// Asks the pool first, so properties that were never registered or have already been taken out are
// passed over.
void soFrontendSoundManager::Unregister(int32_t slot, int32_t pool)
{
    SNV::SoundProperties* properties = m_slots[slot].properties;
    if (properties != nullptr && m_soundManager != nullptr && m_soundManager->IsSoundPropertiesRegistered(properties, pool))
        m_soundManager->UnregisterSoundProperties(properties, pool);
}

void soFrontendSoundManager::Enter(int32_t phase)
{
    // Read before the switch, so in the MetaGame case it still holds the value from before the
    // phase. That case therefore uses m_soundManager itself, and the later phases use this copy.
    soSoundManager* manager = m_soundManager;
    switch (phase)
    {
    case Phase_MetaGame:
    {
        m_soundManager = soSoundManager::GetInstance();
        // Slot 4 is missing from the order because its path has to be completed first.
        for (int32_t slot : k_feLookupOrder)
            m_slots[slot].properties = soSoundManager::FindSoundProperties(k_feSlotPaths[slot]);
        char path[256];
        // A language name of "English" gives
        // "Global/Sound/Interface/SpeechVolumeIndicator_English". The language is read here once,
        // so a change shows after MetaGame is entered again.
        std::snprintf(path, sizeof(path), k_feSlotPaths[4], coLocalisedStrings_GetLanguageName().c_str());
        m_slots[4].properties = soSoundManager::FindSoundProperties(path);
        // The properties are already filled in at this point, so screen streams can still be made
        // without a manager; just the pools are left out.
        if (m_soundManager == nullptr)
            return;
        m_soundManager->SetPoolLocked(soSoundPool_Common, false);
        // Activate, Move and Cancel stay in the common pool for as long as MetaGame lasts.
        // SelectSquadron joins the front-end pool with the phases that need it.
        for (int32_t slot = 0; slot < 3; ++slot)
            Register(slot, soSoundPool_Common, false);
        m_soundManager->SetPoolLocked(soSoundPool_Common, true);
        return;
    }
    case Phase_StartScreen:
        for (int32_t slot = 10; slot <= 12; ++slot)
        {
            Initialise(slot);
            // Loaded but not played, so the screen can start each of the three at its own moment
            // through GetSound.
            StartStream(slot, true, false);
        }
        return;
    case Phase_Options:
        if (manager == nullptr)
            return;
        manager->SetPoolLocked(soSoundPool_FrontEnd, false);
        Register(4, soSoundPool_FrontEnd, false);
        manager->SetPoolLocked(soSoundPool_FrontEnd, true);
        return;
    case Phase_RewardViewer:
    case Phase_PlaneSelect:
        // Both properties are initialised before StartStream makes streams from them.
        Initialise(16);
        Initialise(5);
        // Held back from playing so that the effects volume is in place before the first sound is
        // heard. Update never touches slot 16, so this volume stays for the whole phase.
        StartStream(16, false, false);
        if (m_slots[16].sound != nullptr)
        {
            m_slots[16].sound->SetVolume(FeCategoryVolume(soSoundCategory_Effects));
            m_slots[16].sound->Play();
        }
        if (manager != nullptr)
        {
            manager->SetPoolLocked(soSoundPool_FrontEnd, false);
            // These three are registered and not started here.
            for (int32_t slot = 13; slot <= 15; ++slot)
                Register(slot, soSoundPool_FrontEnd, true);
            manager->SetPoolLocked(soSoundPool_FrontEnd, true);
        }
        // Starts at once; its music volume comes with the next Update.
        StartStream(5, false, true);
        return;
    case Phase_MissionResult:
        // Both results are initialised although one is streamed, so Leave can undo both without
        // knowing which was chosen.
        Initialise(7);
        Initialise(8);
        // The query is asked once, on entry; a status that changes later does not switch the
        // music.
        StartStream(s_feMissionSucceeded() ? 7 : 8, true, true);
        return;
    case Phase_MissionDebriefing:
        Initialise(9);
        StartStream(9, true, true);
        return;
    case Phase_Multiplayer:
    case Phase_MissionSelect:
        Initialise(6);
        if (manager != nullptr)
        {
            manager->SetPoolLocked(soSoundPool_FrontEnd, false);
            Register(3, soSoundPool_FrontEnd, true);
            manager->SetPoolLocked(soSoundPool_FrontEnd, true);
        }
        StartStream(6, true, true);
        return;
    default:
        return;
    }
}

// The usual order is to release the streams, run one SNV::System::Update, and then uninitialise
// the properties, so that the sound system has an update with the streams gone before their
// properties go. Keep the three steps in this order.
void soFrontendSoundManager::Leave(int32_t phase)
{
    soSoundManager* manager = m_soundManager;
    switch (phase)
    {
    case Phase_MetaGame:
        for (int32_t slot = 0; slot < SlotCount; ++slot)
        {
            if (m_slots[slot].sound == nullptr)
                continue;
            // The other phases release their own sounds, so a sound found here usually means a
            // phase that was not left, or an action sound still held.
            crLog_WarningRepeated(s_feStillActiveCount.Next(), "soFrontendSoundManager: Sound still active at index <%i>",
                                  slot);
            Release(slot);
        }
        if (manager != nullptr)
        {
            manager->SetPoolLocked(soSoundPool_Common, false);
            for (int32_t slot = 0; slot < 3; ++slot)
                Unregister(slot, soSoundPool_Common);
            manager->SetPoolLocked(soSoundPool_Common, true);
            manager->ClearPool(soSoundPool_Common);
        }
        // With the properties gone, StartStream and PlayActionSound make nothing until MetaGame is
        // entered again.
        for (Slot& slot : m_slots)
            slot.properties = nullptr;
        return;
    case Phase_StartScreen:
        for (int32_t slot = 10; slot <= 12; ++slot)
            Release(slot);
        SNV::System::Update();
        // Uninitialised in the reverse of the order in which Enter initialised them.
        for (int32_t slot = 12; slot >= 10; --slot)
            Uninitialise(slot);
        return;
    case Phase_Options:
        if (manager == nullptr)
            return;
        manager->SetPoolLocked(soSoundPool_FrontEnd, false);
        Unregister(4, soSoundPool_FrontEnd);
        manager->SetPoolLocked(soSoundPool_FrontEnd, true);
        manager->ClearPool(soSoundPool_FrontEnd);
        return;
    case Phase_RewardViewer:
    case Phase_PlaneSelect:
        // Releases slot 5 and then 13 to 16; empty slots cost nothing.
        Release(5);
        for (int32_t slot = 13; slot <= 16; ++slot)
            Release(slot);
        SNV::System::Update();
        Uninitialise(16);
        Uninitialise(5);
        if (manager != nullptr)
        {
            manager->SetPoolLocked(soSoundPool_FrontEnd, false);
            for (int32_t slot = 15; slot >= 13; --slot)
                Unregister(slot, soSoundPool_FrontEnd);
            manager->SetPoolLocked(soSoundPool_FrontEnd, true);
            manager->ClearPool(soSoundPool_FrontEnd);
        }
        return;
    case Phase_MissionResult:
        // One of the two is empty, depending on the result, and Release ignores it.
        Release(7);
        Release(8);
        SNV::System::Update();
        Uninitialise(8);
        Uninitialise(7);
        return;
    case Phase_MissionDebriefing:
        Release(9);
        SNV::System::Update();
        Uninitialise(9);
        return;
    case Phase_Multiplayer:
    case Phase_MissionSelect:
        Release(6);
        if (manager != nullptr)
        {
            manager->SetPoolLocked(soSoundPool_FrontEnd, false);
            Unregister(3, soSoundPool_FrontEnd);
            manager->SetPoolLocked(soSoundPool_FrontEnd, true);
            manager->ClearPool(soSoundPool_FrontEnd);
        }
        SNV::System::Update();
        Uninitialise(6);
        return;
    default:
        return;
    }
}

// Slots 0 to 3 get a new sample on each call, while slot 4 reuses the one it holds. Returns 1 once
// Play has been called.
int32_t soFrontendSoundManager::PlayActionSound(int32_t slot)
{
    if (slot >= 0 && slot <= 3)
    {
        SNV::Sound* previous = m_slots[slot].sound;
        if (previous != nullptr)
        {
            if (previous->HasState(SNV::SoundState_Playing))
            {
                // Muting the old sound and letting it run out avoids releasing it in mid-play; the
                // callback then disposes of it.
                previous->SetEndCallback(&FeReleaseAtEnd, nullptr);
                previous->SetMute(true);
            }
            else
            {
                previous->Release();
            }
            // Emptied before the new sample is made, so the early returns below do not leave a
            // released pointer behind.
            m_slots[slot].sound = nullptr;
        }
        if (m_slots[slot].properties == nullptr)
            return 0;
        SNV::Sample* sample = SNV::SoundSystem::CreateSample(m_slots[slot].properties);
        if (sample == nullptr)
            return 0;
        m_slots[slot].sound = sample;
        // Taken once at the start; Update does not refresh the volume of slots 0 to 3.
        sample->SetVolume(FeCategoryVolume(soSoundCategory_Interface));
        sample->Play();
        return 1;
    }
    if (slot == 4)
    {
        // A sample still held from the last call is played again, so repeated calls do not pile up
        // speech samples.
        if (m_slots[4].sound == nullptr && m_slots[4].properties != nullptr)
            m_slots[4].sound = SNV::SoundSystem::CreateSample(m_slots[4].properties);
        if (m_slots[4].sound == nullptr)
            return 0;
        m_slots[4].sound->SetVolume(FeCategoryVolume(soSoundCategory_Speech));
        m_slots[4].sound->Play();
        return 1;
    }
    // Reached by the music and ambience slots, which belong to phases, and by numbers outside the
    // table.
    crLog_WarningRepeated(s_feNonActionCount.Next(), "Cannot play a non-action front-end sound using this function!");
    return 0;
}

void soFrontendSoundManager::Update()
{
    // Finished action sounds are released here, so a slot does not hold its sample until the next
    // press.
    for (int32_t slot = 0; slot <= 3; ++slot)
        if (m_slots[slot].sound != nullptr && !m_slots[slot].sound->HasState(SNV::SoundState_Playing))
            Release(slot);
    // A mute set on these streams from outside lasts until the next Update at the latest.
    for (int32_t slot = 5; slot <= 12; ++slot)
        if (m_slots[slot].sound != nullptr)
            m_slots[slot].sound->SetMute(false);
    if (SNV::Sound* speech = m_slots[4].sound)
    {
        // The volume is read again on each update, so a change of the speech setting is heard
        // while the sample is still playing.
        if (speech->HasState(SNV::SoundState_Playing))
            speech->SetVolume(FeCategoryVolume(soSoundCategory_Speech));
        else
            Release(4);
    }
    // Music from slots 5 to 9 follows the music setting and cannot stay paused beyond an update.
    // The start-screen streams 10 to 12 are left out, since unpausing and volume are not handled
    // for them here.
    for (int32_t slot = 5; slot <= 9; ++slot)
    {
        if (m_slots[slot].sound == nullptr)
            continue;
        m_slots[slot].sound->SetVolume(FeCategoryVolume(soSoundCategory_Music));
        m_slots[slot].sound->SetPaused(false);
    }
}
