#include "Sound/SO_SoundManager.h"

namespace
{
uint32_t s_pauseFlags = 0;
uint32_t s_phases = 0;

uint32_t soPhaseBit(int32_t value)
{
    return value >= 0 && value < 32 ? (1u << value) : 0u;
}
} // namespace

void soSoundManager::PauseCategory(int32_t category)
{
    if (category >= 0 && category < 5)
        s_pauseFlags |= soPhaseBit(category);
}

void soSoundManager::ReleasePausedCategories()
{
    s_pauseFlags = 0;
}

uint32_t soSoundManager::GetPauseFlags()
{
    return s_pauseFlags;
}

void soSoundManager::PauseGame()
{
    for (int32_t category = 0; category < 5; ++category)
        PauseCategory(category);
}

void soFrontendSoundManager::EnterPhase(int32_t phase)
{
    s_phases |= soPhaseBit(phase);
}

void soFrontendSoundManager::LeavePhase(int32_t phase)
{
    s_phases &= ~soPhaseBit(phase);
}

bool soFrontendSoundManager::IsInPhase(int32_t phase)
{
    return (s_phases & soPhaseBit(phase)) != 0;
}

void soFrontendSoundManager::PlayActionSound(int32_t action)
{
    (void)action;
}
