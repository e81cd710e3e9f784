#include "AI/AI_Query.h"

ivResult aiQuery_Path(int32_t, int32_t)
{
    return ivResult_None;
}

void aiQuery_TellAboutPlayer(int32_t)
{
}

ivResult aiQuery_ClockPosition(int32_t, int32_t)
{
    return ivResult_None;
}

void aiQuery_ReleaseClockPosition(int32_t, int32_t, int32_t)
{
}

aiPathAnswer aiQuery_AnswerPath(const aiPathRequest&)
{
    return {};
}

bool aiQuery_AnswerWaypointCall(uint32_t, const void*, uint32_t, const ivResultDatabase*, ivResult)
{
    return false;
}
