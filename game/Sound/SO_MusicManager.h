#pragma once
// The level's music. A track is a sound-properties record whose definitions are its layers: every
// layer streams in sync with the others and only the one the player's combat intensity picks is
// heard (a change cross-fades over 1 s). Tracks wait in a ring of six entries; the next starts at
// a sync point half a second before the current one ends. Scripts play, queue, cycle and stop
// tracks by name; the checkpoint saves and restores the queue. Made and deleted by the game sound
// manager with the level. Main thread only (stream notifications come during the sound update).

#include <cstdint>

#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

class dbFolder;
class utlSerializer;

class soMusicManager : public crSingleton<soMusicManager>, public soLevelManagerStamp
{
public:
    static constexpr int32_t QueueLength = 6;
    static constexpr int32_t MaxLayers = 16;
    static constexpr int32_t MaxTracks = 128;
    // Track paths keep at most PathLength - 1 characters.
    static constexpr int32_t PathLength = 256;
    // The next track starts this long before the current one ends.
    static constexpr int32_t SyncBeforeEndMs = 500;

    // Fills the track list from the mission's, the post-combat and the pre-combat music folders.
    soMusicManager();
    ~soMusicManager() override;
    soMusicManager(const soMusicManager&) = delete;
    soMusicManager& operator=(const soMusicManager&) = delete;

    // ---- Script operations ----
    // While the game's sound is off each answers true and does nothing; otherwise it traces its
    // line and acts on the track "/global/sound/music/<name>" (false without a music manager).
    static bool ScriptPlayTrack(const char* name);
    static bool ScriptQueueTrack(const char* name);
    static bool ScriptCycleTrack(const char* name);
    static bool ScriptStopTrack();
    static void ScriptStopAllTracks();

    // ---- Queue ----
    // Plays the track at once; false while a track is current. A track not found (or a full
    // queue) is reported and answers true.
    bool PlayTrack(const char* path);
    // Queues the track silent behind the current one; false without a current track.
    bool QueueTrack(const char* path);
    // Queues the track as the cycle entry: it and the current track then alternate. False while
    // a cycle entry exists.
    bool CycleTrack(const char* path);
    // The next queued track starts at once and the current one fades over the last 0.5 s of a
    // 1 s tail; false without a current track or while one is ending.
    bool StopTrack();
    // Every entry but the current and the ending one is released.
    void StopAllTracks();

    void Update(float timeStep);
    void Reset();
    // The checkpoint record: queue, cycle flag, positions and fade state.
    void Serialise(utlSerializer& serializer);
    // Without a manager (sound off): writes the record of an empty manager; reads a record of
    // any queue length and drops it.
    static void SerialiseEmpty(utlSerializer& serializer);
    // Clamped to 0..1; an update with a player entity replaces it with the player's value.
    void SetIntensity(float intensity);

    // ---- Read-back (debug page and tests) ----
    int32_t GetCurrentLayer() const { return m_currentLayer; }
    // The track of entry 0..5; null when empty or beyond.
    SNV::SoundProperties* GetEntryTrack(int32_t entry) const;
    // The layer stream of an entry; null when none.
    SNV::Sound* GetLayer(int32_t entry, int32_t layer) const;
    // 0..5, -1 for none.
    int32_t GetCurrentEntry() const { return m_current; }
    int32_t GetEndingEntry() const { return m_ending; }
    int32_t GetCycleEntry() const { return m_cycle; }
    // The index of a track in the track list; 0 when absent.
    int32_t GetTrackIndex(const SNV::SoundProperties* track) const;
    float GetIntensity() const { return m_intensity; }
    SNV::SoundProperties* GetCycleTrack() const;
    uint32_t GetHead() const { return m_head; }
    uint32_t GetTail() const { return m_tail; }
    uint32_t GetCount() const { return m_count; }
    int32_t GetStreamCount() const { return m_streamCount; }
    int32_t GetTrackCount() const { return m_trackCount; }
    SNV::SoundProperties* GetTrack(int32_t index) const;
    float GetEndingTimeLeft() const { return m_endingTimeLeft; }
    bool IsFadingOut() const { return m_fadeOut != 0; }
    float GetCrossFadeIn() const { return m_crossFadeIn; }
    float GetCrossFadeOut() const { return m_crossFadeOut; }
    float GetCrossFadeTimer() const { return m_crossFadeTimer; }

private:
    struct Entry
    {
        SNV::SoundProperties* track = nullptr;
        SNV::Sound* layers[MaxLayers] = {};
    };

    void AddFolder(const char* path, const char* missingWarning, const char* name);
    void AddTracks(dbFolder* folder);
    // The entry the track went into, or -1 (full queue or unknown track, reported).
    int32_t Enqueue(const char* path);
    void CreateLayers(int32_t entry);
    void PlayLayers(int32_t entry);
    // Releases an entry's layers; true when any was alive.
    bool ReleaseLayers(int32_t entry);
    void DropCycleEntry();
    void EndTrack(int32_t entry);
    void FinishEnding();
    void ReleaseAll();
    int32_t LayerCount(int32_t entry) const;
    // The position of an entry counted from the head; QueueLength for none.
    // The checkpoint record's fields; the defaults are an empty manager's.
    struct Record
    {
        uint32_t count = 0;
        uint8_t cycle = 0;
        int32_t tracks[QueueLength] = {};
        uint32_t current = QueueLength;
        uint32_t ending = QueueLength;
        float endingTimeLeft = 0.0f;
        uint8_t fadeOut = 0;
        float intensity = 0.0f;
        float crossFadeIn = 0.0f;
        float crossFadeOut = 0.0f;
        float crossFadeTimer = 0.0f;
    };
    static void SerialiseRecord(utlSerializer& serializer, Record& record);
    uint32_t PositionOf(int32_t entry) const;

    static int32_t OnLayerStart(SNV::Sound* sound, void* entry);
    static int32_t OnLayerSyncPoint(SNV::Sound* sound, void* entry);

    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    uint32_t m_count = 0;
    float m_intensity = 0.0f;
    Entry m_entries[QueueLength];
    int32_t m_current = -1;
    int32_t m_currentLayer = 0;
    int32_t m_ending = -1;
    float m_endingTimeLeft = 0.0f;
    uint8_t m_fadeOut = 0;
    int32_t m_trackCount = 0;
    SNV::SoundProperties* m_tracks[MaxTracks] = {};
    int32_t m_streamCount = 0;
    int32_t m_cycle = -1;
    float m_crossFadeIn = 0.0f;
    float m_crossFadeOut = 0.0f;
    float m_crossFadeTimer = 0.0f;
    uint8_t m_startNotified = 0;
};
