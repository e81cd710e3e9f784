/*
 * Plays spoken lines as streams in two kinds, voice-over and banter, each with its own ring queue.
 * Callers queue a line; Update counts down the head's delay, and StartNext then makes or takes the
 * stream, usually plays a breaker sample first and lets that sample's end callback start the line.
 * The start callback drops the line from its queue and adds interference; the end callback frees
 * the kind for the next line. Update also ducks effects, music and banter through soSoundManager
 * and keeps the HUD subtitles in step. Lines can be loaded ahead singly or in groups, under one
 * shared limit. The framing sounds and started flags are file-level statics indexed by kind, so
 * they serve one manager at a time.
 */
#include "Sound/SO_SpeechManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "AI/Mission/AI_TurnaroundZonePlacement.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Localisation/CR_StringTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/SO_PilotBanter.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/UTL_Random.h"

namespace
{
SNV::ReportCounter s_spTooManyDefinitions;

// Module-wide: the radio framing shared by the two kinds.
SNV::SoundProperties* s_spBreaker = nullptr;
SNV::SoundProperties* s_spInterference = nullptr;
// The breaker sounds before a line and the interference while it runs; each array has one slot per
// kind, and the slot holds the reference until SpRelease.
SNV::Sound* s_spBreakers[2] = {};
SNV::Sound* s_spInterferences[2] = {};
// Nonzero from a line's start notification until EndLine. It tells EndLine whether the queue head
// is already gone: OnStart removes it, so only a line that never started still has its element
// queued.
int32_t s_spStarted[2] = {};
// Set while a scripted banter line runs; Update then ducks the other categories as it does for a
// voice-over.
bool s_spScriptedBanterPlaying = false;
// A line whose name ends in one of these plays bare, without breaker or interference.
const char* const k_spSuffixes[] = {"QorVen", "BekTir", "LusPad"};

constexpr int32_t k_spCategory[2] = {soSoundCategory_Speech, soSoundCategory_Banter};

// The length test comes first because name + length - n would point before the text for a name
// shorter than the suffix.
bool SpHasSuffix(const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* suffix : k_spSuffixes)
    {
        const size_t n = std::strlen(suffix);
        if (length >= n && std::strcmp(name + length - n, suffix) == 0)
            return true;
    }
    return false;
}

// The kind itself travels in the callback's data pointer, so nothing is allocated and no lifetime
// has to be kept; the pointer must never be dereferenced.
void* SpKindData(int32_t kind)
{
    return reinterpret_cast<void*>(intptr_t(kind));
}

// Every value other than banter reads as voice-over, so the result can index the per-kind arrays
// without a range check.
int32_t SpKindOf(void* data)
{
    return int32_t(reinterpret_cast<intptr_t>(data)) == soSpeech_Banter ? soSpeech_Banter : soSpeech_VoiceOver;
}

// A record of another type fails the cast and is reported with the same text as a missing one.
// Callers must cope with null.
SNV::SoundProperties* SpFind(const char* path, const char* missing)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    auto* properties =
        dynamic_cast<SNV::SoundProperties*>(objects != nullptr ? objects->FindObjectByPath(path) : nullptr);
    if (properties == nullptr)
        crLog_Warning("%s", missing);
    return properties;
}

// Full volume without a sound manager, so speech still plays where none was made.
float SpCategoryVolume(int32_t category)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetCategoryVolume(category) : 1.0f;
}

bool SpCategoryPaused(int32_t category)
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr && manager->IsCategoryPaused(category);
}

bool SpGamePaused()
{
    const meInGameFocusObject* game = meInGameFocusObject::GetInstance();
    return game != nullptr && game->IsPaused();
}

const char* SpMissionName()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr ? state->GetMissionName() : "";
}

// Takes the pointer by reference and clears it, so a second release of the same slot does nothing.
template <class T>
void SpRelease(T*& sound)
{
    if (sound != nullptr)
        sound->Release();
    sound = nullptr;
}
} // namespace

// Looks up the four sound records and takes the first duck levels. Each record may be missing:
// lines then play without that framing, or fail one by one in StartNext when it is the speaker.
soSpeechManager::soSpeechManager(bool withNotifications) : m_withNotifications(withNotifications)
{
    m_cachedLines.reserve(CacheLimit);
    m_groups.reserve(GroupLimit);
    soSoundManager* manager = soSoundManager::GetInstance();
    s_spBreaker = SpFind(BreakerPath, "Failed to find database entry for <breaker> effect.");
    s_spInterference = SpFind(InterferencePath, "Failed to find database entry for <interference> effect.");
    for (SNV::SoundProperties* properties : {s_spBreaker, s_spInterference})
        if (properties != nullptr && manager != nullptr)
            manager->RegisterSoundProperties(properties, soSoundPool_InGame);
    m_speaker = SpFind(SpeakerPath, "Failed to find database entry for <defaultspeaker> effect.");
    m_banterSpeaker = SpFind(BanterSpeakerPath, "Failed to find database entry for <defaultbanterspeaker> effect.");
    // The speakers are initialised directly rather than through a pool, so the destructor has to
    // uninitialise them itself.
    for (SNV::SoundProperties* speaker : {m_speaker, m_banterSpeaker})
        if (speaker != nullptr && !speaker->IsInitialised())
            speaker->Initialise();
    // The ducking ramp and the banter cooldown advance by this fixed step per update, not by the
    // time passed to Update. The simulation scale is read once here, so later changes of it don't
    // reach them.
    const coTimeManager* time = coTimeManager::GetInstance();
    m_duckStep = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale_Simulation)
                                 : coTimeManager::DefaultTimeStep;
    m_language = coLocalisedStrings_GetLanguageName();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    if (manager != nullptr && settings != nullptr)
    {
        // Slots 0, 1 and 2 are effects, music and banter, the order UpdateDucking writes them in.
        // The banter slot takes its base from the speech mix and slider.
        m_base[0] = manager->MixOf(soSoundCategory_Effects) * manager->SliderOf(soSoundCategory_Effects);
        m_base[1] = manager->MixOf(soSoundCategory_Music) * manager->SliderOf(soSoundCategory_Music);
        m_base[2] = manager->MixOf(soSoundCategory_Speech) * manager->SliderOf(soSoundCategory_Speech);
        m_target[0] = m_base[0] * settings->soSpeechManager_OnSpeechEffectDuckPercent;
        m_target[1] = m_base[1] * settings->soSpeechManager_OnSpeechMusicDuckPercent;
        m_target[2] = m_base[2] * settings->soSpeechManager_OnSpeechBanterDuckPercent;
    }
}

