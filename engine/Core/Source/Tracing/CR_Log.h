#pragma once
// The engine log: printf-style reports at four levels with the call site's
// source location, a repeat filter, trace options and named channels.
//
// Every reporting function has a same-named function-like macro that first
// records the call site, so code simply writes
//     crLog_Error("aiFoo::Bar - bad value %d\n", v);
// Code that builds one line from several calls records the location itself
// with partial = true and calls the function by its parenthesised name.

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#define CR_LOG_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

// Levels.
constexpr int32_t crLog_LevelFatal = 0;
constexpr int32_t crLog_LevelError = 1;
constexpr int32_t crLog_LevelWarning = 2;
constexpr int32_t crLog_LevelInfo = 3;

// Builds the final line of a message and hands it to the output sink.
typedef void (*crLogLineBuilder)(int32_t level, int32_t occurrence, const char* text, const char* file,
                                 int32_t line, bool withPrefix, bool addNewline);
// Writes one finished line.
typedef void (*crLogOutputSink)(const char* line);
// Decides whether a message is output at all.
typedef bool (*crLogRepeatFilter)(int32_t level, int32_t occurrence);
// Decides whether a message, after output, ends the program.
typedef bool (*crLogFatalTest)(int32_t level);

struct crLogInstance
{
    crLogLineBuilder lineBuilder;
    crLogOutputSink outputSink;
    crLogRepeatFilter repeatFilter;
    crLogFatalTest fatalTest;
    // The call site of a private instance's next message (the process instance keeps
    // one per thread instead).
    const char* sourceFile;
    int32_t sourceLine;
    bool partialLine;
    bool atLineStart;
};

// Size of the message and line buffers (bytes, terminator included).
constexpr int crLog_MessageSize = 1024;

// ---------------------------------------------------------------------------
// Start-up and instances
crLogInstance* crLog_Startup();
void crLog_Shutdown();
crLogInstance* crLog_GetInstance();
crLogInstance* crLog_CreateInstance();
void crLog_DestroyInstance(crLogInstance* instance);
void crLog_InitInstance(crLogInstance* instance);

void crLog_SetSourceLocation(const char* file, int32_t line, bool partial);
bool crLog_ShouldReportRepeat(int32_t level, int32_t occurrence);
bool crLog_IsFatalLevel(int32_t level);
void crLog_FormatLine(int32_t level, int32_t occurrence, const char* text, const char* file, int32_t line,
                      bool withPrefix, bool addNewline);
const char* crLog_GetLevelName(int32_t level);

// Each returns the previous function (null without an instance).
crLogLineBuilder crLog_SetLineBuilder(crLogInstance* instance, crLogLineBuilder builder);
crLogLineBuilder crLog_SetDefaultLineBuilder(crLogLineBuilder builder);
crLogRepeatFilter crLog_SetRepeatFilter(crLogInstance* instance, crLogRepeatFilter filter);
crLogFatalTest crLog_SetFatalTest(crLogInstance* instance, crLogFatalTest test);
crLogOutputSink crLog_SetInstanceOutputSink(crLogInstance* instance, crLogOutputSink sink);
crLogOutputSink crLog_SetOutputSink(crLogOutputSink sink);

// True the first time a name is asked for under a kind ("string", "font", "method", "table"), false
// after: a caller that finds something missing logs it once by name. Without allocation; up to
// 512 kind and name pairs (each cut to 95 characters) are kept, and past them nothing is reported.
// Reset forgets them (tests, and a new run of the front end).
bool crLog_FirstReportOf(const char* kind, const char* name);
void crLog_ResetFirstReports();

void crLog_WriteRaw(const char* text);
void crLog_SetConsoleEcho(bool on);

// Receives every formatted message besides the output (the asset-server client
// registers one when it starts). Null removes it.
typedef void (*crLogForwardHook)(int32_t level, const char* message, const char* file, int32_t line);
void crLog_SetForwardHook(crLogForwardHook hook);

void crLog_Print(int32_t level, const char* format, va_list args, int32_t occurrence);
void crLog_Output(crLogInstance* instance, int32_t level, const char* format, va_list args, int32_t occurrence);

