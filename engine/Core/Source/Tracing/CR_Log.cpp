/*
 * Turns printf-style reports into lines for an output sink, and keeps a table of named channels
 * that write to the sink, a file or the standard streams. Reports go through crLog_Print, which
 * checks the environment, stops re-entry and locks, and then crLog_Output, which filters, formats,
 * forwards, builds the line and tests for fatal. Most of these stages are function pointers in the
 * instance and can be replaced. crLog_Startup and crLog_Shutdown count their calls and own the
 * process instance and its mutex. Channel text skips the filter and that mutex and reaches the
 * sink through crLog_WriteRaw.
 */
#include "Tracing/CR_Log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "Debugging/CR_Debug.h"
#include "SY_Mutex.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

namespace
{
crLogInstance* s_instance = nullptr;
// Serialises crLog_Output for reports made through crLog_Print. It is null outside startup and
// shutdown, and reports then run without a lock.
syMutex* s_mutex = nullptr;
int32_t s_startupCount = 0;
std::atomic<bool> s_consoleEcho{false};
// Levels above the verbosity limit are dropped; levels at or below the fatal threshold are fatal.
uint32_t s_verbosityLimit = 4;
uint32_t s_fatalThreshold = 0;
// True while this thread is inside crLog_Print, so that a sink or hook that logs cannot recurse.
thread_local bool t_insideLog = false;
std::atomic<crLogForwardHook> s_forwardHook{nullptr};
std::atomic<const crLogChannelFileHooks*> s_channelFileHooks{nullptr};

// Indexed by level, so the order must match the level values; crLog_GetLevelName checks the range
// first.
const char* const s_levelNames[] = {"FATAL", "ERROR", "WARN", "INFO"};

// The call site of the process instance's next message, per thread: reports made at
// once on several threads never print each other's file and line.
thread_local const char* t_sourceFile = nullptr;
thread_local int32_t t_sourceLine = 0;
thread_local bool t_partialLine = false;

// Appends to a line buffer of crLog_MessageSize bytes, cutting what does not fit.
struct crLogLineWriter
{
    char* line;
    size_t used;