soSpeechManager::~soSpeechManager()
{
    // Streams and samples go first, because they were made from the records that are unregistered
    // and uninitialised below.
    Reset();
    soSoundManager* manager = soSoundManager::GetInstance();
    for (SNV::SoundProperties* properties : {s_spBreaker, s_spInterference})
        if (properties != nullptr && manager != nullptr && manager->IsSoundPropertiesRegistered(properties, soSoundPool_InGame))
            manager->UnregisterSoundProperties(properties, soSoundPool_InGame);
    s_spBreaker = nullptr;
    s_spInterference = nullptr;
    for (SNV::SoundProperties* speaker : {m_speaker, m_banterSpeaker})
        if (speaker != nullptr && speaker->IsInitialised())
            speaker->Uninitialise();
}

// ---- Queues ----

bool soSpeechManager::AddSpeech(const soSpeechElement& element, bool scripted, bool banter, bool response)
{
    // Works on a copy so that a stream from the line cache can be attached. A line that finds none
    // has its stream made by StartNext when its turn comes.
    soSpeechElement line = element;
    if (line.stream == nullptr)
        line.stream = FindCachedStream(line.name.c_str());
    Queue& queue = banter ? m_banter : m_vo;
    if (banter)
    {
        soAudio_Trace("Banter request: Element Count: <%d> Is Response: <%d> Timer: <%f>", queue.count, int(response),
                      double(m_banterCooldown));
        // Banter is let in when the cooldown has run out, when it is scripted, or when it is a
        // response and exactly one banter line is waiting. The comparison with 0 is exact, which
        // works because Update clamps the cooldown to 0.
        if (!((response && queue.count == 1) || m_banterCooldown == 0.0f || scripted))
            return false;
    }
    // Checked before the cooldown is restarted, so a line refused for lack of room doesn't hold
    // back later banter.
    if (queue.count >= QueueLength)
    {
        crLog_Warning("Couldn't play speech %s. Speech queue limit of %d items reached\n", line.name.c_str(), QueueLength);
        return false;
    }
    line.scripted = scripted ? 1 : 0;
    // The tail is the next free slot and wraps at QueueLength; count, not head against tail, tells
    // a full ring from an empty one.
    queue.elements[queue.tail] = line;
    ++queue.count;
    queue.tail = (queue.tail + 1) % QueueLength;
    if (banter)
    {
        soAudio_Trace("Banter added to queue.");
        const soSoundManager* manager = soSoundManager::GetInstance();
        const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
        // Every accepted banter line restarts the cooldown, scripted ones too, though these don't
        // wait for it themselves.
        m_banterCooldown = settings != nullptr ? settings->m_soSpeechManager_BanterCooldownTime : 0.0f;
    }
    else
    {
        soAudio_Trace("VO: %s added to the queue.", line.name.c_str());
    }
    return true;
}

// The delay is in milliseconds, since StartNext takes timeStep * 1000 from it. Lines queued here
// count as scripted, so banter skips the cooldown and subtitles may be shown.
bool soSpeechManager::QueueLine(const char* name, int32_t kind, int32_t delay)
{
    soSpeechElement element;
    element.name = crString(name != nullptr ? name : "");
    element.delay = float(delay);
    return AddSpeech(element, true, kind == soSpeech_Banter, false);
}

