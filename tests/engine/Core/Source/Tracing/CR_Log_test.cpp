#include "Tracing/CR_Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "SY_Thread.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// Reports through the functions directly with a chosen source location.
void ReportAt(const char* file, int32_t line, bool partial, int32_t level, int32_t occurrence, const char* format,
              ...)
{
    crLog_SetSourceLocation(file, line, partial);
    va_list args;
    va_start(args, format);
    crLog_Print(level, format, args, occurrence);
    va_end(args);
}
}  // namespace

TEST(CrLogRepeat, ReportsAtTheFixedOccurrences)
{
    for (int32_t n : {0, 1, 2, 3, 4, 5, 10, 25, 50, 100, 1000, 5000, 10000, 15000, 2000000000})
        EXPECT_TRUE(crLog_ShouldReportRepeat(crLog_LevelWarning, n)) << n;
    for (int32_t n : {6, 9, 11, 24, 99, 999, 1001, 4999, 5001, 9999, 10001})
        EXPECT_FALSE(crLog_ShouldReportRepeat(crLog_LevelWarning, n)) << n;
    // Levels compare as unsigned: anything above INFO's verbosity limit is dropped.
    EXPECT_TRUE(crLog_ShouldReportRepeat(4, 0));
    EXPECT_FALSE(crLog_ShouldReportRepeat(5, 0));
    EXPECT_FALSE(crLog_ShouldReportRepeat(-1, 0));
}

TEST(CrLogLevels, NamesAndFatalTest)
{
    EXPECT_STREQ(crLog_GetLevelName(0), "FATAL");
    EXPECT_STREQ(crLog_GetLevelName(1), "ERROR");
    EXPECT_STREQ(crLog_GetLevelName(2), "WARN");
    EXPECT_STREQ(crLog_GetLevelName(3), "INFO");
    EXPECT_STREQ(crLog_GetLevelName(4), "<invalid warning level>");
    EXPECT_STREQ(crLog_GetLevelName(-1), "<invalid warning level>");
    EXPECT_TRUE(crLog_IsFatalLevel(0));
    EXPECT_FALSE(crLog_IsFatalLevel(1));
    EXPECT_FALSE(crLog_IsFatalLevel(3));
    EXPECT_FALSE(crLog_IsFatalLevel(-1));
}

class CrLogLines : public ::testing::Test
{
protected:
    twLogCapture capture;
};

TEST_F(CrLogLines, ExactFormatOfEachLevel)
{
    struct Case
    {
        int32_t level;
        int32_t occurrence;
        const char* text;
        const char* expected;
    } cases[] = {
        {2, 0, "Pool full", "F(12)\t: WARN \t-\tPool full\n"},
        {2, 25, "Pool full", "F(12)\t: WARN \t(#25)\t-\tPool full\n"},
        {1, 0, "bad value 7\n", "F(12)\t: ERROR\t-\tbad value 7\n"},
        {3, 3, "x", "F(12)\t: INFO \t(#3)\t-\tx\n"},
        {3, 0, "two\nlines", "F(12)\t: INFO \t-\ttwo\nlines"},
    };
    for (const Case& c : cases)
    {
        ReportAt("F", 12, false, c.level, c.occurrence, "%s", c.text);
        const std::vector<std::string> lines = capture.Take();
        ASSERT_EQ(lines.size(), 1u) << c.expected;
        EXPECT_EQ(lines[0], c.expected);
    }
}

TEST_F(CrLogLines, MacrosRecordTheCallSite)
{
    const int line = __LINE__ + 1;
    crLog_Warning("value %d", 42);
    crLog_ErrorRepeated(25, "again %s\n", "x");
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(__FILE__) + "(" + std::to_string(line) + ")\t: WARN \t-\tvalue 42\n");
    EXPECT_EQ(lines[1], std::string(__FILE__) + "(" + std::to_string(line + 1) + ")\t: ERROR\t(#25)\t-\tagain x\n");
}

// Log lines name the source file relative to the project root, wherever the tree and its
// build folder are (with or without the compiler cache).
TEST(CrLogSourceNames, AreRelativeToTheProjectRoot)
{
    EXPECT_STREQ(__FILE__, "tests/engine/Core/Source/Tracing/CR_Log_test.cpp");
}

