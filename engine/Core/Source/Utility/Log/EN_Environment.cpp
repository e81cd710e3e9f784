/*
 * Answers questions about the command line from one process-wide enEnvironment. The constructor
 * looks up a few options once and caches them as flags; later queries by name scan the borrowed
 * argument array again through FindOption. The free functions forward to the instance and return a
 * fixed answer while there is none, so they can be called before creation and after deletion.
 */
#include "Utility/EN_Environment.h"

#include "Utility/CR_CStr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// The option name inside an argument, or null when it names none.
const char* enEnvironment_OptionName(const char* argument)
{
    if (argument == nullptr)
        return nullptr;
    if (argument[0] == '/')
        return argument + 1;
    // Both "-serve" and "--serve" give "serve"; a lone "-" gives an empty name.
    if (argument[0] == '-')
        return argument[1] == '-' ? argument + 2 : argument + 1;
    return nullptr;
}
}  // namespace

enEnvironment::enEnvironment(int32_t argc, char** argv)
    : m_forceCD(false),
      m_retail(false),
      m_noLogging(false),
      m_shuttingDown(false),
      m_loggingForced(false),
      m_argc(argc),
      m_argv(argv),
      m_executablePath(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "")
{
    // The lookups read m_argc and m_argv, which the initialiser list has already set.
    m_forceCD = HasOption("forcecd");
    // Retail is the default: a run is non-retail only with "serve" and without "forceretail".
    m_retail = !HasOption("serve") || HasOption("forceretail") || argc == 1;
    m_noLogging = HasOption("nologging");
}

enEnvironment::~enEnvironment() = default;

int32_t enEnvironment::FindOption(const char* name) const
{
    if (m_argv == nullptr || name == nullptr)
        return -1;
    for (int32_t i = 0; i < m_argc; ++i)
    {
        const char* candidate = enEnvironment_OptionName(m_argv[i]);
        // Matching is exact and case-sensitive, and the first occurrence wins when an option is
        // repeated.
        if (candidate != nullptr && strcmp(candidate, name) == 0)
            return i;
    }
    return -1;
}

bool enEnvironment::HasOption(const char* name) const
{
    return FindOption(name) >= 0;
}

const char* enEnvironment::GetOptionValue(const char* name) const
{
    const int32_t index = FindOption(name);
    if (index < 0 || index + 1 >= m_argc)
        return nullptr;
    // The next argument is returned as it stands, even if it is itself an option: for "-a -b" the
    // value of "a" is "-b".
    return m_argv[index + 1];
}

const char* enEnvironment::FindOptionWithoutValue(const char* const* names, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!HasOption(names[i]))
            continue;
        const char* value = GetOptionValue(names[i]);
        if (value == nullptr || value[0] == '\0')
            return names[i];
    }
    return nullptr;
}

bool enEnvironment::IsLoggingEnabled() const
{
    // Forcing overrides both the retail state and "nologging".
    return (!m_retail && !m_noLogging) || IsLoggingForced();
}

// ---------------------------------------------------------------------------

enEnvironment* enEnvironment_GetInstance()
{
    return enEnvironment::GetInstance();
}

enEnvironment* enEnvironment_Create(int32_t argc, char** argv)
{
    return enEnvironment::CreateInstance(argc, argv);
}

void enEnvironment_Delete()
{
    enEnvironment::DestroyInstance();
}

bool enEnvironment_HasOption(const char* name)
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    return environment != nullptr && environment->HasOption(name);
}

bool enEnvironment_IsLoggingEnabled()
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    return environment != nullptr && environment->IsLoggingEnabled();
}

const char* enEnvironment_GetExecutablePath()
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    return environment != nullptr ? environment->GetExecutablePath() : "";
}

bool enEnvironment_IsForceCD()
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    return environment != nullptr && environment->IsForceCD();
}

bool enEnvironment_IsRetail()
{
    const enEnvironment* environment = enEnvironment::GetInstance();
    // Without an environment the run counts as retail, matching the constructor's default.
    return environment == nullptr || environment->IsRetail();
}

const char* enEnvironment_StripOptionPrefix(const char* argument)
{
    return enEnvironment_OptionName(argument);
}

void enMain_PrintError(const char* format, ...)
{
    const char* program = enEnvironment_GetExecutablePath();
    const char* slash = program != nullptr ? std::strrchr(program, '/') : nullptr;
    // Keeps what follows the last slash, so "/opt/bin/game" prints as "game"; an empty path is
    // replaced by a fixed name below.
    program = slash != nullptr ? slash + 1 : program;
    char message[512];
    va_list args;
    va_start(args, format);
    // Messages beyond 511 characters are cut; the result is not checked because the buffer is
    // terminated either way.
    crCStr_FormatV(message, sizeof(message), format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", program != nullptr && program[0] != '\0' ? program : "tarnwing", message);
    std::fflush(stderr);
}