// Frees the head slot. It runs when a line starts (OnStart), when it fails (EndLine) and when a
// queue is cleared, so count covers waiting lines and not the one being heard.
void soSpeechManager::RemoveHead(int32_t kind)
{
    Queue& queue = QueueOf(kind);
    if (queue.count == 0)
        return;
    soSpeechElement& element = queue.elements[queue.head];
    if (kind == soSpeech_VoiceOver)
    {
        m_lastVOName = element.name;
        soAudio_Trace("VO: %s removed from the queue.", element.name.c_str());
    }
    else
    {
        soAudio_Trace("Banter: %s removed from the queue.", element.name.c_str());
    }
    // StartNext moves the stream out of the element before the line plays, so a line that had its
    // turn arrives here with none. One that still has a stream is reported, and its reference
    // isn't released here.
    if (element.stream != nullptr)
        crLog_Error(kind == soSpeech_VoiceOver ? "soSpeechManager contains a non-NULL wav handle in the speech queue!"
                                               : "soSpeechManager contains a non-NULL wav handle in the banter queue!");
    element = soSpeechElement();
    --queue.count;
    queue.head = (queue.head + 1) % QueueLength;
    if (queue.count > 0)
        return;
    if (kind == soSpeech_Banter)
    {
        soAudio_Trace("Banter Queue has now been emptied.");
        return;
    }
    soAudio_Trace("VO Queue has now been emptied.");
    // Fires when the last voice-over leaves the queue, which is normally when it starts to play,
    // not when it ends.
    if (m_queueEmptyEvent[0] != '\0')
    {
        char event[EventNameLength];
        // The name is copied out and cleared before the hook runs, so the hook can set the next
        // event; SetQueueEmptyEvent refuses while one is still set.
        crCStr_Copy(event, m_queueEmptyEvent, sizeof(event));
        m_queueEmptyEvent[0] = '\0';
        if (m_eventHook != nullptr)
            m_eventHook(event);
    }
}

void soSpeechManager::ClearVOQueue()
{
    while (m_vo.count > 0)
        RemoveHead(soSpeech_VoiceOver);
}

// Empties both queues and ends both current lines. Clearing the voice-over queue can fire the
// queue-empty event.
bool soSpeechManager::StopAll()
{
    ++m_stopAllCount;
    ClearVOQueue();
    for (int32_t kind : {soSpeech_VoiceOver, soSpeech_Banter})
    {
        if (kind == soSpeech_Banter)
            while (m_banter.count > 0)
                RemoveHead(soSpeech_Banter);
        // EndLine is only for a line that has started. For one still behind its breaker it would
        // log a failure to play, so its stream is just released; OnBreakerEnd then finds no stream
        // to start.
        if (s_spStarted[kind] != 0)
            EndLine(kind);
        else if (kind == soSpeech_Banter)
            SpRelease(m_banterStream);
        else
            SpRelease(m_voStream);
        (kind == soSpeech_Banter ? m_banterPlaying : m_voPlaying) = false;
    }
    return true;
}

// Looks at voice-over only. The playing flag is needed as well, since a line leaves the queue as
// soon as it starts.
bool soSpeechManager::IsQueueEmpty() const
{
    return !m_voPlaying && m_vo.count == 0;
}

int32_t soSpeechManager::GetQueueCount(int32_t kind) const
{
    return QueueOf(kind).count;
}

// The index counts from the head, so 0 is the next line to play.
const soSpeechElement* soSpeechManager::GetQueued(int32_t kind, int32_t index) const
{
    const Queue& queue = QueueOf(kind);
    return index >= 0 && index < queue.count ? &queue.elements[(queue.head + index) % QueueLength] : nullptr;
}

// Unlike GetQueued, the index is a raw ring slot: with the head at slot 1, index 0 here isn't the
// next line. A head whose time has come also has a delay below 0, so a negative result doesn't
// prove a bad index.
float soSpeechManager::GetVODelay(int32_t index) const
{
    return index >= 0 && index < QueueLength ? m_vo.elements[index].delay : -1.0f;
}

const char* soSpeechManager::GetVOName(int32_t index) const
{
    return index >= 0 && index < QueueLength ? m_vo.elements[index].name.c_str() : "";
}

const char* soSpeechManager::GetCurrentName(int32_t kind) const
{
    return kind == soSpeech_Banter ? m_banterName.c_str() : m_voName.c_str();
}

// ---- Files and streams ----

crString soSpeechManager::ScriptedFile(const char* line)
{
    // The file depends on the language and the mission at the time of the call. A path too long
    // for the buffer is cut short by snprintf, not overrun.
    char file[256];
    std::snprintf(file, sizeof(file), "dialogue/mission/%s/%s/%s", coLocalisedStrings_GetLanguageName().c_str(),
                  SpMissionName(), line);
    return crString(file);
}

// Unscripted banter first tries the folder shared by all missions, probing for the chunk on disk.
// The probe needs the sounds/ prefix and the bank extension, which the returned stream path leaves
// out. Scripted lines, and generic ones without a chunk, use the mission's folder.
crString soSpeechManager::BanterFile(const char* line, bool scripted)
{
    if (!scripted)
    {
        const crString language = coLocalisedStrings_GetLanguageName();
        char chunk[256];
        std::snprintf(chunk, sizeof(chunk), "sounds/dialogue/mission/%s/genericbanter/%s.fsb%s.chunk", language.c_str(),
                      line, ".w32");
        if (fiAsync_GetChunkSize(chunk) > 0)
        {
            char file[256];
            std::snprintf(file, sizeof(file), "dialogue/mission/%s/genericbanter/%s", language.c_str(), line);
            return crString(file);
        }
    }
    return ScriptedFile(line);
}

SNV::Sound* soSpeechManager::GetBreaker(int32_t kind)
{
    return s_spBreakers[kind == soSpeech_Banter ? 1 : 0];
}

SNV::Sound* soSpeechManager::GetInterference(int32_t kind)
{
    return s_spInterferences[kind == soSpeech_Banter ? 1 : 0];
}