TEST_F(CrLogLines, NoFileGivesNoLocationPrefix)
{
    ReportAt("", 5, false, crLog_LevelInfo, 0, "plain");
    ReportAt(nullptr, 5, false, crLog_LevelInfo, 0, "plain");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("INFO \t-\tplain\n", "INFO \t-\tplain\n"));
}

TEST_F(CrLogLines, RepeatedCallsAreFilteredByOccurrence)
{
    for (int32_t n = 1; n <= 5001; ++n)
        crLog_WarningRepeated(n, "repeat");
    const std::vector<std::string> lines = capture.Take();
    // 1-5, 10, 25, 50, 100, 1000, 5000.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_THAT(lines[5], HasSubstr("(#10)"));
    EXPECT_THAT(lines[10], HasSubstr("(#5000)"));
}

TEST_F(CrLogLines, PartialLinesFormOneLine)
{
    ReportAt("F", 1, false, crLog_LevelInfo, 0, "before\n");
    ReportAt("F", 2, true, crLog_LevelWarning, 0, "a=%d", 1);
    // A newline that comes only from an argument does not end the line.
    ReportAt("F", 3, true, crLog_LevelWarning, 6, "%s", ", b\n");
    ReportAt("F", 4, true, crLog_LevelWarning, 0, ", c\n");
    ReportAt("F", 5, false, crLog_LevelInfo, 0, "after");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("F(1)\t: INFO \t-\tbefore\n", "WARN \t-\ta=1", ", b\n", ", c\n",
                                                       "F(5)\t: INFO \t-\tafter\n"));
}

TEST_F(CrLogLines, LongMessagesAreCut)
{
    const std::string longText(3000, 'x');
    ReportAt("F", 1, false, crLog_LevelInfo, 0, "%s", longText.c_str());
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), size_t(crLog_MessageSize - 1));
}

TEST_F(CrLogLines, ConsoleEchoPrintsTheMessageToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    crLog_SetConsoleEcho(true);
    ReportAt("F", 1, false, crLog_LevelError, 0, "echoed");
    crLog_SetConsoleEcho(false);
    ReportAt("F", 1, false, crLog_LevelError, 0, "not echoed");
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR\t-\techoed\n");
    EXPECT_EQ(capture.Take().size(), 2u);
}

TEST_F(CrLogLines, TraceNeedsItsOption)
{
    {
        twScopedEnvironment environment({"tarnwing", "-fileio"});
        crLog_Trace("fileio", "opened %s", "a");
        crLog_Trace("audio", "not shown");
        crLog_TraceRepeated(7, "fileio", "not shown (repeat 7)");
        crLog_TraceRepeated(10, "fileio", "shown (repeat 10)");
    }
    const std::vector<std::string> lines = capture.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("INFO \t-\topened a\n"));
    EXPECT_THAT(lines[1], HasSubstr("(#10)\t-\tshown (repeat 10)\n"));
}

TEST_F(CrLogLines, InstanceFunctionsCanBeReplaced)
{
    crLogInstance* instance = crLog_GetInstance();
    ASSERT_NE(instance, nullptr);

    static std::vector<std::string> built;
    built.clear();
    crLogLineBuilder builder = [](int32_t level, int32_t occurrence, const char* text, const char*, int32_t, bool,
                                  bool) { built.push_back(std::to_string(level) + "/" + std::to_string(occurrence) + ":" + text); };
    EXPECT_EQ(crLog_SetDefaultLineBuilder(builder), &crLog_FormatLine);
    crLogRepeatFilter previousFilter = crLog_SetRepeatFilter(instance, [](int32_t, int32_t) { return true; });
    EXPECT_EQ(previousFilter, &crLog_ShouldReportRepeat);
    crLog_InfoRepeated(7, "seven");
    crLog_SetRepeatFilter(instance, previousFilter);
    EXPECT_EQ(crLog_SetLineBuilder(instance, &crLog_FormatLine), builder);
    EXPECT_THAT(built, ::testing::ElementsAre("3/7:seven"));
    EXPECT_TRUE(capture.Take().empty());

    // Without an instance each setter answers null.
    EXPECT_EQ(crLog_SetLineBuilder(nullptr, builder), nullptr);
    EXPECT_EQ(crLog_SetRepeatFilter(nullptr, nullptr), nullptr);
    EXPECT_EQ(crLog_SetFatalTest(nullptr, nullptr), nullptr);
    EXPECT_EQ(crLog_SetInstanceOutputSink(nullptr, nullptr), nullptr);

    crLog_WriteRaw("raw text");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("raw text"));
}

