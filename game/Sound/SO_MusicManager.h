#pragma once
// Least form of the music manager: no music is played; it keeps the track playing, the tracks
// queued behind it and what it was asked, in fixed storage, so that the game and its tests can
// read them back. Tracks are named by database path ("/global/sound/music/<name>").

#include <cstdint>

#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

// Paths are at most this long, terminator included; a longer one is refused.
constexpr int32_t soMusic_PathLength = 256;
constexpr int32_t soMusic_QueueCapacity = 8;

class soMusicManager : public crSingleton<soMusicManager>, public soLevelManagerStamp
{
public:
    // Plays the track now (the queue stays); false for an empty or too long path.
    bool Play(const char* path);
    // Appends the track behind the current one; without a current track it plays at once. False
    // for an empty or too long path or a full queue.
    bool Queue(const char* path);
    // Cycles to the track: it plays at once and the queue is dropped. False for an empty or too
    // long path.
    bool Cycle(const char* path);
    // The current track ends and the first queued one plays; false when none played.
    bool StopCurrent();
    // Every track stops and the queue empties.
    void StopAll();

    // Empty when none plays.
    const char* GetCurrentTrack() const { return m_current; }
    int32_t GetQueuedCount() const { return m_queuedCount; }
    // The index-th queued track; null past the end.
    const char* GetQueuedTrack(int32_t index) const;
    // Calls of Play, Queue and Cycle that started or queued a track.
    uint32_t GetRequestCount() const { return m_requests; }

private:
    static bool Fits(const char* path);
    void Advance();

    char m_current[soMusic_PathLength] = {};
    char m_queue[soMusic_QueueCapacity][soMusic_PathLength] = {};
    int32_t m_queuedCount = 0;
    uint32_t m_requests = 0;
};