// Points the shared speaker record at one file and makes a stream from it; the caller owns the
// result. Null comes back without a speaker or when the stream can't be made.
SNV::Stream* soSpeechManager::CreateLineStream(SNV::SoundProperties* speaker, const char* file)
{
    if (speaker == nullptr)
        return nullptr;
    // Each call leaves its own definition behind, so a count of 1 is normal from the second line
    // on; only more than that is worth a warning.
    if (speaker->GetDefinitionCount() > 1)
        crLog_WarningRepeated(s_spTooManyDefinitions.Next(),
                              "Too many definitions assigned to DefaultSpeaker.  Removing these now.");
    while (speaker->GetDefinitionCount() > 0)
        speaker->RemoveDefinition();
    // Added after the old ones are gone, so the stream has just this file to choose from.
    speaker->AddDefinition(file);
    SNV::Stream* stream = SNV::SoundSystem::CreateStream(speaker);
    if (stream == nullptr)
        return nullptr;
    const SNV::Configuration* configuration = SNV::System::GetConfiguration();
    stream->SetBufferSizes(configuration != nullptr ? configuration->StreamBufferSize : 0, DecodeBuffer);
    stream->Load();
    // A stream chooses its file at its first update and the speaker's one definition changes with
    // the next line: the update binds this line's file at once.
    stream->Update();
    return stream;
}

// ---- Notifications ----

int32_t soSpeechManager::OnStart(SNV::Sound*, void* data)
{
    // Start notification of a line's stream: the line leaves the queue here, and from now on it
    // counts as started.
    soSpeechManager* speech = GetInstance();
    const int32_t kind = SpKindOf(data);
    // A repeated start must do nothing, because the RemoveHead below would then drop the next
    // waiting line.
    if (speech == nullptr || s_spStarted[kind] != 0)
        return 0;
    s_spStarted[kind] = 1;
    if (kind == soSpeech_Banter && speech->m_banterScripted)
        s_spScriptedBanterPlaying = true;
    if (!SpHasSuffix(speech->GetCurrentName(kind)) && s_spInterference != nullptr)
    {
        // Any interference left from an earlier line is released before its slot is reused.
        SpRelease(s_spInterferences[kind]);
        if (SNV::Sample* interference = SNV::SoundSystem::CreateSample(s_spInterference))
        {
            interference->SetVolume(SpCategoryVolume(k_spCategory[kind]));
            interference->Play();
            s_spInterferences[kind] = interference;
        }
    }
    // The name stays available after this, since StartNext copied it into the manager for the
    // traces, subtitles and messages.
    speech->RemoveHead(kind);
    return 0;
}

int32_t soSpeechManager::OnEnd(SNV::Sound*, void* data)
{
    if (soSpeechManager* speech = GetInstance())
        speech->EndLine(SpKindOf(data));
    return 0;
}

// Voice-over end when the manager was made without notifications. OnStart isn't installed then, so
// the started flag stays 0 and UpdateSubtitles shows nothing for these lines.
int32_t soSpeechManager::OnPlainEnd(SNV::Sound*, void*)
{
    if (soSpeechManager* speech = GetInstance())
    {
        SpRelease(speech->m_voStream);
        speech->m_voPlaying = false;
    }
    return 0;
}

// Starts the line that StartNext prepared. The stream may be gone by now, for instance after
// StopAll while the breaker was sounding, and then nothing plays.
int32_t soSpeechManager::OnBreakerEnd(SNV::Sound*, void* data)
{
    const int32_t kind = SpKindOf(data);
    if (soSpeechManager* speech = GetInstance())
        if (SNV::Stream* stream = speech->GetCurrentStream(kind))
        {
            stream->Play();
            soAudio_TraceMixed("speech", speech->GetCurrentName(kind));
        }
    return 0;
}

int32_t soSpeechManager::OnSyncPoint(SNV::Sound*, void*)
{
    return 0;
}

// Ends the current line of a kind, whether it played or never got going, and lets Update start the
// next one.
void soSpeechManager::EndLine(int32_t kind)
{
    bool& playing = kind == soSpeech_Banter ? m_banterPlaying : m_voPlaying;
    SNV::Stream*& stream = kind == soSpeech_Banter ? m_banterStream : m_voStream;
    playing = false;
    // The start notification never came, so OnStart didn't take the element off the queue.
    // Removing it here keeps a line that can't play from blocking those behind it.
    if (s_spStarted[kind] == 0)
    {
        crLog_Warning(kind == soSpeech_Banter ? "Banter <%s> failed to play\n" : "VO <%s> failed to play\n",
                      GetCurrentName(kind));
        RemoveHead(kind);
    }
    s_spStarted[kind] = 0;
    if (kind == soSpeech_Banter)
        s_spScriptedBanterPlaying = false;
    // A cached stream stays with its cache entry; it is only stopped.
    if (stream != nullptr && m_fromCache && kind == soSpeech_VoiceOver)
    {
        // The callbacks are cleared before Stop so that stopping can't lead back into EndLine.
        // With the started flag already 0, a second pass would count the next line as failed and
        // remove it.
        stream->SetEndCallback(nullptr, nullptr);
        stream->SetStartCallback(nullptr, nullptr);
        stream->Stop();
        stream = nullptr;
    }
    else
    {
        SpRelease(stream);
    }
    SpRelease(s_spInterferences[kind]);
}

