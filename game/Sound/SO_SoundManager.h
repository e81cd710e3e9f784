#pragma once
// Least form of the game's sound managers as the game flow uses them: no sound is played yet,
// so they only keep the state the flow sets (pause flags, front-end phases).

#include <cstdint>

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
