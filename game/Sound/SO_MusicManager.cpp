/*
 * Plays music from a ring of six entries, where an entry holds a track and one stream for each of
 * its layers. Play, queue and cycle calls put a track at the tail and load its streams; starting
 * an entry plays its layers together, and Update makes one of them heard according to the
 * intensity. A sync point near the end of a stream, or a stop call, moves the entry to the ending
 * state and starts the next one at once, so two tracks can overlap. Update later releases the
 * ending entry and moves the head on. Checkpoints store the ring relative to its head and rebuild
 * it through the same play and queue calls.
 */
#include "Sound/SO_MusicManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/World/AI_EntityManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SO_AudioTrace.h"
#include "Sound/SO_SoundManager.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
constexpr uint32_t k_muStreamBuffer = 65536;
constexpr uint32_t k_muDecodeBuffer = 14400;

// Without a game state the sound counts as on.
bool MuSoundOn()
{
    const meGameState* state = meGameState::GetInstance();
    return state == nullptr || state->IsSoundEnabled();
}

// "/global/sound/music/<name>", at most 255 characters.
struct MuTrackPath
{
    // A null name gives the bare folder path, and a name too long for the buffer is cut; either
    // way the result is simply looked up like any other path.
    explicit MuTrackPath(const char* name)
    {
        std::snprintf(text, sizeof(text), "/global/sound/music/%s", name != nullptr ? name : "");
    }
    char text[soMusicManager::PathLength];
};

uint32_t MuNext(uint32_t index)
{
    return (index + 1) % soMusicManager::QueueLength;
}

// Full volume without a sound manager, so music does not depend on one being there.
float MuMusicVolume()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr ? manager->GetCategoryVolume(soSoundCategory_Music) : 1.0f;
}

bool MuMusicPaused()
{
    const soSoundManager* manager = soSoundManager::GetInstance();
    return manager != nullptr && manager->IsCategoryPaused(soSoundCategory_Music);
}

// The entry index travels as the streams' user data.
void* MuEntryData(int32_t entry)
{
    // The index itself is stored in the pointer, so there is nothing to allocate or free, and the
    // value must not be dereferenced.
    return reinterpret_cast<void*>(intptr_t(entry));
}

int32_t MuEntryOf(void* data)
{
    return int32_t(reinterpret_cast<intptr_t>(data));
}
} // namespace

// Lists the mission's tracks first, then postcombat and precombat. Checkpoints store positions in
// this list, so changing the order changes which tracks an existing checkpoint names.
soMusicManager::soMusicManager()
{
    const meGameState* state = meGameState::GetInstance();
    const char* mission = state != nullptr ? state->GetMissionName() : "";
    char path[PathLength];
    std::snprintf(path, sizeof(path), "global/sound/music/%s", mission);
    AddFolder(path, "Failed to find <%s> music root data directory.", path);
    AddFolder("global/sound/music/postcombat", "Failed to find postcombat music root data directory.", nullptr);
    AddFolder("global/sound/music/precombat", "Failed to find precombat music root data directory.", nullptr);
}

soMusicManager::~soMusicManager()
{
    // The streams were created from the track records, so they go before the records are
    // uninitialised. The records themselves belong to the database and are not deleted.
    ReleaseAll();
    for (int32_t i = 0; i < m_trackCount; ++i)
        if (m_tracks[i]->IsInitialised())
            m_tracks[i]->Uninitialise();
}

void soMusicManager::AddFolder(const char* path, const char* missingWarning, const char* name)
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    // A path ending in '/' (no mission name) would name the music root itself.
    const size_t length = std::strlen(path);
    const bool named = length > 0 && path[length - 1] != '/';
    dbFolder* folder = root != nullptr && named ? root->FindFolder(path) : nullptr;
    if (folder == nullptr)
    {
        // With a name, the warning is a format that takes it; without one, it is printed as plain
        // text.
        if (name != nullptr)
            crLog_Warning(missingWarning, name);
        else
            crLog_Warning("%s", missingWarning);
        return;
    }
    AddTracks(folder);
}