    void Append(const char* text, size_t length)
    {
        // One byte stays reserved for the terminator that crLog_ComposeLine writes, so used never
        // exceeds crLog_MessageSize - 1 and room cannot wrap below zero.
        const size_t room = crLog_MessageSize - 1 - used;
        if (length > room)
            length = room;
        memcpy(line + used, text, length);
        used += length;
    }
    void Append(const char* text) { Append(text, strlen(text)); }
    void AppendInt(int32_t value)
    {
        // Twelve characters hold the longest value, -2147483648, which takes eleven.
        char digits[12];
        char* end = digits + sizeof(digits);
        char* cursor = end;
        // Negating in unsigned arithmetic also works for the lowest int32_t, whose positive
        // counterpart does not fit the signed type.
        uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        do
        {
            *--cursor = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            *--cursor = '-';
        Append(cursor, size_t(end - cursor));
    }
};

// Composes a line by the default line builder's rules into line (crLog_MessageSize bytes):
// "%s(%d)\t: " (file, line) when there is a file, then "%-5s\t(#%d)\t-\t%s%s" or
// "%-5s\t-\t%s%s"; without prefix only "%s%s".
void crLog_ComposeLine(char* line, int32_t level, int32_t occurrence, const char* text, const char* file,
                       int32_t lineNumber, bool withPrefix, bool addNewline)
{
    crLogLineWriter writer{line, 0};
    if (withPrefix)
    {
        if (file != nullptr && file[0] != '\0')
        {
            writer.Append(file);
            writer.Append("(", 1);
            writer.AppendInt(lineNumber);
            writer.Append(")\t: ", 4);
        }
        const char* levelName = crLog_GetLevelName(level);
        const size_t nameLength = strlen(levelName);
        writer.Append(levelName, nameLength);
        if (nameLength < 5)
            writer.Append("    ", 5 - nameLength);
        if (occurrence != 0)
        {
            writer.Append("\t(#", 3);
            writer.AppendInt(occurrence);
            writer.Append(")", 1);
        }
        writer.Append("\t-\t", 3);
    }
    const size_t textLength = strlen(text);
    writer.Append(text, textLength);
    // A newline anywhere in the text suppresses the added one, not just a newline at its end.
    if (addNewline && memchr(text, '\n', textLength) == nullptr)
        writer.Append("\n", 1);
    line[writer.used] = '\0';
}

// ---------------------------------------------------------------------------
// The channel files' file layer, as registered by the file system. Without it
// channels have no file.
crLogChannelFile* crLog_FileOpen(const char* path)
{
    // The acquire load pairs with the release store in crLog_SetChannelFileHooks, so the table's
    // contents are visible once its pointer is.
    const crLogChannelFileHooks* hooks = s_channelFileHooks.load(std::memory_order_acquire);
    return hooks != nullptr ? hooks->open(path) : nullptr;
}

void crLog_FileWrite(crLogChannelFile* file, const char* text)
{
    const crLogChannelFileHooks* hooks = s_channelFileHooks.load(std::memory_order_acquire);
    if (hooks != nullptr)
        hooks->write(file, text);
}

void crLog_FileClose(crLogChannelFile* file)
{
    const crLogChannelFileHooks* hooks = s_channelFileHooks.load(std::memory_order_acquire);
    if (hooks != nullptr)
        hooks->close(file);
}

// ---------------------------------------------------------------------------
// Channel table. Record 0 is the default channel; records are published by
// the count, so lookups read without a lock and only creation takes one.
crLogChannel s_channels[crLog_MaxChannels] = {{"ERR", crLogChannel_ToOutput, nullptr, true}};
std::atomic<int32_t> s_channelCount{1};
// Initialised statically, unlike s_mutex, so channels can be looked up and created before
// crLog_Startup.
syMutex s_channelMutex = {0, 0, 0};
// One pending name for the whole process, not one per thread.
char s_pendingChannel[64];
bool s_hasPendingChannel = false;

// The comparison is case-sensitive, so callers pass a name already in lower case. The count must
// come from an acquire load or be read under s_channelMutex, since records beyond it may be half
// written.
crLogChannel* crLog_FindChannel(const char* name, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (strcmp(s_channels[i].name, name) == 0)
            return &s_channels[i];
    return nullptr;
}

void crLog_PrintV(int32_t level, int32_t occurrence, const char* format, va_list args)
{
    crLog_Print(level, format, args, occurrence);
}
}  // namespace

// ---------------------------------------------------------------------------
// Instances

void crLog_InitInstance(crLogInstance* instance)
{
    // crLog_CreateInstance hands over raw memory on which no constructor has run, so the fields
    // get their first values here.
    instance->lineBuilder = crLog_FormatLine;
    instance->outputSink = crDebug_OutputDebugString;
    instance->repeatFilter = crLog_ShouldReportRepeat;
    instance->fatalTest = crLog_IsFatalLevel;
    instance->sourceFile = nullptr;
    instance->sourceLine = 0;
    instance->partialLine = false;
    instance->atLineStart = true;
}

crLogInstance* crLog_CreateInstance()
{
    // The nothrow form yields null on failure. crLog_Startup then leaves s_instance null, and
    // reports take the fallback path in crLog_Output.
    crLogInstance* instance = static_cast<crLogInstance*>(::operator new(sizeof(crLogInstance), std::nothrow));
    if (instance != nullptr)
        crLog_InitInstance(instance);
    return instance;
}

void crLog_DestroyInstance(crLogInstance* instance)
{
    ::operator delete(instance);
}

crLogInstance* crLog_Startup()
{
    if (s_startupCount < 0)
        s_startupCount = 0;
    // Only the first of several nested startups creates anything; the others raise the count and
    // get the same instance. The count is a plain integer, so startups and shutdowns must not
    // overlap between threads.
    if (s_startupCount++ == 0)
    {
        if (s_instance == nullptr)
            s_instance = crLog_CreateInstance();
        if (s_mutex == nullptr)
            s_mutex = syMutex_Create();
    }
    return s_instance;
}

void crLog_Shutdown()
{
    --s_startupCount;
    if (s_startupCount == 0)
    {
        // The globals are cleared before the objects are destroyed, so neither pointer is left
        // naming a destroyed object.
        crLogInstance* instance = s_instance;
        syMutex* mutex = s_mutex;
        s_instance = nullptr;
        s_mutex = nullptr;
        crLog_DestroyInstance(instance);
        if (mutex != nullptr)
            syMutex_Destroy(mutex);
    }
    else if (s_startupCount < 0)
    {
        // Goes straight to the debug output because the instance is already gone. The count
        // returns to 0 so that a later startup creates a new one.
        crDebug_OutputDebugString("crLog_Shutdown() called more times than crLog_Startup(). These functions must be "
                                  "called the same number of times.\n");
        s_startupCount = 0;
    }
}

crLogInstance* crLog_GetInstance()
{
    return s_instance;
}

void crLog_SetSourceLocation(const char* file, int32_t line, bool partial)
{
    // The location stays set for this thread until the next call here; printing does not reset it.
    // The file pointer is kept, not the text, so the text must still exist when the message is
    // printed.
    if (s_instance == nullptr)
        return;
    t_sourceFile = file;
    t_sourceLine = line;
    t_partialLine = partial;
}

bool crLog_ShouldReportRepeat(int32_t level, int32_t occurrence)
{
    // Compared as unsigned, so a negative level counts as above the limit and is dropped.
    if (uint32_t(level) > s_verbosityLimit)
        return false;
    // Thins out a repeated report as its count grows: 0 to 5 pass, then 10, 25, 50, 100 and 1000,
    // then each multiple of 5000. Occurrence 7 is dropped, 10000 passes and 12000 is dropped.
    // Plain reports use occurrence 0 and so pass.
    const uint32_t n = uint32_t(occurrence);
    return n < 6 || n == 10 || n == 25 || n == 50 || n == 100 || n == 1000 || (n >= 5000 && n % 5000 == 0);
}

bool crLog_IsFatalLevel(int32_t level)
{
    // With the threshold at 0 only level 0 is fatal; a negative level turns into a large unsigned
    // value and is not.
    return uint32_t(level) <= s_fatalThreshold;
}

const char* crLog_GetLevelName(int32_t level)
{
    if (level < 0 || level > 3)
        return "<invalid warning level>";
    return s_levelNames[level];
}

void crLog_FormatLine(int32_t level, int32_t occurrence, const char* text, const char* file, int32_t line,
                      bool withPrefix, bool addNewline)
{
    // The echo is independent of the sink: it always prints the level name and leaves out file,
    // line and occurrence.
    if (s_consoleEcho.load(std::memory_order_relaxed))
    {
        const char* ending = (addNewline && strchr(text, '\n') == nullptr) ? "\n" : "";
        printf("%-5s\t-\t%s%s", crLog_GetLevelName(level), text, ending);
    }
    char composed[crLog_MessageSize];
    crLog_ComposeLine(composed, level, occurrence, text, file, line, withPrefix, addNewline);
    // A line builder is not told which instance called it, so this one writes to the process
    // instance's sink.
    crLogInstance* instance = s_instance;
    if (instance != nullptr && instance->outputSink != nullptr)
        instance->outputSink(composed);
}

crLogLineBuilder crLog_SetLineBuilder(crLogInstance* instance, crLogLineBuilder builder)
{
    // This setter and those below answer the previous pointer so that a caller can put it back
    // later. Null is accepted as a new value: crLog_Output skips a stage whose pointer is null.
    if (instance == nullptr)
        return nullptr;
    crLogLineBuilder previous = instance->lineBuilder;
    instance->lineBuilder = builder;
    return previous;
}

crLogLineBuilder crLog_SetDefaultLineBuilder(crLogLineBuilder builder)
{
    return crLog_SetLineBuilder(s_instance, builder);
}

crLogRepeatFilter crLog_SetRepeatFilter(crLogInstance* instance, crLogRepeatFilter filter)
{
    if (instance == nullptr)
        return nullptr;
    crLogRepeatFilter previous = instance->repeatFilter;
    instance->repeatFilter = filter;
    return previous;
}

crLogFatalTest crLog_SetFatalTest(crLogInstance* instance, crLogFatalTest test)
{
    if (instance == nullptr)
        return nullptr;
    crLogFatalTest previous = instance->fatalTest;
    instance->fatalTest = test;
    return previous;
}

crLogOutputSink crLog_SetInstanceOutputSink(crLogInstance* instance, crLogOutputSink sink)
{
    if (instance == nullptr)
        return nullptr;
    crLogOutputSink previous = instance->outputSink;
    instance->outputSink = sink;
    return previous;
}

crLogOutputSink crLog_SetOutputSink(crLogOutputSink sink)
{
    return crLog_SetInstanceOutputSink(s_instance, sink);
}

void crLog_WriteRaw(const char* text)
{
    crLogInstance* instance = s_instance;
    if (instance != nullptr && instance->outputSink != nullptr)
        instance->outputSink(text);
}

void crLog_SetConsoleEcho(bool on)
{
    // Relaxed order is enough because the flag guards no other data.
    s_consoleEcho.store(on, std::memory_order_relaxed);
}

void crLog_SetForwardHook(crLogForwardHook hook)
{
    // Release order makes whatever the caller set up before this call visible to the thread that
    // loads the hook. Null turns forwarding off.
    s_forwardHook.store(hook, std::memory_order_release);
}

void crLog_SetChannelFileHooks(const crLogChannelFileHooks* hooks)
{
    // Only the pointer is stored, so the table must stay alive while it is registered. Null leaves
    // channels without a file layer.
    s_channelFileHooks.store(hooks, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Printing

void crLog_Print(int32_t level, const char* format, va_list args, int32_t occurrence)
{
    // With logging disabled, other levels are dropped, but a fatal report is still formatted and
    // shown before the process is terminated. The parentheres around crDebug_FatalError keep a
    // function-like macro of that name from expanding.
    if (!enEnvironment_IsLoggingEnabled())
    {
        if (level != crLog_LevelFatal)
            return;
        char message[crLog_MessageSize];
        crCStr_FormatV(message, sizeof(message), format, args);
        (crDebug_FatalError)("%s", message);
        crDebug_TerminateProcess();
    }

    // A report raised while this thread is reporting is dropped.
    if (t_insideLog)
        return;
    t_insideLog = true;
    // The local copy makes sure the mutex that is unlocked is the one that was locked, even if
    // s_mutex changes in between.
    syMutex* mutex = s_mutex;
    if (mutex != nullptr)
        syMutex_Lock(mutex);
    crLog_Output(s_instance, level, format, args, occurrence);
    if (mutex != nullptr)
        syMutex_Unlock(mutex);
    t_insideLog = false;
}

// Runs one message through the instance's stages. It takes no lock itself; crLog_Print holds
// s_mutex around it. The argument list is consumed once on either path, since a va_list cannot be
// read twice without a copy.
void crLog_Output(crLogInstance* instance, int32_t level, const char* format, va_list args, int32_t occurrence)
{
    char message[crLog_MessageSize];
    if (instance == nullptr)
    {
        crCStr_FormatV(message, sizeof(message), format, args);
        // Twice the message size leaves room for the heading in front of a full-length message;
        // crLog_ComposeLine then cuts the result to one line buffer.
        char wrapped[2 * crLog_MessageSize];
        crCStr_Format(wrapped, sizeof(wrapped), "NULL log instance! Log message as follows:\n%s\n", message);
        char line[crLog_MessageSize];
        crLog_ComposeLine(line, level, 0, wrapped, __FILE__, __LINE__, true, true);
        crDebug_OutputDebugString(line);
        return;
    }

    // The process instance takes the calling thread's call site; a private one its own fields.
    const bool own = instance == s_instance;
    const bool partial = own ? t_partialLine : instance->partialLine;
    // A partial piece gets the prefix only where a line begins. The pieces "a", "b\n" and "c",
    // printed in turn from a line start, get a prefix on "a" and "c" but not on "b\n".
    const bool withPrefix = !partial || instance->atLineStart;
    const bool addNewline = !partial;
    const char* file = partial ? "" : (own ? t_sourceFile : instance->sourceFile);
    const int32_t line = own ? t_sourceLine : instance->sourceLine;

    // The filter runs before formatting, so a dropped report costs little and is neither
    // forwarded, built into a line nor tested as fatal. Partial pieces skip the filter, which
    // keeps a line from losing its middle.
    if (!partial && instance->repeatFilter != nullptr && !instance->repeatFilter(level, occurrence))
        return;

    crCStr_FormatV(message, sizeof(message), format, args);
    if (file == nullptr)
        file = "";
    // The asset server, when connected, receives every message.
    if (const crLogForwardHook forward = s_forwardHook.load(std::memory_order_acquire))
        forward(level, message, file, line);
    if (instance->lineBuilder != nullptr)
        instance->lineBuilder(level, occurrence, message, file, line, withPrefix, addNewline);
    // Tested last, so the message has already been forwarded and written if crDebug_FatalError
    // does not return.
    if (instance->fatalTest != nullptr && instance->fatalTest(level))
        (crDebug_FatalError)("%s", message);

    instance->atLineStart = !partial || strchr(format, '\n') != nullptr;
}

// A macro because va_start must run in the variadic function itself and name its last parameter.
// It declares args and expands to several statements, so it fits once in a scope and not as the
// body of an if without braces.
#define CR_LOG_FORWARD(level, occurrence, format)                                                                    \
    va_list args;                                                                                                    \
    va_start(args, format);                                                                                          \
    crLog_PrintV(level, occurrence, format, args);                                                                   \
    va_end(args)

void (crLog_Fatal)(const char* format, ...)
{
    // Flushed before printing, because a fatal report may end the process.
    crDebug_FlushMemoryTrace();
    CR_LOG_FORWARD(crLog_LevelFatal, 0, format);
}

void (crLog_Error)(const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelError, 0, format);
}

void (crLog_Warning)(const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelWarning, 0, format);
}

void (crLog_Info)(const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelInfo, 0, format);
}

