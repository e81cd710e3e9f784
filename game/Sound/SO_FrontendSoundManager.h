#pragma once
// The sounds of the menus: the interface action sounds, the speech-volume sample, the music and
// ambience of each screen and the mission result and debriefing music. Screens and flow nodes
// enter and leave phases; each phase loads and starts its sounds on entry and releases them on
// exit. Owned and updated by the game sound manager. Main thread only.

#include <cstdint>

namespace SNV
{
class Sound;
class SoundProperties;
} // namespace SNV
class soSoundManager;

class soFrontendSoundManager
{
public:
    enum Phase : int32_t
    {
        Phase_None = 0,
        Phase_MetaGame = 1,
        Phase_StartScreen = 2,
        Phase_Options = 3,
        Phase_Multiplayer = 4,
        Phase_MissionSelect = 5,
        Phase_RewardViewer = 6,
        Phase_PlaneSelect = 7,
        Phase_MissionResult = 8,
        Phase_MissionDebriefing = 9,
        Phase_Count = 10,
    };
    static constexpr int32_t SlotCount = 17;
    // The doubled stream buffer's decode buffer of the screen music.
    static constexpr uint32_t MusicDecodeBuffer = 19200;

    soFrontendSoundManager() = default;
    virtual ~soFrontendSoundManager();
    soFrontendSoundManager(const soFrontendSoundManager&) = delete;
    soFrontendSoundManager& operator=(const soFrontendSoundManager&) = delete;

    void EnterPhase(int32_t phase);
    void LeavePhase(int32_t phase);
    bool IsInPhase(int32_t phase) const;
    // Slots 0..4; 0 when the slot's sound cannot be made.
    int32_t PlayActionSound(int32_t slot);
    SNV::Sound* GetSound(int32_t slot) const;
    SNV::SoundProperties* GetSoundProperties(int32_t slot) const;
    void Update();

    // Whether the last mission succeeded: by default the front end's "feLastMissionStatus" is
    // "Complete". Null puts the default back.
    typedef bool (*MissionSucceededQuery)();
    static void SetMissionSucceededQuery(MissionSucceededQuery query);

    static const char* GetPhaseName(int32_t phase);
    // The sound-properties path of a slot ("" outside 0..16; slot 4 still holds "%s").
    static const char* GetSlotPath(int32_t slot);

private:
    struct Slot
    {
        SNV::Sound* sound = nullptr;
        SNV::SoundProperties* properties = nullptr;
    };

    void Enter(int32_t phase);
    void Leave(int32_t phase);
    void Release(int32_t slot);
    void Initialise(int32_t slot);
    void Uninitialise(int32_t slot);
    // Creates the slot's stream; a doubled buffer gives twice the configured stream buffer and
    // the music decode buffer. Loads it and plays it when asked.
    void StartStream(int32_t slot, bool doubledBuffer, bool play);
    void Register(int32_t slot, int32_t pool, bool onlyWhenAbsent);
    void Unregister(int32_t slot, int32_t pool);

    soSoundManager* m_soundManager = nullptr;
    Slot m_slots[SlotCount];
    bool m_phases[Phase_Count] = {};
};
