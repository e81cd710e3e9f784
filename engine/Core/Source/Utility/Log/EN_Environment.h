#pragma once
// The command line as the engine sees it. An option is an argument that
// begins with "/", "-" or "--"; its value is the argument that follows it.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Utility/CR_Singleton.h"

class enEnvironment : public crSingleton<enEnvironment>
{
public:
    enEnvironment(int32_t argc, char** argv);
    ~enEnvironment() override;

    int32_t FindOption(const char* name) const;
    bool HasOption(const char* name) const;
    const char* GetOptionValue(const char* name) const;
    // The first of the named options that is given without a value (last on the line, or
    // followed by an empty argument); null when each has one or is not given.
    const char* FindOptionWithoutValue(const char* const* names, size_t count) const;
    bool IsLoggingEnabled() const;

    bool IsForceCD() const { return m_forceCD; }
    bool IsRetail() const { return m_retail; }
    bool IsShuttingDown() const { return m_shuttingDown.load(std::memory_order_relaxed); }
    void SetShuttingDown() { m_shuttingDown.store(true, std::memory_order_relaxed); }
    bool IsLoggingForced() const { return m_loggingForced.load(std::memory_order_relaxed); }
    void SetLoggingForced(bool forced) { m_loggingForced.store(forced, std::memory_order_relaxed); }
    int32_t GetArgumentCount() const { return m_argc; }
    char** GetArguments() const { return m_argv; }
    const char* GetExecutablePath() const { return m_executablePath; }

private:
    bool m_forceCD;
    bool m_retail;
    bool m_noLogging;            // the option "nologging", looked up once
    std::atomic<bool> m_shuttingDown;
    std::atomic<bool> m_loggingForced;
    int32_t m_argc;
    char** m_argv;               // borrowed; must outlive the environment
    const char* m_executablePath;
};

// The process-wide instance; null before creation and after deletion.
enEnvironment* enEnvironment_GetInstance();
enEnvironment* enEnvironment_Create(int32_t argc, char** argv);
void enEnvironment_Delete();
bool enEnvironment_HasOption(const char* name);
bool enEnvironment_IsLoggingEnabled();
const char* enEnvironment_GetExecutablePath();
bool enEnvironment_IsForceCD();
bool enEnvironment_IsRetail();
const char* enEnvironment_StripOptionPrefix(const char* argument);
// Writes "<program>: <message>" as one line to standard error, also in a retail run where the
// log stays silent: for usage errors and the reason a run could not start or goes on.
void enMain_PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