void (crLog_Trace)(const char* option, const char* format, ...)
{
    // The option is looked up first, so a trace that is switched off does no formatting and takes
    // no lock. Traces print at info level.
    if (!enEnvironment_HasOption(option))
        return;
    CR_LOG_FORWARD(crLog_LevelInfo, 0, format);
}

void (crLog_FatalRepeated)(int32_t occurrence, const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelFatal, occurrence, format);
}

void (crLog_ErrorRepeated)(int32_t occurrence, const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelError, occurrence, format);
}

void (crLog_WarningRepeated)(int32_t occurrence, const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelWarning, occurrence, format);
}

void (crLog_InfoRepeated)(int32_t occurrence, const char* format, ...)
{
    CR_LOG_FORWARD(crLog_LevelInfo, occurrence, format);
}

void (crLog_TraceRepeated)(int32_t occurrence, const char* option, const char* format, ...)
{
    if (!enEnvironment_HasOption(option))
        return;
    CR_LOG_FORWARD(crLog_LevelInfo, occurrence, format);
}

void (crLog_InfoV)(const char* format, va_list args)
{
    // The caller still owns args and must call va_end; its value must not be used again after this
    // call.
    crLog_Print(crLog_LevelInfo, format, args, 0);
}

// ---------------------------------------------------------------------------
// Channels