// Depth first: the tracks of sub-folders are listed ahead of the folder's own. Objects that are
// not sound properties are skipped.
void soMusicManager::AddTracks(dbFolder* folder)
{
    for (uint32_t i = 0; i < folder->GetSubFolderCount(); ++i)
        AddTracks(folder->GetSubFolderAt(i));
    for (uint32_t i = 0; i < folder->GetObjectCount(); ++i)
    {
        auto* track = dynamic_cast<SNV::SoundProperties*>(folder->GetObjectAt(i));
        if (track == nullptr)
            continue;
        if (m_trackCount >= MaxTracks)
        {
            crLog_Warning("soMusicManager: Track list is full at <%i> tracks; <%s> is not listed.", MaxTracks,
                          track->GetName());
            // The loop goes on when the list is full, so each track left out gets its own warning.
            continue;
        }
        track->Initialise();
        m_tracks[m_trackCount++] = track;
    }
}

// ---- Script operations ----

bool soMusicManager::ScriptPlayTrack(const char* name)
{
    // With sound off the script is told the call succeeded, though nothing is queued. This comes
    // before the manager lookup, so it holds without a manager too.
    if (!MuSoundOn())
        return true;
    soAudio_Trace("soMusicManager: Script call to play track <%s>.", name);
    soMusicManager* music = GetInstance();
    // The temporary path lives until the end of the full expression, which covers the call.
    return music != nullptr && music->PlayTrack(MuTrackPath(name).text);
}

bool soMusicManager::ScriptQueueTrack(const char* name)
{
    if (!MuSoundOn())
        return true;
    soAudio_Trace("soMusicManager: Script call to queue track <%s>.", name);
    soMusicManager* music = GetInstance();
    return music != nullptr && music->QueueTrack(MuTrackPath(name).text);
}

bool soMusicManager::ScriptCycleTrack(const char* name)
{
    if (!MuSoundOn())
        return true;
    soAudio_Trace("soMusicManager: Script call to cycle track <%s>.", name);
    soMusicManager* music = GetInstance();
    return music != nullptr && music->CycleTrack(MuTrackPath(name).text);
}

bool soMusicManager::ScriptStopTrack()
{
    if (!MuSoundOn())
        return true;
    soAudio_Trace("soMusicManager: Script call to stop current track.");
    soMusicManager* music = GetInstance();
    return music != nullptr && music->StopTrack();
}

void soMusicManager::ScriptStopAllTracks()
{
    if (!MuSoundOn())
        return;
    soAudio_Trace("soMusicManager: Script call to stop all tracks.");
    if (soMusicManager* music = GetInstance())
        music->StopAllTracks();
}

// ---- Queue ----

int32_t soMusicManager::Enqueue(const char* path)
{
    // Head and tail are equal both in an empty and in a full ring, so the count has to tell them
    // apart.
    if (m_count >= uint32_t(QueueLength))
    {
        crLog_Warning("Music queue is at maximum length <%i>.", QueueLength);
        return -1;
    }
    SNV::SoundProperties* found = nullptr;
    for (int32_t i = 0; i < m_trackCount && found == nullptr; ++i)
    {
        char trackPath[PathLength];
        m_tracks[i]->GetPath(trackPath, sizeof(trackPath));
        // The first listed track whose path matches, ignoring case, is taken. A null path matches
        // nothing and ends in the warning below.
        if (path != nullptr && strcasecmp(trackPath, path) == 0)
            found = m_tracks[i];
    }
    if (found == nullptr)
    {
        crLog_Warning("Failed to find music sound properties <%s>.", path != nullptr ? path : "");
        return -1;
    }
    // The track takes the tail slot and the tail wraps: with the tail at 5, the entry is 5 and the
    // next tail 0. The caller still has to create the streams.
    const int32_t entry = int32_t(m_tail);
    m_entries[entry].track = found;
    ++m_count;
    m_tail = MuNext(m_tail);
    return entry;
}

int32_t soMusicManager::LayerCount(int32_t entry) const
{
    const SNV::SoundProperties* track = m_entries[entry].track;
    return track != nullptr ? std::min(track->GetDefinitionCount(), int32_t(MaxLayers)) : 0;
}

