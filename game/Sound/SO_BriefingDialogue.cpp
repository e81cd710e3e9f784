/*
 * Plays a sound record as a stream for the briefing and video screens, which reach it through two
 * tables of function pointers. Both start hooks use one routine that returns an opaque handle; the
 * screen polls the handle for the playing position and gives it back to the release hook. The two
 * differ in how they find the record and in whether the stream starts paused.
 */
#include "Sound/SO_BriefingDialogue.h"

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_FrontendSoundManager.h"
#include "Sound/SO_SoundManager.h"

namespace
{
// The object behind the void* handle. SoScreenStreamStart allocates it and SoBriefingRelease
// deletes it, so a handle must not be used after its release.
struct SoBriefingStream
{
    SNV::Stream* stream = nullptr;
    SNV::SoundProperties* properties = nullptr;
    void (*notify)(void* user) = nullptr;
    void* user = nullptr;
};

// Serves as both the start and the end callback, so the owner is not told which of the two
// happened.
int32_t SoBriefingNotified(SNV::Sound*, void* data)
{
    auto* dialogue = static_cast<SoBriefingStream*>(data);
    if (dialogue->notify != nullptr)
        dialogue->notify(dialogue->user);
    return 0;
}

// A record's stream made like the screen music, at the speech volume, telling its owner when it
// starts and ends; paused when asked.
void* SoScreenStreamStart(SNV::SoundProperties* properties, void (*notify)(void* user), void* user, bool paused)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    if (manager == nullptr || properties == nullptr)
        return nullptr;
    // Paired with Uninitialise: below when no stream can be made, otherwise in SoBriefingRelease.
    properties->Initialise();
    SNV::Stream* stream = SNV::SoundSystem::CreateStream(properties);
    if (stream == nullptr)
    {
        properties->Uninitialise();
        return nullptr;
    }
    const SNV::Configuration* configuration = SNV::System::GetConfiguration();
    const uint32_t buffer = configuration != nullptr ? configuration->StreamBufferSize : 0;
    stream->SetBufferSizes(buffer * 2, soFrontendSoundManager::MusicDecodeBuffer);
    stream->SetVolume(manager->GetCategoryVolume(soSoundCategory_Speech));
    auto* dialogue = new SoBriefingStream{stream, properties, notify, user};
    // Callbacks and pause state are set before Load and Play, so the start is reported and a
    // paused stream is not heard first.
    stream->SetStartCallback(&SoBriefingNotified, dialogue);
    stream->SetEndCallback(&SoBriefingNotified, dialogue);
    stream->SetPaused(paused);
    stream->Load();
    stream->Play();
    return dialogue;
}

void* SoBriefingStart(const char* path, void (*notify)(void* user), void* user)
{
    return SoScreenStreamStart(soSoundManager::FindSoundProperties(path), notify, user, false);
}

void* SoVideoStart(SNV::SoundProperties* properties, void (*notify)(void* user), void* user)
{
    return SoScreenStreamStart(properties, notify, user, true);
}

void SoVideoSetPaused(void* handle, bool paused)
{
    auto* stream = static_cast<SoBriefingStream*>(handle);
    if (stream != nullptr && stream->stream != nullptr)
        stream->stream->SetPaused(paused);
}

// Returns false and leaves the output untouched while the stream has no channel or the query
// fails.
bool SoBriefingPosition(void* handle, uint32_t* milliseconds)
{
    const auto* dialogue = static_cast<const SoBriefingStream*>(handle);
    SNV::Mixer::Channel* channel = dialogue != nullptr && dialogue->stream != nullptr ? dialogue->stream->GetChannel()
                                                                                       : nullptr;
    if (channel == nullptr)
        return false;
    uint32_t position = 0;
    if (SNV_CHECK(channel->getPosition(&position, SNV::Mixer::TimeUnit::Ms)) != SNV::Mixer::Result::Ok)
        return false;
    *milliseconds = position;
    return true;
}

void SoBriefingRelease(void* handle)
{
    auto* dialogue = static_cast<SoBriefingStream*>(handle);
    if (dialogue == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_GlobalSound);
    if (dialogue->stream != nullptr)
    {
        // The callbacks hold a pointer to dialogue, which is deleted below, so they are cleared
        // before the stream is released.
        dialogue->stream->SetStartCallback(nullptr, nullptr);
        dialogue->stream->SetEndCallback(nullptr, nullptr);
        dialogue->stream->Release();
        SNV::System::Update();
    }
    // Uninitialise comes after the stream's release because the stream was created from this
    // record.
    if (dialogue->properties != nullptr)
        dialogue->properties->Uninitialise();
    coMemoryPools::PopPool(coMemoryPoolType_GlobalSound);
    delete dialogue;
}

const muloBriefingDialogueHooks k_soBriefingHooks = {&SoBriefingStart, &SoBriefingPosition, &SoBriefingRelease};
const muloVideoSoundHooks k_soVideoHooks = {&soSoundManager::FindSoundProperties, &SoVideoStart, &SoVideoSetPaused,
                                            &SoBriefingPosition, &SoBriefingRelease};
} // namespace

const muloVideoSoundHooks* soVideoSound_GetHooks()
{
    return &k_soVideoHooks;
}

const muloBriefingDialogueHooks* soBriefingDialogue_GetHooks()
{
    return &k_soBriefingHooks;
}
