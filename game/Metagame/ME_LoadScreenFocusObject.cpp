#include "Metagame/ME_LoadScreenFocusObject.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

meLoadScreenFocusObject::meLoadScreenFocusObject(meLoadScreenFunction load, meLoadScreenFunction draw, void* user,
                                                 float timeLimit)
{
    const uint64_t start = crTime_GetTicks();
    while (draw != nullptr && m_draws < kMaxDraws &&
           crTime_TicksToSeconds(crTime_TicksBetween(start, crTime_GetTicks())) < timeLimit)
    {
        draw(user);
        ++m_draws;
    }
    if (load != nullptr)
        load(user);
    m_seconds = crTime_TicksToSeconds(crTime_TicksBetween(start, crTime_GetTicks()));
    crLog_ToChannelFile("fileio", "#### Blocking time in load screen is %fs ####\n", m_seconds);
}