// The entry must already hold a track. A stream that could not be created leaves its layer null,
// which the other loops over the layers skip.
void soMusicManager::CreateLayers(int32_t entry)
{
    Entry& slot = m_entries[entry];
    // Each new stream takes the next definition when it loads: layer i plays definition i.
    slot.track->m_lastChoice = -1;
    for (int32_t layer = 0; layer < LayerCount(entry); ++layer)
    {
        SNV::Stream* stream = SNV::SoundSystem::CreateStream(slot.track);
        slot.layers[layer] = stream;
        if (stream == nullptr)
            continue;
        ++m_streamCount;
        stream->SetBufferSizes(k_muStreamBuffer, k_muDecodeBuffer);
        stream->Load();
        stream->SetStartCallback(&OnLayerStart, MuEntryData(entry));
        stream->SetSyncPointCallback(&OnLayerSyncPoint, MuEntryData(entry));
        // Silent until Update has chosen the layer to be heard, since PlayLayers starts them all
        // together.
        stream->SetVolume(0.0f);
    }
}

void soMusicManager::PlayLayers(int32_t entry)
{
    for (SNV::Sound* layer : m_entries[entry].layers)
        if (layer != nullptr)
            layer->Play();
}

bool soMusicManager::ReleaseLayers(int32_t entry)
{
    bool released = false;
    // Taken by reference so that the slot itself is cleared and a second call finds nothing to
    // release.
    for (SNV::Sound*& layer : m_entries[entry].layers)
    {
        if (layer == nullptr)
            continue;
        layer->Release();
        layer = nullptr;
        --m_streamCount;
        released = true;
    }
    return released;
}

// The cycle entry is the last one in the ring, because queueing another track drops it first. That
// allows the tail to step back over it without leaving a gap.
void soMusicManager::DropCycleEntry()
{
    if (m_cycle < 0)
        return;
    ReleaseLayers(m_cycle);
    m_entries[m_cycle].track = nullptr;
    const uint32_t count = m_count;
    if (m_count > 0)
        --m_count;
    // With the head at 4 and three entries in slots 4, 5 and 0, the tail goes from 1 back to (4 +
    // 3 + 6 - 1) % 6 = 0.
    m_tail = (m_head + count + QueueLength - 1) % QueueLength;
    m_cycle = -1;
}

// Refused only while a track is current; one that is merely ending does not block it. An unknown
// path or a full ring is warned about in Enqueue and still returns true.
bool soMusicManager::PlayTrack(const char* path)
{
    m_fadeOut = 0;
    if (m_current >= 0)
        return false;
    DropCycleEntry();
    const int32_t entry = Enqueue(path);
    if (entry < 0)
        return true;
    CreateLayers(entry);
    PlayLayers(entry);
    m_current = entry;
    return true;
}

// Needs a current track, since the queued one is started by the end of the track before it. Its
// streams are loaded now, so that EndTrack only has to play them.
bool soMusicManager::QueueTrack(const char* path)
{
    if (m_current < 0)
        return false;
    DropCycleEntry();
    const int32_t entry = Enqueue(path);
    if (entry >= 0)
        CreateLayers(entry);
    return true;
}

bool soMusicManager::CycleTrack(const char* path)
{
    if (m_cycle >= 0)
        return false;
    const uint32_t countBefore = m_count;
    const bool queued = QueueTrack(path);
    // QueueTrack also returns true when nothing was added, so the count shows whether there is a
    // new entry. It sits just before the tail: with the tail at 0 that is slot 5.
    if (queued && m_count > countBefore)
        m_cycle = int32_t((m_tail + QueueLength - 1) % QueueLength);
    return queued;
}

// Refused while another track is still ending. The cycle entry is dropped, but a track queued
// ahead of it starts at once while the stopped one fades.
bool soMusicManager::StopTrack()
{
    if (m_current < 0 || m_ending >= 0)
        return false;
    DropCycleEntry();
    // Set before EndTrack, which picks the ending time by it.
    m_fadeOut = 1;
    EndTrack(m_current);
    return true;
}

// Clears what is waiting; the current and the ending track play on. With slot 4 current and 5 and
// 0 queued, the count drops from 3 to 1 and the tail from 1 to 5.
void soMusicManager::StopAllTracks()
{
    DropCycleEntry();
    for (int32_t entry = 0; entry < QueueLength; ++entry)
    {
        if (entry == m_current || entry == m_ending)
            continue;
        ReleaseLayers(entry);
        m_entries[entry].track = nullptr;
    }
    // Walks all six entries from the head: a full ring has its head equal to its tail too.
    uint32_t count = 0;
    uint32_t last = m_head;
    for (uint32_t step = 0; step < uint32_t(QueueLength); ++step)
    {
        const uint32_t entry = (m_head + step) % QueueLength;
        if (m_entries[entry].track == nullptr)
            continue;
        ++count;
        last = entry;
    }
    m_count = count;
    m_tail = count > 0 ? MuNext(last) : m_head;
}