TEST_F(CrLogLines, PrivateInstanceWritesThroughTheProcessSink)
{
    crLogInstance* own = crLog_CreateInstance();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->lineBuilder, &crLog_FormatLine);
    EXPECT_EQ(own->outputSink, &crDebug_OutputDebugString);
    EXPECT_TRUE(own->atLineStart);
    EXPECT_EQ(own->sourceFile, nullptr);
    own->sourceFile = "own.cpp";
    own->sourceLine = 9;
    va_list none{};
    crLog_Output(own, crLog_LevelWarning, "private", none, 0);
    crLog_DestroyInstance(own);
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("own.cpp(9)\t: WARN \t-\tprivate\n"));
}

TEST_F(CrLogLines, StartupIsCounted)
{
    crLogInstance* instance = crLog_GetInstance();
    EXPECT_EQ(crLog_Startup(), instance);
    crLog_Shutdown();
    EXPECT_EQ(crLog_GetInstance(), instance);
    crLog_Info("still logging");
    EXPECT_EQ(capture.Take().size(), 1u);
}

TEST(CrLogLifecycleDeathTest, ShutdownBelowZeroAndNullInstance)
{
    EXPECT_EXIT(
        {
            crLog_Shutdown();
            if (crLog_GetInstance() != nullptr)
                exit(1);
            crLog_Error("lost %d", 3);
            crLog_Shutdown();
            exit(0);
        },
        ::testing::ExitedWithCode(0),
        ::testing::AllOf(HasSubstr("ERROR\t-\tNULL log instance! Log message as follows:\nlost 3\n"),
                         HasSubstr("crLog_Shutdown() called more times than crLog_Startup(). These functions must "
                                   "be called the same number of times.\n")));
}

TEST(CrLogFatalDeathTest, FatalIsOutputThenEndsTheProgram)
{
    EXPECT_DEATH(crLog_Fatal("disk on fire %d", 451), "FATAL\t-\tdisk on fire 451");
    EXPECT_DEATH(crLog_FatalRepeated(10, "again"), "FATAL\t\\(#10\\)\t-\tagain");
}

TEST(CrLogFatalDeathTest, FatalWithLoggingOffStillEndsTheProgram)
{
    EXPECT_DEATH(
        {
            enEnvironment_GetInstance()->SetLoggingForced(false);
            crLog_Error("dropped");
            crLog_Fatal("quiet");
        },
        ::testing::Not(HasSubstr("dropped")));
}

namespace
{
int s_handlerCalls = 0;
std::string s_handlerText;

void RecordingHandler(const char* format, va_list args, void*)
{
    ++s_handlerCalls;
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    s_handlerText = text;
}
}  // namespace

