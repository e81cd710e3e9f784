#pragma once
// The terrain tests' scope: fatal messages that do not end the test, the log captured, and a
// fresh temporary folder as the working directory.

#include "Tracing/CR_Log.h"
#include "TW_TestSupport.h"

#include <string>

inline bool slTerrainTest_NeverFatal(int32_t)
{
    return false;
}

class slTerrainTestScope
{
public:
    slTerrainTestScope() : m_previousFatal(crLog_SetFatalTest(crLog_GetInstance(), slTerrainTest_NeverFatal)) {}
    ~slTerrainTestScope() { crLog_SetFatalTest(crLog_GetInstance(), m_previousFatal); }
    slTerrainTestScope(const slTerrainTestScope&) = delete;
    slTerrainTestScope& operator=(const slTerrainTestScope&) = delete;

    std::string Prefix() const { return m_dir.Path() + "/"; }
    std::string LogText() { return m_log.Text(); }

private:
    crLogFatalTest m_previousFatal;
    twScopedTempDir m_dir;
    twLogCapture m_log;
};
