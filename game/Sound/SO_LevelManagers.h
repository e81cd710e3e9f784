#pragma once
// The level's sound managers that have no sound of their own yet (ocean, ace kill, entity sound
// effects, environment): the game sound manager makes them
// for a level, updates them in a fixed order and deletes them. Least form:
// each counts its updates and resets and keeps the order stamp of its last update.

#include <cstdint>

#include "Utility/CR_Singleton.h"

struct soLevelManagerStamp
{
    // Counts an update with its time step and stamps it with the next number of the sequence
    // shared by every level manager (the update order reads back from the stamps).
    void Stamp(float timeStep);
    void StampReset() { ++resets; }

    uint32_t updates = 0;
    uint32_t resets = 0;
    uint32_t order = 0;
    float timeStep = 0.0f;
};

class soOcean : public crSingleton<soOcean>, public soLevelManagerStamp
{
};

class soAceKill : public crSingleton<soAceKill>, public soLevelManagerStamp
{
public:
    // Set while a successful ace kill plays out; in-game sounds follow the time scale otherwise.
    bool IsSuccess() const { return m_success; }
    void SetSuccess(bool success) { m_success = success; }

private:
    bool m_success = false;
};

class soEntityEffectsListener : public crSingleton<soEntityEffectsListener>, public soLevelManagerStamp
{
};

class soEnvironmentEffectsManager : public crSingleton<soEnvironmentEffectsManager>, public soLevelManagerStamp
{
};
