/*
 * Keeps one heap-allocated record: a repeated start-up changes nothing, and shut-down nulls the
 * pointer so start-up can make it again.
 */
#include "SL_Report.h"

namespace
{
slReportRecord* s_slReport = nullptr;
}  // namespace

void slReport_Startup()
{
    if (s_slReport != nullptr)
        return;
    s_slReport = new slReportRecord{crLog_FormatLine, crLog_ShouldReportRepeat};
}

void slReport_Shutdown()
{
    delete s_slReport;
    s_slReport = nullptr;
}

const slReportRecord* slReport_Get()
{
    return s_slReport;
}
