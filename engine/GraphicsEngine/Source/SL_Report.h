#pragma once
// The graphics engine's reporting record: the engine log's line builder and repeat limiter, as
// the graphics engine's code reaches them. Made once by the render device's start-up.

#include "Tracing/CR_Log.h"

struct slReportRecord
{
    crLogLineBuilder lineBuilder;
    crLogRepeatFilter repeatFilter;
};

// Makes the record unless it exists.
void slReport_Startup();
void slReport_Shutdown();
// Null before the start-up and after the shut-down.
const slReportRecord* slReport_Get();