// ---- Frame ----

void soSpeechManager::StartNext(int32_t kind, float timeStep)
{
    Queue& queue = QueueOf(kind);
    soSpeechElement& head = queue.elements[queue.head];
    // Only the head's delay runs, and only while no line of its kind plays. With a delay of 100
    // and steps of 0.04 s it goes 60, 20, -20 and the line starts on the third update. A delay of
    // 0 starts on the first update with a positive step.
    head.delay -= timeStep * 1000.0f;
    if (!(head.delay < 0.0f))
        return;
    SNV::Stream*& stream = kind == soSpeech_Banter ? m_banterStream : m_voStream;
    SpRelease(stream);
    // Name and scripted flag are copied to the manager because RemoveHead resets the element once
    // the line starts, while the volume and subtitle code still needs them.
    const bool scripted = head.scripted != 0;
    (kind == soSpeech_Banter ? m_banterName : m_voName) = head.name;
    (kind == soSpeech_Banter ? m_banterScripted : m_voScripted) = scripted;
    const char* name = head.name.c_str();
    const crString file = kind == soSpeech_Banter ? BanterFile(name, scripted) : ScriptedFile(name);
    m_fromCache = head.stream != nullptr && kind == soSpeech_VoiceOver;
    if (head.stream != nullptr)
    {
        // Ownership leaves the element here, so RemoveHead later finds it empty.
        stream = head.stream;
        head.stream = nullptr;
    }
    else
    {
        stream = CreateLineStream(kind == soSpeech_Banter ? m_banterSpeaker : m_speaker, file.c_str());
    }
    (kind == soSpeech_Banter ? m_banterPlaying : m_voPlaying) = true;
    // Playing is set now but started only by OnStart. In between, while the breaker sounds, the
    // line is still the queue's head, and the playing flag keeps Update from starting it again.
    s_spStarted[kind] = 0;
    // With the started flag at 0, EndLine reports the failure and takes the line off the queue.
    if (stream == nullptr)
    {
        EndLine(kind);
        return;
    }
    // The constructor's flag affects voice-over only; banter gets the full start and end
    // notifications either way.
    const bool notifying = kind == soSpeech_Banter || m_withNotifications;
    stream->SetStartCallback(notifying ? &OnStart : nullptr, SpKindData(kind));
    stream->SetEndCallback(notifying ? &OnEnd : &OnPlainEnd, SpKindData(kind));
    stream->SetSyncPointCallback(&OnSyncPoint, SpKindData(kind));
    stream->SetVolume(SpCategoryVolume(k_spCategory[kind]));
    if (SpHasSuffix(name))
    {
        stream->Play();
        soAudio_TraceMixed("speech", name);
        return;
    }
    // Without a breaker, from a missing record or a failed sample, the line starts directly:
    // nothing else would ever call Play on its stream.
    if (s_spBreaker == nullptr)
    {
        crLog_Warning(kind == soSpeech_Banter ? "Comm Breaker Sound Properties not initialized for Banter <%s>."
                                              : "Comm Breaker Sound Properties not initialized for VO <%s>.",
                      name);
        stream->Play();
        soAudio_TraceMixed("speech", name);
        return;
    }
    SpRelease(s_spBreakers[kind]);
    SNV::Sample* breaker = SNV::SoundSystem::CreateSample(s_spBreaker);
    if (breaker == nullptr)
    {
        stream->Play();
        soAudio_TraceMixed("speech", name);
        return;
    }
    s_spBreakers[kind] = breaker;
    breaker->SetVolume(SpCategoryVolume(k_spCategory[kind]));
    // The line's stream isn't played here; the breaker's end does that, so the callback has to be
    // in place before the breaker starts.
    breaker->SetEndCallback(&OnBreakerEnd, SpKindData(kind));
    breaker->Play();
}

