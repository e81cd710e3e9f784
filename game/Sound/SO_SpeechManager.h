#pragma once
// Mission dialogue: voice-overs (VO) ordered by scripts and pilot banter, in two queues of 16.
// The head of each plays as a stream once its delay has run out, radio lines framed by the
// "breaker" click before and the "interference" bed during the line (lines whose names end with a
// speaker suffix are heard plain). While speech plays, effects, music and banter duck; scripted
// lines are subtitled. Lines can be cached ahead (at most 10 streams, lines and speech groups
// together). The VO queue running dry posts the queue-empty event a script named. Made and
// deleted by the game sound manager with the level. Main thread only (stream notifications come
// during the sound update).
//
// The pilot banter hooks of the simulation (RequestPilotBanter, PlayBanterLine) are recorded
// here until the pilot banter reads them.

#include <cstdint>
#include <vector>

#include "Sound/SO_LevelManagers.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Stream;
}

// Kinds of queues.
constexpr int32_t soSpeech_VoiceOver = 0;
constexpr int32_t soSpeech_Banter = 1;

struct soSpeechElement
{
    crString name;
    // A cached stream handed over with the line, or null.
    SNV::Stream* stream = nullptr;
    // Milliseconds before the line starts.
    float delay = 0.0f;
    uint8_t scripted = 0;
};

class soSpeechManager : public crSingleton<soSpeechManager>, public soLevelManagerStamp
{
public:
    static constexpr int32_t QueueLength = 16;
    static constexpr uint32_t CacheLimit = 10;
    static constexpr int32_t GroupLimit = 5;
    static constexpr int32_t GroupLineLimit = 5;
    static constexpr int32_t EventNameLength = 32;
    static constexpr uint32_t DecodeBuffer = 19200;
    static constexpr const char* BreakerPath = "global/sound/effects/radio/breaker";
    static constexpr const char* InterferencePath = "global/sound/effects/radio/interference";
    static constexpr const char* SpeakerPath = "global/sound/dialogue/defaultspeaker";
    static constexpr const char* BanterSpeakerPath = "global/sound/dialogue/defaultbanterspeaker";

    // Fires a script event by name (the mission's script manager).
    typedef void (*EventHook)(const char* eventName);

    // withNotifications: VO streams get the notifying start and end callbacks (the game sound
    // manager's instance); otherwise a VO's end only releases its stream.
    explicit soSpeechManager(bool withNotifications = true);
    ~soSpeechManager() override;
    soSpeechManager(const soSpeechManager&) = delete;
    soSpeechManager& operator=(const soSpeechManager&) = delete;

    // ---- Queues ----
    // Adds a line: a banter line is accepted when it answers the only queued line, when the
    // banter cooldown has run out or when it is scripted; a VO (or banter) line beyond 16 queued
    // is refused with a warning. Without a stream the cached lines are searched by name.
    bool AddSpeech(const soSpeechElement& element, bool scripted, bool banter, bool response);
    // A scripted line of the kind with the delay in milliseconds.
    bool QueueLine(const char* name, int32_t kind, int32_t delay = 0);
    // Removes every VO queue element (posting the queue-empty event when set).
    void ClearVOQueue();
    // Every queue emptied and the playing lines ended. True.
    bool StopAll();
    uint32_t GetStopAllCount() const { return m_stopAllCount; }
    // No VO plays or waits.
    bool IsQueueEmpty() const;
    int32_t GetQueueCount(int32_t kind) const;
    // The index-th waiting element of a queue from its head; null past the count.
    const soSpeechElement* GetQueued(int32_t kind, int32_t index) const;
    // Debug: the delay of a VO element (-1 beyond 15) and its name.
    float GetVODelay(int32_t index) const;
    const char* GetVOName(int32_t index) const;

    // ---- Playing ----
    void Update(float timeStep);
    void Reset();
    bool IsPlaying(int32_t kind) const { return kind == soSpeech_Banter ? m_banterPlaying : m_voPlaying; }
    const char* GetCurrentName(int32_t kind) const;
    SNV::Stream* GetCurrentStream(int32_t kind) const { return kind == soSpeech_Banter ? m_banterStream : m_voStream; }
    const char* GetLastVOName() const { return m_lastVOName.c_str(); }
    float GetBanterCooldown() const { return m_banterCooldown; }
    float GetDuckProgress() const { return m_duckProgress; }
    // The files a line plays: "dialogue/mission/<language>/<mission>/<line>"; a generic banter
    // line uses ".../genericbanter/<line>" when that bank exists.
    static crString ScriptedFile(const char* line);
    static crString BanterFile(const char* line, bool scripted);
    // The breaker or interference sample of a kind; null when none.
    static SNV::Sound* GetBreaker(int32_t kind);
    static SNV::Sound* GetInterference(int32_t kind);