TEST(CrLogFatalDeathTest, FatalReturnsWhenAHandlerIsInstalled)
{
    EXPECT_EXIT(
        {
            twLogCapture capture;
            crDebug_SetFatalErrorHandler(RecordingHandler, nullptr);
            crLog_Fatal("handled %d", 1);
            crLog_Fatal("second");
            const std::vector<std::string> lines = capture.Take();
            const bool ok = s_handlerCalls == 1 && s_handlerText == "handled 1" && lines.size() == 2;
            exit(ok ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(CrLogFatalDeathTest, FatalWithLoggingOffGoesToTheHandlerThenEnds)
{
    EXPECT_DEATH(
        {
            enEnvironment_GetInstance()->SetLoggingForced(false);
            crDebug_SetFatalErrorHandler(
                [](const char* format, va_list args, void*) {
                    char text[64];
                    vsnprintf(text, sizeof(text), format, args);
                    fprintf(stderr, "handler saw [%s]\n", text);
                },
                nullptr);
            crLog_Fatal("off %d", 2);
            fprintf(stderr, "returned\n");
            exit(0);
        },
        ::testing::AllOf(HasSubstr("handler saw [off 2]"), ::testing::Not(HasSubstr("returned"))));
}

// ---------------------------------------------------------------------------
// Re-entry and threads

namespace
{
int s_nestedSinkCalls = 0;
void NestedSink(const char*)
{
    ++s_nestedSinkCalls;
    crLog_Error("raised while reporting");
}
}  // namespace

TEST(CrLogReentry, NestedReportOnTheSameThreadIsDropped)
{
    s_nestedSinkCalls = 0;
    crLogOutputSink previous = crLog_SetOutputSink(NestedSink);
    crLog_Info("outer");
    crLog_Info("outer again");
    crLog_SetOutputSink(previous);
    EXPECT_EQ(s_nestedSinkCalls, 2);
}

namespace
{
std::atomic<int> s_phase{0};
std::vector<std::string> s_blockedLines;
void BlockingSink(const char* line)
{
    s_blockedLines.emplace_back(line);
    if (s_phase.load() == 0)
    {
        s_phase.store(1);
        // Let the other thread reach the log and wait on its lock, then report again.
        while (s_phase.load() != 2)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        crLog_Error("nested");
    }
}
}  // namespace

TEST(CrLogReentry, SecondThreadBlockedInTheLogDoesNotDeadlock)
{
    s_phase.store(0);
    s_blockedLines.clear();
    crLogOutputSink previous = crLog_SetOutputSink(BlockingSink);
    std::thread first([] { crLog_Info("first"); });
    while (s_phase.load() != 1)
        std::this_thread::yield();
    std::thread second([] {
        s_phase.store(2);
        crLog_Info("second");
    });
    first.join();
    second.join();
    crLog_SetOutputSink(previous);
    ASSERT_EQ(s_blockedLines.size(), 2u);
    EXPECT_THAT(s_blockedLines[0], HasSubstr("first"));
    EXPECT_THAT(s_blockedLines[1], HasSubstr("second"));
}

namespace
{
// Writes a line one character at a time, so that two writers at once would mix.
std::string s_sharedText;
void CharacterSink(const char* line)
{
    for (const char* c = line; *c != '\0'; ++c)
    {
        s_sharedText.push_back(*c);
        if ((c - line) % 16 == 0)
            std::this_thread::yield();
    }
}
}  // namespace

TEST(CrLogThreads, ConcurrentLinesNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    s_sharedText.clear();
    s_sharedText.reserve(kThreads * kLines * 128);
    crLogOutputSink previous = crLog_SetOutputSink(CharacterSink);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
            {
                crLog_SetSourceLocation("T", t, false);
                (crLog_Info)("thread %d line %d payload-%d-%d-%d", t, i, t, i, t);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    crLog_SetOutputSink(previous);

    std::istringstream in(s_sharedText);
    std::string line;
    int count = 0;
    std::vector<int> next(kThreads, 0);
    while (std::getline(in, line))
    {
        int t = -1, i = -1, a = -1, b = -1, c = -1;
        const size_t at = line.find("INFO \t-\t");
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(sscanf(line.c_str() + at, "INFO \t-\tthread %d line %d payload-%d-%d-%d", &t, &i, &a, &b, &c), 5)
            << line;
        ASSERT_TRUE(t == a && t == c && i == b && t >= 0 && t < kThreads) << line;
        // Each thread's lines arrive whole and in order.
        EXPECT_EQ(i, next[t]) << line;
        next[t] = i + 1;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// A call site recorded on one thread is not replaced by another thread's report made
// between the recording and the message.
TEST(CrLogThreads, EachThreadKeepsItsOwnCallSite)
{
    twLogCapture capture;
    crLog_SetSourceLocation("first.cpp", 11, false);
    std::thread other([] {
        crLog_SetSourceLocation("second.cpp", 22, false);
        (crLog_Warning)("from the other thread");
    });
    other.join();
    (crLog_Warning)("from this thread");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("second.cpp(22)\t: WARN \t-\tfrom the other thread\n",
                                                       "first.cpp(11)\t: WARN \t-\tfrom this thread\n"));
}

// ---------------------------------------------------------------------------
// Channels

TEST(CrLogChannels, NamesAreTakenFromTheText)
{
    crLogChannel* script = crLog_GetChannel("Script_Foo");
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->name, "script");
    EXPECT_EQ(crLog_GetChannel("script_bar"), script);
    EXPECT_EQ(crLog_GetChannel("c:\\dir\\script_x"), script);
    EXPECT_EQ(crLog_GetChannel("data/Script"), script);

    crLogChannel* fallback = crLog_GetChannel(nullptr);
    EXPECT_STREQ(fallback->name, "ERR");
    EXPECT_EQ(crLog_GetChannel(""), fallback);
    EXPECT_EQ(crLog_GetChannel("foo.bar_x"), fallback);
    EXPECT_EQ(crLog_GetChannel("ERR"), crLog_GetChannel("err"));
    EXPECT_NE(crLog_GetChannel("err"), fallback);
    EXPECT_STREQ(crLog_GetChannel("abcdefghij_x")->name, "abcdefg");

    EXPECT_EQ(crLog_GetChannelFlags(script), crLogChannel_ToOutput);
    EXPECT_TRUE(crLog_GetChannelShowName(script));
    EXPECT_EQ(crLog_GetChannelFlags(nullptr), 0);
}

TEST(CrLogChannelsDeathTest, ThirtyThirdChannelFallsBackToTheDefault)
{
    EXPECT_EXIT(
        {
            crLogChannel* fallback = crLog_GetChannel(nullptr);
            int made = 0;
            for (int i = 0; i < 40; ++i)
            {
                char name[16];
                snprintf(name, sizeof(name), "c%d", i);
                if (crLog_GetChannel(name) != fallback)
                    ++made;
            }
            // 31 records besides the default one.
            exit(made == 31 && crLog_GetChannel("c35") == fallback && crLog_GetChannel("c3") != fallback ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Channel files go through the file system; this starts it over the working directory.
struct twScopedFileSystem
{
    twScopedFileSystem()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
    }
    ~twScopedFileSystem() { fiSystem_Shutdown(); }
};

TEST(CrLogChannels, OutputGoesWhereTheFlagsSay)
{
    twScopedTempDir directory;
    twScopedFileSystem fileSystem;
    twLogCapture capture;
    crLogChannel* channel = crLog_GetChannel("net_transport");
    ASSERT_STREQ(channel->name, "net");

    crLog_ToChannelFile("net", "to output %d\n", 1);
    crLog_SetChannelShowName(channel, false);
    crLog_ToChannelFile("net", "no name\n");
    crLog_SetChannelShowName(channel, true);
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("<net>to output 1\n", "no name\n"));

    crLog_SetChannelFlags(channel, crLogChannel_ToFile);
    ASSERT_NE(channel->file, nullptr);
    crLog_ToChannelFile("Net_x", "to file %s\n", "only");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    crLog_SetChannelFlags(channel, crLogChannel_ToStdout | crLogChannel_ToStderr);
    EXPECT_EQ(channel->file, nullptr);
    crLog_ToChannelFile("net", "to both\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to both\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to both\n");
    crLog_SetChannelFlags(channel, crLogChannel_ToOutput);
    EXPECT_TRUE(capture.Take().empty());

    const std::string text = twReadFile(directory.Path() + "/log_net.txt");
    const std::string banner = "------------------- C O R V A N T H   L O G   F I L E -----------------------\n";
    ASSERT_EQ(text.compare(0, banner.size(), banner), 0) << text;
    const std::string rest = text.substr(banner.size());
    // "Current time -- " + 24 characters of ctime + its newline + an empty line.
    ASSERT_EQ(rest.compare(0, 16, "Current time -- "), 0) << rest;
    EXPECT_EQ(rest.substr(16 + 24, 2), "\n\n");
    EXPECT_EQ(rest.substr(16 + 26), "to file only\n");
}

TEST(CrLogChannels, FilesAtPathsAndAttachedFiles)
{
    twScopedTempDir directory;
    twScopedFileSystem fileSystem;
    crLogChannel* channel = crLog_GetChannel("script");
    crLog_OpenChannelFileAt(channel, "custom.txt");
    ASSERT_NE(channel->file, nullptr);
    crLogChannelFile* opened = channel->file;
    crLog_OpenChannelFileAt(channel, "other.txt");  // already has a file: nothing
    EXPECT_EQ(channel->file, opened);
    crLog_CloseChannelFile(channel);
    EXPECT_EQ(channel->file, nullptr);

    crLogChannelFile* file = fiOpen("attached.txt", fiCreate_Always, fiKind_Write);
    ASSERT_NE(file, nullptr);
    crLog_AttachChannelFile(channel, file);
    EXPECT_EQ(channel->file, file);
    crLog_SetChannelFlags(channel, crLogChannel_ToFile);
    crLog_ToChannelFile("script", "attached line\n");
    crLog_SetChannelFlags(channel, crLogChannel_ToOutput);

    EXPECT_THAT(twReadFile("custom.txt"), HasSubstr("C O R V A N T H"));
    EXPECT_EQ(access("other.txt", F_OK), -1);
    const std::string attached = twReadFile("attached.txt");
    EXPECT_THAT(attached, HasSubstr("C O R V A N T H"));
    EXPECT_THAT(attached, ::testing::EndsWith("\n\nattached line\n"));
}

TEST(CrLogChannels, UnopenableFileLeavesTheChannelWithoutOne)
{
    twScopedTempDir directory;
    twScopedFileSystem fileSystem;
    crLogChannel* channel = crLog_GetChannel("qa");
    crLog_OpenChannelFileAt(channel, "no/such/dir/x.txt");
    EXPECT_EQ(channel->file, nullptr);
    twLogCapture capture;
    crLog_ToChannelFile("qa", "still fine\n");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("<qa>still fine\n"));
}

TEST(CrLogChannels, PendingChannel)
{
    twLogCapture capture;
    crLog_SetPendingChannel(nullptr);
    EXPECT_EQ(crLog_GetPendingChannel(), nullptr);
    crLog_PrintToPendingChannel("first %d\n", 1);
    EXPECT_STREQ(crLog_GetPendingChannel(), "UNK_");
    crLog_PrintToPendingChannel("second\n");
    crLog_SetPendingChannel("model_loader");
    crLog_PrintToPendingChannel("third\n");
    EXPECT_THAT(capture.Take(), ::testing::ElementsAre("<ERR>first 1\n", "<unk>second\n", "<model>third\n"));
}

TEST(CrLogChannels, NothingWhenLoggingIsOff)
{
    twLogCapture capture;
    {
        twScopedEnvironment environment({"tarnwing"}, false);
        crLog_ToChannelFile("script", "dropped\n");
        crLog_Info("dropped too");
    }
    EXPECT_TRUE(capture.Take().empty());
}

// A missing name is reported once: the first ask of a kind and name answers true, every later
// one false; kinds are apart, long names are told apart by their first 95 characters of kind and
// name, and past 512 pairs nothing more is reported until a reset.
TEST(CrLogFirstReports, EachKindAndNameOnceUntilTheCapacityOrAReset)
{
    crLog_ResetFirstReports();
    EXPECT_TRUE(crLog_FirstReportOf("string", "FE_TITLE"));
    EXPECT_FALSE(crLog_FirstReportOf("string", "FE_TITLE"));
    EXPECT_TRUE(crLog_FirstReportOf("font", "FE_TITLE"));
    EXPECT_TRUE(crLog_FirstReportOf("string", "fe_title")) << "names are compared exactly";
    EXPECT_TRUE(crLog_FirstReportOf(nullptr, nullptr));
    EXPECT_FALSE(crLog_FirstReportOf("", ""));
    const std::string longName(200, 'x');
    EXPECT_TRUE(crLog_FirstReportOf("method", longName.c_str()));
    EXPECT_FALSE(crLog_FirstReportOf("method", (longName + "y").c_str())) << "cut to the same key";
    crLog_ResetFirstReports();
    EXPECT_TRUE(crLog_FirstReportOf("string", "FE_TITLE"));
    for (int i = 1; i < 512; ++i)
        EXPECT_TRUE(crLog_FirstReportOf("table", std::to_string(i).c_str())) << i;
    EXPECT_FALSE(crLog_FirstReportOf("table", "one more")) << "full";
    EXPECT_FALSE(crLog_FirstReportOf("string", "FE_TITLE"));
    crLog_ResetFirstReports();
    EXPECT_TRUE(crLog_FirstReportOf("table", "one more"));
    crLog_ResetFirstReports();
}