// Runs the queues, volumes, ducking and subtitles for one frame. Only the line delays use
// timeStep.
void soSpeechManager::Update(float timeStep)
{
    soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    // 1.
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    // Repeated on every update while the player is dead or dying, so lines queued in that time are
    // dropped as well.
    if (player != nullptr && player->IsDeadOrDying())
        StopAll();
    // 2. and 3.
    if (manager != nullptr && settings != nullptr)
    {
        m_base[0] = manager->MixOf(soSoundCategory_Effects) * manager->SliderOf(soSoundCategory_Effects);
        m_base[1] = manager->MixOf(soSoundCategory_Music) * manager->SliderOf(soSoundCategory_Music);
        m_base[2] = manager->MixOf(soSoundCategory_Speech) * manager->SliderOf(soSoundCategory_Speech);
        const soAceKill* aceKill = soAceKill::GetInstance();
        // Speech at practically zero volume gives no reason to duck: with targets equal to the
        // bases, the ramp has no distance to cover.
        if (std::fabs(manager->GetCategoryVolume(soSoundCategory_Speech)) <= 1.0f / 8388608.0f)
        {
            std::copy(m_base, m_base + 3, m_target);
        }
        else if (aceKill != nullptr && aceKill->IsActive())
        {
            // These levels are taken as they are, not multiplied by the base like the speech
            // percentages.
            m_target[0] = settings->soAceKill_InAceKillEffectVolume;
            m_target[1] = settings->soAceKill_InAceKillMusicVolume;
            m_target[2] = settings->soAceKill_InAceKillBanterVolume;
        }
        else if (m_duckProgress == 0.0f)
        {
            m_target[0] = m_base[0] * settings->soSpeechManager_OnSpeechEffectDuckPercent;
            m_target[1] = m_base[1] * settings->soSpeechManager_OnSpeechMusicDuckPercent;
            m_target[2] = m_base[2] * settings->soSpeechManager_OnSpeechBanterDuckPercent;
        }
    }
    // 4. and 5.
    const bool paused = SpGamePaused();
    // A paused game also freezes the delays, as they are counted in StartNext. The two kinds are
    // started independently, so banter and voice-over can overlap.
    if (m_banter.count > 0 && !m_banterPlaying && !paused)
        StartNext(soSpeech_Banter, timeStep);
    if (m_vo.count > 0 && !m_voPlaying && !paused)
        StartNext(soSpeech_VoiceOver, timeStep);
    // 6. and 7.
    for (int32_t kind : {soSpeech_Banter, soSpeech_VoiceOver})
    {
        if (!IsPlaying(kind))
            continue;
        const int32_t category = k_spCategory[kind];
        const bool categoryPaused = SpCategoryPaused(category);
        float volume = SpCategoryVolume(category);
        if (SNV::Stream* stream = GetCurrentStream(kind))
        {
            // Scripted banter ducks the banter category itself, so it takes the speech volume to
            // avoid lowering its own level. Under a voice-over it goes back to the ducked banter
            // volume.
            const bool speechVolume = kind == soSpeech_Banter && m_banterScripted && !m_voPlaying;
            stream->SetPaused(categoryPaused);
            stream->SetVolume(speechVolume ? SpCategoryVolume(soSoundCategory_Speech) : volume);
        }
        // Bound by reference so that SpRelease clears the slot once the breaker has finished.
        if (SNV::Sound*& breaker = s_spBreakers[kind])
        {
            if (breaker->HasState(SNV::SoundState_Playing))
            {
                breaker->SetPaused(categoryPaused);
                breaker->SetVolume(volume);
            }
            else
            {
                SpRelease(breaker);
            }
        }
        if (SNV::Sound* interference = s_spInterferences[kind])
        {
            interference->SetPaused(categoryPaused);
            interference->SetVolume(volume);
        }
        // Raised again on every update of the line, because UpdateDucking drops the flag whenever
        // the ramp is full.
        if (kind == soSpeech_VoiceOver)
            m_duck = true;
    }
    // 8.
    const soAceKill* aceKill = soAceKill::GetInstance();
    if ((aceKill != nullptr && aceKill->IsActive()) || s_spScriptedBanterPlaying)
        m_duck = true;
    // 9.
    const bool fading = manager != nullptr && manager->GetFadeLevel() != manager->GetFadeTarget();
    if (!paused && !fading)
    {
        UpdateDucking();
        // The cooldown runs only with no banter waiting. The clamp makes it end at exactly 0, the
        // value AddSpeech tests for.
        if (m_banter.count == 0)
            m_banterCooldown = std::max(0.0f, m_banterCooldown - m_duckStep);
    }
    // 10.
    UpdateSubtitles();
}

// Moves the ducking one step and sets the three category volumes from it. Progress runs from 0, at
// the base levels, to the ramp length, at the targets.
void soSpeechManager::UpdateDucking()
{
    soSoundManager* manager = soSoundManager::GetInstance();
    const soGameSettings* settings = manager != nullptr ? manager->GetGameSettings() : nullptr;
    if (manager == nullptr || settings == nullptr)
        return;
    const float ramp = settings->soSpeechManager_VolumeRampLength;
    if (m_duck)
    {
        m_duckProgress += m_duckStep;
        if (m_duckProgress > ramp)
        {
            // The flag drops only at the full ramp, so even a very short line ducks all the way
            // before the volumes recover. While speech goes on, Update raises it again and
            // progress is held here.
            m_duckProgress = ramp;
            m_duck = false;
        }
    }
    else
    {
        m_duckProgress = std::max(0.0f, m_duckProgress - m_duckStep);
    }
    // The share of the ramp covered, from 0 to 1; a ramp of 0 or less would otherwise be divided
    // by.
    const float u = ramp > 0.0f ? m_duckProgress / ramp : 1.0f;
    const int32_t categories[3] = {soSoundCategory_Effects, soSoundCategory_Music, soSoundCategory_Banter};
    for (int32_t i = 0; i < 3; ++i)
    {
        const float current = manager->GetCategoryVolume(categories[i]);
        // Both branches give the same level for the same u: base 0.8, target 0.2 and u 0.5 make
        // 0.8 - 0.3 = 0.5 and 0.2 + 0.6 * 0.5 = 0.5. The tests on the current volume leave alone a
        // category already at or below its target on the way down, or at or above its base on the
        // way up.
        if (m_duck && current > m_target[i])
            manager->SetCategoryVolume(categories[i], m_base[i] - u * (m_base[i] - m_target[i]));
        else if (!m_duck && current < m_base[i])
            manager->SetCategoryVolume(categories[i], m_target[i] + (m_base[i] - m_target[i]) * (1.0f - u));
    }
}