// ---------------------------------------------------------------------------
// Reporting calls
void crLog_Fatal(const char* format, ...) CR_LOG_PRINTF(1, 2);
void crLog_Error(const char* format, ...) CR_LOG_PRINTF(1, 2);
void crLog_Warning(const char* format, ...) CR_LOG_PRINTF(1, 2);
void crLog_Info(const char* format, ...) CR_LOG_PRINTF(1, 2);
void crLog_Trace(const char* option, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_FatalRepeated(int32_t occurrence, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_ErrorRepeated(int32_t occurrence, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_WarningRepeated(int32_t occurrence, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_InfoRepeated(int32_t occurrence, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_TraceRepeated(int32_t occurrence, const char* option, const char* format, ...) CR_LOG_PRINTF(3, 4);
void crLog_InfoV(const char* format, va_list args);

// ---------------------------------------------------------------------------
// Channels

// The channel's open log file: a file-system handle. Before the file system has
// started, channels simply have no file.
struct fiHandle;
typedef fiHandle crLogChannelFile;

// Channel output flags.
constexpr uint8_t crLogChannel_ToOutput = 1;  // the log output sink
constexpr uint8_t crLogChannel_ToFile = 2;    // the channel file "log_<name>.txt"
constexpr uint8_t crLogChannel_ToStdout = 4;
constexpr uint8_t crLogChannel_ToStderr = 8;

// How channel files are opened, written and closed; the file system registers these
// at its start-up (the log itself knows no files).
struct crLogChannelFileHooks
{
    crLogChannelFile* (*open)(const char* path);  // created anew; null on failure
    void (*write)(crLogChannelFile* file, const char* text);
    void (*close)(crLogChannelFile* file);
};
// The hooks must stay valid for the rest of the process; null removes them.
void crLog_SetChannelFileHooks(const crLogChannelFileHooks* hooks);

struct crLogChannel
{
    char name[8];
    uint8_t flags;
    crLogChannelFile* file;
    bool showName;
};

constexpr int crLog_MaxChannels = 32;

void crLog_ToChannelFile(const char* channel, const char* format, ...) CR_LOG_PRINTF(2, 3);
void crLog_ToChannelFileV(const char* channel, const char* format, va_list args);
crLogChannel* crLog_GetChannel(const char* text);
void crLog_ChannelOutput(crLogChannel* record, const char* text);
void crLog_SetChannelFlags(crLogChannel* record, uint8_t flags);
uint8_t crLog_GetChannelFlags(const crLogChannel* record);
void crLog_SetChannelShowName(crLogChannel* record, bool show);
bool crLog_GetChannelShowName(const crLogChannel* record);
void crLog_OpenChannelFile(crLogChannel* record);
void crLog_OpenChannelFileAt(crLogChannel* record, const char* path);
void crLog_AttachChannelFile(crLogChannel* record, crLogChannelFile* file);
void crLog_CloseChannelFile(crLogChannel* record);
void crLog_WriteChannelBanner(crLogChannel* record);
void crLog_SetPendingChannel(const char* name);
const char* crLog_GetPendingChannel();
void crLog_PrintToPendingChannel(const char* format, ...) CR_LOG_PRINTF(1, 2);

// ---------------------------------------------------------------------------
// Call-site macros: record the source location, then call the function.
#define crLog_Fatal(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_Fatal(__VA_ARGS__))
#define crLog_Error(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_Error(__VA_ARGS__))
#define crLog_Warning(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_Warning(__VA_ARGS__))
#define crLog_Info(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_Info(__VA_ARGS__))
#define crLog_Trace(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_Trace(__VA_ARGS__))
#define crLog_FatalRepeated(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_FatalRepeated(__VA_ARGS__))
#define crLog_ErrorRepeated(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_ErrorRepeated(__VA_ARGS__))
#define crLog_WarningRepeated(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_WarningRepeated(__VA_ARGS__))
#define crLog_InfoRepeated(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_InfoRepeated(__VA_ARGS__))
#define crLog_TraceRepeated(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_TraceRepeated(__VA_ARGS__))
#define crLog_InfoV(...) (crLog_SetSourceLocation(__FILE__, __LINE__, false), crLog_InfoV(__VA_ARGS__))
