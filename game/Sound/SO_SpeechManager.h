#pragma once
// Least form of the speech manager: no sound is played; it keeps what it was asked in fixed
// storage (the voice-over queue, cached lines, line groups, the queue-empty event, stops and
// pilot banter) so that the game and its tests can read it back.
//
// The queue: its first line is the one playing; FinishCurrentLine ends it and the next one
// plays. When the queue runs empty that way, the queue-empty event (when one is named) is fired
// through the event hook.

#include <cstdint>
#include <vector>

#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

// Kinds of queued lines.
constexpr int32_t soSpeech_VoiceOver = 0;
constexpr int32_t soSpeech_Banter = 1;

// Names (of lines, groups and events) are at most this long, terminator included; a longer one
// is refused rather than cut.
constexpr int32_t soSpeech_NameLength = 64;
constexpr int32_t soSpeech_QueueCapacity = 16;
constexpr int32_t soSpeech_CacheCapacity = 32;
constexpr int32_t soSpeech_GroupCapacity = 8;
constexpr int32_t soSpeech_GroupLineCapacity = 8;

struct soSpeechLine
{
    char name[soSpeech_NameLength];
    int32_t kind;
    int32_t delay;
    // The line's number among every line queued (tells two queueings of one name apart).
    uint32_t serial;
};

class soSpeechManager : public crSingleton<soSpeechManager>, public soLevelManagerStamp
{
public:
    // Fires a script event by name (the mission's script manager).
    typedef void (*EventHook)(const char* eventName);

    // Stops every line: the queue empties (without the queue-empty event).
    void StopAll();
    uint32_t GetStopAllCount() const { return m_stopAllCount; }

    // ---- Voice-over queue ----
    // Appends the line; false for an empty or too long name or a full queue.
    bool QueueLine(const char* name, int32_t kind, int32_t delay = 0);
    // Removes the next line to play, or the playing one when it is alone; false when empty.
    bool RemoveNextQueued();
    // The playing line ends; the next one plays. False when nothing played.
    bool FinishCurrentLine();
    // Playing and queued lines.
    int32_t GetQueueLength() const { return m_queueLength; }
    bool IsQueueEmpty() const { return m_queueLength == 0; }
    // The index-th line of the queue (0 playing); null past the end.
    const soSpeechLine* GetQueuedLine(int32_t index) const;
    // Every line queued so far (the last soSpeech_QueueCapacity of them are kept in order).
    uint32_t GetQueuedTotal() const { return m_queuedTotal; }

    // ---- Subtitles ----
    // Each update: while the profile's subtitle option is on, the playing line's subtitle goes
    // once to "VOSubtitles" (voice-over) or "VOBanterSubtitles" (banter), the text of the string
    // key the line is named by (a key the tables lack shows nothing); when the line stops or the
    // option goes off, the subtitle it showed is ended (not at once).
    void UpdateSubtitles();

    // ---- Cached streams ----
    // False for an empty or too long name or a full cache; a line cached twice stays once.
    bool CacheLine(const char* name);
    bool IsCached(const char* name) const;

    // ---- Groups ----
    // False for an empty or too long name or when the group table or the group is full.
    bool AddToGroup(const char* group, const char* line);
    // Queues the group's lines in turn (first, second ... then the first again) as voice-over;
    // false for an unknown or empty group.
    bool PlayFromGroup(const char* group);
    // Caches every line of the group; false for an unknown group.
    bool CacheGroup(const char* group);
    // Lines of the group; 0 for an unknown one.
    int32_t GetGroupSize(const char* group) const;

    // ---- Queue-empty event ----
    // An empty name forgets it; false for a too long one.
    bool SetQueueEmptyEvent(const char* name);
    const char* GetQueueEmptyEvent() const { return m_queueEmptyEvent; }
    void SetEventHook(EventHook hook) { m_eventHook = hook; }

    // ---- Pilot banter ----
    // A pilot banter line is asked for; the banter plays it with its own probability.
    void RequestPilotBanter(int32_t line, int32_t entityId) { m_banterRequests.push_back({line, entityId}); }
    struct BanterRequest
    {
        int32_t line;
        int32_t entityId;
    };
    const std::vector<BanterRequest>& GetBanterRequests() const { return m_banterRequests; }
    // A numbered pilot line played with a value (the turnaround zones' warnings).
    struct BanterLine
    {
        int32_t line;
        int32_t value;
    };
    void PlayBanterLine(int32_t line, int32_t value) { m_banterLines.push_back({line, value}); }
    const std::vector<BanterLine>& GetBanterLines() const { return m_banterLines; }

private:
    struct Group
    {
        char name[soSpeech_NameLength];
        char lines[soSpeech_GroupLineCapacity][soSpeech_NameLength];
        int32_t count;
        int32_t next;
    };
    Group* FindGroup(const char* name);
    const Group* FindGroup(const char* name) const;

    uint32_t m_stopAllCount = 0;
    soSpeechLine m_queue[soSpeech_QueueCapacity] = {};
    int32_t m_queueLength = 0;
    uint32_t m_queuedTotal = 0;
    char m_cache[soSpeech_CacheCapacity][soSpeech_NameLength] = {};
    int32_t m_cacheCount = 0;
    Group m_groups[soSpeech_GroupCapacity] = {};
    int32_t m_groupCount = 0;
    char m_queueEmptyEvent[soSpeech_NameLength] = {};
    EventHook m_eventHook = nullptr;
    // By kind: the serial + 1 of the line subtitled last (0 none) and whether its text went out.
    uint32_t m_subtitled[2] = {};
    bool m_subtitleShown[2] = {};
    std::vector<BanterRequest> m_banterRequests;
    std::vector<BanterLine> m_banterLines;
};

// Stops all speech and banter when there is a speech manager.
void soSpeechManager_StopAll();
// Asks for a pilot banter line when there is a speech manager.
void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId);
// Plays a numbered pilot line when there is a speech manager.
void soPilotBanter_PlayLine(int32_t line, int32_t value);