    // ---- Caching ----
    bool CacheLine(const char* name);
    bool IsCached(const char* name) const;
    uint32_t GetCachedStreamCount() const { return m_cachedCount; }
    // The stream cached for a line (lines first, then cached groups); null when none.
    SNV::Stream* FindCachedStream(const char* name) const;
    bool AddToSpeechGroup(const char* group, const char* name);
    // Caches a group's lines (warnings for an unknown, a cached or a too large group); false.
    bool CacheSpeechGroup(const char* group);
    // Adds a line of the group picked at random (the sound module's generator) as a VO.
    bool PlayFromSpeechGroup(const char* group);
    int32_t GetGroupSize(const char* group) const;
    bool IsGroupCached(const char* group) const;

    // ---- Queue-empty event ----
    // False with a warning when one is set, with an error for 32 characters or more.
    bool SetQueueEmptyEvent(const char* name);
    const char* GetQueueEmptyEvent() const { return m_queueEmptyEvent; }
    void SetEventHook(EventHook hook) { m_eventHook = hook; }

    // ---- Pilot banter hooks (recorded) ----
    struct BanterRequest
    {
        int32_t line;
        int32_t entityId;
    };
    void RequestPilotBanter(int32_t line, int32_t entityId) { m_banterRequests.push_back({line, entityId}); }
    const std::vector<BanterRequest>& GetBanterRequests() const { return m_banterRequests; }
    struct BanterLine
    {
        int32_t line;
        int32_t value;
    };
    void PlayBanterLine(int32_t line, int32_t value) { m_banterLines.push_back({line, value}); }
    const std::vector<BanterLine>& GetBanterLines() const { return m_banterLines; }

private:
    struct Queue
    {
        soSpeechElement elements[QueueLength];
        int32_t head = 0;
        int32_t tail = 0;
        int32_t count = 0;
    };
    struct CachedLine
    {
        crString name;
        SNV::Stream* stream = nullptr;
    };
    struct Group
    {
        uint8_t cached = 0;
        crString name;
        std::vector<soSpeechElement> lines;
    };

    Queue& QueueOf(int32_t kind) { return kind == soSpeech_Banter ? m_banter : m_vo; }
    const Queue& QueueOf(int32_t kind) const { return kind == soSpeech_Banter ? m_banter : m_vo; }
    void RemoveHead(int32_t kind);
    void StartNext(int32_t kind, float timeStep);
    // A stream of the speaker playing the file, loaded; null when it cannot be made.
    SNV::Stream* CreateLineStream(SNV::SoundProperties* speaker, const char* file);
    void UncacheGroup(Group& group);
    Group* FindGroup(const char* name);
    const Group* FindGroup(const char* name) const;
    void UpdateDucking();
    void UpdateSubtitles();
    void EndLine(int32_t kind);

    static int32_t OnStart(SNV::Sound* sound, void* kind);
    static int32_t OnEnd(SNV::Sound* sound, void* kind);
    static int32_t OnPlainEnd(SNV::Sound* sound, void* kind);
    static int32_t OnBreakerEnd(SNV::Sound* sound, void* kind);
    static int32_t OnSyncPoint(SNV::Sound* sound, void* kind);

    crString m_lastVOName;
    crString m_voName;
    SNV::Stream* m_voStream = nullptr;
    bool m_voPlaying = false;
    bool m_voScripted = false;
    bool m_fromCache = false;
    Queue m_vo;
    std::vector<CachedLine> m_cachedLines;
    uint32_t m_cachedCount = 0;
    std::vector<Group> m_groups;
    bool m_withNotifications;
    Queue m_banter;
    crString m_banterName;
    SNV::Stream* m_banterStream = nullptr;
    bool m_banterPlaying = false;
    bool m_banterScripted = false;
    SNV::SoundProperties* m_speaker = nullptr;
    SNV::SoundProperties* m_banterSpeaker = nullptr;
    float m_duckStep = 0.0f;
    float m_duckProgress = 0.0f;
    bool m_duck = false;
    float m_banterCooldown = 0.0f;
    // Effects, music, speech; duck targets effects, music, banter.
    float m_base[3] = {1.0f, 1.0f, 1.0f};
    float m_target[3] = {1.0f, 1.0f, 1.0f};
    bool m_subtitleShown[2] = {};
    char m_queueEmptyEvent[EventNameLength] = {};
    crString m_language;
    EventHook m_eventHook = nullptr;
    uint32_t m_stopAllCount = 0;
    std::vector<BanterRequest> m_banterRequests;
    std::vector<BanterLine> m_banterLines;
};

// Stops all speech and banter when there is a speech manager.
void soSpeechManager_StopAll();
// Asks for a pilot banter line when there is a speech manager.
void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId);
// Plays a numbered pilot line when there is a speech manager.
void soPilotBanter_PlayLine(int32_t line, int32_t value);