// Shows each scripted line once from its start and ends its message when the line is over. Turning
// subtitles off in mid-line ends the message too, and turning them on again brings it back.
void soSpeechManager::UpdateSubtitles()
{
    if (gfxHUDManager::GetInstance() == nullptr)
        return;
    static const char* const kElements[2] = {"VOSubtitles", "VOBanterSubtitles"};
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const bool on = profiles != nullptr && profiles->GetProfile()->Subtitles != 0;
    for (int32_t kind : {soSpeech_VoiceOver, soSpeech_Banter})
    {
        const bool scripted = kind == soSpeech_Banter ? m_banterScripted : m_voScripted;
        const bool started = IsPlaying(kind) && scripted && s_spStarted[kind] != 0;
        gfxVOMessager* element = dynamic_cast<gfxVOMessager*>(gfxHUDManager_FindElement(kElements[kind]));
        if (started && on)
        {
            // Nothing is marked as shown without a HUD element or a string, so those cases are
            // tried again on each update while the line runs.
            if (m_subtitleShown[kind] || element == nullptr)
                continue;
            const crStringTableManager* strings = crStringTableManager::GetInstance();
            if (const crString* text = strings != nullptr ? strings->FindString(GetCurrentName(kind)) : nullptr)
                m_subtitleShown[kind] = element->AddMessage(text->c_str(), 30.0f, 0.5f, 0.95f, 0.6f);
            continue;
        }
        // Only a message this class put up is ended; the flag is cleared even if the HUD element
        // has gone since.
        if (m_subtitleShown[kind] && element != nullptr)
            element->EndCurrentMessage(false);
        m_subtitleShown[kind] = false;
    }
}

// Drops every line, sound, cached stream and group. The ducking progress and the banter cooldown
// are kept, so volumes already ducked go on recovering from where they are.
void soSpeechManager::Reset()
{
    StopAll();
    for (int32_t kind : {soSpeech_VoiceOver, soSpeech_Banter})
    {
        SpRelease(s_spBreakers[kind]);
        SpRelease(s_spInterferences[kind]);
        s_spStarted[kind] = 0;
    }
    SpRelease(m_voStream);
    SpRelease(m_banterStream);
    // Taken by reference so that the release clears the entry's own pointer; the cache is emptied
    // only after its streams are released.
    for (CachedLine& line : m_cachedLines)
        SpRelease(line.stream);
    m_cachedLines.clear();
    for (Group& group : m_groups)
        for (soSpeechElement& line : group.lines)
            SpRelease(line.stream);
    m_groups.clear();
    m_subtitleShown[0] = m_subtitleShown[1] = false;
    m_fromCache = false;
    m_vo = Queue();
    m_banter = Queue();
    m_cachedCount = 0;
    m_banterPlaying = false;
    m_banterScripted = false;
    m_duck = false;
    s_spScriptedBanterPlaying = false;
}

// ---- Caching ----

SNV::Stream* soSpeechManager::FindCachedStream(const char* name) const
{
    // Searches the single lines only; a group's streams travel in the group's own elements. Null
    // can also mean that the line is cached but its stream couldn't be made.
    if (name == nullptr)
        return nullptr;
    for (const CachedLine& line : m_cachedLines)
        if (std::strcmp(line.name.c_str(), name) == 0)
            return line.stream;
    return nullptr;
}

// Covers single lines and cached groups. It goes by the entry, so a line whose stream failed to
// load still counts as cached.
bool soSpeechManager::IsCached(const char* name) const
{
    if (name == nullptr)
        return false;
    for (const CachedLine& line : m_cachedLines)
        if (std::strcmp(line.name.c_str(), name) == 0)
            return true;
    for (const Group& group : m_groups)
        if (group.cached)
            for (const soSpeechElement& line : group.lines)
                if (std::strcmp(line.name.c_str(), name) == 0)
                    return true;
    return false;
}

bool soSpeechManager::CacheLine(const char* name)
{
    // Single lines and the lines of cached groups draw on the same count, so either can use up the
    // limit for the other.
    if (name == nullptr || m_cachedCount >= CacheLimit)
        return false;
    for (const CachedLine& line : m_cachedLines)
        if (std::strcmp(line.name.c_str(), name) == 0)
        {
            crLog_Warning("Speech <%s> has already been cached.\n", name);
            return false;
        }
    CachedLine line;
    line.name = crString(name);
    line.stream = CreateLineStream(m_speaker, ScriptedFile(name).c_str());
    // The entry is kept and counted even without a stream; AddSpeech then attaches none and
    // StartNext makes one when the line is played.
    if (line.stream == nullptr)
        crLog_Warning("Failed to create cached stream for the VO <%s>.", name);
    m_cachedLines.push_back(line);
    ++m_cachedCount;
    return true;
}

soSpeechManager::Group* soSpeechManager::FindGroup(const char* name)
{
    return const_cast<Group*>(static_cast<const soSpeechManager*>(this)->FindGroup(name));
}

const soSpeechManager::Group* soSpeechManager::FindGroup(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Group& group : m_groups)
        if (std::strcmp(group.name.c_str(), name) == 0)
            return &group;
    return nullptr;
}

// Unloads the streams but keeps them in the elements; CacheSpeechGroup or Reset releases them
// later.
void soSpeechManager::UncacheGroup(Group& group)
{
    for (soSpeechElement& line : group.lines)
        if (line.stream != nullptr)
            line.stream->Unload();
    // The min keeps the unsigned count from wrapping: 3 cached less a group of 5 gives 0.
    m_cachedCount -= std::min(m_cachedCount, uint32_t(group.lines.size()));
    group.cached = 0;
}

