/*
 * Runs a Lua test script against the game and writes the outcome as an HTML report. While the
 * hooks are installed, log messages are counted; a section summary turns the counts into passes
 * and failures of priority 1 to 3, then clears them. The game itself is advanced through optional
 * host callbacks. Only priority 1 failures decide the final verdict. Open the report first:
 * without it, failures are counted but their text is lost. Further instances can be launched as
 * child processes and are judged by the verdict text in the report that carries their process id.
 */
#include "CO_TestFramework.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Debugging/CR_Debug.h"
#include "FileIO/FI_FileSystem.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_PoolTable.h"
#include "QVServe/QV_IPCClient.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

// Handed to posix_spawn, so launched programs inherit this process's environment.
extern char** environ;

namespace
{
const char kReportHead[] = "<html>\r\n<body style=\"font-family:verdana;font-size:12px\">\r\n"
                           "<h2>Tarnwing 2 Autotest Report</h2>\r\n<p>\r\n";
const char kReportTail[] = "</p>\r\n</body>\r\n</html>\r\n";
// The log hook recognises a missing text by this ending and cuts the key out with its own pattern;
// the two must follow the wording of the same message.
const char kUnlocalisedMarker[] = "> was not localised.";

// The line builder that was active before InstallHooks; lines are passed on to it, and
// UninstallHooks puts it back. Null stands for crLog_FormatLine.
crLogLineBuilder s_previousLineBuilder = nullptr;
// Held while the log hook counts. It is not recursive, so nothing called under it (CountMessage,
// AddUnlocalisedString) may log: the log would come back to the hook and wait for its own lock.
std::mutex s_countLock;

// The whole file as text: through the game's file system once it runs, else the
// operating system's (tools and tests). False when it does not exist.
bool ReadWholeFile(const char* path, std::string* text)
{
    text->clear();
    if (fiSystem_IsStarted())
    {
        if (!fiFileExists(path))
            return false;
        int32_t creation = 0, kind = 0;
        fiParseModeText("rb", &creation, &kind);
        fiHandle* handle = fiOpen(path, creation, kind);
        if (!handle)
            return false;
        text->resize(size_t(fiGetSize(handle)));
        const size_t got = text->empty() ? 0 : fiRead(handle, text->data(), text->size());
        // A read shorter than the reported size cuts the text to what arrived.
        text->resize(got);
        fiClose(handle);
        return true;
    }
    FILE* file = fopen(path, "rbe");
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text->append(buffer, got);
    fclose(file);
    return true;
}

double MonotonicSeconds()
{
    // The monotonic clock does not jump when the system time is set, so differences hold as
    // durations; a single value means nothing.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Splits a command line at white space; double quotes group words.
std::vector<std::string> SplitCommandLine(const char* commandLine)
{
    // There is no escape for a quote, and an unclosed one runs to the end. -a "b c"d gives the two
    // words -a and b cd. Null gives no words.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* c = commandLine ? commandLine : ""; *c; ++c)
    {
        if (*c == '"')
        {
            quoted = !quoted;
            // A quote alone starts a word, so "" yields an empty argument instead of vanishing.
            inWord = true;
        }
        else if (!quoted && (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += *c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}
} // namespace

constexpr char coTestFramework::kPassedVerdict[];
constexpr char coTestFramework::kFailedVerdict[];

coTestFramework::coTestFramework()
    : m_warnings(0), m_errors(0), m_infos(0), m_unlocalised(0), m_lastNetworkError(0), m_testingPlanes(false),
      m_script(new LuaScriptEngine(mem_GetCurrentPool())), m_testRunning(false), m_failures(), m_report(nullptr), m_host(),
      m_hooksInstalled(false), m_renderAllFrames(enEnvironment_HasOption("renderAllFrames"))
{
}

// Hooks go first, because the fatal error handler holds a pointer to this object. A report still
// open is closed without summary or verdict.
coTestFramework::~coTestFramework()
{
    UninstallHooks();
    if (m_report)
        fclose(m_report);
    delete m_script;
}

bool coTestFramework::BeginReport()
{
    char path[64];
    // coTestFramework_WaitForInstanceResult builds the same name from the child's process id, so
    // the two formats must stay equal. A launched instance needs this option for its result to be
    // found.
    if (enEnvironment_HasOption("reportWithPID"))
        snprintf(path, sizeof(path), "TestReport_w32_%i.txt", int(getpid()));
    else
        snprintf(path, sizeof(path), "TestReport_w32.html");
    return BeginReport(path);
}

bool coTestFramework::BeginReport(const char* path)
{
    // A second start ends the earlier report without its summary. If the new file cannot be made,
    // m_report is null and later writes do nothing.
    if (m_report)
        fclose(m_report);
    // Not handed to launched instances.
    m_report = fopen(path, "wbe");
    if (!m_report)
    {
        crLog_Error("Could not create the test report '%s'", path);
        return false;
    }
    WriteRaw(kReportHead);
    return true;
}

void coTestFramework::WriteRaw(const char* text)
{
    if (!m_report)
        return;
    fputs(text, m_report);
    // Flushed after every piece, so a process that is killed leaves all it has written so far.
    fflush(m_report);
}

void coTestFramework::WriteFormatted(const char* format, ...)
{
    // Longer text is cut at 4095 characters; WriteRaw has no such limit and does not interpret
    // percent signs.
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    WriteRaw(text);
}

void coTestFramework::WriteSection(const char* title)
{
    WriteFormatted("\r\n<p><h3><b>%s</b></h3></p>\r\n\r\n", title);
}

void coTestFramework::WritePass(const char* text)
{
    WriteFormatted("<b style=\"color:green\">PASS:</b> %s<br>\r\n", text);
}

void coTestFramework::WriteLine(const char* text, bool breakLine)
{
    WriteFormatted("%s%s", text, breakLine ? "<br>\r\n" : "");
}

void coTestFramework::WriteFailure(const char* text, int32_t priority)
{
    // A priority outside 1 to kPriorityCount is still written but not counted, which also keeps
    // the index inside the array.
    if (priority >= 1 && priority <= int32_t(kPriorityCount))
        ++m_failures[priority - 1];
    WriteFormatted("<b style=\"color:%s\">FAIL: (P%i)</b><b> %s</b><br>\r\n", priority == 1 ? "red" : "orange",
                   int(priority), text);
}

uint32_t coTestFramework::GetFailureCount(int32_t priority) const
{
    return priority >= 1 && priority <= int32_t(kPriorityCount) ? m_failures[priority - 1] : 0;
}

// Judges what was logged since the last summary, so call it at the end of each stretch that should
// be charged to its own name.
void coTestFramework::WriteSectionSummary(const char* name)
{
    char text[1024];
    struct Counted
    {
        uint32_t count;
        const char* what;
    };
    const Counted counted[] = {{m_warnings, "WARNING"}, {m_infos, "INFO"}};
    for (const Counted& c : counted)
    {
        if (c.count <= 10)
        {
            snprintf(text, sizeof(text), "< 10 %s messages logged (only %i in %s)", c.what, int(c.count), name);
            WritePass(text);
        }
        else
        {
            snprintf(text, sizeof(text), "%i %s messages logged (%s)", int(c.count), c.what, name);
            // Up to 10 messages pass, 11 to 30 are a priority 3 failure, and 31 or more priority
            // 2. Neither changes the verdict.
            WriteFailure(text, c.count <= 30 ? 3 : 2);
        }
    }
    if (m_errors)
    {
        snprintf(text, sizeof(text), "%i ERROR messages logged (%s)", int(m_errors), name);
        // One logged error is enough for priority 1, and so fails the whole run.
        WriteFailure(text, 1);
    }
    else
    {
        snprintf(text, sizeof(text), "No ERROR messages logged (%s)", name);
        WritePass(text);
    }
    if (m_unlocalised)
    {
        snprintf(text, sizeof(text), "%i unlocalised strings (%s)", int(m_unlocalised), name);
        WriteFailure(text, 1);
    }
    else
    {
        snprintf(text, sizeof(text), "No unlocalised strings (%s)", name);
        WritePass(text);
    }
    // The list of keys is not cleared with the counts. A key therefore counts once per run, in the
    // section where it first appeared, and EndReport can still list them all.
    m_warnings = m_errors = m_infos = m_unlocalised = 0;
}

void coTestFramework::CheckBlownPools()
{
    char text[256];
    int32_t written = 0;
    for (int32_t index = 0; index < 64; ++index)
    {
        // Only a pool that overflowed while allowed to fall back on another is reported.
        if (!mem_IsPoolInUse(index) || !mem_HasPoolOverflowed(index) || !mem_IsPoolFallbackAllowed(index))
            continue;
        const char* name = mem_GetPoolName(index);
        if (written == 0)
            written = snprintf(text, sizeof(text), "Memory pools blown: %s", name ? name : "");
        else if (size_t(written) < sizeof(text))
            written += snprintf(text + written, sizeof(text) - size_t(written), ", %s", name ? name : "");
    }
    if (written > 0)
        WriteFailure(text, 1);
    else
        WritePass("No memory pools blown");
}

// Each bound belongs to the lower band: 25.0 is a failure, 25.1 a pass. Both failures have
// priority 2, so a slow level alone does not fail the run.
void coTestFramework::CheckFrameRate(float average)
{
    crLog_Info("Average frame rate was %0.3f", double(average));
    const char* level = m_host.getBootLevel ? m_host.getBootLevel() : "";
    char text[512];
    if (average <= 19.0f)
    {
        snprintf(text, sizeof(text), "Frame rate below 20 for %s ( avg = %0.3f )", level, double(average));
        WriteFailure(text, 2);
    }
    else if (average <= 25.0f)
    {
        snprintf(text, sizeof(text), "Frame rate below 25 for %s ( avg = %0.3f )", level, double(average));
        WriteFailure(text, 2);
    }
    else
    {
        snprintf(text, sizeof(text), "Frame rate above 25 for %s ( avg = %0.3f )", level, double(average));
        WritePass(text);
    }
}

void coTestFramework::AddUnlocalisedString(const char* key)
{
    // A key already listed is ignored, however often the game asks for it.
    for (const crString& known : m_unlocalisedList)
        if (strcmp(known.c_str(), key) == 0)
            return;
    m_unlocalisedList.push_back(crString(key));
    ++m_unlocalised;
}

void coTestFramework::CountFrameTime(double seconds)
{
    ++m_frames;
    m_frameSeconds += seconds;
    if (seconds > m_largestFrameSeconds)
        m_largestFrameSeconds = seconds;
}

// Closes the run: call it after the last section summary, because counts not yet summarised do not
// reach the verdict.
void coTestFramework::EndReport()
{
    if (m_frames != 0)
        crLog_Info("Frame time: %u played frames, mean %.3f ms, largest %.3f ms of the main thread's processor time",
                   unsigned(m_frames), GetMeanFrameMilliseconds(), GetLargestFrameMilliseconds());
    if (!m_unlocalisedList.empty())
    {
        crLog_Error("%i strings were not localised here are the details:", int(m_unlocalisedList.size()));
        WriteSection("Unlocalised Strings List");
        for (const crString& key : m_unlocalisedList)
        {
            WriteFormatted("'%s' not localised<br>\r\n", key.c_str());
            crLog_Error("   -  %s", key.c_str());
        }
    }
    WriteRaw("<h3>*** Failure summary ***</h3>\r\n");
    for (int32_t priority = 1; priority <= 3; ++priority)
        WriteFormatted("Priority %i failures: %i<br>\r\n", int(priority), int(m_failures[priority - 1]));
    // Ten priority 2 failures without one of priority 1 still give the passed verdict, the text a
    // waiting parent process searches for.
    if (m_failures[0])
        WriteFormatted("<h2 style=\"color:red\">%s</h2>\r\n", kFailedVerdict);
    else
        WriteFormatted("<h2 style=\"color:green\">%s</h2>\r\n", kPassedVerdict);
    coTestFramework_SendEventToAllPlatforms(m_failures[0] ? "testFramework.TestFailed" : "testFramework.TestSucceeded");
    WriteRaw(kReportTail);
    if (m_report)
    {
        // The file is forced to disk and closed before "TestCompleted" is sent, so whoever reacts
        // to that event finds a complete report.
        fsync(fileno(m_report));
        fclose(m_report);
        m_report = nullptr;
    }
    coTestFramework_SendEventToAllPlatforms("testFramework.TestCompleted");
}

void coTestFramework::WriteShutdownLeakVerdict(bool leaked)
{
    if (leaked)
        WriteFailure("Memory leaks on game shutdown", 3);
    else
        WritePass("No memory leaks on game shutdown");
}

// Levels 0 and 1 are errors and appear in the report at once; 2 and 3 are only counted, and other
// levels are ignored. The log hook calls this with s_countLock held.
void coTestFramework::CountMessage(int32_t level, const char* text)
{
    switch (level)
    {
    case 0:
    case 1:
        ++m_errors;
        WriteFormatted("<b style=\"color:red\">Error: </b>%s<br>", text);
        break;
    case 2:
        ++m_warnings;
        break;
    case 3:
        ++m_infos;
        break;
    default:
        break;
    }
}

void coTestFramework::InstallHooks()
{
    // Installing twice would store the log hook as its own predecessor, and each line would then
    // be passed round without end.
    if (m_hooksInstalled)
        return;
    m_hooksInstalled = true;
    s_previousLineBuilder = crLog_SetDefaultLineBuilder(coTestFramework_LogHook);
    crDebug_SetFatalErrorHandler(coTestFramework_FatalErrorHandler, this);
}

void coTestFramework::UninstallHooks()
{
    if (!m_hooksInstalled)
        return;
    m_hooksInstalled = false;
    // s_previousLineBuilder keeps its value, so a thread still inside the hook can pass its line
    // on.
    crLog_SetDefaultLineBuilder(s_previousLineBuilder ? s_previousLineBuilder : crLog_FormatLine);
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
}

// Reads, compiles and runs one script; a missing file or an error in the script becomes a priority
// 1 failure rather than a return value.
void coTestFramework::RunTestScript(const char* path)
{
    m_testRunning = true;
    // Everything logged before the script starts is charged to start-up, so the script's first
    // section begins at zero.
    WriteSectionSummary("Game Startup");
    char text[1024];
    std::string source;
    if (!path || !ReadWholeFile(path, &source))
    {
        snprintf(text, sizeof(text), "Failed to find script %s", path ? path : "");
        WriteFailure(text, 1);
        return;
    }
    // Compiling takes two passes: the first only measures, so that the buffer can be made to size
    // for the second.
    uint32_t size = 0;
    if (!m_script->GetCompiledSize(path, source.c_str(), false, &size))
    {
        snprintf(text, sizeof(text), "GetCompiledSize() failed at line %d: %s", int(m_script->GetErrorLine()),
                 m_script->GetErrorMessage());
        WriteFailure(text, 1);
        return;
    }
    std::vector<uint8_t> compiled(size);
    const bool built = m_script->Compile(path, source.c_str(), false, compiled.data(), size);
    // The text is not needed once compiled, so its memory is given back before the script plays
    // the game.
    source.clear();
    source.shrink_to_fit();
    // The functions must be bound before the chunk runs, since the script calls them as it
    // executes.
    coTestFramework_RegisterScriptFunctions(m_script);
    if (!built || !m_script->RunChunk(path, compiled.data(), size))
    {
        snprintf(text, sizeof(text), "Error running script at line %d: %s", int(m_script->GetErrorLine()),
                 m_script->GetErrorMessage());
        WriteFailure(text, 1);
    }
    if (m_host.stopRoot)
        m_host.stopRoot();
    WriteSection("End test");
}

// ---------------------------------------------------------------------------

crString coTestFramework_ScriptPath(const char* autotestValue)
{
    // A value starting with "-" is taken as the next option of the command line, not as a name,
    // and selects the default script. "planes" gives testscripts/planes.lua.
    if (!autotestValue || !autotestValue[0] || autotestValue[0] == '-')
        return crString("testscripts/default.lua");
    return crString::Printf("testscripts/%s.lua", autotestValue);
}

void coTestFramework_SendEventToAllPlatforms(const char* event)
{
    qvIPCClient* client = qvIPCClient_GetInstance();
    if (!client || !client->IsConnected())
        return;
    for (const char* platform : {"Win32", "Xbox360", "PS3"})
        client->SendEvent(platform, event);
}

void coTestFramework_LogHook(int32_t level, int32_t occurrence, const char* text, const char* file, int32_t line,
                             bool withPrefix, bool addNewline)
{
    // Without a framework instance the line is passed on uncounted.
    coTestFramework* framework = coTestFramework::GetInstance();
    if (framework && text)
    {
        // Engine threads log too: counting and the list are kept by one thread at a time.
        std::lock_guard<std::mutex> guard(s_countLock);
        if (strstr(text, kUnlocalisedMarker))
        {
            // The key runs from "<" to the first white space, less its closing ">".
            char word[128] = {0};
            // From "The string <MENU_START> was not localised." this reads "MENU_START>", and
            // dropping the last character leaves the key. The width of 127 leaves room for the
            // closing zero.
            if (sscanf(text, "The string <%127s", word) == 1)
            {
                const size_t length = strlen(word);
                if (length > 0)
                    word[length - 1] = 0;
                framework->AddUnlocalisedString(word);
            }
            // Such a line ends here: it is neither counted as a warning nor passed on to the log.
            return;
        }
        framework->CountMessage(level, text);
    }
    // The lock is released by now, so the slower output of the line does not hold up other
    // threads' counting.
    if (s_previousLineBuilder)
        s_previousLineBuilder(level, occurrence, text, file, line, withPrefix, addNewline);
    else
        crLog_FormatLine(level, occurrence, text, file, line, withPrefix, addNewline);
}

void coTestFramework_FatalErrorHandler(const char* format, va_list arguments, void* user)
{
    char message[1024];
    vsnprintf(message, sizeof(message), format, arguments);
    coTestFramework* framework = static_cast<coTestFramework*>(user);
    if (framework)
    {
        // Being priority 1, this makes EndReport write the failed verdict, so a parent process
        // sees the crash as a failure.
        framework->WriteFailure("FATAL ERROR", 1);
        framework->WriteRaw("<p><h3><b>");
        // Written raw, because the message may contain percent signs.
        framework->WriteRaw(message);
        framework->WriteRaw("</b></h3></p>");
        framework->EndReport();
    }
    crLog_Error("%s", message);
    // Engine threads still run: the process ends without static destructors, its files flushed.
    fflush(nullptr);
    _exit(1);
}

int32_t coTestFramework_LaunchInstance(const char* commandLine)
{
    const char* executable = enEnvironment_GetExecutablePath();
    std::string self;
    if (!executable || !executable[0])
    {
        char buffer[4096];
        // The fallback asks the system for the running program's path. readlink adds no closing
        // zero, hence the explicit length.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length <= 0)
            return -1;
        self.assign(buffer, size_t(length));
        // Points into "self", which is declared outside the block so that it lives until the
        // launch.
        executable = self.c_str();
    }
    return coTestFramework_LaunchProgram(executable, commandLine);
}

int32_t coTestFramework_LaunchProgram(const char* executable, const char* commandLine)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    // Holds pointers into "words", which must not change until the spawn is done; the list ends
    // with a null, as posix_spawn requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable));
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, executable, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    // The caller should pass this id to coTestFramework_WaitForInstanceResult, which also collects
    // the ended child; otherwise it stays in the process table.
    return int32_t(child);
}

bool coTestFramework_WaitForInstanceResult(int32_t processId)
{
    return coTestFramework_WaitForInstanceResult(processId, coTestFramework::kInstanceWaitMs);
}

bool coTestFramework_WaitForInstanceResult(int32_t processId, int32_t waitMs)
{
    coTestFramework* framework = coTestFramework::GetInstance();
    // Signal 0 sends nothing and only asks whether the process exists; an ended child not yet
    // collected still counts. Ids of 0 and below are kept out because kill and waitpid read them
    // as groups of processes.
    if (processId > 0 && kill(pid_t(processId), 0) == 0)
    {
        const double deadline = MonotonicSeconds() + double(waitMs) / 1000.0;
        for (;;)
        {
            int status = 0;
            // Does not block, so the deadline is looked at after every 10 ms sleep.
            const pid_t done = waitpid(pid_t(processId), &status, WNOHANG);
            if (done == pid_t(processId))
                break;
            if (done < 0)
            {
                // Not a child of ours (or already collected): nothing to wait for.
                if (errno == ECHILD)
                    break;
                if (errno == EINTR)
                    continue;
                crDebug_FatalError("Unexpected error occurred waiting for process %i to finish. Error was %i.",
                                   int(processId), int(errno));
                return false;
            }
            if (MonotonicSeconds() >= deadline)
            {
                kill(pid_t(processId), SIGKILL);
                // The kill is followed by a blocking wait that collects the child; a signal
                // arriving meanwhile only restarts it.
                while (waitpid(pid_t(processId), &status, 0) < 0 && errno == EINTR)
                {
                }
                if (framework)
                    framework->WriteRaw("Terminated client process for taking too long to exit.<br>\r\n");
                break;
            }
            usleep(10000);
        }
    }
    char path[64];
    snprintf(path, sizeof(path), "TestReport_w32_%i.txt", int(processId));
    std::string report;
    if (!ReadWholeFile(path, &report))
        return false;
    // The exit status is not consulted: the verdict text alone decides, and a missing report
    // counts as failed.
    return report.find(coTestFramework::kPassedVerdict) != std::string::npos;
}

bool coTestFramework_RunScriptFile(const char* path)
{
    coTestFramework* framework = coTestFramework::GetInstance();
    if (!framework)
        return false;
    char text[1024];
    std::string source;
    if (!ReadWholeFile(path, &source))
    {
        snprintf(text, sizeof(text), "RunScriptFile: '%s' doesn't exist!", path);
        framework->WriteFailure(text, 1);
        return false;
    }
    // Runs in the test's own state (with its functions bound), as source text.
    LuaScriptEngine* engine = framework->GetScriptEngine();
    if (!engine->RunChunk(path, source.data(), uint32_t(source.size())))
    {
        // A text that does not compile is told apart from one that fails while running, and an
        // error without a message gets its own wording.
        if (engine->IsLoadError())
            snprintf(text, sizeof(text), "RunScriptFile: compilation of '%s' failed with error: %s", path,
                     engine->GetErrorMessage());
        else if (engine->GetErrorMessage()[0] != '\0')
            snprintf(text, sizeof(text), "Error running script '%s': %s", path, engine->GetErrorMessage());
        else
            snprintf(text, sizeof(text), "Unknown error running script '%s'", path);
        framework->WriteFailure(text, 1);
        return false;
    }
    return true;
}

uint32_t coTestFramework_FramesFor(float seconds, float timeStep, float simulationScale)
{
    // One second at a step of 1/30 and scale 1 gives 30 frames, at scale 2 only 15. Step 0 would
    // divide by zero, so it gives one frame.
    const double step = double(timeStep) * double(simulationScale);
    if (step <= 0.0)
        return 1;
    // A small allowance keeps 1 / (1/30) at 30 despite rounding.
    const double frames = double(seconds) / step + 1e-4;
    // At least one frame, so even 0.01 seconds moves the game on.
    return frames < 1.0 ? 1u : uint32_t(frames);
}

// Plays the game for a while: a fixed number of frames with "renderAllFrames", otherwise as many
// as fit into the wall-clock time. The callbacks are optional and are tested before use.
void coTestFramework_UpdateFor(float seconds, bool report, const char* sectionName, bool checkFrameRate)
{
    coTestFramework* framework = coTestFramework::GetInstance();
    if (!framework)
        return;
    const coTestHost& host = framework->GetHost();
    if (host.resetSceneCount)
        host.resetSceneCount();
    const double start = MonotonicSeconds();
    // Messages are handled once before the first frame; a false answer skips the frames, but the
    // report below is still written.
    bool quit = host.pump && !host.pump();
    if (!quit)
    {
        const bool allFrames = framework->IsRenderingAllFrames();
        const uint32_t frames = coTestFramework_FramesFor(seconds, host.timeStep, host.simulationScale);
        // Without "renderAllFrames" the frames keep the wall clock's pace, as the main loop's do:
        // each starts no sooner than one time step after the one before (a game whose frames ran
        // as fast as they could would run its clock ahead of its peers').
        const double period = double(host.timeStep) * double(host.simulationScale);
        for (uint32_t frame = 0;; ++frame)
        {
            if (allFrames ? frame >= frames : MonotonicSeconds() - start >= double(seconds))
                break;
            if (!allFrames && period > 0.0)
            {
                // Due times count from the start, not from the previous frame: at 30 a second,
                // frame 3 is due at 0.1 s. After a late frame the next ones run without sleeping
                // until they have caught up.
                const double due = start + double(frame) * period;
                const double now = MonotonicSeconds();
                // A frame due at or after the end is not waited for, so the sleep does not stretch
                // the requested time.
                if (due > now && due - start < double(seconds))
                    usleep(useconds_t((due - now) * 1e6));
            }
            // The frame's work: the main thread's processor time (the in-game flow's own wait for the
            // step's pace, and the waits for jobs, left out).
            const double frameStart = crTime_GetThreadMilliseconds();
            if (host.runFrame)
                host.runFrame();
            // Left before the frame is counted, so the one in which the game began to quit does
            // not distort the mean.
            if (host.isQuitting && host.isQuitting())
                break;
            const bool pumped = !host.pump || host.pump();
            // Includes the message handling after the frame, not just the frame's own work.
            if (report)
                framework->CountFrameTime((crTime_GetThreadMilliseconds() - frameStart) / 1000.0);
            if (!pumped)
                break;
        }
    }
    if (report)
    {
        framework->WriteSectionSummary(sectionName);
        if (checkFrameRate)
        {
            const double elapsed = MonotonicSeconds() - start;
            const uint32_t scenes = host.getSceneCount ? host.getSceneCount() : 0;
            // Scenes drawn since the reset at the top, divided by the wall-clock time; with no
            // time elapsed the rate is 0 and lands in the lowest band.
            framework->CheckFrameRate(elapsed > 0.0 ? float(double(scenes) / elapsed) : 0.0f);
        }
    }
}
