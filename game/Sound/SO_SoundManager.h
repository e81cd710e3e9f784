#pragma once
// Least form of the game's sound managers as the game flow uses them: no sound is played yet,
// so they only keep the state the flow sets (pause flags, front-end phases).

#include <cstdint>

#include "Utility/CR_Singleton.h"

class soSoundManager
{
public:
    // Pause flags of the sound categories 0..4 (bit n: category n).
    static void PauseCategory(int32_t category);
    static void ReleasePausedCategories();
    static uint32_t GetPauseFlags();
    // The in-game sound: all categories paused (the results screen).
    static void PauseGame();
};

class soFrontendSoundManager
{
public:
    // Phases: 1 "MetaGame", 4 "Multiplayer", 8 "MissionResult". Leaving a phase that is not
    // entered does nothing.
    static void EnterPhase(int32_t phase);
    static void LeavePhase(int32_t phase);
    static bool IsInPhase(int32_t phase);
    static void PlayActionSound(int32_t action);
};

// Least form of the sound placement manager: placed sounds started and stopped by placement id.
class soPlacementManager : public crSingleton<soPlacementManager>
{
public:
    static constexpr int32_t kCapacity = 64;

    // Starts the placement (one already playing stays once); false when kCapacity play already.
    bool Play(int32_t placementId);
    // Stops it (one that does not play stays stopped); true.
    bool Stop(int32_t placementId);
    bool IsPlaying(int32_t placementId) const;
    int32_t GetPlayingCount() const { return m_count; }

private:
    int32_t m_playing[kCapacity] = {};
    int32_t m_count = 0;
};

// Least form of the ships' sound handlers: the alarm switch of each ship by entity id, and the
// occurrence counts of the script warnings about ship alarms (each warning keeps its own, for
// the log's repeat rule).
class soShipEffects
{
public:
    static constexpr int32_t kCapacity = 64;
    enum Warning : int32_t
    {
        Warning_UnknownEntity = 0,
        Warning_NotAShip = 1,
        Warning_Count,
    };

    // False when kCapacity ships already have a switch.
    static bool SetAlarmEnabled(int32_t entityId, bool enabled);
    static bool IsAlarmEnabled(int32_t entityId);
    // One more occurrence of the warning: its new count (0 for an unknown kind).
    static int32_t CountWarning(int32_t warning);
    static int32_t GetWarningCount(int32_t warning);
    // Every switch off and both counts 0.
    static void Reset();
};

// The game's sound stand-ins that scripts reach (speech, music, placed sounds): made together
// at the game's start and deleted at its end. Creating them twice makes nothing new.
void soSound_CreateManagers();
void soSound_DestroyManagers();