bool soSpeechManager::AddToSpeechGroup(const char* group, const char* name)
{
    if (group == nullptr || name == nullptr)
        return false;
    Group* entry = FindGroup(group);
    // A cached group is uncached before it grows, because UncacheGroup subtracts the current
    // number of lines and that must match what was added when it was cached. This happens even if
    // the group then turns out to be full.
    if (entry != nullptr && entry->cached)
        UncacheGroup(*entry);
    if (entry == nullptr)
    {
        if (int32_t(m_groups.size()) >= GroupLimit)
            return false;
        m_groups.emplace_back();
        entry = &m_groups.back();
        entry->name = crString(group);
        entry->lines.reserve(GroupLineLimit);
    }
    if (int32_t(entry->lines.size()) >= GroupLineLimit)
        return false;
    soSpeechElement line;
    line.name = crString(name);
    // Names aren't checked for repeats, so one added twice takes two places in the random pick.
    entry->lines.push_back(line);
    return true;
}

bool soSpeechManager::CacheSpeechGroup(const char* group)
{
    Group* entry = FindGroup(group);
    if (entry == nullptr)
    {
        crLog_Warning("Speech group %s doesn't exist.\n", group != nullptr ? group : "");
        return false;
    }
    if (entry->cached)
    {
        crLog_Warning("Speech group %s already cached.\n", group);
        return false;
    }
    const uint32_t size = uint32_t(entry->lines.size());
    // The whole group has to fit: 5 lines with 2 already cached need a limit of at least 7.
    // Otherwise nothing is loaded and the count stays as it was.
    if (size + m_cachedCount > CacheLimit)
    {
        crLog_Warning("Cache limit of %d will be exceeded by caching group %s (size %d, limit %d).\n", int(CacheLimit),
                      group, int(size), int(CacheLimit));
        return false;
    }
    // The full size is counted up front, including lines whose stream then fails, and UncacheGroup
    // takes the same size off again.
    entry->cached = 1;
    m_cachedCount += size;
    for (soSpeechElement& line : entry->lines)
    {
        // A group cached before may still hold streams that UncacheGroup only unloaded; they are
        // released before being replaced.
        SpRelease(line.stream);
        line.stream = CreateLineStream(m_speaker, ScriptedFile(line.name.c_str()).c_str());
        if (line.stream == nullptr)
            crLog_Warning("Failed to add the cached stream <%s> to the Speech Group <%s>.", line.name.c_str(), group);
    }
    return false;
}

// Queues a random line of the group as unscripted voice-over, so it gets no subtitles. The element
// is copied with its stream, if it has one.
bool soSpeechManager::PlayFromSpeechGroup(const char* group)
{
    const Group* entry = FindGroup(group);
    // The empty test must come before the pick, since size - 1 on an empty group would wrap around
    // to a huge bound.
    if (entry == nullptr || entry->lines.empty())
        return false;
    const uint32_t pick = utlRandom_UIntUpTo(&SNV::SoundProperties::GetRandom(), uint32_t(entry->lines.size() - 1));
    return AddSpeech(entry->lines[pick], false, false, false);
}

int32_t soSpeechManager::GetGroupSize(const char* group) const
{
    const Group* entry = FindGroup(group);
    return entry != nullptr ? int32_t(entry->lines.size()) : 0;
}

bool soSpeechManager::IsGroupCached(const char* group) const
{
    const Group* entry = FindGroup(group);
    return entry != nullptr && entry->cached != 0;
}

// ---- Queue-empty event ----

bool soSpeechManager::SetQueueEmptyEvent(const char* name)
{
    // Null counts as an empty name. While an event is set even an empty name is refused, so this
    // call can't cancel one.
    const char* event = name != nullptr ? name : "";
    if (m_queueEmptyEvent[0] != '\0')
    {
        crLog_Warning("tried to set speech queue empty event to '%s' when it's already set to '%s'", event,
                      m_queueEmptyEvent);
        return false;
    }
    const size_t length = std::strlen(event);
    // The longest name allowed is EventNameLength - 1 characters, which leaves room for the
    // terminator.
    if (length >= size_t(EventNameLength))
    {
        crLog_Error("queue empty event name too long [%d chars]", int(length));
        return false;
    }
    crCStr_Copy(m_queueEmptyEvent, event, sizeof(m_queueEmptyEvent));
    return true;
}

// The free functions below let callers reach speech without checking for a manager: where there is
// none, they do nothing.
void soSpeechManager_StopAll()
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->StopAll();
}

void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId)
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->RequestPilotBanter(line, entityId);
}

// Passes the line on to the speech manager and, for the two turnaround warnings, also to the pilot
// banter. Each part works without the other.
void soPilotBanter_PlayLine(int32_t line, int32_t value)
{
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
        speech->PlayBanterLine(line, value);
    // The turnaround zones' warnings: a friendly AI near the player calls them out.
    if (soPilotBanter* banter = soPilotBanter::GetInstance())
    {
        if (line == aiTurnaroundZone::kLeavingAreaLine)
            banter->OnPlayerTurnaround();
        else if (line == aiTurnaroundZone::kTooHighLine)
            banter->OnPlayerTurnaroundCeiling();
    }
}