// ---- Notifications and the end of a track ----

int32_t soMusicManager::OnLayerStart(SNV::Sound* sound, void*)
{
    soMusicManager* music = GetInstance();
    if (music == nullptr || sound == nullptr)
        return 0;
    const int32_t length = sound->GetLength();
    SNV::Mixer::Sound* playable = sound->GetFMODSound();
    // The point must lie inside the sound, so one no longer than SyncBeforeEndMs gets none here.
    if (playable != nullptr && length > SyncBeforeEndMs)
        SNV_CHECK(playable->addSyncPoint(uint32_t(length - SyncBeforeEndMs), SNV::Mixer::TimeUnit::Ms, "MusicEnd"));
    music->m_startNotified = 1;
    return 0;
}

int32_t soMusicManager::OnLayerSyncPoint(SNV::Sound*, void* entry)
{
    soMusicManager* music = GetInstance();
    const int32_t index = MuEntryOf(entry);
    // The index comes back through a pointer, so its range is checked before EndTrack uses it on
    // the entries.
    if (music != nullptr && index >= 0 && index < QueueLength)
        music->EndTrack(index);
    return 0;
}

void soMusicManager::EndTrack(int32_t entry)
{
    // No track ends between a layer's start notification and the next Update, which clears the
    // flag.
    if (m_startNotified)
        return;
    // The layers all carry the callback, so the first to reach its sync point removes it from the
    // rest; otherwise one track would end several times.
    for (SNV::Sound* layer : m_entries[entry].layers)
        if (layer != nullptr)
            layer->SetSyncPointCallback(nullptr, nullptr);
    // A track ending while another still ends lets the older one go first.
    if (m_ending >= 0 && m_ending != entry)
        FinishEnding();
    m_ending = entry;
    // A stopped track gets a second for its fade. One that reached its sync point gets half a
    // second and keeps its last volume.
    m_endingTimeLeft = m_fadeOut ? 1.0f : 0.5f;
    const uint32_t next = MuNext(uint32_t(entry));
    // Nothing is queued behind this entry. It sounds on as the ending one, and with no current
    // entry PlayTrack is accepted again.
    if (next == m_tail)
    {
        m_current = -1;
        return;
    }
    m_current = int32_t(next);
    PlayLayers(m_current);
    // The cycle track has come up, so the track just ended is queued behind it as the new cycle
    // track. With A playing and B cycled, the order becomes A, B, A, B until a stop or another
    // queued track drops the cycle entry.
    if (m_cycle >= 0 && m_entries[m_cycle].track == m_entries[m_current].track)
    {
        m_cycle = -1;
        char path[PathLength];
        m_entries[entry].track->GetPath(path, sizeof(path));
        CycleTrack(path);
    }
}

// Frees the oldest slot: the ending entry is the one at the head, so the head moves on with it. An
// entry whose track is already gone leaves the head and count alone.
void soMusicManager::FinishEnding()
{
    m_fadeOut = 0;
    ReleaseLayers(m_ending);
    if (m_entries[m_ending].track != nullptr)
    {
        m_entries[m_ending].track = nullptr;
        if (m_count > 0)
            --m_count;
        m_head = MuNext(m_head);
    }
    m_ending = -1;
}

// ---- Frame ----

void soMusicManager::SetIntensity(float intensity)
{
    m_intensity = std::clamp(intensity, 0.0f, 1.0f);
}