crLogChannel* crLog_GetChannel(const char* text)
{
    // Derives a channel name from a path-like text: the part after the last slash or backslash, up
    // to the first underscore, in lower case. "logs/Net_frame.txt" gives "net". A dot before any
    // underscore, as in "logs/Net.txt", selects the default channel, and so does an empty name.
    if (text == nullptr || text[0] == '\0')
        return &s_channels[0];

    const char* start = text;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            start = c + 1;

    char name[sizeof(s_channels[0].name)];
    size_t length = 0;
    for (const char* c = start; *c != '\0' && *c != '_'; ++c)
    {
        if (*c == '.')
            return &s_channels[0];
        // Characters that do not fit are left out, but the scan goes on so that a later dot is
        // still noticed. Names that agree in the kept part share one channel.
        if (length < sizeof(name) - 1)
        {
            const char ch = *c;
            name[length++] = (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
        }
    }
    name[length] = '\0';
    if (length == 0)
        return &s_channels[0];

    // The usual case, an existing channel, is answered without a lock. The acquire load pairs with
    // the release store below, so records under the count are complete.
    if (crLogChannel* found = crLog_FindChannel(name, s_channelCount.load(std::memory_order_acquire)))
        return found;

    syMutex_Lock(&s_channelMutex);
    const int32_t count = s_channelCount.load(std::memory_order_relaxed);
    // Searched again under the lock, because another thread may have added the name since the
    // first search. Without this the table could hold it twice.
    crLogChannel* record = crLog_FindChannel(name, count);
    if (record == nullptr)
    {
        if (count < crLog_MaxChannels)
        {
            record = &s_channels[count];
            memcpy(record->name, name, sizeof(name));
            record->flags = crLogChannel_ToOutput;
            record->file = nullptr;
            record->showName = true;
            // Published last, after the record's fields are filled in, since readers without the
            // lock trust anything below the count. Records are never removed, so returned pointers
            // stay valid.
            s_channelCount.store(count + 1, std::memory_order_release);
        }
        else
        {
            // When the table is full, new names share the default channel, so callers never get
            // null.
            record = &s_channels[0];
        }
    }
    syMutex_Unlock(&s_channelMutex);
    return record;
}

// Sends text to each destination whose flag is set. A null record means the sink only, without a
// name. The name goes in front for the sink alone; files and standard streams get the text as it
// is.
void crLog_ChannelOutput(crLogChannel* record, const char* text)
{
    if (!enEnvironment_IsLoggingEnabled())
        return;
    const uint8_t flags = record != nullptr ? record->flags : crLogChannel_ToOutput;
    if (flags & crLogChannel_ToOutput)
    {
        if (record != nullptr && record->showName)
        {
            char line[crLog_MessageSize];
            crCStr_Format(line, sizeof(line), "<%s>%s", record->name, text);
            crLog_WriteRaw(line);
        }
        else
        {
            crLog_WriteRaw(text);
        }
    }
    if (record != nullptr && (flags & crLogChannel_ToFile))
    {
        // Does nothing when the file is already open, so it can be called for each message. If
        // opening failed, the next message tries again.
        crLog_OpenChannelFile(record);
        if (record->file != nullptr)
            crLog_FileWrite(record->file, text);
    }
    if (flags & crLogChannel_ToStdout)
    {
        fputs(text, stdout);
        fflush(stdout);
    }
    if (flags & crLogChannel_ToStderr)
    {
        fputs(text, stderr);
        fflush(stderr);
    }
}

void crLog_ToChannelFileV(const char* channel, const char* format, va_list args)
{
    char message[crLog_MessageSize];
    // Formatted once into a fixed buffer, so all destinations get the same text, cut at
    // crLog_MessageSize.
    crCStr_FormatV(message, sizeof(message), format, args);
    crLog_ChannelOutput(crLog_GetChannel(channel), message);
}

void crLog_ToChannelFile(const char* channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    crLog_ToChannelFileV(channel, format, args);
    va_end(args);
}

void crLog_SetChannelFlags(crLogChannel* record, uint8_t flags)
{
    if (record == nullptr)
        return;
    // The file follows the flag at once: setting it opens the default file unless one is open, and
    // clearing it closes the current file, including one from crLog_OpenChannelFileAt or
    // crLog_AttachChannelFile.
    record->flags = flags;
    if (flags & crLogChannel_ToFile)
        crLog_OpenChannelFile(record);
    else
        crLog_CloseChannelFile(record);
}

uint8_t crLog_GetChannelFlags(const crLogChannel* record)
{
    return record != nullptr ? record->flags : 0;
}

void crLog_SetChannelShowName(crLogChannel* record, bool show)
{
    if (record != nullptr)
        record->showName = show;
}

bool crLog_GetChannelShowName(const crLogChannel* record)
{
    return record != nullptr && record->showName;
}

void crLog_OpenChannelFile(crLogChannel* record)
{
    // A file already open is kept, so a path chosen through crLog_OpenChannelFileAt wins if that
    // call comes first. Channel "net" gets "log_net.txt".
    if (record == nullptr || record->file != nullptr)
        return;
    char path[32];
    crCStr_Format(path, sizeof(path), "log_%s.txt", record->name);
    record->file = crLog_FileOpen(path);
    if (record->file != nullptr)
        crLog_WriteChannelBanner(record);
}

void crLog_OpenChannelFileAt(crLogChannel* record, const char* path)
{
    if (record == nullptr || record->file != nullptr || path == nullptr)
        return;
    // Opening does not touch the flags; text reaches the file only once crLogChannel_ToFile is
    // set.
    record->file = crLog_FileOpen(path);
    if (record->file != nullptr)
        crLog_WriteChannelBanner(record);
}

void crLog_AttachChannelFile(crLogChannel* record, crLogChannelFile* file)
{
    if (record == nullptr || record->file != nullptr || file == nullptr)
        return;
    // From here on the record closes the file, through the registered hooks. If the record already
    // had a file, the call returned above and the caller still holds the one it passed.
    record->file = file;
    crLog_WriteChannelBanner(record);
}

void crLog_CloseChannelFile(crLogChannel* record)
{
    if (record == nullptr || record->file == nullptr)
        return;
    crLog_FileClose(record->file);
    // Cleared so that the file is not closed twice and a later open can succeed.
    record->file = nullptr;
}

void crLog_WriteChannelBanner(crLogChannel* record)
{
    if (record == nullptr || record->file == nullptr)
        return;
    crLog_FileWrite(record->file,
                    "------------------- C O R V A N T H   L O G   F I L E -----------------------\n");
    const time_t now = time(nullptr);
    char timeText[64];
    if (ctime_r(&now, timeText) == nullptr)
        timeText[0] = '\0';
    char line[256];
    // ctime_r ends its text with a newline, so the one in the format adds an empty line after the
    // time.
    crCStr_Format(line, sizeof(line), "Current time -- %s\n", timeText);
    crLog_FileWrite(record->file, line);
}

void crLog_SetPendingChannel(const char* name)
{
    if (name == nullptr)
    {
        s_hasPendingChannel = false;
        return;
    }
    // The name is copied, so the caller's text need not outlive the call. Null instead clears the
    // pending name, and crLog_PrintToPendingChannel then uses the default channel.
    crCStr_Copy(s_pendingChannel, name, sizeof(s_pendingChannel));
    s_hasPendingChannel = true;
}

const char* crLog_GetPendingChannel()
{
    return s_hasPendingChannel ? s_pendingChannel : nullptr;
}

void crLog_PrintToPendingChannel(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    crLog_ToChannelFileV(crLog_GetPendingChannel(), format, args);
    va_end(args);
    // A pending name serves one message. Afterwards "UNK_", which crLog_GetChannel turns into
    // "unk", takes the following ones until a new name is set.
    crLog_SetPendingChannel("UNK_");
}

namespace
{
constexpr size_t kFirstReportCapacity = 512;
constexpr size_t kFirstReportLength = 96;
// Fixed table of keys already reported, 512 rows of 96 bytes, so remembering a report allocates no
// memory.
struct FirstReports
{
    std::mutex mutex;
    char names[kFirstReportCapacity][kFirstReportLength] = {};
    size_t count = 0;
};
FirstReports& TheFirstReports()
{
    // Built on first use, which the language makes thread-safe, so reports made during static
    // initialisation work too.
    static FirstReports reports;
    return reports;
}
} // namespace

// Answers true the first time a kind and name pair is seen and false afterwards. The key is
// "kind:name" with null as empty text, cut to 95 characters, so pairs that agree that far count as
// one. Search and insertion share one lock, so only one of several threads gets true for a new
// key.
bool crLog_FirstReportOf(const char* kind, const char* name)
{
    char key[kFirstReportLength];
    std::snprintf(key, sizeof(key), "%s:%s", kind != nullptr ? kind : "", name != nullptr ? name : "");
    FirstReports& reports = TheFirstReports();
    const std::lock_guard<std::mutex> lock(reports.mutex);
    for (size_t i = 0; i < reports.count; ++i)
        if (std::strcmp(reports.names[i], key) == 0)
            return false;
    // Once the table is full, new names are treated as already reported.
    if (reports.count == kFirstReportCapacity)
        return false;
    std::memcpy(reports.names[reports.count++], key, sizeof(key));
    return true;
}

void crLog_ResetFirstReports()
{
    FirstReports& reports = TheFirstReports();
    const std::lock_guard<std::mutex> lock(reports.mutex);
    // Resetting the count is enough: searches stop at it, and later keys overwrite the old rows.
    reports.count = 0;
}
