#pragma once
// Times effect updates for the developer pages: the eight prototypes whose updates took longest,
// longest first. Nothing makes the watcher by default; the effects page lists it when one exists.

#include <cstddef>
#include <cstdint>

#include "Utility/CR_Singleton.h"

class slEffectPrototype;

class slEffectSystemWatcher : public crSingleton<slEffectSystemWatcher>
{
public:
    static constexpr int32_t kMaxEntries = 8;

    // Starts timing an update of the prototype; End records the time since.
    void Begin(const slEffectPrototype* prototype);
    void End();
    // A listed prototype keeps the longer of its time and this one and moves up to keep the
    // order; a new one goes in its place by time (the shortest drops out when the list is full),
    // or is appended while fewer than eight are listed.
    void Record(const slEffectPrototype* prototype, float milliseconds);

    int32_t GetCount() const { return m_count; }
    float GetTime(int32_t i) const { return m_times[i]; }
    const slEffectPrototype* GetPrototype(int32_t i) const { return m_prototypes[i]; }

    // "Highest CPU: " then "%i:%s, " per entry (position from 1, prototype name), cut to the
    // buffer. Returns the length written.
    size_t Format(char* text, size_t size) const;

private:
    int32_t m_count = 0;
    float m_times[kMaxEntries] = {};
    const slEffectPrototype* m_prototypes[kMaxEntries] = {};
    uint64_t m_start = 0;
    const slEffectPrototype* m_timed = nullptr;
};