void soMusicManager::Update(float timeStep)
{
    // Cleared once per update, which lets EndTrack act again on tracks that started before it.
    m_startNotified = 0;
    const float volume = MuMusicVolume();
    if (m_current >= 0)
    {
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        // While a track is current, the player aircraft's value replaces whatever SetIntensity was
        // given from elsewhere.
        if (const auto* player =
                dynamic_cast<const aiPlayerAircraftEntity*>(entities != nullptr ? entities->GetPlayerEntity() : nullptr))
            SetIntensity(player->m_intensity);
        // The cap at 0.99 keeps full intensity inside the range: three layers give 2.97 and so
        // layer 2, not 3. An intensity of 0.5 gives 1.5 and so layer 1.
        const int32_t wanted = int32_t(std::floor(float(LayerCount(m_current)) * std::min(m_intensity, 0.99f)));
        // A running cross-fade is finished before another starts, so the layer changes at most
        // about once a second.
        if (wanted != m_currentLayer && !(m_crossFadeTimer > 0.0f))
        {
            m_crossFadeTimer = 1.0f;
            m_crossFadeOut = 1.0f;
            m_crossFadeIn = 0.0f;
            m_currentLayer = wanted;
        }
        const bool paused = MuMusicPaused();
        for (int32_t index = 0; index < MaxLayers; ++index)
        {
            SNV::Sound* layer = m_entries[m_current].layers[index];
            if (layer == nullptr)
                continue;
            // Undoes the mute of an earlier update before the volume, pause and fade are applied
            // anew.
            layer->SetMute(false);
            layer->SetVolume(volume);
            if (paused)
            {
                layer->SetPaused(true);
                continue;
            }
            layer->SetPaused(false);
            // The two levels start at 0 and 1 and move by the same step, so after half a second
            // both are 0.5. Once the fade is over, muting selects the layer and the wanted one has
            // the full music volume.
            if (m_crossFadeOut > 0.0f)
                layer->SetVolume(volume * (index == m_currentLayer ? m_crossFadeIn : m_crossFadeOut));
            else
                layer->SetMute(index != m_currentLayer);
        }
    }
    // The levels move after they were applied, so the first update of a fade uses exactly 0 and 1.
    // They move without a current track as well.
    if (m_crossFadeIn < 1.0f)
        m_crossFadeIn += timeStep;
    if (m_crossFadeOut > 0.0f)
        m_crossFadeOut -= timeStep;
    m_crossFadeTimer -= timeStep;
    if (m_ending >= 0)
    {
        m_endingTimeLeft -= timeStep;
        if (m_fadeOut && m_endingTimeLeft > 0.0f)
            for (SNV::Sound* layer : m_entries[m_ending].layers)
                if (layer != nullptr)
                    layer->SetVolume(volume * std::min(1.0f, 2.0f * m_endingTimeLeft));
        if (m_endingTimeLeft < 0.0f)
            FinishEnding();
    }
}

// Empties the entries but leaves head, tail and count as they were; Reset sets those as well.
void soMusicManager::ReleaseAll()
{
    for (int32_t entry = 0; entry < QueueLength; ++entry)
    {
        ReleaseLayers(entry);
        m_entries[entry].track = nullptr;
    }
}

// Back to an empty ring with its head at 0. The track list stays, since the loading code looks
// tracks up in it right after.
void soMusicManager::Reset()
{
    ReleaseAll();
    m_head = m_tail = m_count = 0;
    m_current = -1;
    m_intensity = 0.0f;
    m_currentLayer = 0;
    m_ending = -1;
    m_endingTimeLeft = 0.0f;
    m_fadeOut = 0;
    m_streamCount = 0;
    m_cycle = -1;
    m_crossFadeIn = m_crossFadeOut = m_crossFadeTimer = 0.0f;
    m_startNotified = 0;
}

// ---- Checkpoint ----

uint32_t soMusicManager::PositionOf(int32_t entry) const
{
    // Distance from the head: with the head at 4, entry 0 is at (0 + 6 - 4) % 6 = 2. No entry
    // gives 6, which the loading code takes as none.
    return entry >= 0 ? (uint32_t(entry) + QueueLength - m_head) % QueueLength : uint32_t(QueueLength);
}

// Saving and loading share this one sequence, so the layout cannot differ between them. It covers
// 34 bytes plus four for each track, 42 for two tracks.
void soMusicManager::SerialiseRecord(utlSerializer& serializer, Record& record)
{
    serializer.Serialise(&record.count, 4);
    serializer.Serialise(&record.cycle, 1);
    // The count may just have been read, so it is limited before it drives the loop.
    record.count = std::min(record.count, uint32_t(QueueLength));
    for (uint32_t i = 0; i < record.count; ++i)
        serializer.Serialise(&record.tracks[i], 4);
    serializer.Serialise(&record.current, 4);
    serializer.Serialise(&record.ending, 4);
    serializer.Serialise(&record.endingTimeLeft, 4);
    serializer.Serialise(&record.fadeOut, 1);
    serializer.Serialise(&record.intensity, 4);
    serializer.Serialise(&record.crossFadeIn, 4);
    serializer.Serialise(&record.crossFadeOut, 4);
    serializer.Serialise(&record.crossFadeTimer, 4);
}

