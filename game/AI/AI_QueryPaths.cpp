#include "AI/AI_QueryPaths.h"

ivResult aiQuery_CurveSegment(int32_t)
{
    return ivResult_None;
}

void aiQueryPaths_SetMission(const aiMissionSpec*) {}

const aiMissionSpec* aiQueryPaths_GetMission()
{
    return nullptr;
}

int32_t aiQueryPaths_FindSegment(int32_t, int32_t)
{
    return aiCurveSegment_None;
}

aiCurveSegmentAnswer aiQuery_AnswerCurveSegment(int32_t)
{
    return {};
}

bool aiQueryPaths_AnswerCall(uint32_t, const void*, uint32_t, const ivResultDatabase*, ivResult)
{
    return false;
}
