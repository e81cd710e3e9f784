/*
 * Measures one update at a time and keeps a short ranking of prototypes by their longest measured
 * time. Begin stores the prototype and the start tick, End turns the difference into milliseconds
 * and passes it to Record, and Format prints the ranking. Only one measurement can be open, so
 * Begin and End pairs must not be nested.
 */
#include "Particles/System/SL_EffectSystemWatcher.h"

#include <cstdio>

#include "SL_EffectPrototype.h"
#include "Utility/CR_Time.h"

void slEffectSystemWatcher::Begin(const slEffectPrototype* prototype)
{
    m_timed = prototype;
    m_start = crTime_GetTicks();
}

void slEffectSystemWatcher::End()
{
    if (m_timed == nullptr)
        return;
    Record(m_timed, crTime_TicksToMilliseconds(crTime_TicksBetween(m_start, crTime_GetTicks())));
    // Closes the measurement, so a second End without a new Begin records nothing.
    m_timed = nullptr;
}

void slEffectSystemWatcher::Record(const slEffectPrototype* prototype, float milliseconds)
{
    if (prototype == nullptr)
        return;
    int32_t at = m_count;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_prototypes[i] == prototype)
        {
            // An equal time also leaves the list alone; a longer one starts its climb from the
            // entry's present place.
            if (milliseconds <= m_times[i])
                return;
            at = i;
            break;
        }
    if (at == m_count)
    {
        // A new prototype: appended while there is room, else it takes the shortest's place
        // when it is longer.
        if (m_count < kMaxEntries)
            ++m_count;
        else if (milliseconds > m_times[kMaxEntries - 1])
            at = kMaxEntries - 1;
        else
            return;
    }
    // Up past every shorter entry above it.
    while (at > 0 && m_times[at - 1] < milliseconds)
    {
        // With times 9, 5, 3 and a new 6, the 3 and the 5 move down and the 6 lands at index 1.
        m_times[at] = m_times[at - 1];
        m_prototypes[at] = m_prototypes[at - 1];
        --at;
    }
    m_times[at] = milliseconds;
    m_prototypes[at] = prototype;
}

size_t slEffectSystemWatcher::Format(char* text, size_t size) const
{
    if (size == 0)
        return 0;
    int written = std::snprintf(text, size, "Highest CPU: ");
    size_t length = written > 0 ? size_t(written) : 0;
    for (int32_t i = 0; i < m_count && length + 1 < size; ++i)
    {
        written = std::snprintf(text + length, size - length, "%i:%s, ", int(i + 1), m_prototypes[i]->GetName());
        if (written > 0)
            length += size_t(written);
    }
    // snprintf returns the untruncated length, so length can pass size.
    return length < size ? length : size - 1;
}