// Passes a default record through the same layout. On loading, the stored values are read and then
// dropped, which keeps the serializer's position right for what follows.
void soMusicManager::SerialiseEmpty(utlSerializer& serializer)
{
    Record record;
    SerialiseRecord(serializer, record);
}

void soMusicManager::Serialise(utlSerializer& serializer)
{
    const bool loading = serializer.IsLoading();
    Record record;
    if (!loading)
    {
        record.count = std::min(m_count, uint32_t(QueueLength));
        record.cycle = m_cycle >= 0 ? 1 : 0;
        // Tracks are written in ring order from the head, which makes the cycle entry the last.
        for (uint32_t i = 0; i < record.count; ++i)
            record.tracks[i] = GetTrackIndex(m_entries[(m_head + i) % QueueLength].track);
        record.current = PositionOf(m_current);
        record.ending = PositionOf(m_ending);
        record.endingTimeLeft = m_endingTimeLeft;
        record.fadeOut = m_fadeOut;
        record.intensity = m_intensity;
        record.crossFadeIn = m_crossFadeIn;
        record.crossFadeOut = m_crossFadeOut;
        record.crossFadeTimer = m_crossFadeTimer;
    }
    SerialiseRecord(serializer, record);
    if (!loading)
        return;

    // The ring starts again at slot 0, so the entries are rebuilt in their stored order whatever
    // the head was when saving.
    Reset();
    for (uint32_t i = 0; i < record.count; ++i)
    {
        const SNV::SoundProperties* track = GetTrack(record.tracks[i]);
        char path[PathLength] = {};
        if (track != nullptr)
            track->GetPath(path, sizeof(path));
        // The first track has to be played, as QueueTrack and CycleTrack refuse without a current
        // one. An index outside the list leaves the path empty, which Enqueue warns about.
        if (m_current < 0)
            PlayTrack(path);
        else if (i + 1 == record.count && record.cycle)
            CycleTrack(path);
        else
            QueueTrack(path);
    }
    // Remembered because the rebuild starts the first entry, while the stored current one may be
    // the second, with the first still ending.
    const int32_t played = m_current;
    if (record.current < uint32_t(QueueLength))
        m_current = int32_t((m_head + record.current) % QueueLength);
    if (record.ending < uint32_t(QueueLength))
        m_ending = int32_t((m_head + record.ending) % QueueLength);
    // The stored current entry is the one heard: it plays when the rebuild started another.
    if (m_current >= 0 && m_current != played)
        PlayLayers(m_current);
    // Written last because Reset and PlayTrack clear some of these. The layer is not stored:
    // Update derives it from the intensity again once the cross-fade timer has run out.
    m_endingTimeLeft = record.endingTimeLeft;
    m_fadeOut = record.fadeOut;
    m_intensity = record.intensity;
    m_crossFadeIn = record.crossFadeIn;
    m_crossFadeOut = record.crossFadeOut;
    m_crossFadeTimer = record.crossFadeTimer;
}

// ---- Read-back ----

SNV::SoundProperties* soMusicManager::GetEntryTrack(int32_t entry) const
{
    // Null both for an index outside the ring and for an empty entry.
    return entry >= 0 && entry < QueueLength ? m_entries[entry].track : nullptr;
}

SNV::Sound* soMusicManager::GetLayer(int32_t entry, int32_t layer) const
{
    return entry >= 0 && entry < QueueLength && layer >= 0 && layer < MaxLayers ? m_entries[entry].layers[layer]
                                                                                 : nullptr;
}

int32_t soMusicManager::GetTrackIndex(const SNV::SoundProperties* track) const
{
    for (int32_t i = 0; i < m_trackCount; ++i)
        if (m_tracks[i] == track)
            return i;
    return 0;
}

SNV::SoundProperties* soMusicManager::GetCycleTrack() const
{
    return m_cycle >= 0 ? m_entries[m_cycle].track : nullptr;
}

SNV::SoundProperties* soMusicManager::GetTrack(int32_t index) const
{
    return index >= 0 && index < m_trackCount ? m_tracks[index] : nullptr;
}
